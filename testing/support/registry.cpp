/*
 * Reads, writes, links and deletes registry keys for tests, and can divert this process's
 * HKEY_CURRENT_USER to a scratch key. Where a link must be handled as itself, the path is split at
 * its last backslash: the parent is opened the usual way and only the last name is opened without
 * following it. Deletion works through the same split and then goes down key by key.
 */
#include "talvotest/registry.h"

#include "registrykey.h"

#include <sddl.h>


namespace talvotest
{
namespace
{

// The key `path` below `root` opened as itself, every key on its way resolved as the system does (a test's own
// keys are ordinary); a link is opened as the link.
registrykey::Key openItself(HKEY root, const std::wstring& path, REGSAM access)
{
    // Software\A\B splits into the parent Software\A and the name B; a path without a backslash is
    // itself the name, with an empty parent path.
    const size_t cut = path.rfind(L'\\');
    registrykey::Key parent;
    if (registrykey::openKey(root, cut == std::wstring::npos ? std::wstring() : path.substr(0, cut), 0, KEY_READ,
                             &parent) != ERROR_SUCCESS)
        return registrykey::Key();
    return std::move(
        registrykey::openKeyAsItself(parent.get(), cut == std::wstring::npos ? path : path.substr(cut + 1), access)
            .key);
}

void deleteBelow(HKEY parent, const std::wstring& name)
{
    // An access list a test left (no deleting) goes first.
    {
        // Rights are checked when a key is opened, so the access list has to be replaced through
        // this handle before the key is opened again with DELETE below.
        const registrykey::Key key = openItself(parent, name, KEY_READ | WRITE_DAC);
        if (!key.valid())
            return;
        PSECURITY_DESCRIPTOR open = nullptr;
        // The new list grants everyone full access to the key.
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &open, nullptr))
        {
            RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, open);
            LocalFree(open);
        }
    }
    // Told by the setup programs' own rule: nothing below a link (or a key that cannot be told from one) is walked.
    const registrykey::Opened key = registrykey::openKeyAsItself(parent, name, KEY_READ | DELETE);
    if (!key.ok())
        return;
    if (!key.link)
    {
        wchar_t sub[256];
        // Index 0 is read each time because the remaining subkeys move up after a deletion: with a
        // and b, deleting a makes b the first.
        for (;;)
        {
            DWORD length = 256;
            if (RegEnumKeyExW(key.key.get(), 0, sub, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const std::wstring before(sub, length);
            deleteBelow(key.key.get(), before);
            // The call overwrote the length with that of the name found, so the buffer's full size
            // is set again.
            length = 256;
            // A subkey that could not go ends the loop instead of repeating it.
            if (RegEnumKeyExW(key.key.get(), 0, sub, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                std::wstring(sub, length) == before)
                break;
        }
    }
    // By now the subkeys are gone, as far as they could be deleted; a key that still has some
    // cannot be deleted.
    registrykey::deleteOpenKey(key.key.get());
}

} // namespace

bool readKeyValues(HKEY root, const std::wstring& path, std::map<std::wstring, std::wstring>* values)
{
    // Emptied first, so a key that cannot be opened leaves no values of an earlier call.
    values->clear();
    const registrykey::Key key = openItself(root, path, KEY_READ);
    if (!key.valid())
        return false;
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0;
        BYTE data[4096];
        DWORD size = sizeof(data) - sizeof(wchar_t);
        // String data need not end in a null, so the search for one stops at the bytes read: 6
        // bytes holding "ab" and a null give "ab". Other types are only named, a REG_DWORD as
        // "<type 4>".
        if (RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        (*values)[std::wstring(name, nameLength)] =
            type == REG_SZ ? std::wstring(reinterpret_cast<const wchar_t*>(data), wcsnlen(reinterpret_cast<const wchar_t*>(data), size / 2))
                           : L"<type " + std::to_wstring(type) + L">";
    }
    return true;
}

bool keyExists(HKEY root, const std::wstring& path)
{
    // A link counts as existing even when its target is gone, because the link itself is opened.
    return openItself(root, path, KEY_QUERY_VALUE).valid();
}

bool setKeyString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminating null: "ab" is stored as 6 bytes.
    const bool set = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

std::wstring nativeKeyName(HKEY root, const std::wstring& path)
{
    registrykey::Key key;
    if (registrykey::openKey(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::wstring();
    return registrykey::keyName(key.get());
}

bool makeKeyLink(HKEY root, const std::wstring& path, const std::wstring& target)
{
    HKEY key = nullptr;
    DWORD made = 0;
    if (target.empty() || RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS,
                                          nullptr, &key, &made) != ERROR_SUCCESS)
        return false;
    // Creating a key that already exists merely opens it, so the link value is written only to a
    // key made here. The target is stored without a terminating null, and the system expects it as
    // a native name, the kind nativeKeyName() deals in.
    const bool set = made == REG_CREATED_NEW_KEY &&
                     RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK,
                                    reinterpret_cast<const BYTE*>(target.data()),
                                    DWORD(target.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

bool setKeyAccess(HKEY root, const std::wstring& path, const wchar_t* sddl)
{
    // WRITE_DAC is all that is asked for, so a key whose list refuses reading can still get a new
    // one if its owner calls.
    const registrykey::Key key = openItself(root, path, WRITE_DAC);
    if (!key.valid())
        return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool set = ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr);
    if (set)
    {
        set = RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
        LocalFree(descriptor);
    }
    return set;
}

void deleteKeyTree(HKEY root, const std::wstring& path)
{
    const size_t cut = path.rfind(L'\\');
    registrykey::Key parent;
    if (registrykey::openKey(root, cut == std::wstring::npos ? std::wstring() : path.substr(0, cut), 0, KEY_READ,
                             &parent) == ERROR_SUCCESS)
        deleteBelow(parent.get(), cut == std::wstring::npos ? path : path.substr(cut + 1));
}

ScratchUserKey::ScratchUserKey(const std::wstring& tag)
    : m_path(L"Software\\TalvoTests\\" + tag + L"-" + std::to_wstring(GetCurrentProcessId()))
{
    // Clears what an earlier process with the same id may have left. The tag x in process 812
    // gives Software\TalvoTests\x-812.
    deleteKeyTree(HKEY_CURRENT_USER, m_path);
    // The key is created below the real HKEY_CURRENT_USER, and only then does the override send
    // the whole process's use of that root to it. If either step fails, m_key ends up null and no
    // override is in force.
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
    // The override goes first: m_path is relative to the real root, and under the override the
    // deletion would look for it inside the scratch key.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (m_key)
        RegCloseKey(m_key);
    deleteKeyTree(HKEY_CURRENT_USER, m_path);
}

} // namespace talvotest
