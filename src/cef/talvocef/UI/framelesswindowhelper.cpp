#include "framelesswindowhelper.h"

#include <windowsx.h>

namespace
{
// The window property through which the subclass procedure finds its helper.
const wchar_t kHelperProperty[] = L"talvo.framelesswindowhelper";

struct Margins
{
    int left, right, top, bottom;
};

HMODULE dwmLibrary()
{
    static HMODULE library = LoadLibraryW(L"dwmapi.dll");
    return library;
}

template <typename T> T dwmFunction(const char* name)
{
    HMODULE library = dwmLibrary();
    return library ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

bool isValidWindow(HWND window)
{
    return window && window != FramelessWindowHelper::noWindow() && IsWindow(window);
}
} // namespace

namespace dwm
{
HRESULT extendFrameIntoClientArea(HWND window, int left, int right, int top, int bottom)
{
    typedef HRESULT(WINAPI * Extend)(HWND, const Margins*);
    static Extend extend = dwmFunction<Extend>("DwmExtendFrameIntoClientArea");
    if (!extend)
        return S_FALSE;
    Margins margins = {left, right, top, bottom};
    return extend(window, &margins);
}

bool compositionEnabled()
{
    typedef HRESULT(WINAPI * Query)(BOOL*);
    static Query query = dwmFunction<Query>("DwmIsCompositionEnabled");
    BOOL enabled = FALSE;
    return query && query(&enabled) == S_OK && enabled;
}
} // namespace dwm

struct FramelessWindowHelper::State
{
    FramelessWindowHelper* owner = nullptr;
    HWND window = FramelessWindowHelper::noWindow();
    RECT bounds = {50, 50, 150, 150};
    int minWidth = 0;
    int minHeight = 0;
    int borderWidth = 2;
    std::vector<RECT> captionAreas;
    int style = kResizable | kTaskbar;
    WNDPROC previousProc = nullptr;
};

FramelessWindowHelper::FramelessWindowHelper() : m_state(new State)
{
    m_state->owner = this;
}

FramelessWindowHelper::FramelessWindowHelper(HWND window) : FramelessWindowHelper()
{
    attach(window, true);
}

FramelessWindowHelper::~FramelessWindowHelper()
{
    HWND window = m_state->window;
    if (m_state->previousProc && isValidWindow(window))
    {
        // Our procedure goes only while it is still the window's: a later subclasser keeps its own.
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == &FramelessWindowHelper::subclassProc)
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_state->previousProc));
        if (GetPropW(window, kHelperProperty) == this)
            RemovePropW(window, kHelperProperty);
    }
    delete m_state;
}

void FramelessWindowHelper::attach(HWND window, bool subclass)
{
    m_state->window = window;
    if (!subclass || !isValidWindow(window) || m_state->previousProc)
        return;
    SetPropW(window, kHelperProperty, this);
    // A window of another process refuses: such a helper never sees messages.
    m_state->previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FramelessWindowHelper::subclassProc)));
    if (!m_state->previousProc)
        RemovePropW(window, kHelperProperty);
}

HWND FramelessWindowHelper::getHwnd() const
{
    return m_state->window;
}

bool FramelessWindowHelper::hasWindow() const
{
    return isValidWindow(m_state->window);
}

LRESULT CALLBACK FramelessWindowHelper::subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* helper = static_cast<FramelessWindowHelper*>(GetPropW(window, kHelperProperty));
    if (!helper)
        return DefWindowProcW(window, message, wParam, lParam);
    WNDPROC previous = helper->m_state->previousProc;
    LRESULT result = 0;
    if (helper->processMessage(message, wParam, lParam, result))
        return result;
    // The previous procedure may destroy the helper (the container leaves on WM_DESTROY): nothing of it is
    // used afterwards.
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

bool FramelessWindowHelper::processMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message)
    {
    case WM_DESTROY:
        return onDestroy(message, wParam, lParam, result);
    case WM_MOVE:
    case WM_SIZE:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_MOVING:
        return onMoveSize(message, wParam, lParam, result);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return onFocus(message, wParam, lParam, result);
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCPAINT:
    case 0x00AE:
    case 0x00AF:
        return onPaint(message, wParam, lParam, result);
    case WM_CLOSE:
        return onClose(message, wParam, lParam, result);
    case WM_GETMINMAXINFO:
        return onMinMaxInfo(message, wParam, lParam, result);
    case WM_COPYDATA:
        return onCopyData(message, wParam, lParam, result);
    case WM_NCCALCSIZE:
        return onCalcSize(wParam, lParam, result);
    case WM_NCHITTEST:
        return onHitTest(message, wParam, lParam, result);
    case WM_NCACTIVATE:
        if (dwm::compositionEnabled())
            return false;
        result = 1;
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        return onKey(message, wParam, lParam, result);
    case WM_COMMAND:
        return onCommand(message, wParam, lParam, result);
    case WM_SYSCOMMAND:
        return onSysCommand(message, wParam, lParam, result);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
        return onMouse(message, wParam, lParam, result);
    default:
        return false;
    }
}

