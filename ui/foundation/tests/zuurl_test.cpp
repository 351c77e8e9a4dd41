#include "zuassignlib.h"
#include "zuurl.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::wstring w(const ZuString& s)
{
    return std::wstring(s.data(), s.length());
}

class ZuUrlTest : public testing::Test
{
protected:
    void SetUp() override { ZuAssignLib::instance()->clearAll(); }
    void TearDown() override { ZuAssignLib::instance()->clearAll(); }

    static void setAssign(const wchar_t* alias, const wchar_t* path)
    {
        ZuAssignLib::instance()->setAssign(ZuStringPair(ZuString(alias), ZuString(path)));
    }
    static std::wstring resolve(const wchar_t* text)
    {
        return w(ZuAssignLib::instance()->resolve(ZuString(text)));
    }
};

TEST_F(ZuUrlTest, ParsesIntoSevenParts)
{
    struct Row
    {
        const wchar_t* text;
        bool ok;
        const wchar_t *scheme, *user, *host, *port, *path, *fragment, *query, *composed;
    };
    const Row rows[] = {
        {L"dll:///res/a.png", true, L"dll", L"", L"", L"", L"res/a.png", L"", L"", L"dll:///res/a.png"},
        {L"file:///C:/a/b.png", true, L"file", L"", L"", L"", L"C:/a/b.png", L"", L"", L"file:///C:/a/b.png"},
        {L"C:\\dir\\f.png", true, L"file", L"", L"", L"", L"C:/dir/f.png", L"", L"", L"file:///C:/dir/f.png"},
        {L"c:/x", true, L"file", L"", L"", L"", L"c:/x", L"", L"", L"file:///c:/x"},
        {L"rel\\dir\\f.png", true, L"file", L"", L"", L"", L"rel/dir/f.png", L"", L"",
         L"file:///rel/dir/f.png"},
        {L"http://user:pw@host:80/p/q.png#frag?x=1", true, L"http", L"user:pw", L"host", L"80", L"p/q.png",
         L"frag", L"x=1", L"http://user:pw@host:80/p/q.png#frag?x=1"},
        {L"http://host:80/p", true, L"http", L"", L"host:80", L"", L"p", L"", L"", L"http://host:80/p"},
        {L"http://user:pw@host/p", true, L"http", L"user:pw", L"host", L"", L"p", L"", L"",
         L"http://user:pw@host/p"},
        {L"http://host", true, L"http", L"", L"host", L"", L"", L"", L"", L"http://host"},
        // A '?' before a '#': the '#' belongs to the query.
        {L"dll:///a?q#f", true, L"dll", L"", L"", L"", L"a", L"", L"q#f", L"dll:///a?q#f"},
        {L"dll:///a#f", true, L"dll", L"", L"", L"", L"a", L"f", L"", L"dll:///a#f"},
        // A scheme not followed by "//" gives the scheme alone.
        {L"dll:x", false, L"dll", L"", L"", L"", L"", L"", L"", L"dll://"},
        {L"dll:/x", false, L"dll", L"", L"", L"", L"", L"", L"", L"dll://"},
        {L"dll:///", false, L"dll", L"", L"", L"", L"", L"", L"", L"dll://"},
        // An unknown alias stays a scheme: no path, parse fails.
        {L"foo:bar", false, L"foo", L"", L"", L"", L"", L"", L"", L"foo://"},
        // Aliases are case-sensitive.
        {L"ZUGUI:x.png", false, L"ZUGUI", L"", L"", L"", L"", L"", L"", L"ZUGUI://"},
        {L"zugui:x.png", true, L"dll", L"", L"", L"", L"theme/gui/x.png", L"", L"",
         L"dll:///theme/gui/x.png"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.text)));
        ZuUrl url;
        EXPECT_EQ(url.parse(ZuString(row.text)), row.ok);
        EXPECT_EQ(w(url.scheme()), row.scheme);
        EXPECT_EQ(w(url.user()), row.user);
        EXPECT_EQ(w(url.host()), row.host);
        EXPECT_EQ(w(url.port()), row.port);
        EXPECT_EQ(w(url.path()), row.path);
        EXPECT_EQ(w(url.fragment()), row.fragment);
        EXPECT_EQ(w(url.query()), row.query);
        EXPECT_EQ(w(url.toString()), row.composed);
        EXPECT_EQ(w(ZuUrl(ZuString(row.text)).toString()), row.composed);
    }
    EXPECT_EQ(w(ZuUrl("zugui:btn_4word_normal.png").toString()), L"dll:///theme/gui/btn_4word_normal.png");
}

