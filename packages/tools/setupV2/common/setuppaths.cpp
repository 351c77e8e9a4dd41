#include "setuppaths.h"

#include "installrecord.h"
#include "md5.h"
#include "nofollow.h"
#include "placename.h"
#include "systemfolders.h"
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

// The folder holding `name` (a place name: "C:\a" is held by "C:\"); empty for a root.
std::wstring parentOf(const std::wstring& name)
{
    const size_t slash = name.find_last_of(L'\\');
    if (slash == std::wstring::npos || name.size() <= 3)
        return std::wstring();
    return name.substr(0, slash == 2 ? 3 : slash);
}

void deleteContents(const std::wstring& folder, const std::wstring& within, bool evenReadOnly)
{
    // Checked again right before the enumeration: a folder turned into a link is not entered.
    if (!isRealFolder(folder, within))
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
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            deleteContents(path, within, evenReadOnly);
        removeEntry(path, within, nullptr, evenReadOnly);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

bool isReservedDeviceName(std::wstring component)
{
    size_t dot = component.find(L'.');
    if (dot != std::wstring::npos)
        component.resize(dot);
    while (!component.empty() && component.back() == L' ')
        component.pop_back();
    for (wchar_t& c : component)
        if (c >= L'a' && c <= L'z')
            c = wchar_t(c - L'a' + L'A');
    static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* name : kNames)
        if (component == name)
            return true;
    return component.size() == 4 && (component.compare(0, 3, L"COM") == 0 || component.compare(0, 3, L"LPT") == 0) &&
           component[3] >= L'1' && component[3] <= L'9';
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

std::wstring getPathKey(const std::wstring& text)
{
    // The client's form of the text: A-Z lower-cased (nothing else), '/' as '\', runs of '\' as one, no '\' at
    // either end.
    std::wstring normal;
    for (wchar_t c : text)
    {
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
        else if (c == L'/')
            c = L'\\';
        if (c == L'\\' && (normal.empty() || normal.back() == L'\\'))
            continue;
        normal += c;
    }
    while (!normal.empty() && normal.back() == L'\\')
        normal.pop_back();
    std::string bytes = unicodeToMultiByte(normal, CP_ACP);
    return multiByteToUnicode(md5Hex(bytes), CP_ACP);
}

std::wstring getSetupDataPath(const std::wstring& installFolder)
{
    return getAppDataPath() + L"setup\\" + getPathKey(placeName(installFolder)) + L"\\";
}

std::wstring makeSetupDataPath(const std::wstring& installFolder)
{
    const std::wstring path = getSetupDataPath(installFolder);
    SHCreateDirectory(nullptr, path.c_str());
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? path : std::wstring();
}

std::wstring getUpdateCachePath(const std::wstring& installFolder)
{
    return getAppDataPath() + L"update\\" + getPathKey(placeName(installFolder)) + L"\\";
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
    const std::wstring name = placeName(path);
    // A drive root ("C:\") or nothing at all.
    if (name.size() <= 3)
        return true;
    // Every known folder of the system itself: the Windows and Program Files folders, the profile, the user's
    // folders (where they are redirected to), ProgramData...
    if (isKnownFolder(name))
        return true;
    // A 32-bit program sees the 64-bit Program Files folder only through the environment.
    static const wchar_t* kVariables[] = {L"ProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)",
                                          L"SystemRoot", L"windir"};
    for (const wchar_t* variable : kVariables)
    {
        std::wstring folder = environmentFolder(variable);
        if (!folder.empty() && samePlace(folder, name))
            return true;
    }
    // The folder holding the profiles, and every profile in it (other users', Public, Default).
    const std::wstring profiles = parentOf(placeName(specialFolder(CSIDL_PROFILE)));
    if (!profiles.empty() && (samePlace(name, profiles) || samePlace(parentOf(name), profiles)))
        return true;
    // Everything inside the Windows folder.
    const std::wstring windows = specialFolder(CSIDL_WINDOWS);
    if (!windows.empty() && isPathBelow(name, windows))
        return true;
    // The uninstaller's copy folder and everything in it: every uninstall empties it. And every folder above it:
    // the uninstaller deletes from its copy there, and never a folder its own program lies in.
    std::wstring appData = specialFolder(CSIDL_APPDATA);
    if (!appData.empty())
    {
        const std::wstring copies = appData + L"\\kestrova\\talvo\\setup\\uninstall";
        if (samePlace(name, copies) || isPathBelow(name, copies) || isPathBelow(copies, name))
            return true;
    }
    return false;
}

std::wstring installPathProblem(const std::wstring& path, size_t deepestItem)
{
    std::wstring typed = path;
    trimBlanks(typed);
    // A control character (a pasted tab or line break, too) names no folder anyone meant.
    for (wchar_t c : typed)
        if (c < 0x20)
            return L"it holds a character a path cannot hold";
    for (wchar_t& c : typed)
        if (c == L'/')
            c = L'\\';
    // "X:" or "X:\..." only: no relative path, no "X:name", no network or device path.
    bool letter = typed.size() >= 2 && ((typed[0] >= L'A' && typed[0] <= L'Z') || (typed[0] >= L'a' && typed[0] <= L'z'));
    if (!letter || typed[1] != L':' || (typed.size() > 2 && typed[2] != L'\\'))
        return L"it is not an absolute path";
    std::wstring root = typed.substr(0, 2) + L"\\";
    ULARGE_INTEGER freeToCaller, total, totalFree;
    if (!GetDiskFreeSpaceExW(root.c_str(), &freeToCaller, &total, &totalFree))
        return L"its drive does not exist";
    std::wstring rest = typed.size() > 3 ? typed.substr(3) : std::wstring();
    while (!rest.empty() && rest.back() == L'\\')
        rest.pop_back();
    std::wstring walked = root;
    size_t begin = 0;
    while (!rest.empty() && begin <= rest.size())
    {
        size_t slash = rest.find(L'\\', begin);
        if (slash == std::wstring::npos)
            slash = rest.size();
        std::wstring component = rest.substr(begin, slash - begin);
        begin = slash + 1;
        // Runs of '\' are one separator.
        if (component.empty())
            continue;
        if (hasInvalidPathChar(component))
            return L"it holds a character a path cannot hold";
        if (component.find_first_not_of(L' ') == std::wstring::npos)
            return L"it has a blank folder name";
        // The system drops trailing blanks and dots: the folder made would not be the folder named.
        if (component.back() == L' ' || component.back() == L'.')
            return L"a folder name ends in a blank or a dot";
        if (isReservedDeviceName(component))
            return L"it is a reserved device name";
        walked += component;
        DWORD attributes = GetFileAttributesW(walked.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return L"it is a file";
        walked += L'\\';
    }
    std::wstring folder = installFolderOf(typed);
    // One rule with the uninstaller, which never deletes through a link: a folder that is a link, or lies in one,
    // could be installed but never removed. The deepest folder on the way that exists answers for all above it.
    std::wstring existing;
    for (size_t at = 3; at < folder.size();)
    {
        size_t slash = folder.find(L'\\', at);
        if (slash == std::wstring::npos)
            break;
        std::wstring candidate = folder.substr(0, slash);
        if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES)
            break;
        existing = candidate;
        at = slash + 1;
    }
    if (!existing.empty() && !isRealFolder(existing))
        return L"it is a folder link or lies in one";
    // Every item must stay below MAX_PATH under the longest name the install journal gives it (a reinstall moves
    // each installed file aside under such a name).
    if (folder.size() + deepestItem + InstallRecord::kJournalSuffixMax >= MAX_PATH)
        return L"it is too long for the files to install";
    if (rest.empty())
        return std::wstring();
    if (isProtectedFolder(typed))
        return L"it is a protected folder";
    return std::wstring();
}

bool isValidInstallPath(const std::wstring& path, size_t deepestItem)
{
    return installPathProblem(path, deepestItem).empty();
}

std::wstring installFolderOf(const std::wstring& path)
{
    std::wstring typed = path;
    trimBlanks(typed);
    // '/' is '\', a run of separators is one, and a drive root ("D:", "D:\", "D:/") gets the product folder.
    std::wstring folder;
    for (wchar_t c : typed)
    {
        if (c == L'/')
            c = L'\\';
        if (c == L'\\' && !folder.empty() && folder.back() == L'\\')
            continue;
        folder += c;
    }
    if (folder.empty() || folder.back() != L'\\')
        folder += L'\\';
    if (folder.size() == 3)
        folder += L"kestrova\\talvo\\";
    // The folder's one name: every spelling of it is registered, keyed and written as the same text.
    const std::wstring name = placeName(folder);
    return name.empty() ? folder : name + L"\\";
}

void deleteDirectoryContents(const std::wstring& folder)
{
    std::wstring base = folder;
    while (base.size() > 3 && (base.back() == L'\\' || base.back() == L'/'))
        base.pop_back();
    if (base.empty())
        return;
    deleteContents(base, base, false);
}

void deleteDirectoryContents(const std::wstring& folder, const std::wstring& within, bool evenReadOnly)
{
    std::wstring base = placeName(folder);
    if (!base.empty() && !within.empty())
        deleteContents(base, placeName(within), evenReadOnly);
}

double getDiskFreeSpaceMB(const std::wstring& path)
{
    // The drive of the path as it is used: outer blanks go before the folder is made (" C:\Games" is on C:).
    std::wstring typed = path;
    trimBlanks(typed);
    std::wstring root = typed.substr(0, 3);
    if (root.size() == 3 && root[2] == L'/')
        root[2] = L'\\';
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
