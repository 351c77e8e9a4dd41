#include "rootwindow.h"

#include "ceftalvoutils.h"
#include "coordconvert.h"
#include "hostglobals.h"
#include "logline.h"
#include "logredact.h"
#include "pageorigin.h"
#include "talvo_app.h"
#include "talvohostmodulemgr.h"
#include "windowcallpolicy.h"
#include "windowmgr.h"

#include <windowsx.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
const wchar_t kWindowClass[] = L"talvocefcontainer-window";
bool g_windowClassRegistered = false;

// How long a container waits before it asks CEF for its browser again while CEF cannot make one yet, and how
// often it asks before it gives up (a CEF that never starts must not keep the host busy for ever).
const int kBrowserRetryMs = 50;
const int kBrowserRetries = 200;

// Posted for a merged mouse move of the client; its position waits in the container.
const UINT kClientMouseMove = WM_APP + 0x171;

bool isKeyDown(int key)
{
    return GetKeyState(key) < 0;
}

int mouseModifiers(WPARAM state)
{
    int modifiers = 0;
    if (isKeyDown(VK_MENU))
        modifiers |= EVENTFLAG_ALT_DOWN;
    if (state & MK_SHIFT)
        modifiers |= EVENTFLAG_SHIFT_DOWN;
    if (state & MK_CONTROL)
        modifiers |= EVENTFLAG_CONTROL_DOWN;
    if (state & MK_LBUTTON)
        modifiers |= EVENTFLAG_LEFT_MOUSE_BUTTON;
    if (state & MK_MBUTTON)
        modifiers |= EVENTFLAG_MIDDLE_MOUSE_BUTTON;
    if (state & MK_RBUTTON)
        modifiers |= EVENTFLAG_RIGHT_MOUSE_BUTTON;
    if (GetKeyState(VK_NUMLOCK) & 1)
        modifiers |= EVENTFLAG_NUM_LOCK_ON;
    if (GetKeyState(VK_CAPITAL) & 1)
        modifiers |= EVENTFLAG_CAPS_LOCK_ON;
    return modifiers;
}

HBRUSH solidBrush(cef_color_t color)
{
    return CreateSolidBrush(RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
}

RECT rectOf(CefRefPtr<CefDictionaryValue> item)
{
    int x = item->GetInt("x"), y = item->GetInt("y");
    return RECT{x, y, x + item->GetInt("w"), y + item->GetInt("h")};
}
} // namespace

int keyModifiers(WPARAM vk, LPARAM lParam)
{
    int modifiers = 0;
    if (isKeyDown(VK_SHIFT))
        modifiers |= EVENTFLAG_SHIFT_DOWN;
    if (isKeyDown(VK_CONTROL))
        modifiers |= EVENTFLAG_CONTROL_DOWN;
    if (isKeyDown(VK_MENU))
        modifiers |= EVENTFLAG_ALT_DOWN;
    if (GetKeyState(VK_NUMLOCK) & 1)
        modifiers |= EVENTFLAG_NUM_LOCK_ON;
    if (GetKeyState(VK_CAPITAL) & 1)
        modifiers |= EVENTFLAG_CAPS_LOCK_ON;
    const bool extended = (lParam & (1 << 24)) != 0;
    switch (vk)
    {
    case VK_RETURN:
        if (extended)
            modifiers |= EVENTFLAG_IS_KEY_PAD;
        break;
    case VK_CLEAR:
    case VK_NUMPAD0:
    case VK_NUMPAD1:
    case VK_NUMPAD2:
    case VK_NUMPAD3:
    case VK_NUMPAD4:
    case VK_NUMPAD5:
    case VK_NUMPAD6:
    case VK_NUMPAD7:
    case VK_NUMPAD8:
    case VK_NUMPAD9:
    case VK_MULTIPLY:
    case VK_ADD:
    case VK_SUBTRACT:
    case VK_DECIMAL:
    case VK_DIVIDE:
    case VK_NUMLOCK:
        modifiers |= EVENTFLAG_IS_KEY_PAD;
        break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
        if (!extended)
            modifiers |= EVENTFLAG_IS_KEY_PAD;
        break;
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    {
        int left = vk == VK_SHIFT ? VK_LSHIFT : (vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU);
        int right = vk == VK_SHIFT ? VK_RSHIFT : (vk == VK_CONTROL ? VK_RCONTROL : VK_RMENU);
        if (isKeyDown(left))
            modifiers |= EVENTFLAG_IS_LEFT;
        else if (isKeyDown(right))
            modifiers |= EVENTFLAG_IS_RIGHT;
        break;
    }
    case VK_LWIN:
        modifiers |= EVENTFLAG_IS_LEFT;
        break;
    case VK_RWIN:
        modifiers |= EVENTFLAG_IS_RIGHT;
        break;
    default:
        break;
    }
    return modifiers;
}

