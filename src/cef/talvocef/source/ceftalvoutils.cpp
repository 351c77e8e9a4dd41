#include "ceftalvoutils.h"

#include <windows.h>
#include <shlobj.h>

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
    do
    {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                RemoveDirectoryW(path.c_str()); // the link goes, never what it points to
            else
                deleteDirectory(path, true);
        }
        else
            DeleteFileW(path.c_str());
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    if (removeSelf)
        RemoveDirectoryW(folder.c_str());
    return true;
}
