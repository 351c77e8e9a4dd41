#include "productfolder.h"

#include "installrecord.h"
#include "nofollow.h"

#include <windows.h>

#include <set>

namespace
{

constexpr const wchar_t* kUninstallExe = L"Uninstall.exe";

// The form names are compared in: '\' separators, no separator at either end, upper case (as the file system
// ignores case).
std::wstring nameKey(std::wstring name)
{
    for (wchar_t& c : name)
        if (c == L'/')
            c = L'\\';
    while (!name.empty() && name.back() == L'\\')
        name.pop_back();
    while (!name.empty() && name.front() == L'\\')
        name.erase(0, 1);
    if (!name.empty())
        CharUpperBuffW(&name[0], DWORD(name.size()));
    return name;
}

struct PayloadNames
{
    std::set<std::wstring> files;
    std::set<std::wstring> folders; // every folder on the way to a file
};

PayloadNames payloadNames(const std::vector<std::wstring>& payloadFiles)
{
    PayloadNames names;
    for (const std::wstring& file : payloadFiles)
    {
        std::wstring key = nameKey(file);
        if (key.empty())
            continue;
        names.files.insert(key);
        for (size_t cut = key.find_last_of(L'\\'); cut != std::wstring::npos; cut = key.find_last_of(L'\\'))
        {
            key.resize(cut);
            names.folders.insert(key);
        }
    }
    names.files.insert(nameKey(kUninstallExe));
    names.files.insert(nameKey(InstallRecord::kFileName));
    return names;
}

// Whether everything below `folder` (reached as `relative` from the install folder) has a name of the payload.
bool holdsOnly(const Place& folder, const std::wstring& relative, const PayloadNames& names)
{
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((folder.folderText() + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool only = true;
    do
    {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // The journal's own entries (copies it set aside or wrote half-way) are the installer's, whatever they hold.
        if (InstallRecord::isJournalName(name))
            continue;
        const std::wstring key = relative.empty() ? nameKey(name) : relative + L'\\' + nameKey(name);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            only = false; // the payload writes no link
        else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            const Place inner = folder / name;
            only = names.folders.count(key) && isRealFolder(inner, folder) && holdsOnly(inner, key, names);
        }
        else
            only = names.files.count(key) != 0;
    } while (only && FindNextFileW(find, &entry));
    FindClose(find);
    return only;
}

} // namespace

namespace productfolder
{

bool holdsOnlyPayload(const Place& folder, const std::vector<std::wstring>& payloadFiles)
{
    return !folder.empty() && isRealFolder(folder) && holdsOnly(folder, std::wstring(), payloadNames(payloadFiles));
}

bool holdsOnlyPayload(const std::wstring& folder, const std::vector<std::wstring>& payloadFiles)
{
    return holdsOnlyPayload(Place(folder), payloadFiles);
}

Ownership judge(const Place& folder, const std::vector<std::wstring>& payloadFiles, const Place& registeredFolder)
{
    if (folder.empty())
        return NotTheProduct;
    InstallRecord record;
    if (record.load(folder))
        return Recorded;
    if (InstallRecord::madeByInstaller(folder))
        return HalfMade;
    if (samePlace(registeredFolder, folder) && holdsOnlyPayload(folder, payloadFiles))
        return Damaged;
    return NotTheProduct;
}

Ownership judge(const Place& folder, const std::vector<std::wstring>& payloadFiles)
{
    const std::wstring registered = InstallRecord::registeredFolder();
    return judge(folder, payloadFiles, registered.empty() ? Place() : Place(registered));
}

Ownership judge(const std::wstring& folder, const std::vector<std::wstring>& payloadFiles,
                const std::wstring& registeredFolder)
{
    if (folder.empty())
        return NotTheProduct;
    return judge(Place(folder), payloadFiles, registeredFolder.empty() ? Place() : Place(registeredFolder));
}

Ownership judge(const std::wstring& folder, const std::vector<std::wstring>& payloadFiles)
{
    return judge(folder, payloadFiles, InstallRecord::registeredFolder());
}

} // namespace productfolder
