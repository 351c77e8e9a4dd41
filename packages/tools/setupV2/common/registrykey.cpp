#include "registrykey.h"

#include "setuplog.h"

#include <vector>

namespace registrykey
{
namespace
{

using NtQueryKeyFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
using ErrorOfStatusFunction = ULONG(WINAPI*)(LONG);
constexpr int kKeyNameInformation = 3;

template <typename Function> Function ntdll(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

LSTATUS errorOf(LONG status)
{
    static const auto errorOfStatus = ntdll<ErrorOfStatusFunction>("RtlNtStatusToDosError");
    if (status == 0)
        return ERROR_SUCCESS;
    return errorOfStatus ? LSTATUS(errorOfStatus(status)) : ERROR_GEN_FAILURE;
}

// The full name of the key a handle is open on, in the registry's own namespace (\REGISTRY\...).
LSTATUS keyName(HKEY key, std::wstring* name)
{
    static const auto ntQueryKey = ntdll<NtQueryKeyFunction>("NtQueryKey");
    if (!ntQueryKey)
        return ERROR_CALL_NOT_IMPLEMENTED;
    std::vector<ULONG> buffer(256);
    for (;;)
    {
        ULONG size = 0;
        const LONG status = ntQueryKey(key, kKeyNameInformation, buffer.data(),
                                       ULONG(buffer.size() * sizeof(ULONG)), &size);
        if (status == 0)
        {
            // KEY_NAME_INFORMATION: the name's length in bytes, then the name.
            name->assign(reinterpret_cast<const wchar_t*>(&buffer[1]), buffer[0] / sizeof(wchar_t));
            return ERROR_SUCCESS;
        }
        const LSTATUS error = errorOf(status);
        if ((error != ERROR_MORE_DATA && error != ERROR_INSUFFICIENT_BUFFER) ||
            size <= buffer.size() * sizeof(ULONG))
            return error;
        buffer.resize(size / sizeof(ULONG) + 1);
    }
}

// The names of `path`, which must not be empty or hold an empty name.
bool splitPath(const std::wstring& path, std::vector<std::wstring>* names)
{
    size_t from = 0;
    for (;;)
    {
        const size_t cut = path.find(L'\\', from);
        names->push_back(path.substr(from, cut == std::wstring::npos ? std::wstring::npos : cut - from));
        if (names->back().empty())
            return false;
        if (cut == std::wstring::npos)
            return true;
        from = cut + 1;
    }
}

// Walks `path` below `root` key by key, each as itself relative to its parent's handle, made where missing when
// `create`; see openKeyAsItself and createKeyAsItself.
LSTATUS walk(HKEY root, const std::wstring& path, bool create, DWORD options, REGSAM access, HKEY* opened,
             bool* link, DWORD* made)
{
    *opened = nullptr;
    *link = false;
    std::vector<std::wstring> names;
    if (!splitPath(path, &names))
        return ERROR_INVALID_PARAMETER;
    HKEY parent = root;
    for (size_t at = 0; at < names.size(); ++at)
    {
        const bool last = at + 1 == names.size();
        const REGSAM want = last ? access : KEY_READ | KEY_CREATE_SUB_KEY;
        HKEY key = nullptr;
        DWORD disposition = REG_OPENED_EXISTING_KEY;
        LSTATUS status =
            create ? RegCreateKeyExW(parent, names[at].c_str(), 0, nullptr,
                                     REG_OPTION_OPEN_LINK | (last ? options : 0), want, nullptr, &key, &disposition)
                   : RegOpenKeyExW(parent, names[at].c_str(), REG_OPTION_OPEN_LINK, last ? access : KEY_READ, &key);
        bool isLink = false;
        // A link just made has no target yet: it is the link asked for. Any other key is told by itself.
        if (status == ERROR_SUCCESS && last && disposition == REG_CREATED_NEW_KEY && (options & REG_OPTION_CREATE_LINK))
            isLink = true;
        else if (status == ERROR_SUCCESS)
            status = isLinkKey(parent, names[at], key, &isLink);
        if (parent != root)
            RegCloseKey(parent);
        if (status == ERROR_SUCCESS && isLink && !last)
            status = ERROR_CANT_ACCESS_FILE;
        if (status != ERROR_SUCCESS)
        {
            if (key)
                RegCloseKey(key);
            return status;
        }
        if (last)
        {
            *opened = key;
            *link = isLink;
            if (made)
                *made = disposition;
            return ERROR_SUCCESS;
        }
        parent = key;
    }
    return ERROR_INVALID_PARAMETER;
}

} // namespace

LSTATUS isLinkKey(HKEY parent, const std::wstring& name, HKEY key, bool* link)
{
    *link = false;
    // The same name, resolved: an ordinary key is that key again, a link leads to its target or to nothing. (A
    // key opened as itself cannot be resolved from its own handle: that handle is the link again.) Should the key
    // be swapped meanwhile, the handle is open on a deleted key, which nothing can be done through.
    HKEY resolved = nullptr;
    LSTATUS status = RegOpenKeyExW(parent, name.c_str(), 0, 0, &resolved);
    if (status == ERROR_FILE_NOT_FOUND)
    {
        *link = true;
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS)
        return status;
    std::wstring itself, reached;
    status = keyName(key, &itself);
    if (status == ERROR_SUCCESS)
        status = keyName(resolved, &reached);
    RegCloseKey(resolved);
    if (status == ERROR_SUCCESS)
        *link = itself != reached;
    return status;
}

LSTATUS openKeyAsItself(HKEY root, const std::wstring& path, REGSAM access, HKEY* opened, bool* link)
{
    return walk(root, path, false, 0, access, opened, link, nullptr);
}

LSTATUS createKeyAsItself(HKEY root, const std::wstring& path, DWORD options, REGSAM access, HKEY* opened, bool* link,
                          DWORD* made)
{
    return walk(root, path, true, options, access, opened, link, made);
}

LSTATUS deleteOpenKey(HKEY key)
{
    static const auto ntDeleteKey = ntdll<NtDeleteKeyFunction>("NtDeleteKey");
    if (!ntDeleteKey)
        return ERROR_CALL_NOT_IMPLEMENTED;
    return errorOf(ntDeleteKey(key));
}

std::wstring stringValue(HKEY root, const std::wstring& path, const wchar_t* name, size_t maxLength)
{
    HKEY key = root;
    if (!path.empty())
    {
        bool link = false;
        const LSTATUS status = openKeyAsItself(root, path, KEY_QUERY_VALUE, &key, &link);
        if (status == ERROR_CANT_ACCESS_FILE || (status == ERROR_SUCCESS && link))
        {
            setupLog(L"registrykey::stringValue, %ls of %ls reads as absent: %ls is a registry link.", name,
                     path.c_str(), link ? L"the key" : L"a key on its way");
            if (key)
                RegCloseKey(key);
            return std::wstring();
        }
        if (status != ERROR_SUCCESS)
            return std::wstring();
    }
    // Read through the handle, never by a name: RegGetValue ends the string even where the data does not.
    std::vector<wchar_t> value(maxLength + 1, L'\0');
    DWORD size = DWORD(value.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &size);
    if (key != root)
        RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::wstring(value.data()) : std::wstring();
}

} // namespace registrykey
