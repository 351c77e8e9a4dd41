#include "runexefile.h"

#include "setuplog.h"

#include <atomic>
#include <vector>

namespace
{
std::atomic<DWORD> g_waitMs{kRunExeWaitMs};
} // namespace

DWORD runExeWaitMs()
{
    return g_waitMs;
}

void setRunExeWaitMs(DWORD ms)
{
    g_waitMs = ms;
}

namespace
{

HANDLE startProcess(const std::wstring& program, const std::wstring& parameters, bool wait, DWORD creationFlags)
{
    constexpr size_t kCommandLineUnits = 4096;
    std::vector<wchar_t> commandLine(kCommandLineUnits, 0);
    parameters.copy(commandLine.data(), kCommandLineUnits - 1);

    setupLog(L"runExeFile, CreateProcess %s, params is %s, isWait: %d .", program.c_str(), parameters.c_str(),
             wait ? 1 : 0);

    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr,
                        nullptr, &startup, &process))
    {
        setupLog(L"runExeFile,Error in CreateProcess %s, last error is %d.", program.c_str(),
                 (int)GetLastError());
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

} // namespace

void runExeFile(const std::wstring& program, const std::wstring& parameters, bool wait, DWORD creationFlags)
{
    HANDLE process = startProcess(program, parameters, wait, creationFlags);
    if (!process)
        return;
    if (wait && WaitForSingleObject(process, runExeWaitMs()) == WAIT_TIMEOUT)
        setupLog(L"runExeFile, WaitForSingleObject timeout.");
    CloseHandle(process);
}

HANDLE startExeFile(const std::wstring& program, const std::wstring& parameters, DWORD creationFlags)
{
    return startProcess(program, parameters, false, creationFlags);
}
