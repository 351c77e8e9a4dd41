#include "zuwindow.h"

#include "zuapplication.h"
#include "zumessageloop.h"

ZU_IMPLEMENT_CLASS(ZuWindow, ZuRttiObject, 'WINW')

namespace
{
const wchar_t kClassName[] = L"DUI_HOST_WINDOW";
const DWORD kStyle = 0x800F0000;   // WS_POPUP | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX
const DWORD kExStyle = 0x000C0000; // WS_EX_LAYERED | WS_EX_APPWINDOW

/// Registers the window class once per process.
bool registerWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    if (GetClassInfoExW(instance, kClassName, &wc))
        return true;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0;
}
} // namespace

ZuWindow::ZuWindow() : ZuTreeObject(nullptr) {}

ZuWindow::~ZuWindow()
{
    if (m_hwnd && IsWindow(m_hwnd))
        DestroyWindow(m_hwnd); // WM_NCDESTROY unbinds the window from this object
    m_hwnd = nullptr;
}

bool ZuWindow::create()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registerWindowClass(instance, &ZuWindow::windowProc))
        return false;
    // WM_NCCREATE binds the object to the handle (the pointer travels in CREATESTRUCT).
    HWND hwnd =
        CreateWindowExW(kExStyle, kClassName, m_title.isEmpty() ? L"" : m_title.data(), kStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (!hwnd)
        return false;
    // The framework sets cursors itself.
    SetClassLongPtrW(hwnd, GCLP_HCURSOR, 0);
    return true;
}

int ZuWindow::show(int command, const ZuIntRect& rect)
{
    if (!m_hwnd || !IsWindow(m_hwnd))
    {
        if (!create())
            return 0;
        setGeometry(rect);
    }
    return ShowWindow(m_hwnd, command);
}

void ZuWindow::setTitle(const ZuString& title)
{
    m_title = title;
    if (m_hwnd)
        SetWindowTextW(m_hwnd, title.isEmpty() ? L"" : title.data());
}

void ZuWindow::setGeometry(const ZuIntRect& rect)
{
    if (!m_hwnd)
        return;
    RECT current = {};
    GetWindowRect(m_hwnd, &current);
    if (current.left == rect.left && current.top == rect.top && current.right == rect.right + 1 &&
        current.bottom == rect.bottom + 1)
        return;
    SetWindowPos(m_hwnd, nullptr, rect.left, rect.top, rect.width(), rect.height(), 0);
}

void ZuWindow::destroy()
{
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

ZuIntSize ZuWindow::clientSize() const
{
    RECT client = {};
    if (!m_hwnd || !GetClientRect(m_hwnd, &client))
        return ZuIntSize(0, 0);
    return ZuIntSize(client.right - client.left, client.bottom - client.top);
}

LRESULT CALLBACK ZuWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* window = static_cast<ZuWindow*>(create->lpCreateParams);
        window->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<ZuWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!window)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message)
    {
    case WM_CREATE:
        if (ZuApplication* app = ZuApplication::instance())
            app->addWindow(window);
        return 0;
    case WM_DESTROY:
        if (ZuApplication* app = ZuApplication::instance())
            app->removeWindow(window);
        return 1;
    case WM_NCCALCSIZE:
        return 0; // the whole window rectangle is client area
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->m_hwnd = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
