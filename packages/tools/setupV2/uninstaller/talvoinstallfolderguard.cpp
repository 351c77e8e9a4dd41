/*
 * Decides whether an install folder may be deleted, and words a refusal for the log. The check
 * runs from the path's text to the folder on disk and then to its contents, and the first test
 * that fails gives the verdict, so the costlier ownership judgement sees just a real, unprotected
 * folder that does not hold the running program. That judgement compares the folder with the
 * payload names, which the cleaner also uses as its file list when there is no install record.
 */
#include "talvoinstallfolderguard.h"

#include "nofollow.h"
#include "processlookup.h"
#include "setuppaths.h"
#include "talvo_payload_names.h"
#include "textconv.h"

#include <windows.h>

const std::vector<std::wstring>& TalvoInstallFolderGuard::payloadFiles()
{
    // Built on the first call and kept for the life of the process, so callers may hold the
    // reference.
    static const std::vector<std::wstring> files = [] {
        std::vector<std::wstring> names;
        const std::string text = talvopayload::kInstallFolderFiles;
        for (size_t begin = 0; begin < text.size();)
        {
            size_t end = text.find('\n', begin);
            if (end == std::string::npos)
                end = text.size();
            // Empty lines give no name, and the last name needs no closing newline: "a\n\nb"
            // yields "a" and "b".
            if (end > begin)
                names.push_back(multiByteToUnicode(text.substr(begin, end - begin), CP_UTF8));
            begin = end + 1;
        }
        return names;
    }();
    return files;
}

bool TalvoInstallFolderGuard::namesAnotherPlace(const std::wstring& folder)
{
    // The system folds a path not written with "\\?\" as placeName does. Blanks before the prefix go as
    // placeName drops them; a blank at the end is part of the last name.
    const size_t first = folder.find_first_not_of(L' ');
    if (first == std::wstring::npos || folder.compare(first, 4, L"\\\\?\\") != 0)
        return false;
    std::wstring text = folder.substr(first + 4);
    if (text.compare(0, 4, L"UNC\\") == 0)
        text = text.substr(4);
    // A closing separator would otherwise leave an empty last part and have "\\?\C:\App\" refused.
    while (!text.empty() && text.back() == L'\\')
        text.pop_back();
    // With "<=" a bare "\\?\" still runs once, on an empty part, and is refused. "\\?\C:\App."
    // passes "C:" and is refused at "App.".
    for (size_t begin = 0; begin <= text.size();)
    {
        size_t end = text.find(L'\\', begin);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring part = text.substr(begin, end - begin);
        if (part.empty() || part.back() == L'.' || part.back() == L' ' || part.find(L'/') != std::wstring::npos)
            return true;
        begin = end + 1;
    }
    return false;
}

TalvoInstallFolderGuard::Verdict TalvoInstallFolderGuard::check(const std::wstring& folder,
                                                                productfolder::Ownership* ownership)
{
    return check(folder, folder.empty() ? Place() : Place(folder), ownership);
}

TalvoInstallFolderGuard::Verdict TalvoInstallFolderGuard::check(const std::wstring& folder, const Place& place,
                                                                productfolder::Ownership* ownership)
{
    // Set before the first test, so an early refusal never leaves the caller an old value.
    if (ownership)
        *ownership = productfolder::NotTheProduct;
    if (folder.empty() || place.empty())
        return NotAFolder;
    if (namesAnotherPlace(folder))
        return NotItsPlace;
    // Without its trailing separator: "link\" would show the target's attributes.
    DWORD attributes = GetFileAttributesW(place.name().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return NotAFolder;
    if (isProtectedFolder(place.name()))
        return ProtectedFolder;
    if (!isRealFolder(place))
        return FolderLink;
    if (isPathBelow(Place(modulePath()), place))
        return HoldsThisProgram;

    const productfolder::Ownership owned = productfolder::judge(place, payloadFiles());
    if (ownership)
        *ownership = owned;
    // Damaged and half-made installs are allowed too; the caller tells them apart by the
    // ownership.
    return owned == productfolder::NotTheProduct ? NotTheClient : Allowed;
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
        return L"it holds no install record, and it is no damaged install of the client (the registered install "
               L"folder holding nothing but the client's own files)";
    case HoldsThisProgram:
        return L"this uninstaller runs from inside it (the deletion runs from the uninstaller's copy)";
    case NotItsPlace:
        return L"its path names another folder than its place (a part ending in a dot or a blank, or one the "
               L"system would fold)";
    // Allowed ends here, as it has no reason to give.
    default:
        return L"";
    }
}
