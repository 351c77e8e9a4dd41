// CJsonReader and CJsonNode: a valid/invalid table with the parser's outcome codes, the diagnostic line,
// member values with their escapes, keeping the previous tree, a large array and nesting depth.
#include "jsonreader.h"

#include "jsonparser_p.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
int parseCode(const std::string& text)
{
    JsonNodeArena arena;
    JsonParseNode* root = nullptr;
    size_t nodes = 0;
    int code = jsonParse(text.c_str(), arena, &root, &nodes);
    EXPECT_EQ(root != nullptr, code == JsonParseSuccess);
    EXPECT_EQ(nodes != 0, code == JsonParseSuccess);
    return code;
}

std::string nested(int levels)
{
    return std::string((size_t)levels, '[') + std::string((size_t)levels, ']');
}
} // namespace

TEST(JsonReader, ValidAndInvalidTable)
{
    const struct
    {
        std::string text;
        int code;
    } rows[] = {
        {"{}", JsonParseSuccess},
        {"[]", JsonParseSuccess},
        {" \t[ ]\r\n ", JsonParseSuccess}, // white space after the root
        {"{\"a\" : 1 , \"b\":[true,false,null,\"s\",{}]}", JsonParseSuccess},
        {"[1.5e+3,-0.0E-2,0,-7,12e5]", JsonParseSuccess},
        {"[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\"]", JsonParseSuccess},
        {"[1,]", JsonParseSuccess},         // an array may end with a comma...
        {"{\"a\":1,}", JsonParseMalformed}, // ...an object may not
        {"\"s\"", JsonParseMalformed},      // the root must be an object or an array
        {"true", JsonParseMalformed},
        {" 1 ", JsonParseMalformed},
        {"1", JsonParseIncomplete},             // a number that meets the end is the end
        {"\xEF\xBB\xBF{}", JsonParseMalformed}, // a byte-order mark is a lexical error at the start
        {"{} x", JsonParseMalformed},           // anything after the root
        {"{}]", JsonParseMalformed},
        {"[] {}", JsonParseMalformed},
        {"{,}", JsonParseMalformed},
        {"{\"a\" 1}", JsonParseMalformed},
        {"{1:2}", JsonParseMalformed},
        {"[1 2]", JsonParseMalformed},
        {"[1}", JsonParseMalformed},
        {"[01]", JsonParseBadValue}, // a leading zero followed by digits
        {"[-]", JsonParseBadValue},
        {"[.5]", JsonParseBadValue},
        {"[1.]", JsonParseBadValue},
        {"[1e]", JsonParseBadValue},
        {"[\"a\x01\"]", JsonParseBadValue}, // a raw control character in a string
        {"[\"\\x\"]", JsonParseBadValue},
        {"[\"\\u12G4\"]", JsonParseBadValue},
        {"{\"a\":tru}", JsonParseBadValue},
        {"{\"a\":1,x}", JsonParseBadValue},
        {"[truex]", JsonParseMalformed}, // "true", then a stray byte after an element
        {"", JsonParseIncomplete},
        {"[", JsonParseIncomplete},
        {"{\"a\"", JsonParseIncomplete},
        {"{\"a\":\"open", JsonParseIncomplete},
        {"[1,2", JsonParseIncomplete},
        {nested(100000), JsonParseRefused}, // deeper than kMaxDepth: refused, no recursion
        {nested(CJsonReader::kMaxDepth), JsonParseSuccess},
    };
    testing::internal::CaptureStderr(); // the diagnostic lines are checked below
    for (const auto& row : rows)
    {
        EXPECT_EQ(parseCode(row.text), row.code) << row.text.substr(0, 40);
        CJsonReader reader;
        EXPECT_EQ(reader.Parse(row.text.c_str()), row.code == JsonParseSuccess);
        EXPECT_EQ(reader.Root().IsValid(), row.code == JsonParseSuccess);
    }
    testing::internal::GetCapturedStderr();
    CJsonReader reader;
    EXPECT_FALSE(reader.Parse(nullptr));
}

TEST(JsonReader, DiagnosticLineNamesStateAndLine)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseCode("{} ]"), JsonParseMalformed);
    EXPECT_EQ(parseCode("[\r\n1\n 2]"), JsonParseMalformed); // CR LF counts two lines
    EXPECT_EQ(parseCode("{\"a\":1 \"b\""), JsonParseMalformed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "JSON: state 10: defaulted at line 1\n"
                                                      "JSON: state 9: defaulted at line 4\n"
                                                      "JSON: state 5: defaulted at line 1\n");
}

