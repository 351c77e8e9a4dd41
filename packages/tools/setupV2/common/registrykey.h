// Registry keys opened, made and deleted as themselves, never through a registry link.
//
// Any program of the user can put a link (a key made with REG_OPTION_CREATE_LINK) where one of the setup programs'
// keys is, or on the way to it: a name resolved through it, and everything relative to its handle, lands in the
// key it leads to (another program's, or one of the machine's that only an elevated setup program could write).
// So a path is opened one name at a time, each key relative to its parent's handle and as itself, and a key on
// the way that is a link is not gone through.
//
//   Software\kestrova\talvo            every key ordinary        -> opened, not a link
//   Software\kestrova\talvo (a link)   the last key a link       -> opened as the link itself; the caller is told
//   Software\kestrova (a link)\talvo   a key on the way a link   -> ERROR_CANT_ACCESS_FILE, nothing below it opened
//
// A link is told by the key itself: the handle is on the key at its parent's name followed by the name asked for,
// and that name resolved from the parent leads back to the same key; a link leads to another key, to none, or
// round a loop. A key that cannot be told so, for whatever reason, counts as a link. A value the key holds proves
// nothing: an ordinary key may hold a REG_LINK value named "SymbolicLinkValue", and is still an ordinary key.
//
// Every call follows the documented rules of Windows, also where Wine lets more through: a key is opened as
// itself with RegOpenKeyExW's REG_OPTION_OPEN_LINK, made as itself with NtCreateKey and the object attribute
// OBJ_OPENLINK (RegCreateKeyExW documents no such option), every open asks for the access its handle is used
// for, and a name is asked only of a handle open with KEY_QUERY_VALUE. The checks Wine does not make are made
// here, always (see openKey and keyName), so that the tests see what Windows would refuse.
//
// Stateless; any thread.
//
// A value is read the same way: a value read through a link is the key's it leads to, and another program's
// "InstallDir" read there would be taken for this product's own registration.
#pragma once

#include <windows.h>

#include <string>

namespace registrykey
{

// An open key, closed when the object goes (on every return) or is given another. Never holds a predefined key
// (HKEY_CURRENT_USER and the like), which is not the holder's to close.
class Key
{
public:
    Key() = default;
    explicit Key(HKEY key) : m_key(key) {}
    ~Key() { reset(); }
    Key(Key&& other) noexcept : m_key(other.release()) {}
    Key& operator=(Key&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY get() const { return m_key; }
    bool valid() const { return m_key != nullptr; }
    // The key, no longer closed by this object.
    HKEY release()
    {
        HKEY key = m_key;
        m_key = nullptr;
        return key;
    }
    // Closes the key held, then holds `key`.
    void reset(HKEY key = nullptr);

private:
    HKEY m_key = nullptr;
};

// What opening or making a path gives.
struct Opened
{
    LSTATUS status = ERROR_INVALID_PARAMETER;
    Key key;           // open on the last key as itself; only when status is ERROR_SUCCESS
    bool link = false; // the last key is a link (or cannot be told from one)
    bool made = false; // the last key did not exist and was made by this call
    bool ok() const { return status == ERROR_SUCCESS; }
};

// Opens `path` (names separated by '\') below `root` with `access` (and KEY_QUERY_VALUE, which telling a link
// needs) on the last key; every key on the way is opened as itself and must not be a link (ERROR_CANT_ACCESS_FILE).
// The last key is opened as itself, a link too: `link` says whether it is one.
Opened openKeyAsItself(HKEY root, const std::wstring& path, REGSAM access);

// As openKeyAsItself, but each missing key on the way and the last one are made (as ordinary keys). `options`
// apply to the last key only: REG_OPTION_CREATE_LINK makes it a link (its target is then set by the caller).
Opened createKeyAsItself(HKEY root, const std::wstring& path, DWORD options, REGSAM access);

// Whether the key `key` (open as itself with KEY_QUERY_VALUE, named `name` below the open key `parent`, itself
// open with KEY_QUERY_VALUE) is a link; true also when that cannot be told.
bool isLinkKey(HKEY parent, const std::wstring& name, HKEY key);

// Deletes the key a handle is open on, as that very key (for a handle opened as itself: a link, not what it leads
// to). The handle needs DELETE access; a key with subkeys cannot be deleted. RegDeleteKey would open the key again
// by its name, and a name resolves through a link.
LSTATUS deleteOpenKey(HKEY key);

// The full name of the key a handle is open on, in the registry's own namespace (\REGISTRY\...); empty when it
// cannot be read. As documented, the handle needs KEY_QUERY_VALUE: the name of one without it is never asked
// (Wine would give it).
std::wstring keyName(HKEY key);

// The one place every key the module opens or makes passes through. Windows' access check refuses a request for
// no access at all (Wine grants such a handle): so is it refused here, always, with ERROR_ACCESS_DENIED. Without
// `made`, the key `name` below `parent` is opened (RegOpenKeyExW; `options` REG_OPTION_OPEN_LINK: as itself; an
// empty `name`: a new handle on `parent` itself, never a predefined key). With `made`, it is opened or, where missing, made, as itself
// either way (NtCreateKey with OBJ_OPENLINK; `options` REG_OPTION_CREATE_LINK: made a link), and *made tells which.
LSTATUS openKey(HKEY parent, const std::wstring& name, DWORD options, REGSAM access, Key* opened,
                bool* made = nullptr);

// The string value (REG_SZ, or REG_EXPAND_SZ expanded) `name` of the key `path` below `root`, the key opened as
// openKeyAsItself opens it; an empty `path` reads `root` itself (a key the caller opened as itself, with
// KEY_QUERY_VALUE). Empty when the key or the value is missing, the value is no string or longer than `maxLength`
// units, and when the key or one on its way is a link: that is logged, once for each read, and the value is not
// read.
std::wstring stringValue(HKEY root, const std::wstring& path, const wchar_t* name, size_t maxLength = 2047);

} // namespace registrykey
