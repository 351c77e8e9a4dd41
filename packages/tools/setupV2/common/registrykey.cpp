#include "registrykey.h"

#include <winternl.h>

#include <vector>

namespace registrykey
{
namespace
{

using NtQueryKeyFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
using NtQueryObjectFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
using NtCreateKeyFunction = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, ULONG, UNICODE_STRING*, ULONG,
                                          ULONG*);
using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
using ErrorOfStatusFunction = ULONG(WINAPI*)(LONG);
constexpr int kKeyNameInformation = 3;
constexpr int kObjectBasicInformation = 0;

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

// Whether the handle was granted all of `access`; false when that cannot be read.
bool granted(HANDLE handle, ACCESS_MASK access)
{
    static const auto ntQueryObject = ntdll<NtQueryObjectFunction>("NtQueryObject");
    PUBLIC_OBJECT_BASIC_INFORMATION basic = {};
    ULONG size = 0;
    return ntQueryObject && ntQueryObject(handle, kObjectBasicInformation, &basic, sizeof(basic), &size) == 0 &&
           (basic.GrantedAccess & access) == access;
}

bool sameName(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() &&
           CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Makes the key `name` below `parent`, or opens it where it exists, as itself either way (OBJ_OPENLINK): a link
// at that name is opened as the link, never followed to make or open the key it leads to.
LSTATUS makeAsItself(HKEY parent, const std::wstring& name, DWORD options, REGSAM access, HKEY* key, bool* made)
{
    static const auto ntCreateKey = ntdll<NtCreateKeyFunction>("NtCreateKey");
    if (!ntCreateKey)
        return ERROR_CALL_NOT_IMPLEMENTED;
    if (name.empty() || name.size() > 255)
        return ERROR_INVALID_PARAMETER;
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = USHORT(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE | OBJ_OPENLINK, parent, nullptr);
    HANDLE handle = nullptr;
    ULONG disposition = 0;
    const LSTATUS status = errorOf(ntCreateKey(&handle, access, &attributes, 0, nullptr, options, &disposition));
    if (status == ERROR_SUCCESS)
    {
        *key = static_cast<HKEY>(handle);
        *made = disposition == REG_CREATED_NEW_KEY;
    }
    return status;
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
Opened walk(HKEY root, const std::wstring& path, bool create, DWORD options, REGSAM access)
{
    Opened result;
    std::vector<std::wstring> names;
    if (!splitPath(path, &names))
        return result;
    // A handle of the root's own: the first key is told against the root's name, which a predefined key (such as
    // HKEY_CURRENT_USER) gives no name for, and the native call that makes a key takes no predefined key.
    Key parent;
    result.status = openKey(root, std::wstring(), 0, KEY_QUERY_VALUE | (create ? KEY_CREATE_SUB_KEY : 0), &parent);
    for (size_t at = 0; result.ok() && at < names.size(); ++at)
    {
        const bool last = at + 1 == names.size();
        // Telling a link asks the key's name, which needs KEY_QUERY_VALUE; a key on the way is opened to go on.
        const REGSAM want = KEY_QUERY_VALUE | (last ? access : KEY_READ | (create ? KEY_CREATE_SUB_KEY : 0));
        Key key;
        bool made = false;
        result.status = openKey(parent.get(), names[at], (last ? options : 0) | REG_OPTION_OPEN_LINK, want, &key,
                                create ? &made : nullptr);
        if (!result.ok())
            break;
        // A link just made has no target yet: it is the link asked for. Any other key is told by itself.
        const bool link =
            (last && made && (options & REG_OPTION_CREATE_LINK)) || isLinkKey(parent.get(), names[at], key.get());
        if (!last && link)
            result.status = ERROR_CANT_ACCESS_FILE;
        else if (last)
        {
            result.key = std::move(key);
            result.link = link;
            result.made = made;
        }
        else
            parent = std::move(key);
    }
    return result;
}

} // namespace

void Key::reset(HKEY key)
{
    if (m_key)
        RegCloseKey(m_key);
    m_key = key;
}

LSTATUS openKey(HKEY parent, const std::wstring& name, DWORD options, REGSAM access, Key* opened, bool* made)
{
    opened->reset();
    // Windows refuses a handle that is granted nothing; Wine grants it, and a program relying on that would open
    // no key at all on Windows.
    if ((access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY)) == 0)
        return ERROR_ACCESS_DENIED;
    HKEY key = nullptr;
    LSTATUS status = ERROR_SUCCESS;
    if (made)
        status = makeAsItself(parent, name, options & ~REG_OPTION_OPEN_LINK, access, &key, made);
    else if (name.empty())
        // RegCreateKeyExW documents a new handle on the key itself for an empty name; RegOpenKeyExW may give a
        // predefined key back as it is (Wine does), which has no name and which the native calls do not take.
        status = RegCreateKeyExW(parent, L"", 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
    else
        status = RegOpenKeyExW(parent, name.c_str(), options, access, &key);
    if (status == ERROR_SUCCESS)
        opened->reset(key);
    return status;
}

std::wstring keyName(HKEY key)
{
    static const auto ntQueryKey = ntdll<NtQueryKeyFunction>("NtQueryKey");
    // As documented, the name is asked only of a handle open with KEY_QUERY_VALUE (Wine gives it to any handle).
    if (!ntQueryKey || !granted(key, KEY_QUERY_VALUE))
        return std::wstring();
    std::vector<ULONG> buffer(256);
    for (;;)
    {
        ULONG size = 0;
        const LONG status =
            ntQueryKey(key, kKeyNameInformation, buffer.data(), ULONG(buffer.size() * sizeof(ULONG)), &size);
        if (status == 0)
            // KEY_NAME_INFORMATION: the name's length in bytes, then the name.
            return std::wstring(reinterpret_cast<const wchar_t*>(&buffer[1]), buffer[0] / sizeof(wchar_t));
        const LSTATUS error = errorOf(status);
        if ((error != ERROR_MORE_DATA && error != ERROR_INSUFFICIENT_BUFFER) || size <= buffer.size() * sizeof(ULONG))
            return std::wstring();
        buffer.resize(size / sizeof(ULONG) + 1);
    }
}

bool isLinkKey(HKEY parent, const std::wstring& name, HKEY key)
{
    // The handle is on the key at that very name: a key made or opened by following a link would be elsewhere.
    const std::wstring itself = keyName(key);
    const std::wstring parentName = keyName(parent);
    if (itself.empty() || parentName.empty() || !sameName(itself, parentName + L"\\" + name))
        return true;
    // The same name, resolved: an ordinary key is that key again; a link leads to its target, to nothing, or round
    // a loop of links (which does not resolve). (A key opened as itself cannot be resolved from its own handle:
    // that handle is the link again.) Should the key be swapped meanwhile, the handle is open on a deleted key,
    // which nothing can be done through.
    Key resolved;
    if (openKey(parent, name, 0, KEY_QUERY_VALUE, &resolved) != ERROR_SUCCESS)
        return true;
    const std::wstring reached = keyName(resolved.get());
    return reached.empty() || !sameName(reached, itself);
}

Opened openKeyAsItself(HKEY root, const std::wstring& path, REGSAM access)
{
    return walk(root, path, false, 0, access);
}

Opened createKeyAsItself(HKEY root, const std::wstring& path, DWORD options, REGSAM access)
{
    return walk(root, path, true, options, access);
}

LSTATUS deleteOpenKey(HKEY key)
{
    static const auto ntDeleteKey = ntdll<NtDeleteKeyFunction>("NtDeleteKey");
    if (!ntDeleteKey)
        return ERROR_CALL_NOT_IMPLEMENTED;
    return errorOf(ntDeleteKey(key));
}

} // namespace registrykey
