#include "talvoinstallfolderguard.h"

#include "setuppaths.h"
#include "uninstallproduct.h"

#include <windows.h>

namespace
{

std::wstring fullPathOf(const std::wstring& path)
{
    wchar_t full[MAX_PATH] = {};
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return (length && length < MAX_PATH) ? std::wstring(full) : path;
}

bool isFile(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring registeredInstallFolder()
{
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, uninstallproduct::kProductKey, uninstallproduct::kInstallDirValue,
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::wstring();
    return value;
}

} // namespace

TalvoInstallFolderGuard::Verdict TalvoInstallFolderGuard::check(const std::wstring& folder)
{
    const std::wstring full = fullPathOf(folder);
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (folder.empty() || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return NotAFolder;
    if (isProtectedFolder(full))
        return ProtectedFolder;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return FolderLink;

    std::wstring registered = registeredInstallFolder();
    if (!registered.empty() && normalizePath(fullPathOf(registered)) == normalizePath(full))
        return Allowed;
    std::wstring base = full.back() == L'\\' ? full : full + L'\\';
    if (isFile(base + uninstallproduct::kClientExe) && isFile(base + uninstallproduct::kUninstallExe))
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
        return L"it is neither the registered install folder nor a folder of the installed client";
    default:
        return L"";
    }
}
