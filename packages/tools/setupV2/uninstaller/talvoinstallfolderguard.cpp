#include "talvoinstallfolderguard.h"

#include "installrecord.h"
#include "nofollow.h"
#include "setuppaths.h"

#include <windows.h>

TalvoInstallFolderGuard::Verdict TalvoInstallFolderGuard::check(const std::wstring& folder)
{
    if (folder.empty())
        return NotAFolder;
    // Without its trailing separator: "link\" would show the target's attributes.
    const std::wstring full = placeName(folder);
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return NotAFolder;
    if (isProtectedFolder(full))
        return ProtectedFolder;
    if (!isRealFolder(full))
        return FolderLink;
    if (isPathBelow(modulePath(), full))
        return HoldsThisProgram;

    std::wstring registered = InstallRecord::registeredFolder();
    if (!registered.empty() && samePlace(registered, full))
        return Allowed;
    InstallRecord record;
    if (record.load(full))
        return Allowed;
    return NotTheClient;
}

const wchar_t* TalvoInstallFolderGuard::reasonText(Verdict verdict)
{
    switch (verdict)
    {
    case NotAFolder:
        return L"it is not a folder";
    case FolderLink:
        return L"it is a folder link";
    case ProtectedFolder:
        return L"it is a protected folder";
    case NotTheClient:
        return L"it is neither the registered install folder nor a folder holding the install record";
    case HoldsThisProgram:
        return L"this uninstaller runs from inside it (the deletion runs from the uninstaller's copy)";
    default:
        return L"";
    }
}