int mouseEventModifiers(WPARAM state)
{
    return mouseModifiers(state);
}

// ---- child-window hooks --------------------------------------------------------------------------------------

ChildWindowHook::ChildWindowHook(HWND window, RootWindow* owner) : FramelessWindowHelper(window), m_owner(owner) {}

bool ChildWindowHook::onMouse(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    m_owner->onMouse(message, wParam, lParam, result);
    return false;
}

bool ChildWindowHook::onKey(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    m_owner->onKey(message, wParam, lParam, result);
    // Keys on the browser's own windows never reach the container's procedure, which starts the debugging
    // tool for its own F12: this is the only road for them.
    if (message == WM_KEYUP && wParam == VK_F12 && g_canDebug == 1)
        m_owner->RunDebugTool();
    return false;
}

bool ChildWindowHook::onPaint(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_NCPAINT || message == 0x00AE || message == 0x00AF)
    {
        result = 0;
        return true;
    }
    return FramelessWindowHelper::onPaint(message, wParam, lParam, result);
}

bool ChildWindowHook::onMoveSize(UINT message, WPARAM, LPARAM, LRESULT&)
{
    if (message == WM_WINDOWPOSCHANGED)
        m_owner->hookChildWindows();
    return false;
}

bool ChildWindowHook::onHitTest(UINT, WPARAM, LPARAM lParam, LRESULT& result)
{
    // Borders and caption areas belong to the container under the child.
    LRESULT code = m_owner->hitTest(lParam);
    result = code == HTCLIENT ? HTCLIENT : HTTRANSPARENT;
    return true;
}

// ---- construction and the window -------------------------------------------------------------------------

RootWindow::RootWindow(int id, CefRefPtr<CefTalvoHandler> handler, bool transparent)
    : m_url(g_url), m_id(id), m_transparent(transparent)
{
    if (handler)
    {
        m_handler = handler;
        m_id = handler->id();
    }
    else
        m_handler = CefTalvoHandlerMgr::getInstance()->getHandler(id, true);
    m_handler->setRootWindow(this);
    m_handler->setTransparent(transparent);
}

RootWindow::~RootWindow()
{
    if (!m_destroyed)
    {
        m_destroyed = true;
        CefTalvoHandlerMgr::getInstance()->removeHandler(m_id);
        close();
        TALVO_LOG("RootWindow") << "~RootWindow() m_id=" << m_id;
    }
    revokeDropTarget();
    m_childHooks.clear();
    m_strikeRects.clear();
    m_hotkeys.clear();
    if (m_holdsPageWindowPlace)
        WindowMgr::releasePageWindow();
    if (m_handler)
        m_handler->setRootWindow(nullptr);
    m_handler = nullptr;
    m_browser = nullptr;
}

void RootWindow::createWindow(int x, int y, int width, int height, HWND parent)
{
    cef_color_t color = m_handler ? m_handler->backgroundColor() : 0xFFFFFFFF;
    if (m_backgroundBrush && g_offScreen)
        DeleteObject(m_backgroundBrush);
    m_backgroundBrush = g_offScreen ? solidBrush(color) : reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!g_windowClassRegistered)
    {
        // The class erases with a brush of its own, made from the first window's colour and kept for the
        // life of the process: a window's own brush goes when that window closes, and later erases of other
        // windows would use a dead handle.
        HBRUSH classBrush = g_offScreen ? solidBrush(color) : reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = &RootWindow::rootWindowWndProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = classBrush;
        wc.lpszClassName = kWindowClass;
        RegisterClassExW(&wc);
        g_windowClassRegistered = true;
    }
    RECT bounds = {x, y, x + width, y + height};
    if (g_offScreen)
    {
        RECT area = {};
        if (parent && GetClientRect(parent, &area))
            m_hwnd = CreateWindowExW(0, kWindowClass, L"", WS_CHILD, 0, 0, area.right, area.bottom, parent, nullptr,
                                     instance, nullptr);
        else
            m_hwnd = CreateWindowExW(0, kWindowClass, L"",
                                     WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, x, y, width,
                                     height, nullptr, nullptr, instance, nullptr);
        FramelessWindowHelper::setBounds(bounds);
        registerDropTarget();
        if (m_handler)
            m_handler->setWindow(m_hwnd);
    }
    else
    {
        m_hwnd = CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, x, y,
                                 width, height, nullptr, nullptr, instance, nullptr);
        attach(m_hwnd, false);
        FramelessWindowHelper::setBounds(bounds);
    }
}

