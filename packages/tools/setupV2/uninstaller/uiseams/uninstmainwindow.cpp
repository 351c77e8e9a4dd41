/*
 * Shows the uninstall's progress in a plain Win32 window and keeps it open until the run has
 * ended. Progress and the end arrive as window messages, which windowProc passes to handle() on
 * the object stored in the window's user data. Between reports a timer moves the value on, and all
 * of them go through setValue. The finish message sets m_finished, without which neither OK nor
 * closing destroys the window.
 */
#include "uninstmainwindow.h"

#include "setuplog.h"
#include "uninstallmessages.h"
#include "zuapplication.h"

#include <algorithm>
#include <cwchar>

namespace
{

constexpr UINT_PTR kCreepTimer = 1;
constexpr UINT kCreepMs = 300;
// One percent per 300 ms tick: without reports, the full range takes about 30 seconds.
constexpr double kCreepStep = 0.01;

} // namespace

UninstMainWindow::UninstMainWindow()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &UninstMainWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);

    m_window = CreateWindowExW(0, kClassName, L"Talvo8 卸载", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                               CW_USEDEFAULT, CW_USEDEFAULT, 538, 342, nullptr, nullptr, instance, this);
    m_progressText = CreateWindowExW(0, L"STATIC", L"0%", WS_CHILD | WS_VISIBLE, 76, 200, 386, 20, m_window,
                                     reinterpret_cast<HMENU>(INT_PTR(kProgressTextId)), instance, nullptr);
    m_okButton = CreateWindowExW(0, L"BUTTON", L"确定", WS_CHILD | WS_DISABLED | BS_DEFPUSHBUTTON, 210, 250,
                                 90, 30, m_window, reinterpret_cast<HMENU>(INT_PTR(IDOK)), instance, nullptr);
    if (m_window)
    {
        SetTimer(m_window, kCreepTimer, kCreepMs, nullptr);
        if (ZuApplication::instance())
            ZuApplication::instance()->addWindow(&m_applicationEntry);
    }
}

UninstMainWindow::~UninstMainWindow()
{
    // Destroying the window runs WM_NCDESTROY while the object still exists; if the user closed it
    // earlier, m_window is already null.
    if (m_window)
        DestroyWindow(m_window);
}

void UninstMainWindow::show(int showMode)
{
    if (m_window)
        ShowWindow(m_window, showMode);
}

void UninstMainWindow::setValue(double value)
{
    // The clamp stops the creep at 1.0; the text rounds to the nearest percent, so 0.126 shows as
    // 13%.
    m_value = std::clamp(value, 0.0, 1.0);
    wchar_t text[16] = {};
    swprintf(text, 16, L"%d%%", int(m_value * 100.0 + 0.5));
    SetWindowTextW(m_progressText, text);
}

LRESULT CALLBACK UninstMainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        auto* self = static_cast<UninstMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // Set here because messages reach handle() before CreateWindowExW has returned.
        self->m_window = window;
    }
    auto* self = reinterpret_cast<UninstMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT UninstMainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A local copy, since WM_NCDESTROY clears m_window before its last use of the handle.
    HWND window = m_window;
    switch (message)
    {
    case WM_TIMER:
        if (wParam == kCreepTimer)
            setValue(m_value + kCreepStep);
        return 0;
    case MSG_UNINSTALL_PROGRESS:
    {
        double* value = reinterpret_cast<double*>(lParam);
        if (value)
        {
            // A late or low report can't pull the value back: with 0.52 reached, 0.10 leaves 0.52.
            // The message owns the heap double, so it is freed here.
            setValue(std::max(*value, m_value));
            delete value;
        }
        return 0;
    }
    case MSG_UNINSTALL_FINISH:
        setupLog(L"Clean finish, stop timer.");
        KillTimer(window, kCreepTimer);
        setValue(1.0);
        m_finished = true;
        EnableWindow(m_okButton, TRUE);
        ShowWindow(m_okButton, SW_SHOW);
        return 0;
    case WM_COMMAND:
        // m_finished is checked as well because a WM_COMMAND can be sent without the disabled
        // button.
        if (LOWORD(wParam) == IDOK && m_finished)
            DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        if (m_finished)
            DestroyWindow(window);
        // Returning without DefWindowProcW, which would destroy the window, keeps it open.
        return 0;
    case WM_NCDESTROY:
        KillTimer(window, kCreepTimer);
        // Later messages then bypass the object.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        m_window = nullptr;
        if (ZuApplication::instance())
            ZuApplication::instance()->removeWindow(&m_applicationEntry);
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
