#include "movedaside.h"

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

bool noteMovedAside(const std::wstring& copyFolder, const std::wstring& aside)
{
    std::wstring note = copyFolder;
    if (!note.empty() && note.back() != L'\\')
        note += L'\\';
    note += kNoteName;
    HANDLE file =
        CreateFileW(note.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const DWORD size = DWORD(aside.size() * sizeof(wchar_t));
    const bool ok = WriteFile(file, aside.data(), size, &written, nullptr) && written == size;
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
        const std::wstring aside(text, got / sizeof(wchar_t));
        if (!isMovedAsideName(aside))
        {
            setupLog(L"removeMovedAside, the note %ls names no moved-aside uninstaller: %ls", note.c_str(),
                     visibleText(aside).c_str());
            continue;
        }
        DWORD error = 0;
        const RemoveResult removed =
            entryListed(aside) ? removeEntry(aside, std::wstring(), &error) : RemoveResult::Removed;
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
