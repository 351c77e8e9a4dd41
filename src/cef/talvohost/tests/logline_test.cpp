// Log lines: what each kind of value appends, growth past the inline buffer, disabled levels, the function
// name, repeated lines held to a bound, performance scopes, and what of addresses and scripts may reach a line.
#include "hostglobals.h"
#include "logcapture.h"
#include "logline.h"
#include "logredact.h"
#include "perfscope.h"

#include <gtest/gtest.h>

namespace
{
struct Widget
{
    void method() { TALVO_LOG("CEFHOST") << "in method"; }
    static int other(int)
    {
        TALVO_LOG_DEBUG() << "x";
        return 0;
    }
};
} // namespace

TEST(LogLine, AppendsEachKindOfValue)
{
    LogCapture capture;
    const std::string narrow = "narrow string";
    const std::wstring wide = L"wide \x4e2d";
    unsigned int u = 4294967295u;
    int negative = -42;
    {
        TALVO_LOG("TalvoAxhost") << "literal|" << narrow << "|" << (const char*)"ptr"
                                 << "|" << L"wlit" << "|" << wide << "|" << u << "|" << negative << "|" << 7u
                                 << "|" << (unsigned long)12 << "|" << (long)-3 << "|" << true << "|" << false
                                 << "|" << 1.5 << "|" << (HWND)(UINT_PTR)0x1234 << "|"
                                 << (HWND)(UINT_PTR)0xABCDEF12u << "|" << (const char*)nullptr << "|"
                                 << (const wchar_t*)nullptr << "|" << std::string();
    }
    auto lines = capture.all();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              L"literal|narrow string|ptr|wlit|wide \x4e2d|4294967295|-42|7|12|-3|true|false|1.500000|"
              L"0x00001234|0xABCDEF12|||");
    EXPECT_EQ(lines[0].tag, "TalvoAxhost");
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].module, std::string(g_moduleFileName));
    EXPECT_EQ(lines[0].module, "logline_test.exe");
}

TEST(LogLine, GrowsFromTheInlineBufferByDoubling)
{
    LogCapture capture;
    LogLine line("CEF", 1, __FILE__, __LINE__, __PRETTY_FUNCTION__);
    line << std::wstring(511, L'a');
    EXPECT_FALSE(line.onHeap());
    EXPECT_EQ(line.capacity(), 511u);
    line << L"b";
    EXPECT_TRUE(line.onHeap());
    EXPECT_EQ(line.capacity(), 1023u);
    EXPECT_EQ(line.length(), 512u);
    line << std::wstring(600, L'c');
    EXPECT_EQ(line.capacity(), 2047u);
    EXPECT_EQ(line.length(), 1112u);
    EXPECT_EQ(line.text()[1112], L'\0');
    EXPECT_EQ(std::wstring(line.text()).substr(510, 3), L"abc");

    LogLine six("CEF", 1, __FILE__, __LINE__, __PRETTY_FUNCTION__);
    six << std::string(600, 'x');
    EXPECT_TRUE(six.onHeap());
    EXPECT_EQ(six.capacity(), 1023u);
}

TEST(LogLine, ALineOfADisabledLevelIsHandedOverEmpty)
{
    LogCapture capture(1);
    EXPECT_EQ(Widget::other(0), 0);
    // Nothing of a line that is not wanted is evaluated: no text is built, no address redacted.
    int evaluated = 0;
    auto costly = [&evaluated] {
        ++evaluated;
        return std::wstring(2000, L'z');
    };
    bool condition = true;
    if (condition)
        TALVO_LOG_DEBUG() << "not wanted " << 5 << costly();
    else
        ADD_FAILURE() << "the line binds to its own if";
    EXPECT_EQ(evaluated, 0);
    TALVO_LOG("CEF") << costly();
    EXPECT_EQ(evaluated, 1) << "a wanted line evaluates its operands once";
    auto lines = capture.all();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, std::wstring(2000, L'z'));
    lines.pop_back();
    for (const auto& l : lines)
    {
        EXPECT_EQ(l.level, 3);
        EXPECT_EQ(l.tag, "debug");
        EXPECT_EQ(l.text, L"");
    }
}

namespace
{
uint32_t g_now = 0;
uint32_t testClock()
{
    return g_now;
}
} // namespace

