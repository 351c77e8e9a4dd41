#include "systemfolders.h"

#include "placename.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace
{
void addFolder(std::vector<std::wstring>* names, const wchar_t* path)
{
    if (!path)
        return;
    const std::wstring text = path;
    // A folder on a drive or a share; a virtual folder ("::{...}") has no place on disk.
    const bool drive = text.size() >= 3 && text[1] == L':' && text[2] == L'\\';
    const bool share = text.size() > 2 && text.compare(0, 2, L"\\\\") == 0;
    if ((!drive && !share) || text.find(L"::") != std::wstring::npos)
        return;
    const std::wstring name = placeName(text);
    for (const std::wstring& known : *names)
        if (samePlace(known, name))
            return;
    names->push_back(name);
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

bool isKnownFolder(const std::wstring& folder, const std::vector<std::wstring>& known)
{
    const std::wstring name = placeName(folder);
    for (const std::wstring& place : known)
        if (samePlace(place, name))
            return true;
    return false;
}

bool holdsKnownFolder(const std::wstring& folder, const std::vector<std::wstring>& known)
{
    const std::wstring name = placeName(folder);
    for (const std::wstring& place : known)
        if (samePlace(place, name) || isPathBelow(place, name))
            return true;
    return false;
}
