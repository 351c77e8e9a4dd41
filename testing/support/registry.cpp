#include "talvotest/registry.h"

#include <sddl.h>

#include <vector>

namespace talvotest
{
namespace
{

using NtQueryKeyFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);

template <typename Function> Function ntdll(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

std::wstring nameOf(HKEY key)
{
    static const auto ntQueryKey = ntdll<NtQueryKeyFunction>("NtQueryKey");
    std::vector<ULONG> buffer(1024);
    ULONG size = 0;
    if (!ntQueryKey || ntQueryKey(key, 3 /* KeyNameInformation */, buffer.data(), ULONG(buffer.size() * 4), &size))
        return std::wstring();
    return std::wstring(reinterpret_cast<const wchar_t*>(&buffer[1]), buffer[0] / sizeof(wchar_t));
}

// Opens `path` as itself (each key on the way resolved as the system does: a test's own keys are ordinary).
HKEY openItself(HKEY root, const std::wstring& path, REGSAM access)
{
    const size_t cut = path.rfind(L'\\');
    HKEY parent = root;
    if (cut != std::wstring::npos &&
        RegOpenKeyExW(root, path.substr(0, cut).c_str(), 0, KEY_READ, &parent) != ERROR_SUCCESS)
        return nullptr;
    HKEY key = nullptr;
    const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    if (RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, access, &key) != ERROR_SUCCESS)
        key = nullptr;
    if (parent != root)
        RegCloseKey(parent);
    return key;
}

bool isLink(HKEY parent, const std::wstring& name, HKEY key)
{
    HKEY resolved = nullptr;
    if (RegOpenKeyExW(parent, name.c_str(), 0, 0, &resolved) != ERROR_SUCCESS)
        return true;
    const bool link = nameOf(resolved) != nameOf(key);
    RegCloseKey(resolved);
    return link;
}

void deleteBelow(HKEY parent, const std::wstring& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE | WRITE_DAC, &key) !=
        ERROR_SUCCESS)
        return;
    // An access list a test left (no deleting) goes first.
    PSECURITY_DESCRIPTOR open = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &open, nullptr))
    {
        RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, open);
        LocalFree(open);
    }
    RegCloseKey(key);
    if (RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &key) != ERROR_SUCCESS)
        return;
    if (!isLink(parent, name, key))
    {
        wchar_t sub[256];
        for (;;)
        {
            DWORD length = 256;
            if (RegEnumKeyExW(key, 0, sub, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const std::wstring before(sub, length);
            deleteBelow(key, before);
            length = 256;
            // A subkey that could not go ends the loop instead of repeating it.
            if (RegEnumKeyExW(key, 0, sub, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                std::wstring(sub, length) == before)
                break;
        }
    }
    static const auto ntDeleteKey = ntdll<NtDeleteKeyFunction>("NtDeleteKey");
    if (ntDeleteKey)
        ntDeleteKey(key);
    RegCloseKey(key);
}

} // namespace

bool readKeyValues(HKEY root, const std::wstring& path, std::map<std::wstring, std::wstring>* values)
{
    values->clear();
    HKEY key = openItself(root, path, KEY_READ);
    if (!key)
        return false;
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0;
        BYTE data[4096];
        DWORD size = sizeof(data) - sizeof(wchar_t);
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        (*values)[std::wstring(name, nameLength)] =
            type == REG_SZ ? std::wstring(reinterpret_cast<const wchar_t*>(data), wcsnlen(reinterpret_cast<const wchar_t*>(data), size / 2))
                           : L"<type " + std::to_wstring(type) + L">";
    }
    RegCloseKey(key);
    return true;
}

bool keyExists(HKEY root, const std::wstring& path)
{
    HKEY key = openItself(root, path, KEY_QUERY_VALUE);
    if (key)
        RegCloseKey(key);
    return key != nullptr;
}

bool setKeyString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool set = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

std::wstring nativeKeyName(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::wstring();
    const std::wstring name = nameOf(key);
    RegCloseKey(key);
    return name;
}

bool makeKeyLink(HKEY root, const std::wstring& path, const std::wstring& target)
{
    HKEY key = nullptr;
    DWORD made = 0;
    if (target.empty() || RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS,
                                          nullptr, &key, &made) != ERROR_SUCCESS)
        return false;
    const bool set = made == REG_CREATED_NEW_KEY &&
                     RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK,
                                    reinterpret_cast<const BYTE*>(target.data()),
                                    DWORD(target.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

bool setKeyAccess(HKEY root, const std::wstring& path, const wchar_t* sddl)
{
    HKEY key = openItself(root, path, WRITE_DAC);
    if (!key)
        return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool set = ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr);
    if (set)
    {
        set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
        LocalFree(descriptor);
    }
    RegCloseKey(key);
    return set;
}

void deleteKeyTree(HKEY root, const std::wstring& path)
{
    const size_t cut = path.rfind(L'\\');
    HKEY parent = root;
    if (cut != std::wstring::npos &&
        RegOpenKeyExW(root, path.substr(0, cut).c_str(), 0, KEY_READ, &parent) != ERROR_SUCCESS)
        return;
    deleteBelow(parent, cut == std::wstring::npos ? path : path.substr(cut + 1));
    if (parent != root)
        RegCloseKey(parent);
}

ScratchUserKey::ScratchUserKey(const std::wstring& tag)
    : m_path(L"Software\\TalvoTests\\" + tag + L"-" + std::to_wstring(GetCurrentProcessId()))
{
    deleteKeyTree(HKEY_CURRENT_USER, m_path);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                        nullptr) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CURRENT_USER, m_key) != ERROR_SUCCESS)
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }
}

ScratchUserKey::~ScratchUserKey()
{
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (m_key)
        RegCloseKey(m_key);
    deleteKeyTree(HKEY_CURRENT_USER, m_path);
}

} // namespace talvotest
