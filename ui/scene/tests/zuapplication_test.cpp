/*
 * Checks the life of one application object and its windows: which services exist while it lives,
 * when its message loop ends and with what code, and what its destruction does to windows still
 * open. The loop blocks the thread, so a test queues its later steps as thread timers before
 * calling exec, and the loop itself dispatches them. Timers and quit messages belong to the thread
 * and outlive a test body, so the fixture clears both after each of its tests.
 */
#include "zuapplication.h"
#include "zuassignlib.h"
#include "zugdiplus.h"
#include "zumessageloop.h"
#include "zuwindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
/// Functions run from the message loop by thread timers, keyed by timer id.
std::map<UINT_PTR, std::function<void()>> g_timers;

void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer made by SetTimer repeats until killed, so it is killed first to make this a single
    // shot.
    KillTimer(nullptr, id);
    auto it = g_timers.find(id);
    if (it == g_timers.end())
        return;
    // The function is moved out and its entry erased before it runs, because it may call after()
    // itself. The killed timer's id may then be handed out again, and storing under it would
    // otherwise replace the function being executed.
    const std::function<void()> fn = std::move(it->second);
    g_timers.erase(it);
    fn();
}

/// Runs fn from the message loop after ms milliseconds.
void after(UINT ms, std::function<void()> fn)
{
    // Without a window SetTimer ignores the id passed in and returns a new one, which becomes the
    // key. The callback cannot run before the entry is stored, since it needs this same thread to
    // dispatch messages.
    g_timers[SetTimer(nullptr, 0, ms, onTimer)] = std::move(fn);
}

/// Removes quit messages left in the thread's queue (the application's destructor leaves one behind).
void drainQuit()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}

std::wstring resolved(const wchar_t* text)
{
    const ZuString r = zuResolveAliases(ZuString(text));
    return std::wstring(r.data(), r.length());
}

class ZuApplicationTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // A test may finish long before its timers are due, as with the 5000 ms one below. Their
        // functions capture locals of the test by reference, so none may fire in a later test's
        // loop.
        for (auto& [id, fn] : g_timers)
            KillTimer(nullptr, id);
        g_timers.clear();
        drainQuit();
    }
    static ZuIntRect rect() { return ZuIntRect::fromXYWH(50, 50, 120, 80); }
};

TEST_F(ZuApplicationTest, LifetimeOfFrameworkServices)
{
    EXPECT_EQ(ZuApplication::instance(), nullptr);
    {
        ZuApplication app;
        EXPECT_EQ(ZuApplication::instance(), &app);
        EXPECT_TRUE(zuGdiplusRunning());
        EXPECT_EQ(resolved(L"zugui:x.png"), L"dll:///theme/gui/x.png");
        ZuAssignLib::instance()->setAssign(ZuStringPair(ZuString(L"setup"), ZuString(L"dll:///res")));
        EXPECT_EQ(resolved(L"setup:x.png"), L"dll:///res/x.png");
        EXPECT_FALSE(app.applicationDirPath().isEmpty());
        EXPECT_NE(app.applicationDirPath().at(app.applicationDirPath().length() - 1), L'\\');
        EXPECT_TRUE(zuIsKindOf<ZuApplication>(&app));
    }
    EXPECT_EQ(ZuApplication::instance(), nullptr);
    EXPECT_FALSE(zuGdiplusRunning());
    // With no alias registered the text comes back unchanged.
    EXPECT_EQ(resolved(L"setup:x.png"), L"setup:x.png"); // the program's own aliases are gone
}

TEST_F(ZuApplicationTest, ExecWithoutWindowsReturnsAtOnce)
{
    ZuApplication app;
    // The code 5 differs from the expected 0, so a loop that did read this message would show in
    // the result.
    PostQuitMessage(5);
    EXPECT_EQ(app.exec(), 0);
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)); // nothing was read
}

