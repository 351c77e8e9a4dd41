// What the uninstaller's workers report; each call arrives on the reporting worker's thread.
#pragma once

#include <string>

class IUninstallListener
{
public:
    virtual ~IUninstallListener() = default;
    // The client runs from the install folder; the check waits for a retry.
    virtual void onTalvoRunning() = 0;
    // The client does not (or no longer) run.
    virtual void onCheckPassed() = 0;
    // One entry handled (`item`); `count` of `total` notices so far.
    virtual void onProgress(const std::wstring& item, int count, int total) = 0;
    // The deletion has ended.
    virtual void onFinished() = 0;
};