TEST(JsonReader, MemberValues)
{
    const char* document =
        "{\"s\":\"plain\",\"esc\":\"q\\\"b\\\\s\\/n\\nt\\tr\\rb\\bf\\f\","
        "\"u\":\"\\u00e9t\\u00E9\",\"cjk\":\"\\u8bed\",\"pair\":\"\\ud83d\\ude00\","
        "\"lone\":\"\\ud83dx\",\"lowonly\":\"\\ude00\",\"raw\":\"caf\xC3\xA9\","
        "\"num\":-12.5e3,\"t\":true,\"f\":false,\"n\":null,\"o\":{\"x\":\"1\"},\"a\":[1],"
        "\"dup\":\"first\",\"dup\":null,\"dup2\":\"one\",\"dup2\":\"two\",\"isCheck\":\"1\","
        "\"esc\\u0041\":\"named\"}";
    const struct
    {
        const char* name;
        const wchar_t* value;
    } rows[] = {
        {"s", L"plain"},
        {"esc", L"q\"b\\s/n\nt\tr\rb\bf\f"},
        {"u", L"\u00e9t\u00e9"},
        {"cjk", L"\u8bed"},
        {"pair", L"\U0001F600"},
        {"lone", L"\uFFFDx"}, // a surrogate without its partner
        {"lowonly", L"\uFFFD"},
        {"raw", L"caf\u00e9"},
        {"num", L"-12.5e3"}, // as written
        {"t", L"true"},
        {"f", L"false"},
        {"n", L""}, // null, object and array values are passed over
        {"o", L""},
        {"a", L""},
        {"dup", L"first"}, // a later null keeps the earlier value
        {"dup2", L"two"},  // the last one wins
        {"ischeck", L""},  // names compare as written
        {"esc\\u0041", L"named"},
        {"escA", L""},
        {"missing", L""},
    };
    CJsonReader reader;
    ASSERT_TRUE(reader.Parse(document));
    CJsonNode root = reader.Root();
    for (const auto& row : rows)
        EXPECT_EQ(root.GetString(row.name), row.value) << row.name;
    EXPECT_EQ(root.ChildCount(), 20);
    EXPECT_EQ(root.ChildAt(12).ChildCount(), 1); // a member's name holds its value
    EXPECT_FALSE(root.ChildAt(20).IsValid());
    EXPECT_FALSE(root.ChildAt(-1).IsValid());
    CJsonNode none;
    EXPECT_EQ(none.ChildCount(), 0);
    EXPECT_FALSE(none.ChildAt(0).IsValid());
    EXPECT_EQ(none.GetString("s"), L"");
}

TEST(JsonReader, FailedParseKeepsThePreviousTree)
{
    CJsonReader reader;
    EXPECT_FALSE(reader.Root().IsValid());
    ASSERT_TRUE(reader.Parse("[{\"id\":\"12\",\"name\":\"n\",\"ischeck\":0},\"x\",{\"id\":15}]"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.Parse("[{\"id\":\"99\"} x"));
    testing::internal::GetCapturedStderr();
    CJsonNode root = reader.Root();
    ASSERT_EQ(root.ChildCount(), 3);
    EXPECT_EQ(root.ChildAt(0).GetString("id"), L"12");
    EXPECT_EQ(root.ChildAt(0).GetString("ischeck"), L"0");
    EXPECT_EQ(root.ChildAt(1).GetString("id"), L""); // an element that is no object
    EXPECT_EQ(root.ChildAt(2).GetString("id"), L"15");
    ASSERT_TRUE(reader.Parse("{\"id\":\"1\"}"));
    EXPECT_EQ(reader.Root().GetString("id"), L"1");
    reader.Clear();
    EXPECT_FALSE(reader.Root().IsValid());
}

TEST(JsonReader, LargeArray)
{
    const int kItems = 140000;
    std::string text = "[";
    for (int i = 0; i < kItems; ++i)
        text += "{\"i\":" + std::to_string(i) + "},";
    text += "]";
    CJsonReader reader;
    ASSERT_TRUE(reader.Parse(text.c_str()));
    ASSERT_EQ(reader.Root().ChildCount(), kItems);
    for (int i : {0, 65535, 65536, 131072, kItems - 1})
        EXPECT_EQ(reader.Root().ChildAt(i).GetString("i"), std::to_wstring(i));
}
