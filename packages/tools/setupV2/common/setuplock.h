// The one named lock of the setup programs. The installer takes it first thing (its second-instance rule) and the
// uninstaller's deleting copy takes it before it touches a folder; each keeps it until its process ends. So an
// installer and an uninstaller never work at the same time, on the same folder or any other.
#pragma once

#include <windows.h>

namespace setuplock
{
constexpr const wchar_t* kName = L"{6E1C2A47-93B5-4F0D-8A2E-51C7D9B3F864}";

// Takes the lock for the rest of the process; false when another installer or uninstaller holds it (or the
// lock cannot be made, which is taken the same way: nothing may start then). `name` is kName but in tests.
inline bool take(const wchar_t* name = kName)
{
    HANDLE lock = CreateMutexW(nullptr, FALSE, name);
    if (!lock)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
    {
        CloseHandle(lock);
        return false;
    }
    // The handle stays open until the process ends: that is the lock.
    return true;
}

// Whether another setup program holds the lock now. Only looks: the lock is opened, never made, so a setup
// program taking it at this instant still gets it. A lock that exists but cannot be opened counts as held.
inline bool held(const wchar_t* name = kName)
{
    HANDLE lock = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (lock)
    {
        CloseHandle(lock);
        return true;
    }
    return GetLastError() != ERROR_FILE_NOT_FOUND;
}
} // namespace setuplock
