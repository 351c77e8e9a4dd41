#include "movedaside.h"

#include "installrecord.h"
#include "nofollow.h"
#include "setuplog.h"
#include "setuppaths.h"

#include <windows.h>

#include <cwctype>

namespace
{
constexpr const wchar_t* kNoteName = L"movedaside.note";
constexpr const wchar_t* kPrefix = L"Uninstall.exe.~uninstall";
constexpr const wchar_t* kSuffix = L".old";

// The folder `path` lies in, with its closing '\'; empty for a path that is not absolute.
std::wstring folderOf(const std::wstring& path)
{
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\')
        return std::wstring();
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// Whether `path` lies directly in the folder that holds `installFolder` (given without its closing '\'), as the
// copy moved the running uninstaller out of it.
bool besideFolder(const std::wstring& path, const std::wstring& installFolder)
{
    const std::wstring above = folderOf(installFolder);
    return !above.empty() && above.size() < installFolder.size() && samePlace(folderOf(path), above);
}
} // namespace

bool isMovedAsideName(const std::wstring& path)
{
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    const size_t prefix = wcslen(kPrefix), suffix = wcslen(kSuffix);
    if (name.size() != prefix + 8 + suffix || _wcsnicmp(name.c_str(), kPrefix, prefix) != 0 ||
        _wcsicmp(name.c_str() + prefix + 8, kSuffix) != 0)
        return false;
    for (size_t i = prefix; i < prefix + 8; ++i)
        if (!iswxdigit(name[i]))
            return false;
    return true;
}

bool noteMovedAside(const std::wstring& copyFolder, const std::wstring& installFolder, const std::wstring& aside)
{
    std::wstring note = copyFolder;
    if (!note.empty() && note.back() != L'\\')
        note += L'\\';
    note += kNoteName;
    HANDLE file =
        CreateFileW(note.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The install folder, a line feed, the moved-aside program, a line feed, the file it is (its volume and index):
    // a file of that name beside the folder later is that program only while it is that very file.
    const std::wstring text = installFolder + L'\n' + aside + L'\n' + entryIdentity(aside);
    DWORD written = 0;
    const DWORD size = DWORD(text.size() * sizeof(wchar_t));
    const bool ok = WriteFile(file, text.data(), size, &written, nullptr) && written == size;
    CloseHandle(file);
    return ok;
}

void removeMovedAside(const std::wstring& copiesRoot)
{
    std::wstring root = copiesRoot.empty() ? getAppDataPath() + L"setup\\uninstall\\" : copiesRoot;
    if (root.back() != L'\\')
        root += L'\\';
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((root + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L".." || !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::wstring note = root + name + L"\\" + kNoteName;
        HANDLE file =
            CreateFileW(note.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        wchar_t text[1024] = {};
        DWORD got = 0;
        ReadFile(file, text, sizeof(text) - sizeof(wchar_t), &got, nullptr);
        CloseHandle(file);
        const std::wstring noted(text, got / sizeof(wchar_t));
        const size_t feed = noted.find(L'\n');
        const std::wstring installFolder = feed == std::wstring::npos ? std::wstring() : noted.substr(0, feed);
        std::wstring aside = feed == std::wstring::npos ? noted : noted.substr(feed + 1);
        const size_t second = aside.find(L'\n');
        const std::wstring identity = second == std::wstring::npos ? std::wstring() : aside.substr(second + 1);
        if (second != std::wstring::npos)
            aside.resize(second);
        if (!isMovedAsideName(aside) || !besideFolder(aside, installFolder))
        {
            setupLog(L"removeMovedAside, the note %ls names no uninstaller moved beside an install folder: %ls",
                     note.c_str(), visibleText(noted).c_str());
            continue;
        }
        // The note is in the user's AppData, where any program may write one: it is no proof of itself. A file
        // goes only beside a folder the install record marks as the client's (a later install there, whose
        // setup program starts); until then, or when none comes, the deletion at the next start of Windows
        // takes it.
        InstallRecord record;
        if (!record.load(installFolder))
        {
            setupLog(L"removeMovedAside, %ls stays: no install record is in %ls.", visibleText(aside).c_str(),
                     visibleText(installFolder).c_str());
            continue;
        }
        // Only the very file the note was written for: a look-alike of that name beside the folder (another
        // install's, the user's) is not it, whatever folder the note names.
        const bool listed = entryListed(aside);
        if (listed && (identity.empty() || entryIdentity(aside) != identity))
        {
            setupLog(L"removeMovedAside, %ls stays: it is not the file the note %ls was written for.",
                     visibleText(aside).c_str(), note.c_str());
            continue;
        }
        DWORD error = 0;
        const RemoveResult removed = listed ? removeEntry(aside, std::wstring(), &error) : RemoveResult::Removed;
        if (removed != RemoveResult::Removed)
        {
            // Still running (the start that waits for its copy), or kept as a link: the next start tries
            // again.
            setupLog(L"removeMovedAside, %ls stays, last error is %d", visibleText(aside).c_str(),
                     int(error));
            continue;
        }
        setupLog(L"removeMovedAside, deleted %ls", visibleText(aside).c_str());
        DeleteFileW(note.c_str());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}
