// The running uninstaller that a deleting copy moved beside an install folder on another drive
// ("Uninstall.exe.~uninstall<id>.old"): it cannot be deleted while it runs, and a restart may be far off. The
// copy leaves a note naming it and the install folder it was moved out of (as the install record knew it) in
// its own folder ("<AppData>\kestrova\talvo\setup\uninstall\{GUID}\"). A later start of a setup program that
// finds that folder holding the client's install record again (a reinstall there) deletes it once it no longer
// runs, note and all; until then, or when no reinstall comes, the deletion at the next start of Windows takes it.
//
// Stateless; any thread.
#pragma once

#include <string>

// Writes the note naming `aside`, moved out of `installFolder`, and the file it is now (volume and file index),
// into the copy folder `copyFolder`; false when it cannot be written.
bool noteMovedAside(const std::wstring& copyFolder, const std::wstring& installFolder, const std::wstring& aside);
// Deletes every program a note in a folder of `copiesRoot` ("<AppData>\kestrova\talvo\setup\uninstall\" when
// empty) names, and then the note. Only a file of that form of name directly beside the install folder the note
// names, while that folder holds the client's install record and while it is the very file the note was written
// for (its volume and file index: a look-alike beside the folder is not it), is deleted (the note is in the user's AppData,
// where any program may write: a note naming a file anywhere else, or beside a folder no record marks as the
// client's, deletes nothing), and never through a link; one still running stays, with its note, for the next
// start.
void removeMovedAside(const std::wstring& copiesRoot = std::wstring());
// Whether the file name of `path` is that of a moved-aside uninstaller: "Uninstall.exe.~uninstall", eight
// hexadecimal digits, ".old" (case ignored).
bool isMovedAsideName(const std::wstring& path);
