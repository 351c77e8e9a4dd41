#include "talvohostmodulemgr.h"

#include "clientbridge.h"
#include "pageorigin.h"

#include "clientwindowmessages.h"
#include "crashreporter.h"
#include "hostbuildconfig.h"
#include "hostglobals.h"
#include "hostsettings.h"
#include "logline.h"
#include "logredact.h"
#include "msghandlerregistry.h"
#include "ceftalvoutils.h"
#include "talvo_app.h"
#include "windowmgr.h"

#include <cstdlib>
#include <cwchar>

TalvoHostModuleMgr* TalvoHostModuleMgr::s_instance = nullptr;

namespace
{
UINT g_noClientLimitMs = 30000;

// Client tasks have positive ids; id 0 has no window, and ids below zero belong to windows pages opened.
bool isClientTask(int32_t id)
{
    return id > 0;
}
} // namespace

TalvoHostModuleMgr* TalvoHostModuleMgr::getInstance()
{
    if (!s_instance)
        s_instance = new TalvoHostModuleMgr;
    return s_instance;
}

bool TalvoHostModuleMgr::init()
{
    m_commandLine = GetCommandLineW();
    readHostSettings(m_commandLine, CefTalvoUtils::getModuleDir() + L"\\h5.ini");

    g_osVersionInfo = OSVERSIONINFOW();
    g_osVersionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&g_osVersionInfo);
