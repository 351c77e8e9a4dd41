#include "uninstpromptwindow.h"

#include "iuninstallcontrol.h"
#include "uninstallmessages.h"
#include "zuapplication.h"

namespace
{

constexpr int kLabelId = 100;
constexpr const wchar_t* kConfirmText = L"确定卸载Talvo吗？";
constexpr const wchar_t* kRetryText =
    L"检测到Talvo正在运行，卸载无法继续！\n（请关闭Talvo，并单击【重试】或者\n单击【取消】退出卸载）";

} // namespace

UninstPromptWindow::UninstPromptWindow()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &UninstPromptWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);

    m_window = CreateWindowExW(0, kClassName, L"Talvo8 卸载", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                               CW_USEDEFAULT, CW_USEDEFAULT, 356, 216, nullptr, nullptr, instance, this);
    m_label = CreateWindowExW(0, L"STATIC", kConfirmText, WS_CHILD | WS_VISIBLE, 40, 30, 280, 70, m_window,
                              reinterpret_cast<HMENU>(INT_PTR(kLabelId)), instance, nullptr);
    m_okButton = CreateWindowExW(0, L"BUTTON", L"确定", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 126, 130,
                                 90, 30, m_window, reinterpret_cast<HMENU>(INT_PTR(IDOK)), instance, nullptr);
    CreateWindowExW(0, L"BUTTON", L"取消", WS_CHILD | WS_VISIBLE, 236, 130, 90, 30, m_window,
                    reinterpret_cast<HMENU>(INT_PTR(IDCANCEL)), instance, nullptr);
    if (m_window && ZuApplication::instance())
        ZuApplication::instance()->addWindow(&m_applicationEntry);
}

UninstPromptWindow::~UninstPromptWindow()
{
    if (m_window)
        DestroyWindow(m_window);
}

void UninstPromptWindow::setMode(int mode)
{
    m_mode = mode;
    if (mode == 1)
    {
        SetWindowTextW(m_okButton, L"重试");
        SetWindowTextW(m_label, kRetryText);
    }
    else if (mode == 0)
    {
        SetWindowTextW(m_okButton, L"确定");
        SetWindowTextW(m_label, kConfirmText);
    }
}

void UninstPromptWindow::show(int showMode)
{
    if (m_window)
        ShowWindow(m_window, showMode);
}

void UninstPromptWindow::onOkClicked()
{
    ShowWindow(m_window, SW_HIDE);
    if (m_control)
        m_control->startCheck();
}

LRESULT CALLBACK UninstPromptWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        auto* self =
            static_cast<UninstPromptWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_window = window;
    }
    auto* self = reinterpret_cast<UninstPromptWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT UninstPromptWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = m_window;
    switch (message)
    {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
            onOkClicked();
        else if (LOWORD(wParam) == IDCANCEL)
            DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case MSG_UNINSTALL_RETRY:
        setMode(1);
        ShowWindow(window, SW_SHOWNORMAL);
        return 0;
    case MSG_CLOSE_PROMPT:
        DestroyWindow(window);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        m_window = nullptr;
        if (ZuApplication::instance())
            ZuApplication::instance()->removeWindow(&m_applicationEntry);
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
