#include "processlookup.h"

#include <tlhelp32.h>

#include <cstring>
#include <vector>

namespace
{
struct WindowSearch
{
    DWORD processId;
    const std::wstring* className;
    HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM param)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId)
        return TRUE;
    wchar_t name[260] = {0};
    GetClassNameW(window, name, 260);
    if (*search->className != name)
        return TRUE;
    search->found = window;
    return FALSE;
}
} // namespace

HWND findWindowByProcess(DWORD processId, const std::wstring& className)
{
    WindowSearch search = {processId, &className, nullptr};
    EnumWindows(&matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring modulePath()
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;)
    {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return std::wstring();
        // A path that filled the buffer may have been cut: it is read again into a larger one.
        if (length < buffer.size() - 1 && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        {
            const std::wstring path(buffer.data(), length);
            std::vector<wchar_t> longPath(32768);
            const DWORD longLength = GetLongPathNameW(path.c_str(), longPath.data(), DWORD(longPath.size()));
            return longLength > 0 && longLength < longPath.size() ? std::wstring(longPath.data(), longLength) : path;
        }
        if (buffer.size() >= 32768)
            return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
}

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

DWORD processRunningAt(const wchar_t* exeName, const Place& program)
{
    if (program.empty())
        return 0;
    HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE)
        return 0;
    DWORD found = 0;
    PROCESSENTRY32W process = {};
    process.dwSize = sizeof(process);
    for (BOOL more = Process32FirstW(processes, &process); more && !found; more = Process32NextW(processes, &process))
        if (wcscmp(process.szExeFile, exeName) == 0 && samePlace(Place(programOfProcess(process.th32ProcessID)), program))
            found = process.th32ProcessID;
    CloseHandle(processes);
    return found;
}

DWORD parentProcessId()
{
    HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    PROCESSENTRY32W process = {};
    process.dwSize = sizeof(process);
    for (BOOL more = Process32FirstW(processes, &process); more && !parent; more = Process32NextW(processes, &process))
        if (process.th32ProcessID == self)
            parent = process.th32ParentProcessID;
    CloseHandle(processes);
    return parent;
}
