// What the installer's worker tasks report to the setup control. Each call arrives on the reporting thread
// (the check or extraction thread in the wizard, the GUI thread in the silent run).
#pragma once

#include <cstdint>

enum CheckResult : int32_t
{
    CR_Success = 0,    // no other installer runs
    CR_SetupExist = 1, // another installer instance holds the single-instance mutex
};

class ISetupListener
{
public:
    virtual ~ISetupListener() = default;
    virtual void onCheckResult(int32_t result) = 0;
    virtual void onTalvoRunning() = 0;
    virtual void onDecompressBegin() = 0;
    virtual void onProgress(int32_t index, int32_t count) = 0;
    virtual void onDecompressFinish(bool ok) = 0;
};