TEST_F(ZuApplicationTest, LoopEndsWhenTheLastWindowCloses)
{
    ZuApplication app;
    ZuWindow first;
    ZuWindow second;
    first.show(SW_SHOWNOACTIVATE, rect());
    second.show(SW_SHOWNOACTIVATE, rect());
    EXPECT_EQ(app.windows().size(), 2);
    std::vector<std::string> log;
    after(50,
          [&]
          {
              first.destroy();
              log.push_back("first closed, " + std::to_string(app.windows().size()) + " open");
          });
    // By 300 ms the first window has been gone for about 250 ms, so this entry proves that closing
    // one of two windows did not end the loop. Closing the second must then end it with 0, while
    // the 5000 ms timer would give 99.
    after(300,
          [&]
          {
              log.push_back("loop still runs");
              second.destroy();
          });
    after(5000, [&] { PostQuitMessage(99); }); // a safety net: the test fails instead of hanging
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"first closed, 1 open", "loop still runs"}));
    EXPECT_TRUE(app.windows().isEmpty());
    EXPECT_EQ(first.hwnd(), nullptr);
}

TEST_F(ZuApplicationTest, QuitEndsTheLoopWithItsCode)
{
    ZuApplication app;
    ZuWindow window;
    window.show(SW_SHOWNOACTIVATE, rect());
    after(30, [] { ZuApplication::quit(); });
    EXPECT_EQ(app.exec(), 0);
    // The open window matters here: with none, exec would return 0 at once and never reach the 7.
    after(30, [] { PostQuitMessage(7); });
    EXPECT_EQ(app.exec(), 7);
    EXPECT_EQ(app.windows().size(), 1);                      // the window is still open
    EXPECT_EQ(ZuAppModule::module().messageLoop(), nullptr); // registered only while exec runs
}

TEST_F(ZuApplicationTest, RemovingAnAbsentWindowStillPostsQuitWhenNoneIsOpen)
{
    ZuApplication app;
    ZuWindow window;
    // The window was never shown, so it is not in the application's list.
    app.removeWindow(&window);
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 0u);
}

TEST_F(ZuApplicationTest, DestroyingTheApplicationClosesOpenWindows)
{
    // Allocated on the heap so that it can be deleted while both window objects are still in
    // scope.
    auto* app = new ZuApplication;
    ZuWindow a;
    ZuWindow b;
    a.show(SW_SHOWNOACTIVATE, rect());
    b.show(SW_SHOWNOACTIVATE, rect());
    // The handles are copied now because hwnd() gives null once the native window is gone.
    HWND ha = a.hwnd();
    HWND hb = b.hwnd();
    ASSERT_TRUE(IsWindow(ha) && IsWindow(hb));
    delete app;
    EXPECT_FALSE(IsWindow(ha));
    EXPECT_FALSE(IsWindow(hb));
    EXPECT_EQ(a.hwnd(), nullptr);
    EXPECT_EQ(b.hwnd(), nullptr);
    EXPECT_EQ(ZuApplication::instance(), nullptr);
}

TEST(ZuWindowTest, NativeWindowIsABorderlessLayeredPopup)
{
    ZuApplication app;
    ZuWindow window;
    EXPECT_EQ(window.hwnd(), nullptr);
    EXPECT_EQ(window.clientSize(), ZuIntSize(0, 0));
    window.show(SW_SHOWNOACTIVATE, ZuIntRect::fromXYWH(40, 30, 200, 100));
    window.setTitle(ZuString(L"Talvo"));
    HWND hwnd = window.hwnd();
    ASSERT_NE(hwnd, nullptr);
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    EXPECT_EQ(std::wstring(name), L"DUI_HOST_WINDOW");
    // Comparing with the full mask requires every masked bit to be set, and leaves the other style
    // bits free.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & 0x800F0000u, 0x800F0000u);
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(window.clientSize(), ZuIntSize(200, 100)); // the whole window is client area
    RECT r = {};
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    EXPECT_EQ(std::wstring(title), L"Talvo");
    window.setGeometry(ZuIntRect::fromXYWH(10, 20, 50, 60));
    EXPECT_EQ(window.clientSize(), ZuIntSize(50, 60));
    window.destroy();
    EXPECT_EQ(window.hwnd(), nullptr);
    drainQuit();
}
} // namespace
