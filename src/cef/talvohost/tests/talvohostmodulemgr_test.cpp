// The module manager: start-up without a client link and shutdown in order, and its observer side: client
// pages become containers, are moved, shown, reloaded and removed, and only size and input messages of the
// client reach an off-screen page's container.
#include "clientwindowmessages.h"
#include "hostglobals.h"
#include "logcapture.h"
#include "windowmgr.h"
#include "talvohostmodulemgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

using WStrings = std::vector<std::wstring>;

TEST(TalvoHostModuleMgr, StartsWithoutAClientLinkAndShutsDownInOrder)
{
    LogCapture capture(1);
    TalvoHostModuleMgr* m = TalvoHostModuleMgr::getInstance();
    EXPECT_EQ(m, TalvoHostModuleMgr::getInstance());
    EXPECT_TRUE(m->init());
    EXPECT_EQ(m->commandLine(), std::wstring(GetCommandLineW()));
    EXPECT_NE(m->taskMgr(), nullptr) << "a task manager even without a client";
    EXPECT_TRUE(m->unInit());
    EXPECT_EQ(m->taskMgr(), nullptr);
    WStrings lines = capture.tagged();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind(L"CEFAPP|g_url=", 0), 0u);
    EXPECT_EQ(lines[1], L"CEFHOST|System = windows " + std::to_wstring(g_osVersionInfo.dwMajorVersion) +
                            L"." + std::to_wstring(g_osVersionInfo.dwMinorVersion));
    EXPECT_GT(g_osVersionInfo.dwMajorVersion, 0u);
    EXPECT_EQ(lines[2], L"CEFHOST|CEFVersion = 66324");
    EXPECT_EQ(lines[3], L"TalvoAxhost|Cannot get Talvoapi, error code: -1");
    EXPECT_EQ(lines[4], L"CEFHOST|m_connectSrv->getPort = NULL");
    EXPECT_EQ(lines[5], L"CEFHOST|delete m_hosttaskmgr");
    EXPECT_EQ(lines[6], L"CEFHOST|TalvoHostModuleMgr::unInit");
}

namespace
{
RECT clientRectOf(HWND window)
{
    RECT r = {};
    GetClientRect(window, &r);
    return r;
}

bool posted(HWND window, UINT message)
{
    MSG msg;
    return PeekMessageW(&msg, window, message, message, PM_REMOVE) != FALSE;
}

std::wstring titleOf(HWND window)
{
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}
} // namespace