#pragma GCC diagnostic pop
    TALVO_LOG("CEFHOST") << "System = windows " << g_osVersionInfo.dwMajorVersion << "."
                         << g_osVersionInfo.dwMinorVersion;
    TALVO_LOG("CEFHOST") << "CEFVersion = " << TALVO_HOST_BUILD;

    if (HMODULE shcore = LoadLibraryW(L"API-MS-WIN-SHCORE-SCALING-L1-1-1.DLL"))
    {
        typedef HRESULT(WINAPI * SetAwareness)(int);
        if (auto set = reinterpret_cast<SetAwareness>(
                reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness"))))
            set(0);
        FreeLibrary(shcore);
    }

    m_hosttaskmgr = new ZuAxHostTaskMgr;
    m_connectSrv = new OpConnectService;
    if (IConnectPort* port = m_connectSrv->getPort(m_hosttaskmgr))
        m_hosttaskmgr->setConnectPort(port);
    else
        TALVO_LOG("CEFHOST") << "m_connectSrv->getPort = NULL";
    m_hosttaskmgr->setObserver(this);
    return true;
}

void TalvoHostModuleMgr::setNoClientLimitMs(UINT limitMs)
{
    g_noClientLimitMs = limitMs;
}

void CALLBACK TalvoHostModuleMgr::noClientTimerProc(HWND hwnd, UINT, UINT_PTR timerId, DWORD)
{
    KillTimer(hwnd, timerId);
    TalvoHostModuleMgr* self = s_instance;
    if (!self || (self->m_hosttaskmgr && self->m_hosttaskmgr->hadClient()))
        return;
    TALVO_LOG("CEFHOST") << "no client within " << g_noClientLimitMs << " ms, the host ends";
    self->close();
}

int TalvoHostModuleMgr::run()
{
    CefRefPtr<CefTalvoApp> app = CefTalvoApp::getInstance();
    app->initCefEnv();
    SetTimer(nullptr, 0, g_noClientLimitMs, &TalvoHostModuleMgr::noClientTimerProc);
    app->runMessageLoop();
    unInit();
    app->unInitCefEnv();
    // Still running (the browser side did not end the process): the instance goes.
    s_instance = nullptr;
    delete this;
    return 0;
}

bool TalvoHostModuleMgr::unInit()
{
    MsgHandlerRegistry::getInstance()->clear(true);
    TALVO_LOG("CEFHOST") << "delete m_hosttaskmgr";
    if (m_hosttaskmgr)
    {
        // The client link outlives the task manager: it must not hand the client's frames to a deleted one.
        if (m_connectSrv)
            m_connectSrv->detachSink();
        m_hosttaskmgr->setObserver(nullptr);
        delete m_hosttaskmgr;
        m_hosttaskmgr = nullptr;
    }
    crashReportDestroy();
    TALVO_LOG("CEFHOST") << "TalvoHostModuleMgr::unInit";
    return true;
}

void TalvoHostModuleMgr::close()
{
    TALVO_LOG("CEF") << "TalvoHostModuleMgr::close";
    clientbridge::clientGone(0); // no client answers the pages' calls any more: they stop waiting now
    WindowMgr::getInstance()->closeAll();
}

// ---- observer: client pages and their container windows --------------------------------------------------

void TalvoHostModuleMgr::onHostNewTaskMsg(int32_t clientId, HWND parentWnd, int32_t x, int32_t y,
                                          int32_t width, int32_t height, int32_t transparent,
                                          const std::wstring& url)
{
    TALVO_LOG("CEFHOST") << "onHostNewTaskMsg clientId=" << clientId << " parentwnd=" << parentWnd
                         << " x=" << x << " y=" << y << " width=" << width << " height=" << height
                         << " url=" << redactUrl(url);
    if (!isClientTask(clientId))
        return;
    pageorigin::allowForTask(clientId, url);
    if (width > 4000 || height > 4000)
    {
        TALVO_LOG("CEFHOST") << "!!!Warning!!! wrong size, auto change width = 100, height = 100";
        width = 100;
        height = 100;
    }
    createWindow(clientId, parentWnd, x, y, width, height, transparent != 0, url);
}

namespace
{
const wchar_t kParentWindowClass[] = L"talvohost-parentwindow";

// A host parent window keeps its container filling its client area.
LRESULT CALLBACK parentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        for (const auto& entry : WindowMgr::getInstance()->windows())
            if (entry.second->parentHwnd() == hwnd && entry.second->hwnd())
            {
                MoveWindow(entry.second->hwnd(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
                break;
            }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND createParentWindow(int32_t x, int32_t y, int32_t width, int32_t height)
{
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registered)
    {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = parentWindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kParentWindowClass;
        RegisterClassExW(&wc);
        registered = true;
    }
    DWORD style = g_osVersionInfo.dwMajorVersion > 5
                      ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
                      : 0;
    // Made a tool window (no taskbar button) and with its client area at the page's size from the start:
    // each later change of a top-level window's frame or size is a round trip to the display server.
    const DWORD exStyle = WS_EX_TOOLWINDOW;
    RECT outer = {0, 0, width, height};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    HWND parent = CreateWindowExW(exStyle, kParentWindowClass, nullptr, style, x, y, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    if (!parent)
        return nullptr;
    return parent;
}

// A size from the client is held to what a frame may be: no side above the frame limit, no more bytes than a
// frame may have.
void capToFrameSize(int32_t& width, int32_t& height)
{
    width = width < 0 ? 0 : (width > ZuAxHostTask::kMaxFrameSide ? ZuAxHostTask::kMaxFrameSide : width);
    height = height < 0 ? 0 : (height > ZuAxHostTask::kMaxFrameSide ? ZuAxHostTask::kMaxFrameSide : height);
    if (width > 0 && (uint64_t)width * (uint64_t)height * 4 > ZuAxHostTask::kMaxFrameBytes)
        height = (int32_t)(ZuAxHostTask::kMaxFrameBytes / 4 / (uint32_t)width);
}

bool isHostedTask(int32_t id)
{
    return id >= 1 && id <= 100000;
}
} // namespace

void TalvoHostModuleMgr::createWindow(int32_t clientId, HWND parent, int32_t x, int32_t y, int32_t width,
                                      int32_t height, bool transparent, const std::wstring& url)
{
    HWND hostParent = nullptr;
    if (isHostedTask(clientId))
    {
        hostParent = createParentWindow(x, y, width, height);
        TALVO_LOG("CEFHOST") << "TalvoHostModuleMgr::createWindow hmainWnd=" << hostParent << " width=" << width
                             << " height=" << height;
        parent = hostParent;
    }
    RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, true, transparent);
    if (!window)
    {
        TALVO_LOG("CEFHOST") << "TalvoHostModuleMgr::createWindow no container for id=" << clientId;
        if (hostParent)
            DestroyWindow(hostParent);
        return;
    }
    // A second task message for the same page re-creates its host parent: the old one goes, the container
    // moves into the new one.
    HWND oldParent = window->parentHwnd();
    // A new off-screen container of a client page is made inside its host parent at once; an existing one (a
    // second task message) and an embedded page's are moved into their parent below.
    bool madeInParent = false;
    if (!window->hwnd())
    {
        HWND inside = g_offScreen ? hostParent : nullptr;
        window->createWindow(x, y, width, height, inside);
        madeInParent = inside && window->hwnd();
    }
    window->loadUrl(url);
    if (isHostedTask(clientId) && window->hwnd() && m_hosttaskmgr)
        m_hosttaskmgr->sendWindowHandle(clientId, window->hwnd());
    HWND container = window->hwnd();
    if (container && !madeInParent)
    {
        SetWindowLongW(container, GWL_STYLE, WS_CHILD);
        SetParent(container, parent);
        // The caption and border the window had as a top-level window go: its client area is the page's.
        SetWindowPos(container, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    window->setParentHwnd(parent);
    if (oldParent && oldParent != parent && isHostedTask(clientId))
        DestroyWindow(oldParent);
    window->show();
    if (!window->hwnd())
        return;
    if (isHostedTask(clientId))
        setClientSize(parent, window->hwnd(), x, y, width, height);
    else
    {
        // The position goes into the bounds and the window directly: a WM_SIZE whose wParam carried it would be
        // read as "minimised" for a page at (1, 0).
        window->setBounds(x, y, width, height);
        MoveWindow(window->hwnd(), x, y, width, height, TRUE);
        PostMessageW(window->hwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    }
}

void TalvoHostModuleMgr::setClientSize(HWND parent, HWND container, int32_t x, int32_t y, int32_t width,
                                       int32_t height)
{
    int borderWidth = 0, borderHeight = 0;
    // The window is moved only when it is not already in place (a new host parent is made so). The frame is
    // measured once more after a move: a frame whose size changed with the move (a tool window's caption is
    // measured late on some systems) would otherwise leave the page a few pixels off.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        RECT outer = {}, client = {};
        GetWindowRect(parent, &outer);
        GetClientRect(parent, &client);
        borderWidth = (outer.right - outer.left) - (client.right - client.left);
        borderHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
        if (client.right - client.left == width && client.bottom - client.top == height &&
            (attempt == 1 || (outer.left == x && outer.top == y)))
            break;
        MoveWindow(parent, x, y, width + borderWidth, height + borderHeight, TRUE);
    }
    PostMessageW(container, WM_SIZE, 0, MAKELPARAM(width, height));
    TALVO_LOG("CEFAPP") << "setClientSize clientwidth=" << width << " clientheight=" << height
                        << " borderwidth=" << borderWidth << " borderheight=" << borderHeight;
}

void TalvoHostModuleMgr::onNavigateNewUrlMsg(int32_t clientId, const std::wstring& url)
{
    TALVO_LOG("CEFHOST") << "onNavigateNewUrlMsg clientId=" << clientId << " url=" << redactUrl(url);
    if (!isClientTask(clientId))
        return;
    pageorigin::allowForTask(clientId, url);
    if (RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, false))
        window->loadUrl(url);
}

void TalvoHostModuleMgr::onRemoveTaskMsg(int32_t clientId)
{
    clientbridge::clientGone(clientId); // its pages' calls stop waiting for it
    if (!isClientTask(clientId))
        return;
    pageorigin::forgetTask(clientId);
    RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, false);
    if (!window)
        return;
    HWND parent = window->parentHwnd();
    TALVO_LOG("CEFHOST") << "on_removeTaskMsg => clientId=" << clientId << " DestroyWindow parentwnd=" << parent;
    WindowMgr::getInstance()->delRootWindowInstance(clientId);
    if (isHostedTask(clientId) && parent)
        DestroyWindow(parent);
}

void TalvoHostModuleMgr::onHostWindowMsg(int32_t clientId, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    if (!isClientTask(clientId))
        return;
    RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, false);
    if (!window)
        return;
    if (!isHostedTask(clientId))
    {
        // Embedded pages: every message is a move, x and y in wParam, the size in lParam.
        int32_t x = (int16_t)LOWORD(wParam), y = (int16_t)HIWORD(wParam);
        int32_t width = LOWORD(lParam), height = HIWORD(lParam);
        capToFrameSize(width, height);
        const int oldX = window->getX(), oldY = window->getY();
        const int oldWidth = window->getWidth(), oldHeight = window->getHeight();
        window->setBounds(x, y, width, height);
        bool repaint = std::abs(width - oldWidth) > 50 || std::abs(height - oldHeight) > 50 ||
                       std::abs(x - oldX) > 50 || std::abs(y - oldY) > 50;
        if (window->hwnd())
            MoveWindow(window->hwnd(), x, y, width, height, repaint);
        return;
    }
    if (message == WM_SIZE)
    {
        int32_t width = LOWORD(lParam), height = HIWORD(lParam);
        capToFrameSize(width, height);
        window->setBounds(0, 0, width, height);
        if (window->hwnd())
            MoveWindow(window->hwnd(), 0, 0, width, height, TRUE);
    }
    else if (isClientInputMessage(message))
        window->postClientInput(message, wParam, lParam);
    else
        TALVO_LOG("CEFHOST") << "onHostWindowMsg clientId=" << clientId << " refused message=" << message;
}

void TalvoHostModuleMgr::onShow(int32_t clientId, bool visible)
{
    TALVO_LOG("CEFHOST") << "onShow clientId=" << clientId << ",visible=" << visible;
    if (!isClientTask(clientId))
        return;
    show(clientId, visible);
}

void TalvoHostModuleMgr::show(int32_t id, bool visible)
{
    TALVO_PAGE_LOG("CEFHOST") << "TalvoHostModuleMgr::show id=" << id << " visible=" << visible;
    RootWindow* window = WindowMgr::getInstance()->getRootWindow(id, false);
    if (!window)
        return;
    if (!visible)
    {
        window->hide();
        return;
    }
    if (isHostedTask(id) && window->parentHwnd())
    {
        wchar_t title[32];
        _snwprintf(title, 32, L"talvohost-%d", id);
        title[31] = 0;
        SetWindowTextW(window->parentHwnd(), title);
    }
    window->show();
}

HWND TalvoHostModuleMgr::getParentWindow(int32_t id) const
{
    RootWindow* window = WindowMgr::getInstance()->getRootWindow(id, false);
    return window ? window->parentHwnd() : nullptr;
}

void TalvoHostModuleMgr::onExecuteJavaScript(int32_t clientId, const std::wstring& code)
{
    TALVO_LOG("CEFHOST") << "on_executeJavaScriptHelper clientId=" << clientId << ",jscode=" << scriptSummary(code);
    if (!isClientTask(clientId))
        return;
    // The container table belongs to this (the UI) thread: the browser is taken here, the script runs on the
    // renderer thread.
    RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, false);
    CefRefPtr<CefBrowser> browser = window ? window->getBrowser() : nullptr;
    if (!browser)
        return;
    auto run = [clientId, code, browser] {
        CefRefPtr<CefFrame> frame = browser->GetMainFrame();
        if (!frame || !frame->IsValid())
            return;
        TALVO_LOG("JSCode") << "on_executeJavaScript start ======> clientId=" << clientId
                            << " jscode=" << scriptSummary(code) << " url=" << redactUrl(frame->GetURL().ToWString());
        frame->ExecuteJavaScript(code, frame->GetURL(), 0);
        TALVO_LOG("JSCode") << "on_executeJavaScript end  <====== ";
    };
    if (CefCurrentlyOn(TID_RENDERER))
        run();
    else
        CefPostTask(TID_RENDERER, CefCreateClosureTask(run));
}

void TalvoHostModuleMgr::onClientEvent(int32_t clientId, const std::wstring& event, const std::wstring& listJson,
                                       int32_t failed)
{
    if (!clientbridge::fireFromClient(clientId, event, listJson, failed))
        TALVO_LOG("CEFHOST") << "onClientEvent clientId=" << clientId << " refused event=" << event;
}

void TalvoHostModuleMgr::onClientReply(int32_t clientId, const std::wstring& seq, const std::wstring& listJson)
{
    if (!clientbridge::replyFromClient(clientId, seq, listJson))
        TALVO_LOG("CEFHOST") << "onClientReply clientId=" << clientId << " no call waits for seq=" << seq.substr(0, 16);
}

void TalvoHostModuleMgr::onReload(int32_t clientId)
{
    TALVO_LOG("CEFHOST") << "onReload clientId=" << clientId;
    if (!isClientTask(clientId))
        return;
    if (RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, false))
        window->reload();
}
