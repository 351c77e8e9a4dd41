// Paths and folders shared by the setup programs: the per-user data folder, per-install folders keyed by
// the install path, the install-path check, folder clean-up, free space and file moves. The client's data under
// its keys is clientdata.h's, the programs of processes processlookup.h's.
//
//   <AppData>\kestrova\talvo\                      getAppDataPath (created)
//                           setup\                 the setup logs
//                           setup\<path key>\      getSetupDataPath: per-install data (made by what writes there)
//                           update\<path key>\     getUpdateCachePath: update cache
//
// The path key is made of text, as the installed client makes it of the registered "InstallDir": the lower-case
// hexadecimal MD5 of the text with A-Z lower-cased, '/' as '\', runs of '\' as one and no '\' at either end, in
// the ANSI code page. The setup programs key a folder by its one name (placename.h), the text the installer
// registers, so that every spelling of one folder (8.3 short names, trailing separators, case of A-Z, "." and "..")
// gets the client's folder. Asking for a path creates nothing below the per-user data folder. None of these
// functions keeps state or logs (the known folders are read once, systemfolders.h); failures give empty or zero
// results.
#pragma once

#include "placename.h"

#include <windows.h>

#include <string>
#include <vector>

// "<CSIDL_APPDATA>\kestrova\talvo\" (ends with '\'); the folder is created on every call.
std::wstring getAppDataPath();
// The key of a text: 32 lower-case hex digits, md5Hex of the ANSI bytes of the text with A-Z lower-cased, '/' as
// '\', runs of '\' folded into one and every leading and trailing '\' removed ("C:\Program Files\X\",
// "c:/program files/x" and "\\C:\\Program Files\\X\\" all give the MD5 of "c:\program files\x"). The text
// is not looked up: "C:\PROGRA~1\X" has a key of its own, as it has for the client.
std::wstring getPathKey(const std::wstring& text);
// getAppDataPath() + "setup\" + the key of the install folder's one name (placeName) + "\"; not created: the
// code that writes there makes it (makeSetupDataPath), a question about a folder leaves no trace.
std::wstring getSetupDataPath(const std::wstring& installFolder);
// getSetupDataPath, the folder made with the folders above it; empty when it cannot be made.
std::wstring makeSetupDataPath(const std::wstring& installFolder);
// getAppDataPath() + "update\" + the key of the install folder's one name + "\"; not created.
std::wstring getUpdateCachePath(const std::wstring& installFolder);

// Why a typed install path cannot be used ("it is a reserved device name", ...); empty when it can. The path
// (outer blanks trimmed) must hold no control character and be absolute on an existing drive ('/' counts as
// '\'); a drive root passes (the installer adds its own folder to a root). Below the drive no component may
// hold a character of hasInvalidPathChar, be blank, end in a blank or a dot, or be a reserved device name (CON,
// PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension); no existing part of it may be a file, nor a folder
// link or a folder reached through one (the uninstaller would refuse the folder); the install folder plus
// `deepestItem` characters (the longest item path below it) plus the longest name suffix of the install journal
// (InstallRecord::kJournalSuffixMax) must stay
// below MAX_PATH; and it must not be a protected folder (isProtectedFolder). Nothing is created.
std::wstring installPathProblem(const std::wstring& path, size_t deepestItem = 0);
bool isValidInstallPath(const std::wstring& path, size_t deepestItem = 0);
// The install folder a typed path stands for: its one name (placename.h: long names, full path, '/' as '\', runs
// of separators as one, outer blanks gone) with its closing '\'; a drive root gets the product folder ("D:" ->
// "D:\kestrova\talvo\", "D:/Games" -> "D:\Games\", "C:\LONGGA~1\" -> "C:\Long Games Folder\"). The
// installer registers and writes everything under this one name, the text the client keys its data by.
std::wstring installFolderOf(const std::wstring& path);
// True for the folders the setup programs must never take as an install folder nor delete: a drive root,
// the Windows folder and everything inside it, the Program Files folders, the folder holding the user
// profiles and every profile folder directly in it, every known folder of the system itself (systemfolders.h:
// Desktop, Documents, Downloads, Favorites, Saved Games, AppData Roaming, Local and LocalLow, Public Music,
// ProgramData..., where the system has them now), and the uninstaller's copy folder
// "<AppData>\kestrova\talvo\setup\uninstall" with everything in it and every folder above it (the uninstaller
// deletes from a copy there and refuses a folder holding its own program: such a folder could be installed but
// never removed). Folders inside a known folder are the user's to choose. Compared by place names (placename.h).
// The installer and the uninstaller judge folders by this one rule.
bool isProtectedFolder(const std::wstring& path);
// True when the text holds any of / : * ? " < > |
bool hasInvalidPathChar(const std::wstring& text);
// Removes leading and trailing U+0020 blanks only.
void trimBlanks(std::wstring& text);

// Deletes everything inside `folder`: files, and sub-folders after emptying them; the folder itself stays.
// Failures are ignored: a read-only or locked file stays, and so do its folders. Links are never followed
// (see nofollow.h): a link is removed as the link itself where the system allows it, else it stays with the
// folders holding it; its target and the target's files are never touched. A folder that is a link is not
// entered.
void deleteDirectoryContents(const std::wstring& folder);
// The same for a folder inside `within`: no link is followed between `within` and the folder either. With
// `evenReadOnly` (for the setup programs' own entries only) a read-only entry goes too: its attribute is cleared
// through the handle opened on the entry itself (removeEntry), never through a link.
void deleteDirectoryContents(const std::wstring& folder, const std::wstring& within, bool evenReadOnly = false);
// Bytes free to the caller on the drive of `path` (the first three characters once its outer blanks are
// trimmed, as the install does) in MiB; 0 on failure.
double getDiskFreeSpaceMB(const std::wstring& path);
// Renames/moves a file or folder, replacing an existing target file without asking. 0 on success,
// otherwise the last error (1 when that is 0).
int renameFile(const std::wstring& from, const std::wstring& to);
