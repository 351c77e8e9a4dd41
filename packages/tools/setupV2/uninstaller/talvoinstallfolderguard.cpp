#include "talvoinstallfolderguard.h"

#include "nofollow.h"
#include "setuppaths.h"
#include "talvo_payload_names.h"
#include "textconv.h"

#include <windows.h>

const std::vector<std::wstring>& TalvoInstallFolderGuard::payloadFiles()
{
    static const std::vector<std::wstring> files = [] {
        std::vector<std::wstring> names;
        const std::string text = talvopayload::kInstallFolderFiles;
        for (size_t begin = 0; begin < text.size();)
        {
            size_t end = text.find('\n', begin);
            if (end == std::string::npos)
                end = text.size();
            if (end > begin)
                names.push_back(multiByteToUnicode(text.substr(begin, end - begin), CP_UTF8));
            begin = end + 1;
        }
        return names;
    }();
    return files;
}

TalvoInstallFolderGuard::Verdict TalvoInstallFolderGuard::check(const std::wstring& folder,
                                                                productfolder::Ownership* ownership)
{
    if (ownership)
        *ownership = productfolder::NotTheProduct;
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

    const productfolder::Ownership owned = productfolder::judge(full, payloadFiles());
    if (ownership)
        *ownership = owned;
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
    default:
        return L"";
    }
}