void RootWindow::OnSize(bool minimized)
{
    if (minimized)
    {
        if (m_parentHwnd)
            hide();
        return;
    }
    if (m_state == 0)
    {
        createBrowser();
        m_resizePending = true;
        return;
    }
    if (m_state == 1)
    {
        m_resizePending = true;
        return;
    }
    if (!m_browser)
        return;
    if (g_offScreen)
    {
        RECT view = m_handler ? m_handler->updateClientRect() : RECT{};
        if ((view.right - view.left) != getWidth() || (view.bottom - view.top) != getHeight())
        {
            MoveWindow(m_hwnd, getX(), getY(), getWidth(), getHeight(), TRUE);
            TALVO_PAGE_LOG("CEFTEMP") << "repaire ==> MoveWindow m_x=" << getX() << " m_y=" << getY()
                                 << " width=" << getWidth() << " height=" << getHeight();
        }
        if (m_visible)
            m_browser->GetHost()->WasHidden(false);
        m_browser->GetHost()->WasResized();
    }
    else if (HWND browserWindow = m_browser->GetHost()->GetWindowHandle())
    {
        RECT client;
        GetClientRect(m_hwnd, &client);
        HDWP positions = BeginDeferWindowPos(1);
        positions = DeferWindowPos(positions, browserWindow, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER);
        EndDeferWindowPos(positions);
    }
}

bool RootWindow::createBrowser()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_state != 0)
        return false;
    CefWindowInfo info;
    if (g_offScreen)
        info.SetAsWindowless(m_hwnd, false);
    else
    {
        RECT client = {};
        GetClientRect(m_hwnd, &client);
        info.SetAsChild(m_hwnd, client);
    }
    if (!CefTalvoApp::getInstance()->createBrowser(info, m_url, m_id, m_transparent ? 0x00FFFFFF : 0xFFFFFFFF))
    {
        // CEF cannot make browsers yet (its context is not ready): the page would stay blank for good if this
        // were the only try, so the container asks again shortly.
        if (!m_createRetryPosted && m_createRetries >= kBrowserRetries)
        {
            if (m_createRetries++ == kBrowserRetries)
                TALVO_LOG("RootWindow") << "no browser from CEF for id=" << m_id << " after " << kBrowserRetries
                                        << " tries, the container waits for its next resize";
        }
        else if (!m_createRetryPosted)
        {
            m_createRetryPosted = true;
            ++m_createRetries;
            int id = m_id;
            RootWindow* self = this;
            CefPostDelayedTask(TID_UI, CefCreateClosureTask([id, self] {
                RootWindow* window = WindowMgr::getInstance()->getRootWindow(id, false);
                if (window != self)
                    return;
                window->m_createRetryPosted = false;
                if (window->m_state == 0 && window->m_hwnd)
                    window->OnSize(false);
            }), kBrowserRetryMs);
        }
        return false;
    }
    m_state = 1;
    return true;
}

void RootWindow::onAfterCreated(CefRefPtr<CefBrowser> browser)
{
    if (!m_browser)
        m_browser = browser;
    m_state = 2;
    if (m_resizePending)
        OnSize(false);
    if (m_loadPending)
        navigate(m_url);
}

bool RootWindow::loadUrl(const std::wstring& url)
{
    m_url = url;
    // The address the client (or the host) gives is a new start: the ends of the renderer under the page it
    // replaces do not count against it.
    if (m_handler)
        m_handler->newClientAddress();
    if (m_state == 0)
        return false;
    if (m_state == 1)
    {
        m_loadPending = true;
        return true;
    }
    navigate(url);
    return true;
}

bool RootWindow::navigate(const std::wstring& url)
{
    if (url.empty() || !m_browser)
        return false;
    m_browser->GetMainFrame()->LoadURL(url);
    return true;
}

void RootWindow::doClose(CefRefPtr<CefBrowser> browser)
{
    if (m_browser && m_browser->IsSame(browser))
    {
        m_state = 0;
        m_browser = nullptr;
    }
}

void RootWindow::onTitleChange(CefRefPtr<CefBrowser>, const CefString& title)
{
    if (m_hwnd)
        SetWindowTextW(m_hwnd, title.ToWString().c_str());
}

void RootWindow::show()
{
    m_visible = true;
    if (m_hwnd)
    {
        ShowWindow(m_hwnd, SW_SHOW);
        UpdateWindow(m_hwnd);
    }
    if (g_offScreen && m_browser)
        m_browser->GetHost()->WasHidden(false);
}

void RootWindow::hide()
{
    m_visible = false;
    if (m_hwnd)
        ShowWindow(m_hwnd, SW_HIDE);
    if (g_offScreen && m_browser)
        m_browser->GetHost()->WasHidden(true);
}

void RootWindow::reload()
{
    if (m_browser)
        m_browser->Reload();
}

void RootWindow::setBounds(int x, int y, int width, int height)
{
    FramelessWindowHelper::setBounds(RECT{x, y, x + width, y + height});
}