TEST_F(ZuUrlTest, ResolvesAliases)
{
    setAssign(L"setup", L"dll:///res");
    setAssign(L"skin", L"setup:skins");    // an alias on an alias
    setAssign(L"deep", L"skin:");          // ends with ':': joined without a slash
    setAssign(L"slash", L"dll:///slash/"); // ends with '/': no second slash
    setAssign(L"blank", L"");
    struct Row
    {
        const wchar_t* text;
        const wchar_t* resolved;
    };
    const Row rows[] = {
        {L"zugui:", L"dll:///theme/gui"},
        {L"zugui:a.png", L"dll:///theme/gui/a.png"},
        {L"setup:button_normal.png", L"dll:///res/button_normal.png"},
        {L"skin:x.png", L"dll:///res/skins/x.png"},
        {L"deep:x.png", L"dll:///res/skins/x.png"},
        {L"slash:x.png", L"dll:///slash/x.png"},
        {L"blank:x.png", L""},
        {L"C:\\a\\b\\", L"C:/a/b"},       // a drive letter is never an alias
        {L"dll:///", L"dll:"},            // trailing slashes go from every text
        {L"a\\b", L"a/b"},                // backslashes become slashes without an alias, too
        {L"ZUGUI:x.png", L"ZUGUI:x.png"}, // case-sensitive
        {L":x", L":x"},
        {L"nothing:x", L"nothing:x"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(resolve(row.text), row.resolved) << testing::PrintToString(std::wstring(row.text));

    // "dll:///" and "file:///" name different mappings for the same path.
    EXPECT_EQ(w(ZuUrl(ZuString(L"dll:///res/a.png")).scheme()), L"dll");
    EXPECT_EQ(w(ZuUrl(ZuString(L"file:///res/a.png")).scheme()), L"file");
    EXPECT_EQ(w(ZuUrl(ZuString(L"file:///res/a.png")).path()),
              w(ZuUrl(ZuString(L"dll:///res/a.png")).path()));
}

TEST_F(ZuUrlTest, AliasCycleStops)
{
    // As many substitutions as the table holds aliases (the four defaults and these two), then the text stands.
    setAssign(L"ping", L"pong:a");
    setAssign(L"pong", L"ping:b");
    EXPECT_EQ(resolve(L"ping:x"), L"ping:b/a/b/a/b/a/x");
    EXPECT_EQ(resolve(L"pong:x"), L"pong:a/b/a/b/a/b/x");
    setAssign(L"self", L"self:c");
    EXPECT_EQ(resolve(L"self:x"), L"self:c/c/c/c/c/c/c/x");
}

TEST_F(ZuUrlTest, SetAssignReplacesAndClearAllRestoresDefaults)
{
    setAssign(L"setup", L"dll:///res");
    setAssign(L"setup", L"dll:///other");
    EXPECT_EQ(resolve(L"setup:a.png"), L"dll:///other/a.png");
    setAssign(L"zugui", L"dll:///mine");
    EXPECT_EQ(resolve(L"zugui:a.png"), L"dll:///mine/a.png");

    ZuAssignLib::instance()->clearAll();
    EXPECT_EQ(resolve(L"setup:a.png"), L"setup:a.png");
    EXPECT_EQ(resolve(L"zugui:a.png"), L"dll:///theme/gui/a.png");
    const std::wstring bin = w(zuProgramDirectoryUrl());
    EXPECT_EQ(bin.rfind(L"file:///", 0), 0u) << bin;
    EXPECT_NE(bin.back(), L'/');
    EXPECT_EQ(resolve(L"bin:x.txt"), bin + L"/x.txt");
    EXPECT_EQ(resolve(L"root:x.txt"), bin + L"/x.txt");
    EXPECT_EQ(resolve(L"home:x.txt"), w(zuHomeDirectoryUrl()) + L"/x.txt");
}

TEST(ZuDirectoryTest, FolderHelpers)
{
    struct Row
    {
        const wchar_t* programPath;
        const wchar_t* bin;
        const wchar_t* home;
    };
    const Row rows[] = {
        {L"C:\\apps\\talvo\\setup.exe", L"file:///C:/apps/talvo", L"file:///C:/apps/talvo"},
        {L"C:\\src\\release\\setup.exe", L"file:///C:/src/release", L"file:///C:/src"},
        {L"C:\\src\\DEBUG\\setup.exe", L"file:///C:/src/DEBUG", L"file:///C:/src"},
        {L"C:\\src\\Win32\\setup.exe", L"file:///C:/src/Win32", L"file:///C:/src"},
        {L"C:\\src\\Releases\\setup.exe", L"file:///C:/src/Releases", L"file:///C:/src"},
        {L"C:\\src\\Relay\\setup.exe", L"file:///C:/src/Relay", L"file:///C:/src/Relay"},
        {L"C:\\src\\Rel\\setup.exe", L"file:///C:/src/Rel",
         L"file:///C:/src"}, // agrees over the shorter length
        {L"C:\\setup.exe", L"file:///C:", L"file:///C:"},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(w(zuProgramDirectoryUrlOf(ZuString(row.programPath))), row.bin);
        EXPECT_EQ(w(zuHomeDirectoryUrlOf(ZuString(row.programPath))), row.home);
    }
    EXPECT_EQ(w(zuDirectoryOf(ZuString(L"C:/a/b/"))), L"C:/a");
    EXPECT_EQ(w(zuDirectoryOf(ZuString(L"name"))), L"name");
    EXPECT_EQ(w(zuLastDirectoryName(ZuString(L"C:/a/bin/x.exe"))), L"bin");
    EXPECT_EQ(w(zuLastDirectoryName(ZuString(L"x.exe"))), L"");
    EXPECT_EQ(zuLastSeparator(ZuString(L"a\\b/c\\d"), 6), 3);
    EXPECT_EQ(zuLastSeparator(ZuString(L"a\\b\\c"), 4), 3);
    EXPECT_EQ(zuLastSeparator(ZuString(L"C:x"), 2), 1);
    EXPECT_EQ(zuLastSeparator(ZuString(L"abc"), 2), -1);
    EXPECT_TRUE(zuIsDriveLetter(L'z'));
    EXPECT_FALSE(zuIsDriveLetter(L'1'));
}
} // namespace
