// Registry keys opened, made and deleted as themselves, never through a registry link.
//
// Any program of the user can put a link (a key made with REG_OPTION_CREATE_LINK) where one of the setup programs'
// keys is, or on the way to it: a name resolved through it, and everything relative to its handle, lands in the
// key it leads to (another program's, or one of the machine's that only an elevated setup program could write).
// So a path is opened one name at a time, each key relative to its parent's handle and as itself
// (REG_OPTION_OPEN_LINK), and a key on the way that is a link is not gone through.
//
//   Software\kestrova\talvo            every key ordinary        -> opened, not a link
//   Software\kestrova\talvo (a link)   the last key a link       -> opened as the link itself; the caller is told
//   Software\kestrova (a link)\talvo   a key on the way a link   -> ERROR_CANT_ACCESS_FILE, nothing below it opened
//
// A link is told by the key itself: its name resolved from its parent leads to another key (or to none), while an
// ordinary key resolves to itself. A value the key holds proves nothing: an ordinary key may hold a REG_LINK value
// named "SymbolicLinkValue", and is still an ordinary key.
//
// Stateless; any thread. Handles given out belong to the caller (RegCloseKey).
//
// A value is read the same way: a value read through a link is the key's it leads to, and another program's
// "InstallDir" read there would be taken for this product's own registration.
#pragma once

#include <windows.h>

#include <string>

namespace registrykey
{
// Opens `path` (names separated by '\') below `root` with `access` on the last key; every key on the way is opened
// as itself and must not be a link (ERROR_CANT_ACCESS_FILE). The last key is opened as itself, a link too: `link`
// says whether it is one. Nothing is opened, and *opened is null, on failure.
LSTATUS openKeyAsItself(HKEY root, const std::wstring& path, REGSAM access, HKEY* opened, bool* link);

// As openKeyAsItself, but each missing key on the way and the last one are made (as ordinary keys). `options`
// apply to the last key only: REG_OPTION_CREATE_LINK makes it a link (its target is then set by the caller).
// `made` (optional) is REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY for the last key.
LSTATUS createKeyAsItself(HKEY root, const std::wstring& path, DWORD options, REGSAM access, HKEY* opened, bool* link,
                          DWORD* made = nullptr);

// Whether the key `key` (open as itself, named `name` below the open key `parent`) is a link; ERROR_SUCCESS and
// *link when it can be told.
LSTATUS isLinkKey(HKEY parent, const std::wstring& name, HKEY key, bool* link);

// Deletes the key a handle is open on, as that very key (for a handle opened as itself: a link, not what it leads
// to). The handle needs DELETE access; a key with subkeys cannot be deleted. RegDeleteKey would open the key again
// by its name, and a name resolves through a link.
LSTATUS deleteOpenKey(HKEY key);

// The string value (REG_SZ, or REG_EXPAND_SZ expanded) `name` of the key `path` below `root`, the key opened as
// openKeyAsItself opens it; an empty `path` reads `root` itself (a key the caller opened as itself). Empty when
// the key or the value is missing, the value is no string or longer than `maxLength` units, and when the key or
// one on its way is a link: that is logged, once for each read, and the value is not read.
std::wstring stringValue(HKEY root, const std::wstring& path, const wchar_t* name, size_t maxLength = 2047);
} // namespace registrykey
