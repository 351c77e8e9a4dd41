#include "setuppaths.h"

#include "md5.h"
#include "textconv.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

namespace
{
std::wstring specialFolder(int csidl)
{
    wchar_t path[MAX_PATH + 1] = {0};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::wstring();
    return path;
}

std::wstring environmentFolder(const wchar_t* name)
{
    wchar_t value[MAX_PATH + 1] = {0};
    DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// The normalised form of an existing folder's full, long path (or of the text as it is).
std::wstring folderKey(std::wstring path)
{
    trimBlanks(path);
    if (path.empty())
        return std::wstring();
    std::vector<wchar_t> buffer(32768);
    DWORD length = GetFullPathNameW(path.c_str(), (DWORD)buffer.size(), buffer.data(), nullptr);
    if (length > 0 && length < buffer.size())
    {
        path.assign(buffer.data(), length);
        std::vector<wchar_t> longPath(32768);
        length = GetLongPathNameW(path.c_str(), longPath.data(), (DWORD)longPath.size());
        if (length > 0 && length < longPath.size())
            path.assign(longPath.data(), length);
    }
    return normalizePath(path);
}

std::wstring parentKey(const std::wstring& key)
{
    size_t slash = key.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : key.substr(0, slash);
}

void deleteContents(const std::wstring& folder)
{
    // Checked again right before the enumeration: a folder turned into a link is not entered.
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (!wcscmp(entry.cFileName, L".") || !wcscmp(entry.cFileName, L".."))
            continue;
        std::wstring path = folder + L"\\" + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        {
            // A link: removing it can take its target with it on some systems (Wine removes an empty
            // target folder), so it is left alone.
            continue;
        }
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            deleteContents(path);
            RemoveDirectoryW(path.c_str());
        }
        else
        {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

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

std::wstring getAppDataPath()
{
    wchar_t appData[MAX_PATH + 1] = {0};
    if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE))
        appData[0] = 0;
    std::wstring path = std::wstring(appData) + L"\\kestrova\\talvo\\";
    SHCreateDirectory(nullptr, path.c_str());
    return path;
}

std::wstring normalizePath(const std::wstring& path)
{
    std::wstring result;
    result.reserve(path.size());
    for (wchar_t c : path)
    {
        if (c >= L'A' && c <= L'Z')
            c = (wchar_t)(c - L'A' + L'a');
        if (c == L'/')
            c = L'\\';
        if (c == L'\\' && !result.empty() && result.back() == L'\\')
            continue;
        result += c;
    }
    size_t first = result.find_first_not_of(L'\\');
    if (first == std::wstring::npos)
        return std::wstring();
    size_t last = result.find_last_not_of(L'\\');
    return result.substr(first, last - first + 1);
}

std::wstring getPathKey(const std::wstring& installPath)
{
    std::string bytes = unicodeToMultiByte(normalizePath(installPath), CP_ACP);
    return multiByteToUnicode(md5Hex(bytes), CP_ACP);
}

std::wstring getSetupDataPath(const std::wstring& installPath)
{
    std::wstring path = getAppDataPath() + L"setup\\" + getPathKey(installPath) + L"\\";
    SHCreateDirectory(nullptr, path.c_str());
    return path;
}

std::wstring getUpdateCachePath(const std::wstring& installPath)
{
    return getAppDataPath() + L"update\\" + getPathKey(installPath) + L"\\";
}

bool hasInvalidPathChar(const std::wstring& text)
{
    return text.find_first_of(L"/:*?\"<>|") != std::wstring::npos;
}

void trimBlanks(std::wstring& text)
{
    size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
    {
        text.clear();
        return;
    }
    size_t last = text.find_last_not_of(L' ');
    text = text.substr(first, last - first + 1);
}

bool isProtectedFolder(const std::wstring& path)
{
    std::wstring key = folderKey(path);
    // A drive root ("c:" once normalised) or nothing at all.
    if (key.size() <= 3)
        return true;

    static const int kFolders[] = {CSIDL_WINDOWS,
                                   CSIDL_SYSTEM,
                                   CSIDL_SYSTEMX86,
                                   CSIDL_PROGRAM_FILES,
                                   CSIDL_PROGRAM_FILESX86,
                                   CSIDL_PROGRAM_FILES_COMMON,
                                   CSIDL_PROGRAM_FILES_COMMONX86,
                                   CSIDL_PROFILE};
    for (int csidl : kFolders)
    {
        std::wstring folder = specialFolder(csidl);
        if (!folder.empty() && folderKey(folder) == key)
            return true;
    }
    // A 32-bit program sees the 64-bit Program Files folder only through the environment.
    static const wchar_t* kVariables[] = {L"ProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)",
                                          L"SystemRoot", L"windir"};
    for (const wchar_t* name : kVariables)
    {
        std::wstring folder = environmentFolder(name);
        if (!folder.empty() && folderKey(folder) == key)
            return true;
    }
    // The folder holding the profiles, and every profile in it (other users', Public, Default).
    std::wstring profiles = parentKey(folderKey(specialFolder(CSIDL_PROFILE)));
    if (!profiles.empty() && (key == profiles || parentKey(key) == profiles))
        return true;
    return false;
}

bool isValidInstallPath(const std::wstring& path)
{
    std::wstring normal = normalizePath(path);
    trimBlanks(normal);
    std::wstring root = normal.substr(0, 3);
    ULARGE_INTEGER freeToCaller, total, totalFree;
    if (!GetDiskFreeSpaceExW(root.c_str(), &freeToCaller, &total, &totalFree))
        return false;
    if (normal.size() <= 3)
        return true;
    std::wstring rest = normal.substr(3);
    trimBlanks(rest);
    if (hasInvalidPathChar(rest))
        return false;
    size_t begin = 0;
    for (size_t slash = rest.find(L'\\'); slash != std::wstring::npos; slash = rest.find(L'\\', begin))
    {
        std::wstring component = rest.substr(begin, slash - begin);
        trimBlanks(component);
        if (component.empty())
            return false;
        begin = slash + 1;
    }
    return !isProtectedFolder(path);
}

void deleteDirectoryContents(const std::wstring& folder)
{
    std::wstring base = folder;
    while (base.size() > 3 && (base.back() == L'\\' || base.back() == L'/'))
        base.pop_back();
    if (base.empty())
        return;
    deleteContents(base);
}

double getDiskFreeSpaceMB(const std::wstring& path)
{
    std::wstring root = path.substr(0, 3);
    ULARGE_INTEGER freeToCaller, total, totalFree;
    if (!GetDiskFreeSpaceExW(root.c_str(), &freeToCaller, &total, &totalFree))
        return 0.0;
    return (double)freeToCaller.QuadPart * (1.0 / 1048576.0);
}

int renameFile(const std::wstring& from, const std::wstring& to)
{
    constexpr size_t kUnits = 260;
    // The shell operation takes double-NUL lists of at most 258 characters; a longer path is never cut
    // (that would name another file): it goes straight to the move below.
    if (from.size() <= kUnits - 2 && to.size() <= kUnits - 2)
    {
        wchar_t source[kUnits] = {0};
        wchar_t target[kUnits] = {0};
        from.copy(source, kUnits - 2);
        to.copy(target, kUnits - 2);
        SHFILEOPSTRUCTW operation;
        ZeroMemory(&operation, sizeof operation);
        operation.wFunc = FO_RENAME;
        operation.pFrom = source;
        operation.pTo = target;
        operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
        if (SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted)
            return 0;
    }
    // Where the shell refuses an existing target, the move replaces it, as the shell would without asking.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return 0;
    DWORD error = GetLastError();
    return error ? (int)error : 1;
}

HWND findWindowByProcess(DWORD processId, const std::wstring& className)
{
    WindowSearch search = {processId, &className, nullptr};
    EnumWindows(&matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
