// The bridge between the setup control and the installer's windows: window operations on the GUI thread,
// worker reports turned into posted window messages.
#pragma once

#include <cstdint>
#include <string>

class ISetupControl;

class ISetupUI
{
public:
    virtual ~ISetupUI() = default;
    // False when the window could not be made (the system gave the process no desktop): nothing shows.
    virtual bool showCheckWindow() = 0;
    virtual void showSetupMainUI(const std::wstring& path) = 0;
    virtual void setControl(ISetupControl* control) = 0;
    virtual void onShowTalvoRunning() = 0;
    virtual void onShowSetupExist() = 0;
    virtual void onDecompressBegin() = 0;
    virtual void onProgress(int32_t index, int32_t count) = 0;
    virtual void onPrepareShowMainUI(const std::wstring& path) = 0;
    virtual void onDecompressFinish() = 0;
    virtual void onQuitSetup() = 0;
    virtual void showSilenceInstallFinishedUI() = 0;
};
