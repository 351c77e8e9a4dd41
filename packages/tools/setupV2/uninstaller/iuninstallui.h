// The bridge from the control to the uninstaller's two windows. The show operations run on the UI thread;
// the others may be called from worker threads and only post window messages.
#pragma once

#include <string>

class IUninstallControl;

class IUninstallUI
{
public:
    virtual ~IUninstallUI() = default;
    // The show operations answer false when the window could not be made (the system gave the process no
    // desktop): nothing shows.
    virtual bool showPromptUI() = 0;
    virtual void onShowRetryUI() = 0;
    // The prompt window as the busy notice (another setup program holds the shared lock); the process ends when
    // the user closes it.
    virtual bool showBusyUI() = 0;
    // The self-copy could not be made or started (`busy`: another uninstaller kept the copies folder, and the
    // prompt shows the busy notice): the prompt says so; the process ends when the user closes it.
    virtual void onShowCopyFailedUI(bool busy) = 0;
    virtual void onClosePrompt() = 0;
    virtual bool showUninstallUI() = 0;
    virtual void onProgress(const std::wstring& item, int count, int total) = 0;
    // The deletion has ended with `outcome` (UninstallRemoved, UninstallRefusedFolder or UninstallLeftFiles);
    // `detail` tells what was left and where (empty when everything went).
    virtual void onFinished(int outcome, const std::wstring& detail) = 0;
    virtual void setControl(IUninstallControl* control) = 0;
};
