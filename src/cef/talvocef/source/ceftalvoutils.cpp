#include "ceftalvoutils.h"

#include <windows.h>
#include <shlobj.h>

#include <cwctype>

std::wstring CefTalvoUtils::getModuleDir()
{
    wchar_t path[260] = {};
    GetModuleFileNameW(nullptr, path, 260);
    std::wstring dir(path);
    size_t slash = dir.rfind(L'\\');
    return slash == std::wstring::npos ? dir : dir.substr(0, slash);
}

std::wstring CefTalvoUtils::getAppDataDir()
{
    wchar_t path[260] = {};
    SHGetFolderPathW(nullptr, 26 /* CSIDL_APPDATA */, nullptr, 0, path);
    std::wstring dir(path);
    size_t slash = dir.rfind(L'\\');
    return slash == std::wstring::npos ? dir : dir.substr(0, slash);
}

namespace
{
std::wstring lowered(std::wstring s)
{
    for (wchar_t& c : s)
        c = (wchar_t)towlower(c);
    return s;
}

// Whether the handle, opened on the path without following a link, reaches the entry itself rather than the
// place a link there points to.
bool opensAsItself(HANDLE h, const std::wstring& path)
{
    wchar_t opened[1024];
    DWORD n = GetFinalPathNameByHandleW(h, opened, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    wchar_t full[1024];
    DWORD m = GetFullPathNameW(path.c_str(), 1024, full, nullptr);
    if (n == 0 || n >= 1024 || m == 0 || m >= 1024)
        return false;
    std::wstring a(opened, n);
    if (a.rfind(L"\\\\?\\", 0) == 0)
        a = a.substr(4);
    return lowered(a) == lowered(std::wstring(full, m));
}

HANDLE openItself(const std::wstring& path, DWORD access)
{
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool linkOpensAsItself(const std::wstring& path)
{
    HANDLE h = openItself(path, 0);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool itself = opensAsItself(h, path);
    CloseHandle(h);
    return itself;
}
} // namespace

bool CefTalvoUtils::deleteFileItself(const std::wstring& path)
{
    HANDLE h = openItself(path, DELETE);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILE_DISPOSITION_INFO dispose = {TRUE};
    const bool deleted = opensAsItself(h, path) &&
                         SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(h);
    return deleted;
}

bool CefTalvoUtils::deleteDirectory(const std::wstring& folder, bool removeSelf)
{
    if (folder.empty())
        return false;
    wchar_t last = folder.back();
    std::wstring pattern = folder + (last == L'\\' || last == L'/' ? L"" : L"\\") + L"*.*";
    WIN32_FIND_DATAW found;
    HANDLE listing = FindFirstFileW(pattern.c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return false;
    // Every entry that stays makes the whole call a failure: a caller told "done" trusts the folder is empty.
    bool emptied = true;
    do
    {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            {
                // The link goes, never what it points to. Where the system follows the link even when asked
                // not to (Wine with a host link), removing it would remove an empty target: it is kept.
                if (!linkOpensAsItself(path) || !RemoveDirectoryW(path.c_str()))
                    emptied = false;
            }
            else if (!deleteDirectory(path, true))
                emptied = false;
        }
        else if (!deleteFileItself(path))
            emptied = false;
    } while (FindNextFileW(listing, &found));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        emptied = false;
    FindClose(listing);
    if (removeSelf && (!emptied || !RemoveDirectoryW(folder.c_str())))
        return false;
    return emptied;
}
