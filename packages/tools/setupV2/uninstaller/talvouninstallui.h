// The bridge from the control to the uninstaller's two windows: the prompt of the first process and the
// progress window of the copy. It creates them on the UI thread; calls from worker threads only post window
// messages (MSG_UNINSTALL_*) to their native windows, whose handles are fixed once a window is shown.
// Owned by the control; it deletes the windows at its end.
#pragma once

#include "iuninstallui.h"

#include <windows.h>

#include <atomic>

enum class PromptMode : int;
class UninstMainWindow;
class UninstPromptWindow;

class TalvoUninstallUI : public IUninstallUI
{
public:
    TalvoUninstallUI() = default;
    ~TalvoUninstallUI() override;
    TalvoUninstallUI(const TalvoUninstallUI&) = delete;
    TalvoUninstallUI& operator=(const TalvoUninstallUI&) = delete;

    bool showPromptUI() override;
    void onShowRetryUI() override;
    bool showBusyUI() override;
    void onShowCopyFailedUI(bool busy) override;
    void onClosePrompt() override;
    bool showUninstallUI() override;
    void onProgress(const std::wstring& item, int count, int total) override;
    void onFinished(int outcome, const std::wstring& detail) override;
    void setControl(IUninstallControl* control) override;

    UninstPromptWindow* promptWindow() const { return m_promptWindow; }
    UninstMainWindow* progressWindow() const { return m_progressWindow; }

private:
    bool _showPrompt(PromptMode mode);

    UninstPromptWindow* m_promptWindow = nullptr;
    UninstMainWindow* m_progressWindow = nullptr;
    IUninstallControl* m_control = nullptr;
    std::atomic<HWND> m_promptHandle{nullptr};
    std::atomic<HWND> m_progressHandle{nullptr};
};