TEST(TalvoHostModuleMgr, ClientPagesBecomeContainersThatMoveShowAndGo)
{
    TalvoHostModuleMgr* m = TalvoHostModuleMgr::getInstance();
    WindowMgr* windows = WindowMgr::getInstance();
    LogCapture capture(1);
    m->onHostNewTaskMsg(0, nullptr, 0, 0, 10, 10, 0, L"u");
    m->onHostNewTaskMsg(-101, nullptr, 0, 0, 10, 10, 0, L"u");
    EXPECT_EQ(windows->windowCountForTest(), 0u) << "id 0 has no window, ids below zero are not the client's";

    // A client page: a container inside a hidden tool window of the host, sized to the page.
    m->onHostNewTaskMsg(5, (HWND)(UINT_PTR)0x10, 1, 2, 500, 5000, 1, L"https://pages.test/p?ticket=T#x");
    RootWindow* w = windows->getRootWindow(5, false);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->hwnd(), nullptr);
    HWND parent = m->getParentWindow(5);
    ASSERT_TRUE(IsWindow(parent));
    EXPECT_EQ(GetParent(w->hwnd()), parent);
    wchar_t className[64] = {};
    GetClassNameW(parent, className, 64);
    EXPECT_EQ(std::wstring(className), L"talvohost-parentwindow");
    EXPECT_TRUE(GetWindowLongW(parent, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(IsWindowVisible(parent));
    LONG style = GetWindowLongW(w->hwnd(), GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_POPUP | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    // The parent's client area is the page's size (a captioned window is never narrower than the system's
    // minimum, which is above 100 here).
    EXPECT_GE(clientRectOf(parent).right, 100);
    EXPECT_EQ(clientRectOf(parent).bottom, 100);
    EXPECT_EQ(clientRectOf(w->hwnd()).right, clientRectOf(parent).right) << "the container fills it";
    EXPECT_EQ(clientRectOf(w->hwnd()).bottom, 100);
    EXPECT_EQ(w->url(), L"https://pages.test/p?ticket=T#x");
    EXPECT_EQ(m->getParentWindow(6), nullptr);

    // An embedded page: a child of the client's own window, placed where the client says.
    HWND client = CreateWindowExW(0, L"STATIC", L"client", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                  nullptr);
    m->onHostNewTaskMsg(200000, client, 1, 0, 300, 200, 0, L"u");
    RootWindow* embedded = windows->getRootWindow(200000, false);
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(GetParent(embedded->hwnd()), client);
    // The client's own window is never shown here, so IsWindowVisible would be false either way: the embedded
    // page's own style says whether it was shown.
    EXPECT_TRUE(GetWindowLongW(embedded->hwnd(), GWL_STYLE) & WS_VISIBLE) << "the embedded page is shown";
    EXPECT_TRUE(posted(embedded->hwnd(), WM_SIZE));
    EXPECT_EQ(embedded->getX(), 1);
    EXPECT_EQ(embedded->getWidth(), 300);
    m->onHostWindowMsg(200000, WM_CLOSE, MAKELONG(30, 40), MAKELONG(320, 240));
    EXPECT_EQ(embedded->getX(), 30) << "for an embedded page every message is a move";
    EXPECT_EQ(embedded->getHeight(), 240);
    EXPECT_EQ(clientRectOf(embedded->hwnd()).right, 320);

    m->onHostWindowMsg(5, WM_SIZE, 0, MAKELONG(640, 480));
    EXPECT_EQ(clientRectOf(w->hwnd()).right, 640);
    EXPECT_EQ(clientRectOf(w->hwnd()).bottom, 480);
    m->onHostWindowMsg(5, WM_SIZE, 0, MAKELONG(65535, 65535));
    EXPECT_EQ(w->getWidth(), 16384) << "a size from the client is held to what a frame may be";
    EXPECT_EQ(w->getHeight(), 4096);
    m->onHostWindowMsg(5, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(3, 4));
    EXPECT_TRUE(posted(w->hwnd(), WM_LBUTTONDOWN));
    m->onHostWindowMsg(5, WM_SETTEXT, 0, 0x1234);
    m->onHostWindowMsg(5, WM_CLOSE, 0, 0);
    EXPECT_FALSE(posted(w->hwnd(), WM_SETTEXT));
    EXPECT_FALSE(posted(w->hwnd(), WM_CLOSE));

    m->onShow(5, false);
    EXPECT_FALSE(w->visible());
    EXPECT_EQ(titleOf(parent), L"") << "hiding changes no title";
    m->onShow(5, true);
    EXPECT_TRUE(w->visible());
    EXPECT_EQ(titleOf(parent), L"talvohost-5");
    EXPECT_FALSE(IsWindowVisible(parent)) << "the host parent window stays hidden";
    m->onNavigateNewUrlMsg(5, L"https://pages.test/next?token=T");
    EXPECT_EQ(w->url(), L"https://pages.test/next?token=T");
    m->onExecuteJavaScript(5, L"try{stealTicket()}catch(e){}");

    // A second task message for the same page: a new host parent; the old one goes.
    m->onHostNewTaskMsg(5, nullptr, 0, 0, 200, 100, 0, L"https://pages.test/again");
    HWND newParent = m->getParentWindow(5);
    EXPECT_NE(newParent, parent);
    EXPECT_FALSE(IsWindow(parent)) << "the old host parent window is not leaked";
    EXPECT_EQ(GetParent(w->hwnd()), newParent);

    HWND container = w->hwnd();
    m->onRemoveTaskMsg(0);
    m->onRemoveTaskMsg(5);
    EXPECT_EQ(windows->getRootWindow(5, false), nullptr);
    EXPECT_FALSE(IsWindow(container));
    EXPECT_FALSE(IsWindow(newParent));
    m->onRemoveTaskMsg(200000);
    EXPECT_EQ(windows->windowCountForTest(), 0u);
    EXPECT_TRUE(IsWindow(client)) << "the client's own window is not the host's to destroy";
    DestroyWindow(client);

    WStrings lines = capture.tagged();
    auto has = [&lines](const std::wstring& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has(L"CEFHOST|onHostNewTaskMsg clientId=5 parentwnd=0x00000010 x=1 y=2 width=500 height=5000 "
                    L"url=https://pages.test/p?***#***"));
    EXPECT_TRUE(has(L"CEFHOST|!!!Warning!!! wrong size, auto change width = 100, height = 100"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::wstring& l) {
        return l.rfind(L"CEFAPP|setClientSize clientwidth=100 clientheight=100 ", 0) == 0;
    }));
    EXPECT_TRUE(has(L"CEFHOST|onHostWindowMsg clientId=5 refused message=12"));
    EXPECT_TRUE(has(L"CEFHOST|onHostWindowMsg clientId=5 refused message=16"));
    EXPECT_TRUE(has(L"CEFHOST|TalvoHostModuleMgr::show id=5 visible=true"));
    EXPECT_TRUE(has(L"CEFHOST|onNavigateNewUrlMsg clientId=5 url=https://pages.test/next?***"));
    EXPECT_TRUE(has(L"CEFHOST|on_executeJavaScriptHelper clientId=5,jscode=<script, 28 chars>"));
    EXPECT_TRUE(has(L"RootWindow|delRootWindow => remove rootwindow id=5, total=1"));
    EXPECT_TRUE(has(L"RootWindow|delRootWindow => remove all windows size:0"));
    for (const std::wstring& l : lines)
        EXPECT_EQ(l.find(L"ticket=T"), std::wstring::npos) << l;
    EXPECT_TRUE(g_exitFlag);
}

TEST(ClientWindowMessages, OnlySizeAndInputMessagesPass)
{
    const UINT allowed[] = {
        WM_SIZE,        WM_MOUSEMOVE,     WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
        WM_RBUTTONUP,   WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP,   WM_MBUTTONDBLCLK, WM_MOUSEWHEEL,
        WM_MOUSEHWHEEL, WM_MOUSELEAVE,    WM_KEYDOWN,     WM_KEYUP,       WM_SYSKEYDOWN,    WM_SYSKEYUP,
        WM_CHAR,        WM_SYSCHAR,       WM_DEADCHAR,    WM_SYSDEADCHAR, WM_SETFOCUS,      WM_KILLFOCUS};
    int passed = 0;
    for (uint32_t msg = 0; msg < 0x10000; ++msg)
    {
        bool want = std::find(std::begin(allowed), std::end(allowed), msg) != std::end(allowed);
        EXPECT_EQ(isClientInputMessage(msg), want) << msg;
        passed += isClientInputMessage(msg);
    }
    EXPECT_EQ(passed, (int)(sizeof allowed / sizeof allowed[0]));
    for (uint32_t pointerOrTeardown : std::initializer_list<uint32_t>{
             WM_SETTEXT, WM_GETTEXT, WM_WINDOWPOSCHANGED, WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO,
             WM_NCCALCSIZE, WM_CREATE, WM_CLOSE, WM_DESTROY, WM_COPYDATA, WM_USER, 0xFFFFFFFFu})
        EXPECT_FALSE(isClientInputMessage(pointerOrTeardown)) << pointerOrTeardown;
}

TEST(TalvoHostModuleMgr, AContainerItsPageClosesTakesItsHostParentAlong)
{
    TalvoHostModuleMgr* m = TalvoHostModuleMgr::getInstance();
    WindowMgr* windows = WindowMgr::getInstance();
    m->onHostNewTaskMsg(7, nullptr, 0, 0, 200, 100, 0, L"about:blank");
    RootWindow* w = windows->getRootWindow(7, false);
    ASSERT_NE(w, nullptr);
    HWND parent = m->getParentWindow(7);
    ASSERT_TRUE(IsWindow(parent));
    SendMessageW(w->hwnd(), WM_CLOSE, 0, 0); // what a page's own close comes to
    EXPECT_EQ(windows->getRootWindow(7, false), nullptr);
    EXPECT_FALSE(IsWindow(parent)) << "no hidden host window is left behind";
}

namespace
{
// The input messages waiting for a window, in order, as (message, lParam); merged moves as WM_MOUSEMOVE.
std::vector<std::pair<UINT, LPARAM>> drainInput(HWND window)
{
    std::vector<std::pair<UINT, LPARAM>> got;
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE))
        if (msg.message >= WM_APP)
            got.push_back({WM_MOUSEMOVE, 0}); // a merged move: the container keeps its position
        else if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
            got.push_back({msg.message, msg.lParam});
    return got;
}
} // namespace

