#include "installfolderguard.h"

#include "setupsupport.h"

#include <shlobj.h>

#include <vector>

namespace
{
std::wstring specialFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, path)) ? std::wstring(path) : std::wstring();
}
} // namespace

bool isRefusedInstallFolder(const std::wstring& folder)
{
    std::wstring target = normalizePath(folder);
    trimBlanks(target);
    if (target.size() <= 3)
        return true; // a drive root
    std::vector<std::wstring> refused;
    for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86,
                      CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_PROFILE})
        refused.push_back(specialFolder(csidl));
    std::wstring profile = specialFolder(CSIDL_PROFILE);
    size_t cut = profile.find_last_of(L'\\');
    if (cut != std::wstring::npos)
        refused.push_back(profile.substr(0, cut)); // the folder of all profiles
    for (const std::wstring& r : refused)
        if (!r.empty() && normalizePath(r) == target)
            return true;
    return false;
}
