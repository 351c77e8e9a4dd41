// The module manager: start-up without a client link and shutdown in order, and its observer side: client
// pages become containers, are moved, shown, reloaded and removed, and only size and input messages of the
// client reach an off-screen page's container.
#include "clientwindowmessages.h"
#include "hostglobals.h"
#include "logcapture.h"
#include "seams/windowmgr.h"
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

TEST(TalvoHostModuleMgr, ClientPagesBecomeContainersThatMoveShowAndGo)
{
    TalvoHostModuleMgr* m = TalvoHostModuleMgr::getInstance();
    WindowMgr* windows = WindowMgr::getInstance();
    LogCapture capture(1);
    m->onHostNewTaskMsg(0, nullptr, 0, 0, 10, 10, 0, L"u");
    EXPECT_EQ(windows->count(), 0u);
    m->onHostNewTaskMsg(5, (HWND)(UINT_PTR)0x10, 1, 2, 500, 5000, 1, L"https://pages.test/p?ticket=T#x");
    RootWindow* w = windows->getRootWindow(5, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, 100);
    EXPECT_EQ(w->height, 100);
    EXPECT_TRUE(w->transparent);
    EXPECT_EQ(m->getParentWindow(5), (HWND)(UINT_PTR)0x10);
    EXPECT_EQ(m->getParentWindow(6), nullptr);
    m->onHostNewTaskMsg(200000, (HWND)(UINT_PTR)0x20, 0, 0, 300, 200, 0, L"u");
    m->onHostWindowMsg(200000, WM_CLOSE, MAKELONG(30, 40), MAKELONG(320, 240));
    RootWindow* embedded = windows->getRootWindow(200000, false);
    EXPECT_EQ(embedded->x, 30) << "for an embedded page every message is a move";
    EXPECT_EQ(embedded->height, 240);
    m->onHostWindowMsg(5, WM_SIZE, 0, MAKELONG(640, 480));
    EXPECT_EQ(w->width, 640);
    EXPECT_EQ(w->height, 480);
    m->onHostWindowMsg(5, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(3, 4));
    m->onHostWindowMsg(5, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(w->postedMessages, 2);
    m->onHostWindowMsg(5, WM_SETTEXT, 0, 0x1234);
    m->onHostWindowMsg(5, WM_CLOSE, 0, 0);
    EXPECT_EQ(w->postedMessages, 2);
    m->onShow(5, false);
    EXPECT_FALSE(w->visible);
    m->onReload(5);
    EXPECT_EQ(w->reloads, 1);
    m->onNavigateNewUrlMsg(5, L"https://pages.test/next?token=T");
    EXPECT_EQ(w->url, L"https://pages.test/next?token=T");
    m->onExecuteJavaScript(5, L"try{stealTicket()}catch(e){}");
    m->onRemoveTaskMsg(0);
    m->onRemoveTaskMsg(5);
    EXPECT_EQ(windows->getRootWindow(5, false), nullptr);
    m->onRemoveTaskMsg(200000);
    EXPECT_EQ(windows->count(), 0u);
    EXPECT_EQ(
        capture.tagged(),
        (WStrings{
            L"CEFHOST|onHostNewTaskMsg clientId=0 parentwnd=0x00000000 x=0 y=0 width=10 height=10 url=u",
            L"CEFHOST|onHostNewTaskMsg clientId=5 parentwnd=0x00000010 x=1 y=2 width=500 height=5000 "
            L"url=https://pages.test/p?***#***",
            L"CEFHOST|!!!Warning!!! wrong size, auto change width = 100, height = 100",
            L"CEFTEMP|updateClientRect: left=0 top=0 width=100 height=100",
            L"CEFHOST|onHostNewTaskMsg clientId=200000 parentwnd=0x00000020 x=0 y=0 width=300 height=200 "
            L"url=u",
            L"CEFTEMP|updateClientRect: left=0 top=0 width=300 height=200",
            L"CEFTEMP|updateClientRect: left=0 top=0 width=320 height=240",
            L"CEFTEMP|updateClientRect: left=0 top=0 width=640 height=480",
            L"CEFHOST|onHostWindowMsg clientId=5 refused message=12",
            L"CEFHOST|onHostWindowMsg clientId=5 refused message=16",
            L"CEFHOST|onShow clientId=5,visible=false",
            L"CEFHOST|TalvoHostModuleMgr::show id=5 visible=false", L"CEFHOST|onReload clientId=5",
            L"CEFHOST|onNavigateNewUrlMsg clientId=5 url=https://pages.test/next?***",
            L"CEFHOST|on_executeJavaScriptHelper clientId=5,jscode=<script, 28 chars>",
            L"CEFHOST|on_removeTaskMsg => clientId=5 DestroyWindow parentwnd=0x00000010",
            L"RootWindow|delRootWindow => remove rootwindow id=5, total=1",
            L"CEFHOST|on_removeTaskMsg => clientId=200000 DestroyWindow parentwnd=0x00000020",
            L"RootWindow|delRootWindow => remove rootwindow id=200000, total=0",
            L"RootWindow|delRootWindow => remove all windows size:0"}));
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
