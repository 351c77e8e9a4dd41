// Links for the tests of code that must never follow one: host symbolic links inside the prefix (what a user
// who can write to a Wine drive makes, and what Wine shows as a folder with the reparse-point attribute, or as a
// plain file for a file link), and junctions where the system can make them.
#pragma once

#include "nofollow.h"
#include "talvotest/wait.h"

#include <windows.h>
#include <winioctl.h>

#include <string>
#include <vector>

namespace hostlinks
{

using ::entryListed;

inline std::string hostPath(const std::wstring& path)
{
    typedef char*(CDECL * UnixName)(const wchar_t*);
    UnixName unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return std::string();
    char* host = unixName(path.c_str());
    if (!host)
        return std::string();
    std::string result = host;
    HeapFree(GetProcessHeap(), 0, host);
    return result;
}

// Runs a host program (Wine only); true once `done` holds. The started program's handle does not follow it,
// so the outcome is polled.
template <typename Done> bool runHost(const char* program, std::string commandLine, Done done)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return talvotest::waitUntil(done, "the host program's change");
}

// `link` becomes a host symbolic link to `target` (a file or a folder, existing or not).
inline bool makeHostLink(const std::wstring& link, const std::wstring& target)
{
    size_t slash = link.rfind(L'\\');
    std::string hostTarget = hostPath(target);
    std::string hostFolder = hostPath(link.substr(0, slash));
    if (hostTarget.empty() || hostFolder.empty())
        return false;
    std::string name(link.begin() + ptrdiff_t(slash) + 1, link.end());
    return runHost("Z:\\bin\\ln", "/bin/ln -s \"" + hostTarget + "\" \"" + hostFolder + "/" + name + "\"",
                   [&] { return entryListed(link); });
}

// Removes a host link as the link (Wine's own removal would act on its target).
inline bool removeHostLink(const std::wstring& link)
{
    std::string host = hostPath(link);
    if (host.empty())
        return false;
    return runHost("Z:\\bin\\rm", "/bin/rm -f \"" + host + "\"", [&] { return !entryListed(link); });
}

// `link` becomes a junction to `target`; false where the system cannot make one (Wine 8 cannot).
inline bool makeJunction(const std::wstring& link, const std::wstring& target)
{
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool made = false;
    if (folder != INVALID_HANDLE_VALUE)
    {
        std::wstring substitute = L"\\??\\" + target;
        WORD bytes = WORD(substitute.size() * sizeof(wchar_t));
        std::vector<BYTE> buffer(8 + 8 + bytes + 2 + 2, 0);
        *reinterpret_cast<DWORD*>(&buffer[0]) = IO_REPARSE_TAG_MOUNT_POINT;
        *reinterpret_cast<WORD*>(&buffer[4]) = WORD(buffer.size() - 8);
        WORD* lengths = reinterpret_cast<WORD*>(&buffer[8]);
        lengths[1] = bytes;
        lengths[2] = WORD(bytes + 2);
        memcpy(&buffer[16], substitute.data(), bytes);
        DWORD returned = 0;
        made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), DWORD(buffer.size()), nullptr, 0,
                               &returned, nullptr) != FALSE;
        CloseHandle(folder);
    }
    DWORD attributes = GetFileAttributesW(link.c_str());
    made = made && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!made)
        RemoveDirectoryW(link.c_str());
    return made;
}

} // namespace hostlinks