bool FramelessWindowHelper::onCalcSize(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (!(m_state->style & kFrameless) || !wParam)
        return false;
    result = 1;
    HWND window = m_state->window;
    if (isValidWindow(window) && IsZoomed(window))
    {
        // A maximised frameless window covers the work area, not the taskbar.
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        if (GetMonitorInfoW(MonitorFromRect(&params->rgrc[0], MONITOR_DEFAULTTONEAREST), &info))
        {
            params->rgrc[0] = info.rcWork;
            params->rgrc[1] = info.rcWork;
        }
    }
    return true;
}

bool FramelessWindowHelper::onCommand(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
bool FramelessWindowHelper::onMouse(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
bool FramelessWindowHelper::onKey(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
bool FramelessWindowHelper::onFocus(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
bool FramelessWindowHelper::onClose(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
bool FramelessWindowHelper::onDestroy(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
bool FramelessWindowHelper::onCopyData(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
bool FramelessWindowHelper::onSysCommand(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

bool FramelessWindowHelper::onPaint(UINT message, WPARAM, LPARAM, LRESULT& result)
{
    if (!(m_state->style & kFrameless))
        return false;
    if (message == 0x00AE || message == 0x00AF || (message == WM_NCPAINT && !dwm::compositionEnabled()))
    {
        result = 0;
        return true;
    }
    return false;
}

bool FramelessWindowHelper::onMoveSize(UINT message, WPARAM, LPARAM lParam, LRESULT&)
{
    RECT& b = m_state->bounds;
    const int width = b.right - b.left;
    const int height = b.bottom - b.top;
    if (message == WM_MOVE)
    {
        b.left = GET_X_LPARAM(lParam);
        b.top = GET_Y_LPARAM(lParam);
        b.right = b.left + width;
        b.bottom = b.top + height;
    }
    else if (message == WM_SIZE)
    {
        b.right = b.left + LOWORD(lParam);
        b.bottom = b.top + HIWORD(lParam);
    }
    else if (message == WM_WINDOWPOSCHANGED && lParam)
    {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        RECT client = {};
        if (isValidWindow(m_state->window))
            GetClientRect(m_state->window, &client);
        b.left = pos->x;
        b.top = pos->y;
        b.right = b.left + (client.right - client.left);
        b.bottom = b.top + (client.bottom - client.top);
        if (pos->flags & SWP_SHOWWINDOW)
            m_state->style &= ~kKeepIconic;
    }
    return false;
}

LRESULT FramelessWindowHelper::hitTest(LPARAM screenPoint) const
{
    if (!(m_state->style & kFrameless))
        return HTCLIENT;
    POINT p = {GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
    if (isValidWindow(m_state->window))
        MapWindowPoints(nullptr, m_state->window, &p, 1);
    const int border = m_state->borderWidth;
    const int width = getWidth();
    const int height = getHeight();
    const int column = p.x < border ? 0 : (p.x < width - border ? 1 : 2);
    const int row = p.y < border ? 0 : (p.y < height - border ? 1 : 2);
    static const LRESULT table[9] = {HTTOPLEFT, HTTOP,    HTTOPRIGHT,   HTLEFT,       HTCLIENT,
                                     HTRIGHT,   HTBOTTOMLEFT, HTBOTTOM, HTBOTTOMRIGHT};
    LRESULT code = table[column + 3 * row];
    if (code != HTCLIENT)
        return (m_state->style & kResizable) ? code : HTBORDER;
    for (const RECT& area : m_state->captionAreas)
        if (p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom)
            return HTCAPTION;
    return HTCLIENT;
}

bool FramelessWindowHelper::onHitTest(UINT, WPARAM, LPARAM lParam, LRESULT& result)
{
    result = hitTest(lParam);
    return true;
}

bool FramelessWindowHelper::onMinMaxInfo(UINT, WPARAM, LPARAM lParam, LRESULT& result)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (!info)
        return false;
    info->ptMinTrackSize.x = m_state->minWidth;
    info->ptMinTrackSize.y = m_state->minHeight;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (isValidWindow(m_state->window) &&
        GetMonitorInfoW(MonitorFromWindow(m_state->window, MONITOR_DEFAULTTONEAREST), &monitor))
    {
        info->ptMaxPosition.x = monitor.rcWork.left - monitor.rcMonitor.left;
        info->ptMaxPosition.y = monitor.rcWork.top - monitor.rcMonitor.top;
        info->ptMaxSize.x = monitor.rcWork.right - monitor.rcWork.left;
        info->ptMaxSize.y = monitor.rcWork.bottom - monitor.rcWork.top;
    }
    result = 0;
    return true;
}

int FramelessWindowHelper::getX() const { return m_state->bounds.left; }
int FramelessWindowHelper::getY() const { return m_state->bounds.top; }
int FramelessWindowHelper::getWidth() const { return m_state->bounds.right - m_state->bounds.left; }
int FramelessWindowHelper::getHeight() const { return m_state->bounds.bottom - m_state->bounds.top; }
RECT FramelessWindowHelper::bounds() const { return m_state->bounds; }

void FramelessWindowHelper::setBounds(const RECT& bounds)
{
    RECT& b = m_state->bounds;
    if (EqualRect(&b, &bounds))
        return;
    b = bounds;
    HWND window = m_state->window;
    if (!isValidWindow(window))
        return;
    RECT outer = {}, client = {};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int extraWidth = (outer.right - outer.left) - (client.right - client.left);
    const int extraHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
    MoveWindow(window, b.left, b.top, (b.right - b.left) + extraWidth, (b.bottom - b.top) + extraHeight, TRUE);
}

void FramelessWindowHelper::move(int x, int y)
{
    RECT b = {x, y, x + getWidth(), y + getHeight()};
    setBounds(b);
}

void FramelessWindowHelper::setMinSize(int width, int height)
{
    m_state->minWidth = width;
    m_state->minHeight = height;
}

SIZE FramelessWindowHelper::minSize() const { return SIZE{m_state->minWidth, m_state->minHeight}; }
void FramelessWindowHelper::setBorderWidth(int width) { m_state->borderWidth = width; }
int FramelessWindowHelper::borderWidth() const { return m_state->borderWidth; }

void FramelessWindowHelper::setCaptionAreas(const RECT* areas, size_t count)
{
    m_state->captionAreas.assign(areas, areas + count);
}

const std::vector<RECT>& FramelessWindowHelper::captionAreas() const { return m_state->captionAreas; }
int FramelessWindowHelper::getStyle() const { return m_state->style; }

void FramelessWindowHelper::setStyle(int flags)
{
    if (flags == m_state->style)
        return;
    HWND window = m_state->window;
    if (!isValidWindow(window) || (GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
        return;
    const int old = m_state->style;
    m_state->style = flags;
    LONG style = GetWindowLongW(window, GWL_STYLE);
    LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    if ((old ^ flags) & kResizable)
        style = (flags & kResizable) ? (style | WS_MAXIMIZEBOX) : (style & ~WS_MAXIMIZEBOX);
    if ((old ^ flags) & kTaskbar)
        exStyle = (flags & kTaskbar) ? (exStyle & ~WS_EX_TOOLWINDOW) : (exStyle | WS_EX_TOOLWINDOW);
    SetWindowLongW(window, GWL_STYLE, style);
    SetWindowLongW(window, GWL_EXSTYLE, exStyle);
    if (flags & kFrameless)
        dwm::extendFrameIntoClientArea(window, 0, 0, 0, 0);
    if (((old ^ flags) & kTaskbar) && !(flags & kKeepIconic) && IsIconic(window))
        ShowWindow(window, (flags & kTaskbar) ? SW_SHOW : SW_HIDE);
    SetWindowPos(window, (flags & kTopmost) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
}

void FramelessWindowHelper::minimize()
{
    ShowWindow(getHwnd(), SW_SHOWMINIMIZED);
    if (!(m_state->style & kTaskbar))
        ShowWindow(getHwnd(), SW_HIDE);
}

void FramelessWindowHelper::maximize() { ShowWindow(getHwnd(), SW_SHOWMAXIMIZED); }
void FramelessWindowHelper::restore() { ShowWindow(getHwnd(), SW_RESTORE); }

void FramelessWindowHelper::bringToFront()
{
    if (getHwnd() == noWindow())
        return;
    ShowWindow(getHwnd(), SW_SHOWNORMAL);
    forceForeground(getHwnd());
}

void FramelessWindowHelper::forceForeground(HWND window)
{
    // Windows lets only the foreground thread change the foreground: borrow its input state for the change.
    DWORD own = GetCurrentThreadId();
    HWND foreground = GetForegroundWindow();
    DWORD other = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    bool attached = other && other != own && AttachThreadInput(own, other, TRUE);
    ShowWindow(window, SW_SHOWNORMAL);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
    if (attached)
        AttachThreadInput(own, other, FALSE);
}
