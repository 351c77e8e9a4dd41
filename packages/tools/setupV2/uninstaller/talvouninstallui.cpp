#include "talvouninstallui.h"

#include "setupwindowkit.h"
#include "uninstallmessages.h"
#include "uninstmainwindow.h"
#include "uninstpromptwindow.h"

TalvoUninstallUI::~TalvoUninstallUI()
{
    delete m_progressWindow;
    delete m_promptWindow;
}

bool TalvoUninstallUI::_showPrompt(PromptMode mode)
{
    m_promptWindow = new UninstPromptWindow;
    m_promptWindow->setControl(m_control);
    m_promptWindow->setMode(mode);
    // The native window exists from the first show on.
    m_promptWindow->show(SW_SHOWNORMAL);
    m_promptHandle = m_promptWindow->nativeHandle();
    return m_promptHandle != nullptr;
}

bool TalvoUninstallUI::showPromptUI()
{
    return _showPrompt(PromptMode::Confirm);
}

bool TalvoUninstallUI::showBusyUI()
{
    return _showPrompt(PromptMode::Busy);
}

namespace
{

// Posts to a window that exists (a null handle would post to the calling thread's own queue instead).
bool postTo(HWND window, UINT message, LPARAM lParam = 0, WPARAM wParam = 0)
{
    return window && PostMessageW(window, message, wParam, lParam);
}

} // namespace

void TalvoUninstallUI::onShowRetryUI()
{
    postTo(m_promptHandle, MSG_UNINSTALL_RETRY);
}

void TalvoUninstallUI::onShowCopyFailedUI(bool busy)
{
    postTo(m_promptHandle, MSG_UNINSTALL_COPY_FAILED, 0, busy ? 1 : 0);
}

void TalvoUninstallUI::onClosePrompt()
{
    postTo(m_promptHandle, MSG_CLOSE_PROMPT);
}

bool TalvoUninstallUI::showUninstallUI()
{
    m_progressWindow = new UninstMainWindow;
    m_progressWindow->show(SW_SHOWNORMAL);
    m_progressHandle = m_progressWindow->nativeHandle();
    return m_progressHandle != nullptr;
}

void TalvoUninstallUI::onProgress(const std::wstring&, int count, int total)
{
    double* fraction = new double(total ? double(count) / double(total) : 1.0);
    // A notice the window can no longer take is dropped (and its value freed here).
    if (!postTo(m_progressHandle, MSG_UNINSTALL_PROGRESS, reinterpret_cast<LPARAM>(fraction)))
        delete fraction;
}

void TalvoUninstallUI::onFinished(int outcome, const std::wstring& detail)
{
    auto* text = detail.empty() ? nullptr : new std::wstring(detail);
    if (!postTo(m_progressHandle, MSG_UNINSTALL_FINISH, reinterpret_cast<LPARAM>(text), WPARAM(outcome)))
        delete text;
}

void TalvoUninstallUI::setControl(IUninstallControl* control)
{
    m_control = control;
}