TEST(LogLine, ARepeatedLinePassesAFewTimesPerWindowAndTheLeftOutAreCounted)
{
    LogCapture capture(1);
    LogRepeatGate::setClock(&testClock);
    g_now = 0xFFFFF000u; // the window spans the tick count's wrap
    LogRepeatGate gate(3, 1000);
    int evaluated = 0;
    auto operand = [&evaluated] { return ++evaluated; };
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 10; ++i)
        {
            if (round == 1 && i == 0)
                g_now += 1000; // the next window
            TALVO_LOG_LIMITED("TalvoAxhost", gate) << "lock error " << operand();
        }
    }
    g_now += 5000;
    TALVO_LOG_LIMITED("TalvoAxhost", gate) << "later " << operand();
    LogRepeatGate::setClock(nullptr);
    EXPECT_EQ(capture.tagged(), (std::vector<std::wstring>{
                                    L"TalvoAxhost|lock error 1", L"TalvoAxhost|lock error 2",
                                    L"TalvoAxhost|lock error 3", L"TalvoAxhost|7 like lines were left out",
                                    L"TalvoAxhost|lock error 4", L"TalvoAxhost|lock error 5",
                                    L"TalvoAxhost|lock error 6", L"TalvoAxhost|7 like lines were left out",
                                    L"TalvoAxhost|later 7"}));
    EXPECT_EQ(evaluated, 7) << "a line left out evaluates nothing";
}

TEST(LogLine, NamesTheQualifiedFunction)
{
    LogCapture capture;
    Widget().method();
    ASSERT_EQ(capture.all().size(), 1u);
    EXPECT_EQ(capture.all()[0].function, "{anonymous}::Widget::method");
    const char* cases[][2] = {
        {"bool ZuAxHostTaskMgr::onData(int, uint32_t, const std::string&)", "ZuAxHostTaskMgr::onData"},
        {"ZuAxHostTask::ZuAxHostTask()", "ZuAxHostTask::ZuAxHostTask"},
        {"static void WindowMgr::timerProc(HWND, UINT, UINT_PTR, DWORD)", "WindowMgr::timerProc"},
        {"std::map<int, int> A::b()", "A::b"},
        {"const char* A<int, long>::c(int)", "A<int, long>::c"},
        {"int main()", "main"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qualifiedFunctionName(c[0]), c[1]) << c[0];
}

TEST(PerfScope, RecordsBeginAndEndOnlyWhileRecordsAreOn)
{
    ZuBaseTesting::setPerfLevel(0);
    {
        TALVO_PERF_SCOPE("Test::off");
    }
    EXPECT_EQ(ZuBaseTesting::perfRecordCount("Test::off", 1), 0);
    EXPECT_EQ(ZuBaseTesting::perfRecordCount("Test::off", 2), 0);
    ZuBaseTesting::setPerfLevel(1);
    for (int i = 0; i < 3; ++i)
    {
        TALVO_PERF_SCOPE("Test::on");
    }
    ZuBaseTesting::setPerfLevel(-1);
    EXPECT_EQ(ZuBaseTesting::perfRecordCount("Test::on", 1), 3);
    EXPECT_EQ(ZuBaseTesting::perfRecordCount("Test::on", 2), 3);
}

TEST(LogRedact, KeepsNoQueryFragmentPathParametersCredentialsOrScriptBody)
{
    const wchar_t* cases[][2] = {
        {L"https://example.test/page", L"https://example.test/page"},
        {L"https://example.test/page?ticket=abc&x=1", L"https://example.test/page?***"},
        {L"https://example.test/page#token=abc", L"https://example.test/page#***"},
        {L"https://example.test/p?ticket=1#frag?x", L"https://example.test/p?***#***"},
        {L"https://user:secret@example.test/p", L"https://***@example.test/p"},
        {L"https://user@example.test", L"https://***@example.test"},
        {L"https://example.test/mail@box", L"https://example.test/mail@box"},
        {L"about:blank", L"about:blank"},
        {L"", L""},
        {L"?only", L"?***"},
        {L"javascript:alert(document.cookie)", L"javascript:***"},
        {L"JavaScript:steal()", L"JavaScript:***"},
        {L"data:text/html,<script>x()</script>", L"data:***"},
        {L"https://example.test/p;jsessionid=S3CR3T", L"https://example.test/p;***"},
        {L"https://example.test/a;sid=1;t=2/b;k=v/c?q=1", L"https://example.test/a;***/b;***/c?***"},
        {L"https://user;x@example.test/p", L"https://***@example.test/p"},
        {L"ms-foo:SECRET", L"ms-foo:***"},
        {L"Ms-Foo+x.y:SECRET//x", L"Ms-Foo+x.y:***"},
        {L"mailto:someone@example.test?subject=x", L"mailto:***"},
        {L"ms-settings:", L"ms-settings:"},
        {L"C:\\dir\\file.txt", L"C:\\dir\\file.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redactUrl(c[0]), c[1]) << c[0];
    EXPECT_EQ(scriptSummary(std::wstring(L"alert(document.cookie)")), L"<script, 22 chars>");
    EXPECT_EQ(scriptSummary(std::string("{\"Cmd\":\"x\"}")), L"<script, 11 bytes>");
}
