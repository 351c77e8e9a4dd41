/*
 * Checks what one debug stream line sends to the wide standard output and to the debugger hook.
 * Both sinks are process-wide, so the fixture swaps them for in-memory ones before each test and
 * puts the old ones back afterwards. A line goes out when the temporary stream dies at the end of
 * its statement, so a test can compare both sinks straight away.
 */
#include "zudebugstream.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::vector<std::wstring> g_debuggerLines;

void recordDebuggerLine(const wchar_t* text)
{
    g_debuggerLines.emplace_back(text);
}

// Catches what a line writes to the wide standard output and to the debugger.
class ZuDebugStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_debuggerLines.clear();
        m_previousOutput = ZuDebugStream::setDebuggerOutput(&recordDebuggerLine);
        m_previousBuffer = std::wcout.rdbuf(m_console.rdbuf());
    }
    void TearDown() override
    {
        std::wcout.rdbuf(m_previousBuffer);
        ZuDebugStream::setDebuggerOutput(m_previousOutput);
    }
    std::wstring console() const { return m_console.str(); }

private:
    std::wostringstream m_console;
    std::wstreambuf* m_previousBuffer = nullptr;
    ZuDebugStream::DebuggerOutput m_previousOutput = nullptr;
};

TEST_F(ZuDebugStreamTest, EachItemIsFollowedByABlank)
{
    struct Row
    {
        const char* what;
        void (*write)();
        const wchar_t* line;
    };
    const Row rows[] = {
        {"text and number", [] { ZuDebugStream(0) << "ZuImage::setActiveFrame" << 7; },
         L"ZuImage::setActiveFrame 7 "},
        {"string and negative number",
         [] { ZuDebugStream(0) << ZuString(L"ZuAnchors::fill") << -12 << ZuString(); },
         L"ZuAnchors::fill -12  "},
        {"bytes widened one by one", [] { ZuDebugStream(0) << "caf\xE9"; }, L"caf\u00E9 "},
        {"nothing", [] { ZuDebugStream(0); }, L""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        g_debuggerLines.clear();
        // The console buffer keeps the earlier rows, so only the text after this length belongs to
        // the current one.
        const size_t before = console().size();
        row.write();
        EXPECT_EQ(console().substr(before), L"Debug: " + std::wstring(row.line) + L"\n");
        ASSERT_EQ(g_debuggerLines.size(), 1u);
        EXPECT_EQ(g_debuggerLines[0], std::wstring(row.line) + L"\n");
    }
}

TEST_F(ZuDebugStreamTest, ALineTheConsoleCannotTakeDoesNotSilenceTheNextOne)
{
    // With badbit set the console drops the first line, which still reaches the debugger. The
    // second one shows up only because the bad state does not outlast the first.
    std::wcout.setstate(std::ios_base::badbit);
    ZuDebugStream(0) << "lost";
    ZuDebugStream(0) << "next";
    EXPECT_EQ(console(), L"Debug: next \n");
    EXPECT_EQ(g_debuggerLines, (std::vector<std::wstring>{L"lost \n", L"next \n"}));
    EXPECT_EQ(ZuDebugStream(3).level(), 3);
}

} // namespace