void RootWindow::moveWindow(int x, int y, int width, int height)
{
    if (m_hwnd)
        MoveWindow(m_hwnd, x, y, width, height, TRUE);
}

void RootWindow::postClientInput(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hwnd)
        return;
    if (message != WM_MOUSEMOVE || !g_offScreen)
    {
        m_lastClientInputWasMove = false;
        PostMessageW(m_hwnd, message, wParam, lParam);
        return;
    }
    if (m_lastClientInputWasMove && !m_clientMoves.empty())
    {
        m_clientMoves.back() = {wParam, lParam};
        return;
    }
    m_clientMoves.push_back({wParam, lParam});
    m_lastClientInputWasMove = true;
    if (!PostMessageW(m_hwnd, kClientMouseMove, 0, 0))
    {
        // The window's queue is full: this move is lost like any message it refuses, and none waits on it.
        m_clientMoves.pop_back();
        m_lastClientInputWasMove = false;
    }
}

void RootWindow::closeBrowser()
{
    if (m_state == 2 && m_browser)
    {
        m_state = 3;
        if (m_handler)
            m_handler->CloseBrowser(m_browser);
    }
}

void RootWindow::close()
{
    if (!m_hwnd)
        return;
    closeBrowser();
    if (m_backgroundBrush && g_offScreen)
        DeleteObject(m_backgroundBrush);
    m_backgroundBrush = nullptr;
    revokeDropTarget();
    if (m_handler)
        m_handler->setRootWindow(nullptr);
    m_handler = nullptr;
    // The window's WM_DESTROY removes this container from the manager and may delete it before DestroyWindow
    // returns: the handle stays findable for that, and nothing of the object is used afterwards.
    HWND window = m_hwnd;
    m_hwnd = nullptr;
    m_closingHwnd = window;
    BOOL destroyed = DestroyWindow(window);
    DWORD error = GetLastError();
    TALVO_LOG("RootWindow") << "DestroyWindow b=" << (destroyed != FALSE) << ", error=" << error;
    if (!destroyed)
        PostMessageW(window, WM_DESTROY, 0, 0);
}

void RootWindow::RunDebugTool()
{
    // The tool's path is quoted and also given apart, so a folder with spaces cannot start another program.
    std::wstring exe = CefTalvoUtils::getModuleDir() + L"\\debug.exe";
    std::wstring command = L"\"" + exe + L"\" -burl \"http://127.0.0.1:" +
                           std::to_wstring(CefTalvoApp::getInstance()->remoteDebuggingPort()) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process);
    DWORD error = GetLastError();
    if (started)
    {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    TALVO_LOG("CEF") << "To run debug.exe, bRet=" << (started != FALSE) << ",LastError=" << error
                     << ",strCmd=" << command;
}

void RootWindow::executeJavaScript(const std::wstring& code, const std::wstring& origin)
{
    if (!m_browser)
        return;
    CefRefPtr<CefBrowser> browser = m_browser;
    auto run = [browser, code, origin] {
        CefRefPtr<CefFrame> frame = browser->GetMainFrame();
        if (!frame || !frame->IsValid())
            return;
        if (!origin.empty() && pageorigin::originOf(frame->GetURL().ToWString()) != origin)
            return;
        frame->ExecuteJavaScript(code, frame->GetURL(), 0);
    };
    if (CefCurrentlyOn(TID_RENDERER))
        run();
    else
        CefPostTask(TID_RENDERER, CefCreateClosureTask(run));
}

// ---- window commands of pages ------------------------------------------------------------------------------

namespace
{
// A page window place claimed for an "openUrl", given back unless a window took it over.
class PageWindowPlace
{
public:
    explicit PageWindowPlace(bool claimed) : m_held(claimed) {}
    ~PageWindowPlace()
    {
        if (m_held)
            WindowMgr::releasePageWindow();
    }
    bool claim() { return m_held || (m_held = WindowMgr::claimPageWindow()); }
    void handOver() { m_held = false; }

private:
    bool m_held;
};
} // namespace

