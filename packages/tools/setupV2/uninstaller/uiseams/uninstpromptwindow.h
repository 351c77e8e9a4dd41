// Stand-in for the uninstaller's skinned prompt window until the framework's windows exist: a plain native
// window with the same behaviour. Mode 0 asks whether to uninstall, mode 1 reports the running client and
// offers a retry. OK hides the window and starts the check; Cancel or close end it; MSG_UNINSTALL_RETRY
// shows it again in mode 1 and MSG_CLOSE_PROMPT closes it. Lives on the UI thread; the UI bridge owns it.
#pragma once

#include "zuwindow.h"

#include <windows.h>

class IUninstallControl;

class UninstPromptWindow
{
public:
    static constexpr const wchar_t* kClassName = L"TalvoUninstPrompt";

    UninstPromptWindow();
    ~UninstPromptWindow();
    UninstPromptWindow(const UninstPromptWindow&) = delete;
    UninstPromptWindow& operator=(const UninstPromptWindow&) = delete;

    void setControl(IUninstallControl* control) { m_control = control; }
    void setMode(int mode);
    int mode() const { return m_mode; }
    void show(int showMode);
    // Null once the window is closed.
    HWND nativeHandle() const { return m_window; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void onOkClicked();

    IUninstallControl* m_control = nullptr;
    HWND m_window = nullptr;
    // The window's place in the application's window set (never shown): the loop runs while it is open.
    ZuWindow m_applicationEntry;
    HWND m_okButton = nullptr;
    HWND m_label = nullptr;
    int m_mode = 0;
};
