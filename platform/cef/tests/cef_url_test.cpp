// CefParseURL reads a URL as a browser does: one table of texts and what the browser makes of them.
#include "include/cef_url.h"

#include <gtest/gtest.h>

namespace
{
struct Row
{
    const char* text;
    const char* whole; // the whole URL written back; nullptr: no URL
    const char* host;
    const char* port;
};

const Row kRows[] = {
    // Controls and spaces around go; tabs, CR and LF anywhere go; the scheme is case-folded.
    {" \x01http://a.test/\x1f ", "http://a.test/", "a.test", ""},
    {"fi\tle:///C:/x.html#http://", "file:///C:/x.html#http://", "", ""},
    {"ht\r\ntp://a.te\tst/p\na\tth", "http://a.test/path", "a.test", ""},
    {"HTTPS://A.Test:443/X", "https://a.test/X", "a.test", ""},
    {"JavaScript:alert(1)", "javascript:alert(1)", "", ""},
    {"java\tscript:alert(1)", "javascript:alert(1)", "", ""},
    // A backslash is a slash in the special schemes: the authority ends at it.
    {"http://127.0.0.1:8001\\@127.0.0.1:8002/k.html", "http://127.0.0.1:8001/@127.0.0.1:8002/k.html", "127.0.0.1",
     "8001"},
    {"http:\\\\a.test\\x\\y", "http://a.test/x/y", "a.test", ""},
    {"http:a.test/x", "http://a.test/x", "a.test", ""},
    {"http:///a.test/x", "http://a.test/x", "a.test", ""},
    // The user name and password end at the last '@'.
    {"http://u:p@b@a.test/", "http://u:p%40b@a.test/", "a.test", ""},
    {"http://127.0.0.1:8001@evil.test/", "http://127.0.0.1:8001@evil.test/", "evil.test", ""},
    // Default ports go, others stay as numbers.
    {"http://a.test:80/", "http://a.test/", "a.test", ""},
    {"https://a.test:80/", "https://a.test:80/", "a.test", "80"},
    {"http://a.test:0080/", "http://a.test/", "a.test", ""},
    {"http://a.test:/", "http://a.test/", "a.test", ""},
    {"ws://a.test:80/", "ws://a.test/", "a.test", ""},
    {"http://a.test:65536/", nullptr, "", ""},
    {"http://a.test:8x/", nullptr, "", ""},
    {"http://javascript:alert(1)", nullptr, "", ""},
    // Numeric hosts are IPv4 addresses in dotted decimal; percent escapes in hosts are read.
    {"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1", ""},
    {"http://2130706433/", "http://127.0.0.1/", "127.0.0.1", ""},
    {"http://0177.0.0.1/", "http://127.0.0.1/", "127.0.0.1", ""},
    {"http://127.0.0.%31/", "http://127.0.0.1/", "127.0.0.1", ""},
    {"http://256.0.0.1/", nullptr, "", ""},
    {"http://1.2.3.4.5/", nullptr, "", ""},
    {"http://a.1/", nullptr, "", ""},
    {"http://[::1]:8080/", "http://[::1]:8080/", "[::1]", "8080"},
    {"http://a b/", nullptr, "", ""},
    {"http://a%2fb/", nullptr, "", ""},
    {"http:///", nullptr, "", ""},
    {"http://@/", nullptr, "", ""},
    // Dot segments resolve, written plainly or escaped; a file URL's drive letter stays.
    {"http://a.test/x/../../y/./z/..", "http://a.test/y/", "a.test", ""},
    {"http://a.test/x/%2e%2E/y", "http://a.test/y", "a.test", ""},
    {"file:///C:/app/../../Windows/x.exe", "file:///C:/Windows/x.exe", "", ""},
    {"file://C:/x", "file:///C:/x", "", ""},
    {"file:C|\\x\\y.html", "file:///C:/x/y.html", "", ""},
    {"file://localhost/C:/x", "file:///C:/x", "", ""},
    {"file://server/share/x", "file://server/share/x", "server", ""},
    // What a path, query and fragment may not hold as it is gets escaped.
    {"http://a.test/a b?c d#e f", "http://a.test/a%20b?c%20d#e%20f", "a.test", ""},
    // Texts without a scheme are no URLs.
    {"a.test/page.html", nullptr, "", ""},
    {"", nullptr, "", ""},
    {"1http://a.test/", nullptr, "", ""},
};
} // namespace

TEST(CefParseURL, ReadsUrlsAsTheBrowserDoes)
{
    for (const Row& row : kRows)
    {
        CefURLParts parts;
        parts.spec = "unchanged";
        const bool parsed = CefParseURL(row.text, parts);
        EXPECT_EQ(parsed, row.whole != nullptr) << row.text;
        if (!row.whole)
        {
            EXPECT_EQ(parts.spec.ToString(), "unchanged") << row.text;
            continue;
        }
        EXPECT_EQ(parts.spec.ToString(), row.whole) << row.text;
        EXPECT_EQ(parts.host.ToString(), row.host) << row.text;
        EXPECT_EQ(parts.port.ToString(), row.port) << row.text;
    }
}

TEST(CefParseURL, GivesTheParts)
{
    CefURLParts parts;
    ASSERT_TRUE(CefParseURL("HTTP://User:Pw@A.Test:8080/p/q.html?x=1#frag", parts));
    EXPECT_EQ(parts.scheme.ToString(), "http");
    EXPECT_EQ(parts.username.ToString(), "User");
    EXPECT_EQ(parts.password.ToString(), "Pw");
    EXPECT_EQ(parts.host.ToString(), "a.test");
    EXPECT_EQ(parts.port.ToString(), "8080");
    EXPECT_EQ(parts.path.ToString(), "/p/q.html");
    EXPECT_EQ(parts.query.ToString(), "x=1");
    EXPECT_EQ(parts.fragment.ToString(), "frag");
    ASSERT_TRUE(CefParseURL(L"file:///C:/D\u00e9j\u00e0/x.html", parts));
    EXPECT_EQ(parts.path.ToString(), "/C:/D%C3%A9j%C3%A0/x.html");
    ASSERT_TRUE(CefParseURL("mailto:someone@a.test", parts));
    EXPECT_EQ(parts.scheme.ToString(), "mailto");
    EXPECT_EQ(parts.path.ToString(), "someone@a.test");
}