bool RootWindow::onJsCall(const CefString& nameText, const CefString& argsText, const std::wstring& pageUrl,
                          bool placeClaimed, const std::function<bool()>& stillAsked)
{
    PageWindowPlace place(placeClaimed);
    const std::wstring name = nameText.ToWString();
    CefRefPtr<CefValue> parsed = CefParseJSON(argsText, JSON_PARSER_ALLOW_TRAILING_COMMAS);
    CefRefPtr<CefDictionaryValue> args = parsed ? parsed->GetDictionary() : nullptr;
    // The address a page opens may carry a ticket: it reaches the log without its query.
    if (name == L"openUrl")
        TALVO_PAGE_LOG("CEFTEMP") << "recv onJsCall name=" << name
                                  << " args=<url=" << (args ? redactUrl(args->GetString("url").ToWString()) : L"") << ">";
    else
        TALVO_PAGE_LOG("CEFTEMP") << "recv onJsCall name=" << name << " args=" << argsText.ToWString();

    // A page's call (its container has its browser) is judged by the page as it is now: a call of a page that
    // has since left for another origin is not its successor's.
    CefRefPtr<CefFrame> main = m_browser ? m_browser->GetMainFrame() : nullptr;
    const std::wstring currentUrl = main ? main->GetURL().ToWString() : std::wstring();
    if (!pageUrl.empty() && pageorigin::originOf(pageUrl) != pageorigin::originOf(currentUrl))
    {
        TALVO_PAGE_LOG("CEFTEMP") << name << " refused: the page has left";
        return false;
    }
    const windowcallpolicy::Refusal refusal =
        windowcallpolicy::windowCall(name, argsText.ToWString(), main != nullptr, currentUrl);
    if (refusal != windowcallpolicy::Refusal::None)
    {
        if (name == L"openUrl" || name == L"regHotkey")
            TALVO_PAGE_LOG("CEFTEMP") << name << " refused: " << windowcallpolicy::describe(refusal);
        return false;
    }

    if (name == L"move")
        FramelessWindowHelper::move(args->GetInt("x"), args->GetInt("y"));
    else if (name == L"setRect")
        FramelessWindowHelper::setBounds(rectOf(args));
    else if (name == L"setCaptionArea")
    {
        CefRefPtr<CefListValue> list = parsed->GetList();
        std::vector<RECT> areas;
        for (size_t i = 0; i < list->GetSize(); ++i)
            if (list->GetType(i) == VTYPE_DICTIONARY)
                areas.push_back(rectOf(list->GetDictionary(i)));
        if (!areas.empty())
            setCaptionAreas(areas.data(), areas.size());
        hookChildWindows();
    }
    else if (name == L"setNCBorderWidth")
    {
        setBorderWidth(args->GetInt("borderWidth"));
        hookChildWindows();
    }
    else if (name == L"setMinSize")
        setMinSize(args->GetInt("w"), args->GetInt("h"));
    else if (name == L"minimize")
        minimize();
    else if (name == L"maximize")
        maximize();
    else if (name == L"restore")
        restore();
    else if (name == L"show")
    {
        show();
        hookChildWindows();
    }
    else if (name == L"hide")
        hide();
    else if (name == L"close")
        close(); // may delete this container: nothing follows
    else if (name == L"quit")
        WindowMgr::getInstance()->closeAll();
    else if (name == L"bringToFront")
    {
        show();
        bringToFront();
    }
    else if (name == L"addStyle")
        setStyle(getStyle() | args->GetInt("style"));
    else if (name == L"removeStyle")
        setStyle(getStyle() & ~args->GetInt("style"));
    else if (name == L"setStyle")
        setStyle(args->GetInt("style"));
    else if (name == L"openUrl")
    {
        // A page's call follows the rule of the page's own navigation (judged above): web addresses, and files
        // only from the install folder's own file pages; and only a few windows at once. A container without a
        // page is the host's own and opens what it names.
        if (!place.claim())
        {
            TALVO_PAGE_LOG("CEFTEMP") << "openUrl refused: " << (unsigned)WindowMgr::kMaxPageWindows
                                      << " page windows are open";
            return false;
        }
        // The window belongs to the task whose page opened it (through a page window of that task, too).
        RootWindow* window = WindowMgr::getInstance()->createRootWindow(
            args->GetString("url").ToWString(), args->GetInt("x"), args->GetInt("y"), args->GetInt("w"),
            args->GetInt("h"), args->GetBool("istransparent"), m_ownerTask != 0 ? m_ownerTask : m_id);
        if (!window)
            return false;
        place.handOver();
        window->attach(window->hwnd(), true);
        window->setStyle(kFrameless | kResizable);
        // The window was sized with the system frame, which is gone now: the page's size is its size again.
        window->setBounds(args->GetInt("x"), args->GetInt("y"), args->GetInt("w"), args->GetInt("h"));
        window->show();
        window->bringToFront();
    }
    else if (name == L"regHotkey")
    {
        // The hot key is the page's for as long as the container shows a page of its origin, and only once the
        // system has given it to the container's window: a combination another program (or another container)
        // holds is refused, never answered as taken. Taken again by the same container, it keeps its
        // registration and gets the new callback.
        const std::wstring origin = pageorigin::originOf(currentUrl);
        if (main && origin.empty())
        {
            TALVO_PAGE_LOG("CEFTEMP") << "regHotkey refused: the page has no origin";
            return false;
        }
        // A page that stopped waiting for the answer was told it did not get the key: nothing is taken.
        if (stillAsked && !stillAsked())
        {
            TALVO_PAGE_LOG("CEFTEMP") << "regHotkey dropped: its page was answered before the window thread came";
            return false;
        }
        const std::pair<int, int> key(args->GetInt("virtualKey"), args->GetInt("scanCode"));
        if (!m_hotkeys.count(key) &&
            (!m_hwnd || !RegisterHotKey(m_hwnd, windowcallpolicy::hotkeyId(key.first, key.second),
                                        (UINT)key.second, (UINT)key.first)))
        {
            TALVO_PAGE_LOG("CEFTEMP") << "regHotkey refused: the system did not give the combination (error "
                                      << (unsigned)GetLastError() << ")";
            return false;
        }
        m_hotkeys[key] = Hotkey{args->GetString("callBack").ToWString(), origin};
    }
    else if (name == L"unregHotkey")
    {
        // Only a combination this container holds is given back, and only while its page waits for the answer:
        // a page told it still holds the key does.
        auto it = m_hotkeys.find({args->GetInt("virtualKey"), args->GetInt("scanCode")});
        if (it == m_hotkeys.end())
            return false;
        if (stillAsked && !stillAsked())
        {
            TALVO_PAGE_LOG("CEFTEMP") << "unregHotkey dropped: its page was answered before the window thread came";
            return false;
        }
        UnregisterHotKey(m_hwnd, windowcallpolicy::hotkeyId(it->first.first, it->first.second));
        m_hotkeys.erase(it);
    }
    else if (name == L"setSystemCloseAction")
        m_systemCloseAllowed = args->GetBool("enable");
    else if (name == L"setMouseStrikeRect")
    {
        m_strikeTarget = reinterpret_cast<HWND>((LONG_PTR)args->GetInt("hwnd"));
        m_strikeAutohide = args->GetBool("autohide");
        m_strikeRects.clear();
        if (CefRefPtr<CefListValue> rects = args->GetList("rects"))
            for (size_t i = 0; i < rects->GetSize(); ++i)
                if (rects->GetType(i) == VTYPE_DICTIONARY)
                    m_strikeRects.push_back(rectOf(rects->GetDictionary(i)));
    }
    return true;
}

