/*
 * Keeps the host's windows by id and ends the message loop once none is left. A window ties
 * together a native popup, a handler and a browser; the browser arrives later, through
 * onAfterCreated, so methods that need it check for it first. The map owns the windows: removing
 * one takes it out of the map at once and deletes it in a later UI task. When the map empties,
 * g_exitFlag is set and a timer armed, and the timer quits the loop only if the map is still
 * empty.
 */
#include "windowmgr.h"

#include "hostglobals.h"
#include "include/cef_app.h"
#include "logline.h"
#include "talvo_app.h"

#include <cwchar>

bool g_exitFlag = false;

namespace
{
// How long the host lives on after its last window went: 10 s. Tests that do not check this wait set it
// shorter with TALVO_TEST_HOST_QUIT_DELAY_MS.
UINT quitDelayMs()
{
    wchar_t text[16] = {};
    DWORD length = GetEnvironmentVariableW(L"TALVO_TEST_HOST_QUIT_DELAY_MS", text, 16);
    // The call returns 0 when the variable is unset and the needed size, above 15, when the text
    // does not fit; both give the default. "2500" gives 2500 ms, while "0" or "abc" parses to 0
    // and gives 10000.
    UINT ms = length && length < 16 ? (UINT)wcstoul(text, nullptr, 10) : 0;
    return ms ? ms : 10000;
}

const wchar_t kWindowClass[] = L"talvocefcontainer-window";

void registerClass()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
    done = true;
}
} // namespace

RootWindow::RootWindow(int id_, CefRefPtr<CefTalvoHandler> handler, bool transparent_)
    : id(id_), transparent(transparent_), m_handler(handler)
{
    m_handler->setRootWindow(this);
    m_handler->setTransparent(transparent);
}

// The handler is reference counted and may outlive the window, so its plain pointer back is
// cleared before the window goes.
RootWindow::~RootWindow()
{
    if (m_handler)
        m_handler->setRootWindow(nullptr);
    CefTalvoHandlerMgr::getInstance()->removeHandler(id);
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

void RootWindow::createWindow(int x_, int y_, int width_, int height_)
{
    registerClass();
    x = x_, y = y_, width = width_, height = height_;
    if (!m_hwnd)
        m_hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, x, y, width, height, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (m_handler)
    {
        m_handler->setWindow(m_hwnd);
        m_handler->updateClientRect();
    }
}

void RootWindow::createBrowser(const std::wstring& pageUrl)
{
    url = pageUrl;
    // One successful request is enough: the browser may not have arrived yet, so m_browserAsked,
    // not m_browser, stops a second one.
    if (m_browserAsked || m_closing || !m_handler)
        return;
    CefWindowInfo info;
    if (g_offScreen)
        info.SetAsWindowless(m_hwnd, transparent);
    else
    {
        RECT rc = {0, 0, width, height};
        info.SetAsChild(m_hwnd, rc);
    }
    if (CefTalvoApp::getInstance()->createBrowser(info, url, id, transparent ? 0x00FFFFFF : 0xFFFFFFFF))
    {
        m_browserAsked = true;
        return;
    }
    // CEF is not ready for browsers yet: the page would stay blank for good if this were the only try.
    int windowId = id;
    // The task carries the id, not the pointer, because the window may be deleted within the 50
    // ms; the lookup then finds nothing and the retries end.
    CefPostDelayedTask(TID_UI, CefCreateClosureTask([windowId] {
        if (RootWindow* w = WindowMgr::getInstance()->getRootWindow(windowId, false))
            w->createBrowser(w->url);
    }), 50);
}

void RootWindow::resize(int x_, int y_, int width_, int height_)
{
    x = x_, y = y_, width = width_, height = height_;
    if (m_hwnd)
        SetWindowPos(m_hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_handler)
        m_handler->updateClientRect();
    // Comes last: CEF reacts by asking for the view size again, and that must be the new one by
    // then.
    if (m_browser)
        m_browser->GetHost()->WasResized();
}

void RootWindow::show(bool show)
{
    visible = show;
    if (m_browser)
        m_browser->GetHost()->WasHidden(!show);
}

void RootWindow::navigate(const std::wstring& pageUrl)
{
    // Stored even without a browser: a waiting creation retry reads it and so opens the newer
    // page.
    url = pageUrl;
    if (m_browser)
        m_browser->GetMainFrame()->LoadURL(pageUrl);
}

void RootWindow::reload()
{
    ++reloads;
    if (m_browser)
        m_browser->Reload();
}

void RootWindow::executeJavaScript(const std::wstring& code)
{
    // An exception the code throws while running is swallowed in the page; without a browser the
    // code is dropped, not kept for later.
    if (m_browser)
        m_browser->GetMainFrame()->ExecuteJavaScript(L"try{" + code + L"}catch(e){}", m_browser->GetMainFrame()->GetURL(), 0);
}

void RootWindow::closeBrowser()
{
    if (m_closing)
        return;
    // Set even when there is no browser yet: it stops creation retries and makes onAfterCreated
    // close a browser that arrives late.
    m_closing = true;
    if (m_browser && m_handler)
        m_handler->CloseBrowser(m_browser);
}

void RootWindow::close()
{
    if (m_closing)
        return;
    closeBrowser();
    WindowMgr::getInstance()->delRootWindowInstance(id);
}

void RootWindow::onAfterCreated(CefRefPtr<CefBrowser> browser)
{
    if (!m_browser)
        m_browser = browser;
    if (m_closing && m_handler)
        m_handler->CloseBrowser(browser);
}

void RootWindow::onBeforeClose(CefRefPtr<CefBrowser> browser)
{
    // Only the held browser is let go, so another one closing leaves it in place. CEF needs such
    // references released here before it can shut down.
    if (m_browser && m_browser->IsSame(browser))
        m_browser = nullptr;
}

void RootWindow::onJsCall(const std::wstring& function, const std::wstring&)
{
    TALVO_LOG("RootWindow") << "onJsCall id=" << id << " fun=" << function;
}

void RootWindow::onTitleChange(CefRefPtr<CefBrowser>, const CefString& title)
{
    TALVO_LOG("RootWindow") << "onTitleChange id=" << id << " title=" << title.ToWString();
}

void RootWindow::onLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode errorCode, const CefString&,
                             const CefString&)
{
    TALVO_LOG("RootWindow") << "onLoadError id=" << id << " errorCode=" << (int)errorCode;
}

