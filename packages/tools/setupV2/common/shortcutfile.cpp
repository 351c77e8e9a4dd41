#include "shortcutfile.h"

#include "nofollow.h"
#include "setuppaths.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

std::wstring unquotedPath(std::wstring path)
{
    trimBlanks(path);
    if (path.size() >= 2 && path.front() == L'"')
    {
        size_t close = path.find(L'"', 1);
        path = path.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    }
    return path;
}

bool pathLiesIn(const std::wstring& path, const std::wstring& folder)
{
    const std::wstring value = unquotedPath(path);
    if (folder.empty() || value.size() < 3 || value[1] != L':')
        return false;
    return isPathBelow(value, folder);
}

bool readShortcut(const std::wstring& file, std::wstring* target, std::wstring* icon, std::wstring* item)
{
    bool read = false;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))))
    {
        if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ)))
        {
            wchar_t path[MAX_PATH] = {};
            if (SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)))
                *target = path;
            wchar_t iconPath[MAX_PATH] = {};
            int index = 0;
            if (SUCCEEDED(link->GetIconLocation(iconPath, MAX_PATH, &index)))
                *icon = iconPath;
            // The item the link was made for, from its item list: that keeps every character of the name.
            PIDLIST_ABSOLUTE items = nullptr;
            if (item && SUCCEEDED(link->GetIDList(&items)) && items)
            {
                wchar_t itemPath[MAX_PATH] = {};
                if (SHGetPathFromIDListW(items, itemPath))
                    *item = itemPath;
                CoTaskMemFree(items);
            }
            read = true;
        }
        persist->Release();
    }
    link->Release();
    return read;
}

bool shortcutPointsInto(const std::wstring& file, const std::wstring& folder)
{
    std::wstring target, icon, item;
    return readShortcut(file, &target, &icon, &item) &&
           (pathLiesIn(target, folder) || pathLiesIn(icon, folder) || pathLiesIn(item, folder));
}
