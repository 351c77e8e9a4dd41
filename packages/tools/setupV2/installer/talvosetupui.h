// The bridge between the setup control and the installer's windows (check window, main wizard, finished box).
//
// Window operations run on the GUI thread. Reports of the worker threads become messages posted to the native
// window of the receiving window; a worker never touches a window. The window pointers are written only on
// the GUI thread, before the worker that reports to them starts. Process-wide; lives from the control's
// constructor to its destructor.
//
// Messages go to the native window handles taken when a window is shown: until a window exists, a message for
// it is dropped, as PostMessageW would drop it for a closed window. The windows are deleted by this bridge
// only, each once.
#pragma once

#include "isetupui.h"

#include <windows.h>

class TalvoCheckWindow;
class TalvoFinishedBox;
class TalvoMainWindow;

class TalvoSetupUI : public ISetupUI
{
public:
    static TalvoSetupUI* instance();
    static void destroyInstance();

    bool showCheckWindow() override;
    void showSetupMainUI(const std::wstring& path) override;
    void setControl(ISetupControl* control) override;
    void onShowTalvoRunning() override;
    void onShowSetupExist() override;
    void onDecompressBegin() override;
    void onProgress(int32_t index, int32_t count) override;
    void onPrepareShowMainUI(const std::wstring& path) override;
    void onDecompressFinish() override;
    void onQuitSetup() override;
    void showSilenceInstallFinishedUI() override;

    void setCheckWindowHandle(HWND window) { m_checkWindow = window; }
    void setMainWindowHandle(HWND window) { m_mainWindow = window; }
    ISetupControl* control() const { return m_control; }
    TalvoCheckWindow* checkWindow() const { return m_checkWindowItem; }
    TalvoMainWindow* mainWindow() const { return m_mainWindowItem; }
    TalvoFinishedBox* finishedBox() const { return m_finishedBox; }

private:
    TalvoSetupUI() = default;
    ~TalvoSetupUI() override;

    TalvoCheckWindow* m_checkWindowItem = nullptr;
    TalvoMainWindow* m_mainWindowItem = nullptr;
    TalvoFinishedBox* m_finishedBox = nullptr;

    HWND m_checkWindow = nullptr;
    HWND m_mainWindow = nullptr;
    ISetupControl* m_control = nullptr;
};
