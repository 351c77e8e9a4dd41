#include "nofollow.h"

#include <vector>

namespace
{
std::wstring stripLongPrefix(std::wstring path)
{
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\\\" + path.substr(8);
    if (path.compare(0, 4, L"\\\\?\\") == 0)
        return path.substr(4);
    return path;
}

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() &&
           CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

HANDLE openEntry(const std::wstring& path, DWORD access)
{
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::wstring finalPathOf(HANDLE handle)
{
    std::vector<wchar_t> buffer(1024);
    DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
    if (length >= buffer.size())
    {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= buffer.size())
        return std::wstring();
    return fullPathNoSeparator(stripLongPrefix(std::wstring(buffer.data(), length)));
}

// The path spelt with long names where its parts exist (a resolved path never holds 8.3 short names).
std::wstring longNames(const std::wstring& path)
{
    // A short name the system made always holds a '~'; without one there is nothing to look up.
    if (path.find(L'~') == std::wstring::npos)
        return path;
    std::vector<wchar_t> buffer(path.size() + MAX_PATH);
    DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), DWORD(buffer.size()));
    if (length >= buffer.size())
    {
        buffer.resize(length + 1);
        length = GetLongPathNameW(path.c_str(), buffer.data(), DWORD(buffer.size()));
    }
    return length > 0 && length < buffer.size() ? fullPathNoSeparator(std::wstring(buffer.data(), length)) : path;
}

// The handle is on `full` itself: its resolved path is `full`, or, below `within`, the resolved `within`
// followed by the same relative part. Both are compared in long names.
bool handleIsEntry(HANDLE handle, const std::wstring& shortOrLong, const std::wstring& within)
{
    std::wstring resolved = finalPathOf(handle);
    if (resolved.empty())
        return false;
    const std::wstring full = longNames(shortOrLong);
    if (within.empty())
        return equalIgnoringCase(resolved, full);
    std::wstring base = longNames(fullPathNoSeparator(within));
    std::wstring rest;
    if (equalIgnoringCase(full, base))
        return equalIgnoringCase(resolved, resolvedPath(base));
    if (!isPathBelow(full, base, &rest))
        return false;
    std::wstring resolvedBase = resolvedPath(base);
    return !resolvedBase.empty() && equalIgnoringCase(resolved, fullPathNoSeparator(resolvedBase + L"\\" + rest));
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

std::wstring fullPathNoSeparator(const std::wstring& path)
{
    if (path.empty())
        return path;
    std::vector<wchar_t> buffer(32768);
    DWORD length = GetFullPathNameW(path.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    std::wstring full = (length > 0 && length < buffer.size()) ? std::wstring(buffer.data(), length) : path;
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
        full.pop_back();
    return full;
}

std::wstring resolvedPath(const std::wstring& path)
{
    HANDLE handle = openEntry(fullPathNoSeparator(path), FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::wstring resolved = finalPathOf(handle);
    CloseHandle(handle);
    return resolved;
}

bool samePlace(const std::wstring& a, const std::wstring& b)
{
    return equalIgnoringCase(longNames(fullPathNoSeparator(a)), longNames(fullPathNoSeparator(b)));
}

bool isPathBelow(const std::wstring& path, const std::wstring& folder, std::wstring* rest)
{
    if (folder.empty())
        return false;
    const std::wstring base = folder.back() == L'\\' ? folder : folder + L'\\';
    if (path.size() <= base.size() || !equalIgnoringCase(path.substr(0, base.size()), base))
        return false;
    if (rest)
        *rest = path.substr(base.size());
    return true;
}

bool isEntryItself(const std::wstring& path, const std::wstring& within)
{
    std::wstring full = fullPathNoSeparator(path);
    HANDLE handle = openEntry(full, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool itself = handleIsEntry(handle, full, within);
    CloseHandle(handle);
    return itself;
}

bool isRealFolder(const std::wstring& path, const std::wstring& within)
{
    std::wstring full = fullPathNoSeparator(path);
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return isEntryItself(full, within);
}

RemoveResult removeEntry(const std::wstring& path, const std::wstring& within, DWORD* error, bool evenReadOnly)
{
    std::wstring full = fullPathNoSeparator(path);
    HANDLE handle = openEntry(full, DELETE | FILE_READ_ATTRIBUTES | (evenReadOnly ? FILE_WRITE_ATTRIBUTES : 0));
    if (handle == INVALID_HANDLE_VALUE)
    {
        if (error)
            *error = GetLastError();
        return RemoveResult::Failed;
    }
    if (!handleIsEntry(handle, full, within))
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
    std::wstring full = fullPathNoSeparator(from);
    HANDLE handle = openEntry(full, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE);
    if (handle == INVALID_HANDLE_VALUE)
    {
        if (error)
            *error = GetLastError();
        return false;
    }
    if (!handleIsEntry(handle, full, within))
    {
        CloseHandle(handle);
        if (error)
            *error = ERROR_CANT_ACCESS_FILE;
        return false;
    }
    // The rename takes a path in the system's own form.
    std::wstring target = L"\\??\\" + fullPathNoSeparator(to);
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
