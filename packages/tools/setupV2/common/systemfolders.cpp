#include "systemfolders.h"

#include "placename.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

namespace
{
bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

void addName(std::vector<std::wstring>* names, const std::wstring& name)
{
    if (name.empty())
        return;
    for (const std::wstring& known : *names)
        if (sameNameIgnoringCase(known, name))
            return;
    names->push_back(name);
}

// The place a known folder's name leads to: its deepest existing part opened as the folder guard opens a path
// (`follow` false: the last part not followed, as nofollow.h resolves; true: followed, for a known folder that is
// itself a link), the parts below it as named. Empty when no part of it can be opened.
std::wstring reachedName(const std::wstring& name, bool follow)
{
    std::wstring head = name;
    std::wstring tail;
    for (;;)
    {
        HANDLE handle = CreateFileW(head.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
        if (handle != INVALID_HANDLE_VALUE)
        {
            std::vector<wchar_t> buffer(head.size() + MAX_PATH);
            DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), 0);
            if (length >= buffer.size())
            {
                buffer.resize(length + 1);
                length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), 0);
            }
            CloseHandle(handle);
            if (length == 0 || length >= buffer.size())
                return std::wstring();
            const Place reached(std::wstring(buffer.data(), length));
            return reached.empty() ? std::wstring() : tail.empty() ? reached.name() : (reached / tail.substr(1)).name();
        }
        const size_t cut = head.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut < 3)
            return std::wstring();
        tail = head.substr(cut) + tail;
        head.resize(cut);
    }
}

void addFolder(std::vector<std::wstring>* names, const wchar_t* path)
{
    if (!path)
        return;
    const std::wstring text = path;
    // A folder on a drive or a share, however the system spells it ("C:\x", "c:/x", "\\server\share"); a virtual
    // folder ("::{...}") has no place on disk.
    const bool drive = text.size() >= 3 && text[1] == L':' && isSeparator(text[2]);
    const bool share = text.size() > 2 && isSeparator(text[0]) && isSeparator(text[1]);
    if ((!drive && !share) || text.find(L"::") != std::wstring::npos)
        return;
    const std::wstring name = placeName(text);
    addName(names, name);
    // Reached through a folder link (or being one), it is known where the link leads too.
    addName(names, reachedName(name, false));
    addName(names, reachedName(name, true));
}
} // namespace

std::vector<std::wstring> readKnownFolders()
{
    std::vector<std::wstring> names;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    IKnownFolderManager* manager = nullptr;
    KNOWNFOLDERID* ids = nullptr;
    UINT count = 0;
    if (SUCCEEDED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&manager))) &&
        SUCCEEDED(manager->GetFolderIds(&ids, &count)))
    {
        for (UINT i = 0; i < count; ++i)
        {
            // Where the folder is now (redirected or not), without making it.
            PWSTR path = nullptr;
            if (SHGetKnownFolderPath(ids[i], KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK)
                addFolder(&names, path);
            CoTaskMemFree(path);
        }
        CoTaskMemFree(ids);
    }
    if (manager)
        manager->Release();
    if (SUCCEEDED(com))
        CoUninitialize();
    if (count == 0)
        for (int csidl = 0; csidl < 0x80; ++csidl)
        {
            wchar_t path[MAX_PATH + 1] = {};
            if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK)
                addFolder(&names, path);
        }
    return names;
}

const std::vector<std::wstring>& knownFolders()
{
    static const std::vector<std::wstring> folders = readKnownFolders();
    return folders;
}

bool isKnownFolder(const Place& folder, const std::vector<std::wstring>& known)
{
    for (const std::wstring& place : known)
        if (!folder.empty() && sameNameIgnoringCase(place, folder.name()))
            return true;
    return false;
}

bool holdsKnownFolder(const Place& folder, const std::vector<std::wstring>& known)
{
    if (folder.empty())
        return false;
    for (const std::wstring& place : known)
        if (sameNameIgnoringCase(place, folder.name()) || isPathBelow(Place::ofName(place), folder))
            return true;
    return false;
}

bool isKnownFolder(const std::wstring& folder, const std::vector<std::wstring>& known)
{
    return isKnownFolder(Place(folder), known);
}

bool holdsKnownFolder(const std::wstring& folder, const std::vector<std::wstring>& known)
{
    return holdsKnownFolder(Place(folder), known);
}