void RootWindow::restoreHotkey(const std::pair<int, int>& key, const std::map<std::pair<int, int>, Hotkey>& before)
{
    auto now = m_hotkeys.find(key);
    auto was = before.find(key);
    if (was == before.end())
    {
        if (now == m_hotkeys.end())
            return;
        UnregisterHotKey(m_hwnd, windowcallpolicy::hotkeyId(key.first, key.second));
        m_hotkeys.erase(now);
        return;
    }
    // A page that has left its origin meanwhile holds no hot key any more (its address change ended them, or
    // will): nothing is taken again for it, and what a page of the origin shown now holds stays as it is.
    CefRefPtr<CefFrame> main = m_browser ? m_browser->GetMainFrame() : nullptr;
    if (pageorigin::originOf(main ? main->GetURL().ToWString() : std::wstring()) != was->second.origin)
        return;
    if (now == m_hotkeys.end())
    {
        // Given back meanwhile: taken again. The system gives it back to this window unless another program
        // took the combination in the moment between.
        if (!m_hwnd || !RegisterHotKey(m_hwnd, windowcallpolicy::hotkeyId(key.first, key.second), (UINT)key.second,
                                       (UINT)key.first))
        {
            TALVO_PAGE_LOG("CEFTEMP") << "hot key " << key.first << "," << key.second
                                      << " lost: the system did not give it back (error " << (unsigned)GetLastError()
                                      << ")";
            return;
        }
    }
    m_hotkeys[key] = was->second;
}

void RootWindow::dropHotkeys(const std::wstring& keptOrigin)
{
    for (auto it = m_hotkeys.begin(); it != m_hotkeys.end();)
    {
        if (!keptOrigin.empty() && it->second.origin == keptOrigin)
        {
            ++it;
            continue;
        }
        UnregisterHotKey(m_hwnd, windowcallpolicy::hotkeyId(it->first.first, it->first.second));
        // A page that goes back and forth between sites makes this line as often as it likes.
        TALVO_PAGE_LOG("CEFTEMP") << "hot key " << it->first.first << "," << it->first.second
                                  << " ended: its page left";
        it = m_hotkeys.erase(it);
    }
}

void RootWindow::onAddressChange(CefRefPtr<CefBrowser>, const CefString& url)
{
    if (!m_hotkeys.empty())
        dropHotkeys(pageorigin::originOf(url.ToWString()));
}