WindowMgr* WindowMgr::getInstance()
{
    static WindowMgr* instance = new WindowMgr;
    return instance;
}

// `transparent` counts only when a window is created; an existing one is returned unchanged.
RootWindow* WindowMgr::getRootWindow(int id, bool create, bool transparent)
{
    auto it = m_windows.find(id);
    if (it != m_windows.end())
        return it->second.get();
    if (!create)
        return nullptr;
    CefRefPtr<CefTalvoHandler> handler = CefTalvoHandlerMgr::getInstance()->getHandler(id, true);
    // Must precede createRootWindow, which takes the new window's transparency from the handler.
    handler->setTransparent(transparent);
    return createRootWindow(handler);
}

RootWindow* WindowMgr::getRootWindowByBrowserId(int browserId)
{
    for (auto& e : m_windows)
        if (e.second->browser() && e.second->browser()->GetIdentifier() == browserId)
            return e.second.get();
    return nullptr;
}

RootWindow* WindowMgr::createRootWindow(CefRefPtr<CefTalvoHandler> handler)
{
    // An id already in use gives null and leaves its window alone.
    if (!handler || m_windows.count(handler->id()))
        return nullptr;
    auto window = std::make_unique<RootWindow>(handler->id(), handler, handler->transparent());
    RootWindow* raw = window.get();
    m_windows[handler->id()] = std::move(window);
    return raw;
}

void WindowMgr::delRootWindowInstance(int id)
{
    auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    // The window object goes once its browser has closed; it is kept alive by the close task meanwhile.
    std::unique_ptr<RootWindow> gone = std::move(it->second);
    m_windows.erase(it);
    // RootWindow::close gets here from inside the window itself, so deleting it on the spot would
    // destroy an object whose method is still running.
    CefPostTask(TID_UI, CefCreateClosureTask([raw = gone.release()] { delete raw; }));
    TALVO_LOG("RootWindow") << "delRootWindow => remove rootwindow id=" << id
                            << ", total=" << (unsigned)m_windows.size();
    if (!m_windows.empty())
        return;
    g_exitFlag = true;
    TALVO_LOG("RootWindow") << "delRootWindow => remove all windows size:" << 0;
    SetTimer(nullptr, 1, quitDelayMs(), &WindowMgr::timerProc);
}

void WindowMgr::closeAll()
{
    for (auto& entry : m_windows)
    {
        // Not close(): that would erase from m_windows while this loop walks it. Ownership passes
        // to the delete task, so clear() below drops only empty pointers.
        entry.second->closeBrowser();
        CefPostTask(TID_UI, CefCreateClosureTask([raw = entry.second.release()] { delete raw; }));
    }
    m_windows.clear();
    g_exitFlag = true;
    TALVO_LOG("RootWindow") << "closeAll => remove all windows size:" << 0;
    SetTimer(nullptr, 2, 100, &WindowMgr::timerProc);
}

void CALLBACK WindowMgr::timerProc(HWND hwnd, UINT, UINT_PTR timerId, DWORD)
{
    // Windows timers repeat until killed. These have no window, so the system picks their ids, and
    // the one passed in here, not the 1 or 2 given to SetTimer, is what KillTimer needs.
    KillTimer(hwnd, timerId);
    // Both timers are armed only once g_exitFlag is set; a window that came back since keeps the loop going.
    if (g_exitFlag && getInstance()->m_windows.empty())
    {
        TALVO_LOG("CEF") << "====g_exitFlag = true and CefQuitMessageLoop====";
        CefQuitMessageLoop();
    }
}
