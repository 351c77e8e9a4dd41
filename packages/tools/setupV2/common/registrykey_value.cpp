// registrykey::stringValue, apart from the rest of the module: it logs, and the rest is used by programs (the
// tests' support among them) that have no setup log.
#include "registrykey.h"

#include "setuplog.h"

#include <vector>

namespace registrykey
{

std::wstring stringValue(HKEY root, const std::wstring& path, const wchar_t* name, size_t maxLength)
{
    Opened opened;
    if (!path.empty())
    {
        opened = openKeyAsItself(root, path, KEY_QUERY_VALUE);
        if (opened.status == ERROR_CANT_ACCESS_FILE || (opened.ok() && opened.link))
        {
            setupLog(L"registrykey::stringValue, %ls of %ls reads as absent: %ls is a registry link.", name,
                     path.c_str(), opened.link ? L"the key" : L"a key on its way");
            return std::wstring();
        }
        if (!opened.ok())
            return std::wstring();
    }
    // Read through the handle, never by a name: RegGetValue ends the string even where the data does not.
    std::vector<wchar_t> value(maxLength + 1, L'\0');
    DWORD size = DWORD(value.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(path.empty() ? root : opened.key.get(), nullptr, name, RRF_RT_REG_SZ,
                                        nullptr, value.data(), &size);
    return status == ERROR_SUCCESS ? std::wstring(value.data()) : std::wstring();
}

} // namespace registrykey
