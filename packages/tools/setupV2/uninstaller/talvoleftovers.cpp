#include "talvoleftovers.h"

#include "clientdata.h"
#include "nofollow.h"
#include "processlookup.h"
#include "setuplog.h"
#include "setuppaths.h"
#include "uninstallproduct.h"

#include <windows.h>

#include <vector>

namespace
{

std::wstring withoutSlash(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

void deleteNow(const std::wstring& file)
{
    if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
        setupLog(L"removeSetupLeftovers, delete %ls fail, last error is %d", file.c_str(), int(GetLastError()));
}

void deleteAtBoot(const std::wstring& path)
{
    if (!MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        setupLog(L"removeSetupLeftovers, cannot mark %ls for deletion at the next start, last error is %d",
                 path.c_str(), int(GetLastError()));
}

// The entries of a folder (names), without "." and "..".
std::vector<WIN32_FIND_DATAW> entriesOf(const std::wstring& folder)
{
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((withoutSlash(folder) + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do
    {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back(entry);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return entries;
}

} // namespace

void removeSetupLeftovers(const std::vector<std::wstring>& dataKeys)
{
    const std::wstring product = getAppDataPath(); // <AppData>\kestrova\talvo\ (ends with '\')
    const std::wstring setup = product + L"setup\\";
    const std::wstring copies = setup + L"uninstall\\";

    // This install's own data folders and its update caches, with all they hold: the installer's and the
    // client's files (the language setting, the product information, the journal note, the client's temp and
    // update folders). They are named by the keys read at the start: the one the client computes from the
    // registered text, the folder's one name's and those of earlier texts its record kept; no link in them is
    // followed.
    std::vector<std::wstring> folders;
    for (const std::wstring& key : dataKeys)
        for (const wchar_t* area : {L"setup", L"update"})
            folders.push_back(dataPathOfKey(area, key));
    for (const std::wstring& folder : folders)
    {
        if (GetFileAttributesW(withoutSlash(folder).c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        deleteDirectoryContents(folder, product);
        DWORD error = 0;
        if (removeEntry(withoutSlash(folder), product, &error) != RemoveResult::Removed)
            setupLog(L"removeSetupLeftovers, remove %ls fail, last error is %d", folder.c_str(), int(error));
    }
    RemoveDirectoryW((product + L"update").c_str()); // only when no other install keeps its cache there

    // The program itself, when it is a copy made by a self-copy, with what else that copy's folder holds (the
    // silent start's own program moved aside).
    std::wstring copyFolder = modulePath();
    copyFolder.resize(copyFolder.find_last_of(L'\\') + 1);
    std::wstring below;
    const bool runsAsCopy = isPathBelow(copyFolder, copies, &below) && below.find(L'\\') == std::wstring::npos;
    if (runsAsCopy)
    {
        for (const WIN32_FIND_DATAW& entry : entriesOf(copyFolder))
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                deleteAtBoot(copyFolder + entry.cFileName);
        deleteAtBoot(withoutSlash(copyFolder));
    }

    // The shared logs and folders: only when no other install of the product keeps its data here. An empty data
    // folder keeps nothing (looking a folder up makes its data folder): it goes.
    for (const WIN32_FIND_DATAW& entry : entriesOf(setup))
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::wstring(entry.cFileName) != L"uninstall" &&
            !RemoveDirectoryW((setup + entry.cFileName).c_str()))
        {
            setupLog(L"removeSetupLeftovers, the setup logs stay: %ls%ls belongs to another install.", setup.c_str(),
                     entry.cFileName);
            return;
        }
    deleteNow(setup + L"setupV2.log");
    deleteAtBoot(setup + L"unistV2.log");
    // Removed at the start only when empty by then (a reinstall meanwhile keeps them).
    const std::wstring talvo = withoutSlash(product);
    for (const std::wstring& folder : {withoutSlash(copies), withoutSlash(setup), talvo,
                                       talvo.substr(0, talvo.find_last_of(L'\\'))})
        deleteAtBoot(folder);
}
