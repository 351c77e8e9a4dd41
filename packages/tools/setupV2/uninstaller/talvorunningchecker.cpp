#include "talvorunningchecker.h"

#include "iuninstalllistener.h"
#include "placename.h"
#include "uninstallproduct.h"

#include <windows.h>
#include <tlhelp32.h>

namespace
{

// The full path of a process's first module (its program), or empty when its modules cannot be read.
std::wstring programOfProcess(DWORD processId)
{
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (modules == INVALID_HANDLE_VALUE)
        return std::wstring();
    MODULEENTRY32W module = {};
    module.dwSize = sizeof(module);
    std::wstring path = Module32FirstW(modules, &module) ? std::wstring(module.szExePath) : std::wstring();
    CloseHandle(modules);
    return path;
}

} // namespace

void TalvoRunningChecker::start(const std::wstring& installFolder)
{
    if (isRunning())
    {
        m_retry = true;
        return;
    }
    stop(); // a thread that has ended is joined before the next one starts
    setPath(installFolder);
    launch(true);
}

void TalvoRunningChecker::execute()
{
    if (_waitTalvoExit() && m_listener)
        m_listener->onCheckPassed();
}

bool TalvoRunningChecker::_waitTalvoExit()
{
    if (!m_listener)
        return true;
    while (_isTalvoRunning())
    {
        m_retry = false;
        m_listener->onTalvoRunning();
        _waitRetry();
        if (isStopRequested())
            return false;
    }
    return true;
}

void TalvoRunningChecker::_waitRetry()
{
    while (!m_retry && !isStopRequested())
        Sleep(10);
}

bool TalvoRunningChecker::_isTalvoRunning() const
{
    HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE)
        return false;
    // The client's place made once; each process's program is compared with it by its place.
    const Place client = Place(m_path) / uninstallproduct::kClientExe;
    bool running = false;
    PROCESSENTRY32W process = {};
    process.dwSize = sizeof(process);
    for (BOOL more = Process32FirstW(processes, &process); more && !running;
         more = Process32NextW(processes, &process))
    {
        if (wcscmp(process.szExeFile, uninstallproduct::kClientExe) != 0)
            continue;
        running = samePlace(Place(programOfProcess(process.th32ProcessID)), client);
    }
    CloseHandle(processes);
    return running;
}
