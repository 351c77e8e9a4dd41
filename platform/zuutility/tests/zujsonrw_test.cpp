// ZUJsonRW: what the host reads from the client's JSON commands and what it writes back.
#include "zujsonrw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ReadCase
{
    const char* name;
    std::string text;
    bool loads;
    std::string cmd;
    int count;
    std::vector<std::string> args; // the elements getarray answers for, in order
};

std::vector<std::string> readArgs(const ZUJsonRW& json, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
    {
        std::string v;
        if (json.getarray("Args", i, v))
            out.push_back(v);
    }
    return out;
}
} // namespace

TEST(ZUJsonRW, ReadsCommandsAsTheHostAsksForThem)
{
    const ReadCase cases[] = {
        {"plain", R"J({"Cmd":"executeJs","Args":["a()"]})J", true, "executeJs", 1, {"a()"}},
        {"spaces",
         " {\n\t\"Cmd\" : \"navigateCmd\" , \"Args\" : [ \"refresh\" ] } ",
         true,
         "navigateCmd",
         1,
         {"refresh"}},
        {"escapes", R"J({"Cmd":"x\"y\\z\/\b\f\n\r\t","Args":[]})J", true, "x\"y\\z/\b\f\n\r\t", 0, {}},
        {"unicode",
         R"J({"Cmd":"\u00e9\u4e2d\ud83d\ude00","Args":["x"]})J",
         true,
         "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80",
         1,
         {"x"}},
        {"lone high surrogate", R"J({"Cmd":"a","Args":["\ud800x"]})J", false, "", 0, {}},
        {"lone low surrogate", R"J({"Cmd":"\udc00"})J", false, "", 0, {}},
        {"raw bytes that are not utf8", "{\"Cmd\":\"\xff\"}", false, "", 0, {}},
        {"raw utf8 kept", "{\"Cmd\":\"\xc3\xa9\"}", true, "\xc3\xa9", 0, {}},
        {"non-string args are counted, not read",
         R"J({"Cmd":"c","Args":[1,"two",null,{"a":"b"},["c"],true]})J",
         true,
         "c",
         6,
         {"two"}},
        {"cmd not a string", R"J({"Cmd":5,"Args":"notarray"})J", true, "", 0, {}},
        {"last duplicate wins", R"J({"Cmd":"a","Cmd":"b"})J", true, "b", 0, {}},
        {"numbers", R"J({"Cmd":"n","Args":[-0,1.5e10,2E-3,0.25]})J", true, "n", 4, {}},
        {"missing members", R"J({})J", true, "", 0, {}},
        {"root array", R"J(["Cmd"])J", false, "", 0, {}},
        {"truncated", R"J({"Cmd":"executeJs","Args":["a()")J", false, "", 0, {}},
        {"trailing comma", R"J({"Cmd":"a",})J", false, "", 0, {}},
        {"trailing text", R"J({"Cmd":"a"}x)J", false, "", 0, {}},
        {"raw control char", "{\"Cmd\":\"a\nb\"}", false, "", 0, {}},
        {"bad escape", R"J({"Cmd":"\q"})J", false, "", 0, {}},
        {"bad number", R"J({"Cmd":"a","Args":[01]})J", false, "", 0, {}},
        {"single quotes", R"J({'Cmd':'a'})J", false, "", 0, {}},
        {"empty", "", false, "", 0, {}},
        {"deep nesting", std::string(100000, '['), false, "", 0, {}},
        {"nesting within the limit",
         "{\"Cmd\":\"d\",\"Args\":[" + std::string(200, '[') + std::string(200, ']') + "]}",
         true,
         "d",
         1,
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZUJsonRW json;
        EXPECT_EQ(json.load(c.text, false), c.loads);
        EXPECT_EQ(json.get("Cmd"), c.cmd);
        EXPECT_EQ(json.getarraycount("Args"), c.count);
        EXPECT_EQ(readArgs(json, c.count), c.args);
        std::string v;
        EXPECT_FALSE(json.getarray("Args", -1, v));
        EXPECT_FALSE(json.getarray("Args", c.count, v));
    }
}

TEST(ZUJsonRW, AFailedLoadForgetsTheEarlierDocument)
{
    ZUJsonRW json;
    ASSERT_TRUE(json.load(R"J({"Cmd":"a"})J", false));
    EXPECT_FALSE(json.load(R"J({"Cmd":)J", false));
    EXPECT_EQ(json.get("Cmd"), "");
}

TEST(ZUJsonRW, WritesTheHostsCommandWithCorrectEscaping)
{
    struct Case
    {
        std::string cmd, arg, expected;
    } cases[] = {
        {"sendCommand", "hello", R"J({"Cmd":"sendCommand","Args":["hello"]})J"},
        {"q\"uote", "back\\slash", R"J({"Cmd":"q\"uote","Args":["back\\slash"]})J"},
        {"ctl", std::string("\n\r\t\b\f\x01\x1f", 7), R"J({"Cmd":"ctl","Args":["\n\r\t\b\f\u0001\u001f"]})J"},
        {"nul", std::string("a\0b", 3), R"J({"Cmd":"nul","Args":["a\u0000b"]})J"},
        {"utf8", "\xe4\xb8\xad\xf0\x9f\x98\x80",
         "{\"Cmd\":\"utf8\",\"Args\":[\"\xe4\xb8\xad\xf0\x9f\x98\x80\"]}"},
        {"not utf8", "a\xff\xc3(b\xed\xa0\x80",
         "{\"Cmd\":\"not utf8\",\"Args\":[\"a\xef\xbf\xbd\xef\xbf\xbd(b"
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"]}"},
        {"</script>", "", R"J({"Cmd":"</script>","Args":[""]})J"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cmd);
        ZUJsonRW json;
        EXPECT_TRUE(json.set("Cmd", 0, c.cmd));
        EXPECT_TRUE(json.setarray("Args", 0, c.arg, 0, ""));
        std::string text;
        EXPECT_TRUE(json.save(text));
        EXPECT_EQ(text, c.expected);
        // What is written reads back as the same texts (bytes that were not UTF-8 aside).
        ZUJsonRW back;
        ASSERT_TRUE(back.load(text, false));
        std::string arg;
        ASSERT_TRUE(back.getarray("Args", 0, arg));
        if (c.cmd != "not utf8")
        {
            EXPECT_EQ(back.get("Cmd"), c.cmd);
            EXPECT_EQ(arg, c.arg);
        }
    }
}

TEST(ZUJsonRW, SetArrayFillsGapsReplacesAndTakesSubKeys)
{
    ZUJsonRW json;
    EXPECT_TRUE(json.setarray("A", 0, "x", 2, ""));
    EXPECT_TRUE(json.setarray("A", 0, "y", 0, ""));
    EXPECT_TRUE(json.setarray("B", 0, "v", 0, "k"));
    EXPECT_TRUE(json.setarray("B", 0, "w", 0, "k"));
    EXPECT_FALSE(json.setarray("A", 1, "1", 0, ""));
    EXPECT_FALSE(json.set("C", 1, "1"));
    EXPECT_TRUE(json.set("C", 0, "first"));
    EXPECT_TRUE(json.set("C", 0, "second"));
    std::string text;
    json.save(text);
    EXPECT_EQ(text, R"J({"A":["y",null,"x"],"B":[{"k":"w"}],"C":"second"})J");
}
