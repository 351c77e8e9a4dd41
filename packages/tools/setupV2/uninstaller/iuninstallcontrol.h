// What the uninstaller's windows call on the control, on the UI thread.
#pragma once

class IUninstallControl
{
public:
    virtual ~IUninstallControl() = default;
    // The user confirmed (or asked for a retry): look whether the client still runs.
    virtual void startCheck() = 0;
};
