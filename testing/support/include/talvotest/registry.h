// Scratch registry: a test's own HKEY_CURRENT_USER, and what another program of the user may do there (make a key
// a registry link, deny an access). Clean-up never follows links: a link is deleted as itself, its target left.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace talvotest
{

// The values of a key as text (REG_SZ as it is, other types as "<type N>"), read through a handle opened as itself;
// false when the key cannot be opened.
bool readKeyValues(HKEY root, const std::wstring& path, std::map<std::wstring, std::wstring>* values);
// Whether the key exists, opened as itself (a link counts, whatever it leads to).
bool keyExists(HKEY root, const std::wstring& path);
// Sets a REG_SZ value, making the key (and those above it) where missing; whether it is set.
bool setKeyString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& value);
// The key's full name in the registry's own namespace (\REGISTRY\...), which a link's target is; empty when it
// cannot be opened.
std::wstring nativeKeyName(HKEY root, const std::wstring& path);
// Makes the new key `path` below `root` a registry link to the key named `target` (nativeKeyName); whether done.
bool makeKeyLink(HKEY root, const std::wstring& path, const std::wstring& target);
// Gives the key the access list `sddl` (e.g. "D:(D;;SD;;;WD)(A;;KA;;;WD)": nobody may delete it); whether done.
bool setKeyAccess(HKEY root, const std::wstring& path, const wchar_t* sddl);
// Deletes a key and everything below it, each key as itself: a link is deleted as the link, never followed.
void deleteKeyTree(HKEY root, const std::wstring& path);

// A fresh key that stands in for HKEY_CURRENT_USER in this process while the object lives
// (RegOverridePredefKey), deleted with everything below it at the end. One at a time.
class ScratchUserKey
{
public:
    explicit ScratchUserKey(const std::wstring& tag);
    ~ScratchUserKey();
    ScratchUserKey(const ScratchUserKey&) = delete;
    ScratchUserKey& operator=(const ScratchUserKey&) = delete;
    bool ok() const { return m_key != nullptr; }

private:
    std::wstring m_path; // below the real HKEY_CURRENT_USER
    HKEY m_key = nullptr;
};

} // namespace talvotest
