#include "clientdata.h"

#include "installrecord.h"
#include "nofollow.h"
#include "placename.h"
#include "setuplog.h"
#include "setuppaths.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

namespace
{

// Moves the entries of the old key's folder `from` into the new key's folder `to` (both without a closing '\',
// below `product`), making `to` when it is missing. Answers why `from` must stay whole; empty when every entry of
// it was moved or was under the new key already.
std::wstring carryEntries(const std::wstring& from, const std::wstring& to, const std::wstring& product)
{
    if (!isRealFolder(from, product))
        return L"it is a link or lies in one (never followed)";
    DWORD error = 0;
    if (!entryListed(to) && SHCreateDirectoryExW(nullptr, to.c_str(), nullptr) != ERROR_SUCCESS)
        error = GetLastError();
    if (!isRealFolder(to, product))
        return L"the new key's folder " + to + L" cannot be made (a file or a link is at its name, or last error " +
               std::to_wstring(error) + L")";
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return L"it cannot be listed, last error " + std::to_wstring(GetLastError());
    std::wstring kept;
    do
    {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L".." || entryListed(to + L"\\" + name))
            continue;
        // A link is never moved (renameEntry refuses it): it stays, as what could not be moved does.
        if (!renameEntry(from + L"\\" + name, to + L"\\" + name, false, product, &error) && kept.empty())
            kept = name + L" cannot be moved, last error " + std::to_wstring(error);
    } while (FindNextFileW(find, &entry));
    error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES)
        return L"its listing broke off, last error " + std::to_wstring(error);
    return kept;
}

} // namespace

std::vector<std::wstring> dataKeysOf(const std::wstring& installFolder, const std::wstring& registered)
{
    std::vector<std::wstring> keys;
    if (!registered.empty() && samePlace(registered, installFolder))
        keys.push_back(getPathKey(registered));
    const std::wstring own = getPathKey(placeName(installFolder));
    if (keys.empty() || keys.front() != own)
        keys.push_back(own);
    return keys;
}

std::wstring dataPathOfKey(const wchar_t* area, const std::wstring& key)
{
    return getAppDataPath() + area + L"\\" + key + L"\\";
}

std::vector<std::wstring> installDataKeys(const std::wstring& installFolder)
{
    std::vector<std::wstring> keys = dataKeysOf(installFolder, InstallRecord::registeredFolder());
    InstallRecord record;
    if (record.load(installFolder))
        for (const std::wstring& earlier : record.earlierNames)
        {
            // A text the folder no longer answers to (the folder was moved, another took its short name) keys
            // another folder's data.
            const std::wstring key = getPathKey(earlier);
            if (samePlace(earlier, installFolder) && std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
    return keys;
}

void carryOverClientData(const std::wstring& registered)
{
    if (registered.empty())
        return;
    const std::wstring folder = placeName(registered);
    const std::vector<std::wstring> keys = dataKeysOf(folder, registered);
    if (keys.size() < 2 || !isRealFolder(folder))
        return;
    const std::wstring product = getAppDataPath();
    for (const wchar_t* area : {L"setup", L"update"})
    {
        std::wstring from = dataPathOfKey(area, keys.front());
        std::wstring to = dataPathOfKey(area, keys.back());
        from.pop_back();
        to.pop_back();
        if (!entryListed(from))
            continue;
        const std::wstring why = carryEntries(from, to, product);
        if (!why.empty())
        {
            setupLog(L"carryOverClientData, %ls stays whole: %ls.", from.c_str(), why.c_str());
            continue;
        }
        // What is left is what the new key had already: the new key's wins.
        deleteDirectoryContents(from, product);
        DWORD error = 0;
        if (removeEntry(from, product, &error) != RemoveResult::Removed)
            setupLog(L"carryOverClientData, %ls stays in part, last error is %d.",
                     from.c_str(), int(error));
        else
            setupLog(L"carryOverClientData, the client's data of %ls moved to %ls.", from.c_str(), to.c_str());
    }
}
