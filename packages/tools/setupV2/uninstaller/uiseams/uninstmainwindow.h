// Stand-in for the uninstaller's skinned progress window until the framework's windows exist: a plain native
// window with the same behaviour. The bar creeps by 0.01 every 300 ms, follows progress notices without ever
// moving back, and at MSG_UNINSTALL_FINISH fills up and offers OK, which (like close) is refused before.
// Lives on the UI thread; the UI bridge owns it.
#pragma once

#include "zuwindow.h"

#include <windows.h>

class UninstMainWindow
{
public:
    static constexpr const wchar_t* kClassName = L"TalvoUninstMain";
    static constexpr int kProgressTextId = 100;

    UninstMainWindow();
    ~UninstMainWindow();
    UninstMainWindow(const UninstMainWindow&) = delete;
    UninstMainWindow& operator=(const UninstMainWindow&) = delete;

    void show(int showMode);
    HWND nativeHandle() const { return m_window; }
    double value() const { return m_value; }
    bool finished() const { return m_finished; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void setValue(double value);

    HWND m_window = nullptr;
    // The window's place in the application's window set (never shown): the loop runs while it is open.
    ZuWindow m_applicationEntry;
    HWND m_okButton = nullptr;
    HWND m_progressText = nullptr;
    double m_value = 0.0;
    bool m_finished = false;
};