void RootWindow::onHotkey(LPARAM lParam)
{
    int modifiers = LOWORD(lParam);
    int vk = HIWORD(lParam);
    auto it = m_hotkeys.find({vk, modifiers});
    if (it == m_hotkeys.end())
        return;
    // The page may have left before its address change came: the callback runs only where the main frame
    // still shows a page of the origin that registered it, judged where it runs (executeJavaScript), the one
    // place that also sees a page leaving between here and there. Its hot keys end at the address change.
    wchar_t text[320];
    _snwprintf(text, sizeof(text) / sizeof(text[0]), L"%ls(%d, %d)", it->second.callback.c_str(), vk, modifiers);
    text[sizeof(text) / sizeof(text[0]) - 1] = 0;
    executeJavaScript(text, it->second.origin);
}

void RootWindow::hookChildWindows()
{
    if (!m_browser)
        return;
    HWND browserWindow = m_browser->GetHost()->GetWindowHandle();
    if (!browserWindow || browserWindow == m_hwnd)
        return;
    hookChildWindow(browserWindow, reinterpret_cast<LPARAM>(this));
    EnumChildWindows(browserWindow, &RootWindow::hookChildWindow, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK RootWindow::hookChildWindow(HWND window, LPARAM self)
{
    auto* owner = reinterpret_cast<RootWindow*>(self);
    if (!owner->m_childHooks.count(window))
        owner->m_childHooks[window] = std::make_unique<ChildWindowHook>(window, owner);
    return TRUE;
}

bool RootWindow::strikeTargetAllowed(HWND target) const
{
    // A page may pass its click on to a window of the host or of the client, never into another program.
    DWORD process = 0;
    GetWindowThreadProcessId(target, &process);
    if (process == GetCurrentProcessId())
        return true;
    ZuAxHostTaskMgr* mgr = TalvoHostModuleMgr::getInstance()->taskMgr();
    return mgr && mgr->isClientProcess(process);
}

void RootWindow::strikeThrough(LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    bool inside = false;
    for (const RECT& r : m_strikeRects)
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
        {
            inside = true;
            break;
        }
    if (!inside)
        return;
    POINT cursor = {};
    GetCursorPos(&cursor);
    HWND target = m_strikeTarget;
    if (!IsWindow(target) || !strikeTargetAllowed(target))
        return;
    if (m_strikeAutohide)
        hide();
    ShowWindow(target, SW_SHOWNORMAL);
    BringWindowToTop(target);
    SetForegroundWindow(target);
    Sleep(50);
    SetCursorPos(cursor.x, cursor.y);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

bool RootWindow::onMouse(UINT message, WPARAM, LPARAM lParam, LRESULT&)
{
    if (message == WM_LBUTTONUP)
        strikeThrough(lParam);
    return false;
}

bool RootWindow::onKey(UINT, WPARAM, LPARAM, LRESULT&)
{
    // F12 on the container itself is the window procedure's (a subclassed container passes its keys on to
    // it); F12 on the browser's windows comes through their hooks.
    return false;
}

// ---- off-screen input ----------------------------------------------------------------------------------------

void RootWindow::onPaintMessage()
{
    PAINTSTRUCT ps;
    BeginPaint(m_hwnd, &ps);
    EndPaint(m_hwnd, &ps);
    if (g_offScreen && m_browser)
        m_browser->GetHost()->Invalidate(PET_VIEW);
}

void RootWindow::onFocusMessage(bool setFocus)
{
    if (!m_browser)
        return;
    if (g_offScreen)
        m_browser->GetHost()->SendFocusEvent(setFocus);
    else
        m_browser->GetHost()->SetFocus(true);
}

void RootWindow::onCaptureLost()
{
    if (m_browser)
        m_browser->GetHost()->SendCaptureLostEvent();
}

void RootWindow::onKeyEvent(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_browser)
        return;
    CefKeyEvent event;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
        event.type = KEYEVENT_RAWKEYDOWN;
    else if (message == WM_KEYUP || message == WM_SYSKEYUP)
        event.type = KEYEVENT_KEYUP;
    else
        event.type = KEYEVENT_CHAR;
    event.windows_key_code = (int)wParam;
    event.native_key_code = (int)lParam;
    event.is_system_key = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
    event.modifiers = (uint32_t)keyModifiers(wParam, lParam);
    m_browser->GetHost()->SendKeyEvent(event);
}

void RootWindow::onMouseEvent(UINT message, WPARAM wParam, LPARAM lParam)
{
    int x = GET_X_LPARAM(lParam);
    int y = GET_Y_LPARAM(lParam);
    bool cancelPrevious = false;
    double now = 0;
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
        message == WM_MBUTTONDOWN || message == WM_MOUSELEAVE)
    {
        now = (double)GetMessageTime();
        cancelPrevious = !(std::abs(m_lastClickX - x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                           std::abs(m_lastClickY - y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 &&
                           now - m_lastClickTime <= (double)GetDoubleClickTime());
        if (cancelPrevious && (message == WM_MOUSEMOVE || message == WM_MOUSELEAVE))
        {
            m_lastClickTime = 0;
            m_lastClickCount = 0;
            m_lastClickX = 0;
            m_lastClickY = 0;
        }
    }
    if (!m_browser)
        return;
    CefRefPtr<CefBrowserHost> host = m_browser->GetHost();
    CefMouseEvent event;
    auto place = [&](int px, int py) {
        event.x = DeviceToLogical(px);
        event.y = DeviceToLogical(py);
        event.modifiers = (uint32_t)mouseModifiers(wParam);
    };
    switch (message)
    {
    case WM_MOUSEMOVE:
        place(x, y);
        host->SendMouseMoveEvent(event, false);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    {
        SetCapture(m_hwnd);
        SetFocus(m_hwnd);
        int button = message == WM_LBUTTONDOWN ? MBT_LEFT : (message == WM_RBUTTONDOWN ? MBT_RIGHT : MBT_MIDDLE);
        if (cancelPrevious)
        {
            m_lastClickCount = 1;
            m_lastClickX = x;
            m_lastClickY = y;
        }
        else if (button == m_lastClickButton)
        {
            ++m_lastClickCount;
            if (g_canDebug == 1 && button == MBT_MIDDLE)
                RunDebugTool();
        }
        else
        {
            m_lastClickCount = 1;
            m_lastClickX = x;
            m_lastClickY = y;
        }
        m_lastClickButton = button;
        m_lastClickTime = now;
        place(x, y);
        host->SendMouseClickEvent(event, (MouseButtonType)button, false, m_lastClickCount);
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    {
        if (GetCapture() == m_hwnd)
            ReleaseCapture();
        int button = message == WM_LBUTTONUP ? MBT_LEFT : (message == WM_RBUTTONUP ? MBT_RIGHT : MBT_MIDDLE);
        place(x, y);
        host->SendMouseClickEvent(event, (MouseButtonType)button, true, m_lastClickCount);
        break;
    }
    case WM_MOUSEWHEEL:
    {
        POINT p = {x, y};
        ScreenToClient(m_hwnd, &p);
        place(p.x, p.y);
        int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        if (isKeyDown(VK_SHIFT))
            host->SendMouseWheelEvent(event, delta, 0);
        else
            host->SendMouseWheelEvent(event, 0, delta);
        break;
    }
    case WM_MOUSELEAVE:
    {
        POINT p = {};
        GetCursorPos(&p);
        ScreenToClient(m_hwnd, &p);
        place(p.x, p.y);
        host->SendMouseMoveEvent(event, true);
        break;
    }
    default:
        break;
    }
}

// ---- window procedure ----------------------------------------------------------------------------------------

LRESULT CALLBACK RootWindow::rootWindowWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowMgr* mgr = WindowMgr::getInstance();
    RootWindow* self = mgr->getRootWindowByHwnd(hwnd);
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message)
    {
    case WM_DESTROY:
    {
        int id = mgr->getIdByHwnd(hwnd);
        // A client task's container that goes by itself (its page closed it) takes its hidden host parent
        // window along, as the client's removal of the task does.
        HWND hostParent = CefTalvoHandler::isHostedId(id) ? self->m_parentHwnd : nullptr;
        if (id != -1)
            mgr->delRootWindowInstance(id); // deletes the container
        if (hostParent && IsWindow(hostParent))
            DestroyWindow(hostParent);
        break;
    }
    case WM_MOVE:
    case WM_MOVING:
        if (self->m_browser)
            self->m_browser->GetHost()->NotifyMoveOrResizeStarted();
        break;
    case WM_SIZE:
        self->OnSize(wParam == SIZE_MINIMIZED);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        self->onFocusMessage(message == WM_SETFOCUS);
        break;
    case WM_PAINT:
        self->onPaintMessage();
        return 0;
    case WM_CLOSE:
        self->close(); // the container may be gone now
        return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        if (g_offScreen)
            self->onCaptureLost();
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        if (g_offScreen)
            self->onKeyEvent(message, wParam, lParam);
        if (message == WM_KEYUP && wParam == VK_F12 && g_canDebug == 1)
            self->RunDebugTool();
        break;
    case WM_COMMAND:
        return 0;
    case kClientMouseMove:
        if (!self->m_clientMoves.empty())
        {
            std::pair<WPARAM, LPARAM> move = self->m_clientMoves.front();
            self->m_clientMoves.pop_front();
            self->onMouseEvent(WM_MOUSEMOVE, move.first, move.second);
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE && !self->m_systemCloseAllowed)
            return 0;
        break;
    case WM_HOTKEY:
        self->onHotkey(lParam);
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
        if (g_offScreen)
            self->onMouseEvent(message, wParam, lParam);
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
