// File-system operations that never act through a link.
//
// The setup programs run elevated in folders where a standard user may write, so any entry they touch may be a
// link (a junction, a symbolic link, or a host symbolic link as Wine shows it). A link is never followed: an
// operation acts on a path only through a handle whose resolved path is that path itself. Where the system
// resolves the link when the handle is opened (Wine resolves every host link, and shows a file link as a plain
// file), the resolved path differs from the path asked for, and the entry is left alone, its target untouched.
//
//   C:\Games\Talvo\a.dll          -> resolved C:\Games\Talvo\a.dll       the entry itself: acted on
//   C:\Games\Talvo\b.dll (link)   -> resolved D:\elsewhere\b.dll         a link: kept, never followed
//   C:\Games\Talvo\sub\c.dll      -> resolved D:\x\c.dll (sub a link)    reached through a link: kept
//
// Stateless; any thread. Paths are compared by their place names (placename.h, which this header brings in:
// samePlace, isPathBelow), ignoring case. Each function takes a path as text (its place name made here) or as a
// Place made already (nothing made again).
#pragma once

#include "placename.h"

#include <windows.h>

#include <string>

// Whether a directory entry of that name exists (a link counts, whatever its target; nothing is opened).
bool entryListed(const std::wstring& path);
// The resolved path of an existing entry, opened without following a link where the system allows it, as a place
// name; empty when it cannot be opened.
std::wstring resolvedPath(const std::wstring& path);
// An existing entry that is neither a link nor reached through one below the resolved form of `within` (the
// folders above `within` may be links: the client may have been moved to another disk). With `within` empty the
// whole path must resolve to itself.
bool isEntryItself(const std::wstring& path, const std::wstring& within = std::wstring());
// An existing folder that is not a link: its attributes, read without a trailing separator, have no reparse
// point, and it resolves to itself below `within`.
bool isRealFolder(const std::wstring& path, const std::wstring& within = std::wstring());
// What tells an entry from another made later under the same name: its volume and its file index, as text,
// read from the entry opened as itself (a link is not followed). Empty when it cannot be opened.
std::wstring entryIdentity(const std::wstring& path);

enum class RemoveResult
{
    Removed,  // the entry is gone (a link as the link itself)
    KeptLink, // the handle reached another place than the entry: it stays, and its target is untouched
    Failed    // the entry stays: *error holds the Windows error
};
// Removes one file, empty folder or link through a handle opened on the entry itself (`within` as for
// isEntryItself). With `evenReadOnly` a read-only attribute is cleared first through the same handle (for the
// setup programs' own entries only; it is put back when the entry cannot be removed).
RemoveResult removeEntry(const std::wstring& path, const std::wstring& within = std::wstring(),
                         DWORD* error = nullptr, bool evenReadOnly = false);
// The same on places made already (`within` empty: none).
Place resolvedPlace(const Place& path);
bool isEntryItself(const Place& path, const Place& within = Place());
bool isRealFolder(const Place& path, const Place& within = Place());
RemoveResult removeEntry(const Place& path, const Place& within, DWORD* error = nullptr, bool evenReadOnly = false);
// Renames a file or folder through a handle opened on the entry itself; false (error in *error) when the entry is
// a link or reached through one, or the rename fails. An existing target is replaced only with `replace`.
bool renameEntry(const std::wstring& from, const std::wstring& to, bool replace, const std::wstring& within,
                 DWORD* error = nullptr);
