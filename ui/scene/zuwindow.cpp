#include "zuwindow.h"

#include "zuapplication.h"
#include "zucursor.h"
#include "zugraphicsview.h"
#include "zuguardedptr.h"
#include "zuhostwindow_p.h"

#include <shellapi.h>

ZU_IMPLEMENT_CLASS(ZuWindow, ZuRttiObject, 'WINW')

namespace
{
int g_liveHosts = 0;

/// Registers the window class once per process.
bool registerWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    if (GetClassInfoExW(instance, ZuHostWindow::kClassName, &wc))
        return true;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = ZuHostWindow::kClassName;
    return RegisterClassExW(&wc) != 0;
}
} // namespace

// ---- host window ---------------------------------------------------------------------------------------------

ZuHostWindow::ZuHostWindow(ZuWindow* owner) : m_owner(owner)
{
    ++g_liveHosts;
}

ZuHostWindow::~ZuHostWindow()
{
    --g_liveHosts;
}

int ZuHostWindow::liveCount()
{
    return g_liveHosts;
}

void ZuHostWindow::setRootView(ZuGraphicsView* view)
{
    m_rootView = view;
    m_adapter.setRoot(view);
}

HWND ZuHostWindow::create()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registerWindowClass(instance, &ZuHostWindow::windowProc))
        return nullptr;
    // WM_NCCREATE binds this object to the handle (the pointer travels in CREATESTRUCT).
    return CreateWindowExW(kExStyle, kClassName, nullptr, kStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, instance, this);
}

bool ZuHostWindow::processWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message)
    {
    case WM_CREATE:
        m_created.emit();
        *result = 0;
        return true;
    case WM_DESTROY:
        m_destroyed.emit();
        *result = 1;
        return true;
    case WM_NCDESTROY:
        m_final.emit();
        *result = 0;
        break;
    default:
        break;
    }
    bool handled = false;
    *result = m_adapter.processMessage(message, wParam, lParam, &handled);
    return handled;
}

void ZuHostWindow::onFinalMessage()
{
    delete this;
}

LRESULT CALLBACK ZuHostWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* host = static_cast<ZuHostWindow*>(create->lpCreateParams);
        host->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
    }
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO) find no host and get the default handling.
    auto* host = reinterpret_cast<ZuHostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!host)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // A handler may destroy the window inside one of its messages (a close on a double click, a resize): the
    // host and its adapter stay until the outermost message of the window has returned.
    ++host->m_depth;
    LRESULT result = 0;
    if (!host->processWindowMessage(message, wParam, lParam, &result))
        result = DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY)
    {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        host->m_hwnd = nullptr;
        host->m_adapter.detach();
        host->m_finalPending = true;
    }
    if (--host->m_depth == 0 && host->m_finalPending)
        host->onFinalMessage();
    return result;
}

// ---- window ----------------------------------------------------------------------------------------------------

ZuWindow::ZuWindow() : ZuTreeObject(nullptr)
{
    m_host = new ZuHostWindow(this);
    m_host->created().connect(this, &ZuWindow::onHostCreated);
    m_host->destroyed().connect(this, &ZuWindow::onHostDestroyed);
    m_host->finalSignal().connect(this, &ZuWindow::onHostNcDestroyed);
}

ZuWindow::~ZuWindow()
{
    ZuHostWindow* host = m_host;
    m_host = nullptr;
    if (host && host->hwnd() && IsWindow(host->hwnd()))
        DestroyWindow(host->hwnd()); // the host still signals this object, then deletes itself
    else
        delete host; // its window never existed, so no WM_NCDESTROY will free it
}

int ZuWindow::show(int command, const ZuIntRect& rect)
{
    if (!m_host)
        return ShowWindow(nullptr, command);
    // The creation, the placing and the showing send resize and move events whose handlers may delete this
    // window (through the frame window that owns it): each step first makes sure it is still here.
    const ZuGuardedPtr<ZuWindow> alive(this);
    if (!m_host->hwnd() || !IsWindow(m_host->hwnd()))
    {
        HWND hwnd = m_host->create();
        if (!alive)
            return 0;
        if (hwnd)
        {
            SetClassLongPtrW(hwnd, GCLP_HCURSOR, 0); // the framework sets cursors itself
            ZuCursor::setCurrentShape(0);
            DragAcceptFiles(hwnd, TRUE);
            m_host->adapter()->attach(this, m_host->rootView(), hwnd);
            setGeometry(rect);
            if (!alive)
                return 0;
        }
    }
    // A creation that failed after WM_NCCREATE ended with WM_NCDESTROY, and the host is gone with it: nothing
    // is left to show.
    if (!m_host)
        return ShowWindow(nullptr, command);
    // The show may end in the window's destruction (a frame window closing itself), so the handle is read first.
    HWND hwnd = m_host->hwnd();
    // A handler of the show event that deleted this window leaves nothing to show: it was never shown.
    if (!m_host->adapter()->onShow(command))
        return 0;
    const int result = ShowWindow(hwnd, command);
    // The window is on screen whole when show returns: one whole paint now, not when the queue gets to it.
    if (command != SW_HIDE && alive && m_host && IsWindow(hwnd) && IsWindowVisible(hwnd))
    {
        m_host->adapter()->invalidate(ZuIntRect(0, 0, -1, -1));
        UpdateWindow(hwnd);
    }
    return result;
}

