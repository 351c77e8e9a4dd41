#include "zuargumentlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::wstring> tokensOf(const ZuArgumentList& list)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < list.count(); ++i)
        out.emplace_back(list.at(i).data(), list.at(i).length());
    return out;
}

TEST(ZuArgumentListTest, SplitsCommandLines)
{
    struct Row
    {
        const wchar_t* text;
        std::vector<std::wstring> tokens;
    };
    const Row rows[] = {
        {L"", {}},
        {L" \t\n== ", {}},
        {L"a.exe", {L"a.exe"}},
        {L"a.exe -silence \"C:\\Program Files\\Talvo\"",
         {L"a.exe", L"-silence", L"C:\\Program Files\\Talvo"}},
        // Backslashes are ordinary units, also before a quote and at the end.
        {L"\"C:\\dir\\\\\" x\\", {L"C:\\dir\\\\", L"x\\"}},
        {L"-path=C:\\a", {L"-path", L"C:\\a"}},
        {L"a==b", {L"a", L"b"}},
        {L"\"ab\"cd", {L"ab", L"cd"}},
        {L"\"ab\"=word", {L"ab", L"word"}},
        {L"\"\"", {L""}},
        {L"x \"\" y", {L"x", L"", L"y"}},
        {L"\"ab cd", {L"ab", L"cd"}},
        {L"\"", {}},
        {L"a\"b c\"", {L"a\"b", L"c\""}},
        {L"x\r\n", {L"x\r"}},
        {L"tab\tsep\nline", {L"tab", L"sep", L"line"}},
        {L"  lead  trail  ", {L"lead", L"trail"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(tokensOf(ZuArgumentList(ZuString(row.text))), row.tokens)
            << "text: " << testing::PrintToString(std::wstring(row.text));
}

TEST(ZuArgumentListTest, NulUnitEndsTheText)
{
    const wchar_t units[] = {L'a', L' ', L'b', 0, L'c'};
    EXPECT_EQ(tokensOf(ZuArgumentList(ZuString(units, 5))), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(ZuArgumentListTest, SplitterTakesAnyDelimitersAndQuote)
{
    const ZuSharedVector<ZuString> parts = zuSplitString(ZuString(L"a;b;;'c;d'"), ZuString(L";"), L'\'');
    ASSERT_EQ(parts.count(), 3);
    EXPECT_TRUE(parts.at(0) == L"a");
    EXPECT_TRUE(parts.at(1) == L"b");
    EXPECT_TRUE(parts.at(2) == L"c;d");
}

TEST(ZuArgumentListTest, SwitchesAndValues)
{
    const ZuArgumentList args(
        ZuString(L"setup.exe -silence \"D:\\Games\\Talvo 8\" -path=C:\\x -flag -silence -delete"));
    const ZuString none(L"<none>");
    struct Row
    {
        const wchar_t* key;
        bool contains;
        int index;
        const wchar_t* value;
    };
    const Row rows[] = {
        {L"-silence", true, 1, L"D:\\Games\\Talvo 8"}, // the first occurrence counts
        {L"-path", true, 3, L"C:\\x"},
        {L"-flag", true, 5, L"-silence"},    // the next token even when it is a switch
        {L"-delete", true, 7, L"<none>"},    // the last token has no value
        {L"-Silence", false, -1, L"<none>"}, // case matters
        {L"silence", false, -1, L"<none>"},  // no prefix matching
        {L"", false, -1, L"<none>"},
    };
    for (const Row& row : rows)
    {
        const ZuString key(row.key);
        EXPECT_EQ(args.contains(key), row.contains) << testing::PrintToString(std::wstring(row.key));
        EXPECT_EQ(args.indexOf(key), row.index) << testing::PrintToString(std::wstring(row.key));
        EXPECT_TRUE(args.valueOf(key, none) == row.value) << testing::PrintToString(std::wstring(row.key));
    }
}

TEST(ZuArgumentListTest, ValueOfOutlivesATemporaryDefault)
{
    const ZuArgumentList args(ZuString(L"a.exe"));
    // The default is a temporary that dies at the end of the full expression; the result must not.
    const ZuString value = args.valueOf(ZuString(L"-path"), ZuString(L"C:\\fallback"));
    EXPECT_TRUE(value == L"C:\\fallback");
    EXPECT_FALSE(ZuArgumentList(ZuString(L"")).contains(ZuString(L"-silence")));
}
} // namespace
