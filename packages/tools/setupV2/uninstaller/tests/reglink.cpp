// reglink: what another program of the user may do to the registry, for the uninstaller's tests.
//   reglink -link KEY TARGET   makes KEY (below HKCU) a registry link to TARGET ("HKCU\..." or "HKLM\...")
//   reglink -linkvalue KEY TARGET  makes KEY an ordinary key holding the value a link holds, naming TARGET
//   reglink -deny KEY          lets nobody open KEY (below HKCU) any more
//   reglink -nodelete KEY      lets everyone open KEY, and nobody delete it
//   reglink -allow KEY         lets everyone open it again
// Ends with 0 when done, 1 otherwise (the error is printed).
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{

// The key's name in the registry's own namespace, which a link's "SymbolicLinkValue" holds.
std::wstring nativeName(const std::wstring& key)
{
    if (_wcsnicmp(key.c_str(), L"HKLM\\", 5) == 0)
        return L"\\Registry\\Machine\\" + key.substr(5);
    if (_wcsnicmp(key.c_str(), L"HKCU\\", 5) != 0)
        return std::wstring();
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::wstring();
    BYTE buffer[256] = {};
    DWORD size = 0;
    wchar_t* sid = nullptr;
    const bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size) &&
                    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid);
    CloseHandle(token);
    if (!ok)
        return std::wstring();
    const std::wstring name = L"\\Registry\\User\\" + std::wstring(sid) + L"\\" + key.substr(5);
    LocalFree(sid);
    return name;
}

int fail(const wchar_t* what, LSTATUS status)
{
    fwprintf(stderr, L"reglink: %ls, error %ld\n", what, long(status));
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return fail(L"usage: reglink -link KEY TARGET | -linkvalue KEY TARGET | -deny KEY | -nodelete KEY | -allow KEY",
                    0);
    const std::wstring option = argv[1], key = argv[2];
    HKEY handle = nullptr;
    if ((option == L"-link" || option == L"-linkvalue") && argc == 4)
    {
        const std::wstring target = nativeName(argv[3]);
        if (target.empty())
            return fail(L"the target is not HKCU\\... or HKLM\\...", 0);
        LSTATUS status =
            RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, option == L"-link" ? REG_OPTION_CREATE_LINK : 0,
                            KEY_ALL_ACCESS, nullptr, &handle, nullptr);
        if (status != ERROR_SUCCESS)
            return fail(L"cannot make the link", status);
        status = RegSetValueExW(handle, L"SymbolicLinkValue", 0, REG_LINK,
                                reinterpret_cast<const BYTE*>(target.data()), DWORD(target.size() * sizeof(wchar_t)));
        RegCloseKey(handle);
        return status == ERROR_SUCCESS ? 0 : fail(L"cannot set the link's target", status);
    }
    if (option == L"-deny" || option == L"-nodelete" || option == L"-allow")
    {
        LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, WRITE_DAC, &handle);
        if (status != ERROR_SUCCESS)
            return fail(L"cannot open the key", status);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
                option == L"-deny"       ? L"D:(D;;KA;;;WD)"
                : option == L"-nodelete" ? L"D:(D;;SD;;;WD)(A;;KA;;;WD)"
                                         : L"D:(A;;KA;;;WD)",
                SDDL_REVISION_1, &descriptor, nullptr))
            return fail(L"cannot make the descriptor", LSTATUS(GetLastError()));
        status = RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, descriptor);
        LocalFree(descriptor);
        RegCloseKey(handle);
        return status == ERROR_SUCCESS ? 0 : fail(L"cannot set the key's access", status);
    }
    return fail(L"unknown option", 0);
}
