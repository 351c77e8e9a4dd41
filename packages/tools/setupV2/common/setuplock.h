// The one named lock of the setup programs. The installer takes it first thing (its second-instance rule) and the
// uninstaller's deleting copy takes it before it touches a folder; each keeps it until its process ends. So an
// installer and an uninstaller never work at the same time, on the same folder or any other.
#pragma once

#include <windows.h>

namespace setuplock
{
constexpr const wchar_t* kName = L"{6E1C2A47-93B5-4F0D-8A2E-51C7D9B3F864}";

// Takes the lock for the rest of the process; false when another installer or uninstaller holds it (or the
// lock cannot be made, which is taken the same way: nothing may start then).
inline bool take()
{
    HANDLE lock = CreateMutexW(nullptr, FALSE, kName);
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

// Whether another setup program holds the lock now, without keeping it.
inline bool held()
{
    HANDLE lock = CreateMutexW(nullptr, FALSE, kName);
    if (!lock)
        return true;
    const bool exists = GetLastError() == ERROR_ALREADY_EXISTS;
    CloseHandle(lock);
    return exists;
}
} // namespace setuplock