TEST(TalvoHostModuleMgr, AFloodOfMouseMovesMergesWithoutReorderingClicks)
{
    TalvoHostModuleMgr* m = TalvoHostModuleMgr::getInstance();
    m->onHostNewTaskMsg(8, nullptr, 0, 0, 200, 100, 0, L"about:blank");
    RootWindow* w = WindowMgr::getInstance()->getRootWindow(8, false);
    ASSERT_NE(w, nullptr);
    drainInput(w->hwnd());
    for (int i = 0; i < 10000; ++i)
        m->onHostWindowMsg(8, WM_MOUSEMOVE, 0, MAKELPARAM(i % 200, 1));
    m->onHostWindowMsg(8, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    m->onHostWindowMsg(8, WM_MOUSEMOVE, 0, MAKELPARAM(7, 8));
    m->onHostWindowMsg(8, WM_MOUSEMOVE, 0, MAKELPARAM(9, 10));
    m->onHostWindowMsg(8, WM_LBUTTONUP, 0, MAKELPARAM(9, 10));
    auto got = drainInput(w->hwnd());
    std::vector<std::pair<UINT, LPARAM>> want = {{WM_MOUSEMOVE, 0},
                                                 {WM_LBUTTONDOWN, MAKELPARAM(5, 6)},
                                                 {WM_MOUSEMOVE, 0},
                                                 {WM_LBUTTONUP, MAKELPARAM(9, 10)}};
    EXPECT_EQ(got, want) << "10,000 moves became one, the two after the click another; clicks kept their place";
    m->onRemoveTaskMsg(8);
}

// Page windows ("openUrl") belong to the task whose page opened them, also when a page window of that task opened
// them: they close with the task, and give their places back to the other tasks.
TEST(TalvoHostModuleMgr, PageWindowsCloseWithTheirTask)
{
    TalvoHostModuleMgr* m = TalvoHostModuleMgr::getInstance();
    WindowMgr* windows = WindowMgr::getInstance();
    m->onHostNewTaskMsg(5, nullptr, 0, 0, 200, 100, 0, L"about:blank");
    m->onHostNewTaskMsg(6, nullptr, 0, 0, 200, 100, 0, L"about:blank");
    RootWindow* five = windows->getRootWindow(5, false);
    RootWindow* six = windows->getRootWindow(6, false);
    ASSERT_TRUE(five && six);
    const CefString open(L"{\"url\":\"about:blank\",\"w\":40,\"h\":30}");
    auto pageWindows = [windows] {
        std::vector<HWND> found;
        for (const auto& entry : windows->windows())
            if (entry.first < 0)
                found.push_back(entry.second->hwnd());
        return found;
    };
    for (int i = 0; i < WindowMgr::kMaxPageWindows - 1; ++i)
        ASSERT_TRUE(five->onJsCall(L"openUrl", open)) << "window " << i;
    RootWindow* pageWindow = windows->getRootWindowByHwnd(pageWindows().front());
    ASSERT_NE(pageWindow, nullptr);
    EXPECT_TRUE(pageWindow->onJsCall(L"openUrl", open)) << "a page window of task 5 opens the eighth";
    EXPECT_FALSE(six->onJsCall(L"openUrl", open)) << "all places are taken";
    const std::vector<HWND> ofFive = pageWindows();
    ASSERT_EQ(ofFive.size(), (size_t)WindowMgr::kMaxPageWindows);

    m->onRemoveTaskMsg(5);
    for (HWND h : ofFive)
        EXPECT_FALSE(IsWindow(h)) << "a page window outlived its task";
    EXPECT_TRUE(pageWindows().empty());
    EXPECT_TRUE(six->onJsCall(L"openUrl", open)) << "task 6 gets a place";
    const std::vector<HWND> ofSix = pageWindows();
    ASSERT_EQ(ofSix.size(), 1u);
    m->onRemoveTaskMsg(6);
    EXPECT_FALSE(IsWindow(ofSix.front()));
    EXPECT_EQ(windows->windowCountForTest(), 0u);
}