void ZuWindow::setTitle(const ZuString& title)
{
    if (!m_host)
        return;
    m_host->setTitle(title);
    if (m_host->hwnd())
        SetWindowTextW(m_host->hwnd(), title.isEmpty() ? L"" : title.data());
}

void ZuWindow::setIconId(uint16_t id)
{
    if (!m_host || !m_host->hwnd())
        return;
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    SendMessageW(m_host->hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void ZuWindow::setGeometry(const ZuIntRect& rect)
{
    if (!m_host || !m_host->hwnd())
        return;
    RECT current = {};
    GetWindowRect(m_host->hwnd(), &current);
    if (current.left == rect.left && current.top == rect.top && current.right == rect.right + 1 &&
        current.bottom == rect.bottom + 1)
        return;
    SetWindowPos(m_host->hwnd(), nullptr, rect.left, rect.top, rect.width(), rect.height(), 0);
}

void ZuWindow::centre(HWND reference)
{
    HWND hwnd = this->hwnd();
    if (!hwnd || !IsWindow(hwnd))
        return;
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    RECT area = {};
    RECT referenceRect = {};
    HMONITOR monitor = nullptr;
    if (style & WS_CHILD)
    {
        HWND parent = GetParent(hwnd);
        GetClientRect(parent, &area);
        if (!reference)
            reference = parent;
        GetClientRect(reference, &referenceRect);
        MapWindowPoints(reference, parent, reinterpret_cast<POINT*>(&referenceRect), 2);
    }
    else
    {
        if (!reference)
            reference = GetWindow(hwnd, GW_OWNER);
        if (reference && (!IsWindowVisible(reference) || IsIconic(reference)))
            reference = nullptr;
        monitor = MonitorFromWindow(reference ? reference : hwnd, MONITOR_DEFAULTTONEAREST);
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        if (!monitor || !GetMonitorInfoW(monitor, &info))
            return;
        area = info.rcWork;
        if (reference)
            GetWindowRect(reference, &referenceRect);
        else
            referenceRect = area;
    }
    RECT own = {};
    GetWindowRect(hwnd, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    int x = (referenceRect.left + referenceRect.right) / 2 - width / 2;
    int y = (referenceRect.top + referenceRect.bottom) / 2 - height / 2;
    if (x + width > area.right)
        x = area.right - width;
    if (x < area.left)
        x = area.left;
    if (y + height > area.bottom)
        y = area.bottom - height;
    if (y < area.top)
        y = area.top;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ZuWindow::destroy()
{
    if (m_host && m_host->hwnd())
        DestroyWindow(m_host->hwnd());
}

HWND ZuWindow::hwnd() const
{
    return m_host ? m_host->hwnd() : nullptr;
}

ZuGraphicsView* ZuWindow::rootView() const
{
    return m_host ? m_host->rootView() : nullptr;
}

void ZuWindow::setRootView(ZuGraphicsView* view)
{
    if (m_host)
        m_host->setRootView(view);
}

ZuWindowAdapter* ZuWindow::adapter() const
{
    return m_host ? m_host->adapter() : nullptr;
}

ZuIntSize ZuWindow::clientSize() const
{
    RECT client = {};
    if (!hwnd() || !GetClientRect(hwnd(), &client))
        return ZuIntSize(0, 0);
    return ZuIntSize(client.right - client.left, client.bottom - client.top);
}

void ZuWindow::invalidateRect(int left, int top, int right, int bottom)
{
    if (m_host)
        m_host->adapter()->invalidate(ZuIntRect(left, top, right, bottom));
}

void ZuWindow::onHostCreated()
{
    if (ZuApplication* app = ZuApplication::instance())
        app->addWindow(this);
    m_created.emit();
}

void ZuWindow::onHostDestroyed()
{
    m_destroyed.emit();
    if (ZuApplication* app = ZuApplication::instance())
        app->removeWindow(this);
}

void ZuWindow::onHostNcDestroyed()
{
    m_final.emit();
    if (m_host)
    {
        m_host->setRootView(nullptr);
        m_host->setOwner(nullptr);
        m_host = nullptr;
    }
}
