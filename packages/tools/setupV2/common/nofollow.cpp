#include "nofollow.h"

#include "placename.h"

#include <cwchar>
#include <vector>

namespace
{
HANDLE openEntry(const std::wstring& path, DWORD access)
{
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

Place finalPlaceOf(HANDLE handle)
{
    std::vector<wchar_t> buffer(1024);
    DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
    if (length >= buffer.size())
    {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= buffer.size())
        return Place();
    return Place(std::wstring(buffer.data(), length));
}

// The handle is on the entry `path` names itself: its resolved path is that place, or, below `within`, the resolved
// `within` followed by the same relative part.
bool handleIsEntry(HANDLE handle, const Place& path, const Place& within)
{
    const Place resolved = finalPlaceOf(handle);
    if (resolved.empty())
        return false;
    if (within.empty())
        return samePlace(resolved, path);
    if (samePlace(path, within))
        return samePlace(resolved, resolvedPlace(within));
    std::wstring rest;
    if (!isPathBelow(path, within, &rest))
        return false;
    const Place resolvedBase = resolvedPlace(within);
    return !resolvedBase.empty() && samePlace(resolved, resolvedBase / rest);
}
} // namespace

bool entryListed(const std::wstring& path)
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(path.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

Place resolvedPlace(const Place& path)
{
    HANDLE handle = openEntry(path.name(), FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE)
        return Place();
    const Place resolved = finalPlaceOf(handle);
    CloseHandle(handle);
    return resolved;
}

std::wstring resolvedPath(const std::wstring& path)
{
    return resolvedPlace(Place(path)).name();
}

bool isEntryItself(const Place& path, const Place& within)
{
    HANDLE handle = openEntry(path.name(), FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool itself = handleIsEntry(handle, path, within);
    CloseHandle(handle);
    return itself;
}

bool isEntryItself(const std::wstring& path, const std::wstring& within)
{
    return isEntryItself(Place(path), within.empty() ? Place() : Place(within));
}

bool isRealFolder(const Place& path, const Place& within)
{
    DWORD attributes = GetFileAttributesW(path.name().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return isEntryItself(path, within);
}

bool isRealFolder(const std::wstring& path, const std::wstring& within)
{
    return isRealFolder(Place(path), within.empty() ? Place() : Place(within));
}

std::wstring entryIdentity(const std::wstring& path)
{
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::wstring();
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool ok = GetFileInformationByHandle(handle, &info) != FALSE;
    CloseHandle(handle);
    if (!ok)
        return std::wstring();
    wchar_t text[32] = {};
    swprintf(text, 32, L"%08lx-%08lx%08lx", info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    return text;
}

RemoveResult removeEntry(const std::wstring& path, const std::wstring& within, DWORD* error, bool evenReadOnly)
{
    return removeEntry(Place(path), within.empty() ? Place() : Place(within), error, evenReadOnly);
}

RemoveResult removeEntry(const Place& path, const Place& within, DWORD* error, bool evenReadOnly)
{
    const std::wstring& full = path.name();
    HANDLE handle = openEntry(full, DELETE | FILE_READ_ATTRIBUTES | (evenReadOnly ? FILE_WRITE_ATTRIBUTES : 0));
    if (handle == INVALID_HANDLE_VALUE)
    {
        if (error)
            *error = GetLastError();
        return RemoveResult::Failed;
    }
    if (!handleIsEntry(handle, path, within))
    {
        CloseHandle(handle);
        return RemoveResult::KeptLink;
    }
    FILE_BASIC_INFO basic = {};
    const bool clearing = evenReadOnly && GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic)) &&
                          (basic.FileAttributes & FILE_ATTRIBUTE_READONLY);
    const DWORD attributes = basic.FileAttributes;
    if (clearing)
    {
        basic.FileAttributes = (attributes & ~FILE_ATTRIBUTE_READONLY) ? (attributes & ~FILE_ATTRIBUTE_READONLY)
                                                                        : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic));
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    BOOL ok = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition));
    DWORD code = ok ? 0 : GetLastError();
    if (!ok && clearing)
    {
        basic.FileAttributes = attributes;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic));
    }
    CloseHandle(handle);
    if (error)
        *error = code;
    if (!ok)
        return RemoveResult::Failed;
    return RemoveResult::Removed;
}

bool renameEntry(const std::wstring& from, const std::wstring& to, bool replace, const std::wstring& within,
                 DWORD* error)
{
    const Place full(from);
    HANDLE handle = openEntry(full.name(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE);
    if (handle == INVALID_HANDLE_VALUE)
    {
        if (error)
            *error = GetLastError();
        return false;
    }
    if (!handleIsEntry(handle, full, within.empty() ? Place() : Place(within)))
    {
        CloseHandle(handle);
        if (error)
            *error = ERROR_CANT_ACCESS_FILE;
        return false;
    }
    // The rename takes a path in the system's own form.
    std::wstring target = L"\\??\\" + placeName(to);
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    memcpy(info->FileName, target.c_str(), info->FileNameLength);
    BOOL ok = SetFileInformationByHandle(handle, FileRenameInfo, info, DWORD(buffer.size()));
    DWORD code = ok ? 0 : GetLastError();
    CloseHandle(handle);
    if (error)
        *error = code;
    return ok != FALSE;
}
