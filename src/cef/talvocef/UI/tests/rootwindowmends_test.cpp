// Container windows: the class's background brush outlives the first container (whose own brush goes with
// it), and F12 in a window a page opened (subclassed, frameless) starts the debugging tool once.
#include "hostglobals.h"
#include "logline.h"
#include "../../../talvohost/tests/logcapture.h"
#include "windowmgr.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

TEST(RootWindowMends, TheClassBrushOutlivesTheFirstContainer)
{
    WindowMgr* windows = WindowMgr::getInstance();
    RootWindow* first = windows->getRootWindow(11, true);
    first->createWindow(0, 0, 100, 100);
    ASSERT_NE(first->hwnd(), nullptr);
    windows->delRootWindowInstance(11); // closes it, and deletes its own brush
    RootWindow* second = windows->getRootWindow(12, true);
    second->createWindow(0, 0, 100, 100);
    ASSERT_NE(second->hwnd(), nullptr);
    HGDIOBJ brush = reinterpret_cast<HGDIOBJ>(GetClassLongPtrW(second->hwnd(), GCLP_HBRBACKGROUND));
    if (brush != reinterpret_cast<HGDIOBJ>(COLOR_WINDOW + 1)) { // windowed mode: a system colour, not an object
        EXPECT_EQ(GetObjectType(brush), (DWORD)OBJ_BRUSH) << "the class erases with a live brush";
    }
    windows->delRootWindowInstance(12);
}

TEST(RootWindowMends, F12InAWindowAPageOpenedStartsTheDebuggingToolOnce)
{
    g_canDebug = 1;
    LogCapture capture(1);
    RootWindow* w = WindowMgr::getInstance()->createRootWindow(L"about:blank", 10, 10, 200, 100, false);
    ASSERT_NE(w, nullptr);
    w->attach(w->hwnd(), true); // as the window command that opens it does
    SendMessageW(w->hwnd(), WM_KEYUP, VK_F12, 0xC0580001);
    auto lines = capture.tagged();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::wstring& l) { return l.rfind(L"CEF|To run debug.exe", 0) == 0; }),
              1);
    g_canDebug = 0;
    WindowMgr::getInstance()->closeAll();
}

namespace
{
uint32_t g_stillTick = 0;
uint32_t stillClock()
{
    return g_stillTick;
}
} // namespace

// A page that repeats a window command with a long argument text does not grow the log with it: the line of the
// call passes a few times (the repeat gates' clock stands still here) and each is cut short.
TEST(RootWindowMends, AWindowCommandAPageRepeatsGrowsTheLogByAFewShortLines)
{
    g_stillTick = GetTickCount() + 0x80000000u;
    LogRepeatGate::setClock(&stillClock);
    LogCapture capture(1);
    RootWindow* w = WindowMgr::getInstance()->getRootWindow(13, true);
    w->createWindow(0, 0, 100, 100);
    const std::wstring args = L"{\"width\":100,\"height\":100,\"pad\":\"" + std::wstring(100000, L'x') + L"\"}";
    const int calls = 200;
    for (int i = 0; i < calls; ++i)
        w->onJsCall(L"setMinSize", args);
    LogRepeatGate::setClock(nullptr);
    WindowMgr::getInstance()->delRootWindowInstance(13);
    std::vector<std::wstring> lines;
    for (const std::wstring& l : capture.texts("CEFTEMP"))
        if (l.rfind(L"recv onJsCall name=setMinSize", 0) == 0)
            lines.push_back(l);
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 20u) << lines.size() << " lines for " << calls << " calls";
    for (const std::wstring& l : lines)
        EXPECT_LE(l.size(), 4096u + wcslen(L" [cut]"));
}

// A page that goes back and forth between two sites, taking a hot key on each, ends a hot key at every turn:
// the line that says so passes a few times (the clock stands still), not once a turn.
TEST(RootWindowMends, HotKeysAPageEndsOverAndOverGrowTheLogByAFewLines)
{
    g_stillTick = GetTickCount() + 0x80000000u;
    LogRepeatGate::setClock(&stillClock);
    LogCapture capture(1);
    RootWindow* w = WindowMgr::getInstance()->getRootWindow(14, true);
    w->createWindow(0, 0, 100, 100);
    const int turns = 200;
    int taken = 0;
    for (int i = 0; i < turns; ++i)
    {
        taken += w->onJsCall(L"regHotkey", L"{\"virtualKey\":112,\"scanCode\":2,\"callBack\":\"onKey\"}") ? 1 : 0;
        w->onAddressChange(nullptr, i % 2 ? L"https://a.example/" : L"https://b.example/");
    }
    LogRepeatGate::setClock(nullptr);
    const bool left = w->hotkeys().empty();
    WindowMgr::getInstance()->delRootWindowInstance(14);
    EXPECT_EQ(taken, turns);
    EXPECT_TRUE(left);
    std::vector<std::wstring> lines;
    for (const std::wstring& l : capture.texts("CEFTEMP"))
        if (l.find(L"ended: its page left") != std::wstring::npos)
            lines.push_back(l);
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 20u) << lines.size() << " lines for " << turns << " hot keys ended";
}
