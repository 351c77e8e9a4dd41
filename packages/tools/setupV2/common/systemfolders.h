// The system's known folders, as the system names them: every folder of the shell's known-folder list
// (IKnownFolderManager::GetFolderIds) at the path the system gives it now (SHGetKnownFolderPath: where the user
// redirected it, whether or not it exists yet). Folders without a place on a drive or share (virtual ones) are
// not in it. Without the shell's list (no COM on the thread) every folder of the older CSIDL numbering stands in.
//
//   Desktop, Documents, Favorites, Links, Saved Games, Contacts, Searches, Downloads, AppData\LocalLow,
//   Public\Music, the Start menu, ProgramData, Program Files, the Windows folder, the profile, C:\Users ...
//
// No setup program removes a known folder or a folder holding one (holdsKnownFolder), whatever an install record
// says; and none takes a known folder itself as an install folder (isProtectedFolder in setuppaths.h). Each
// folder is held by its place name (placename.h), whatever the system's spelling ('/' for '\', case, 8.3 names),
// and, where folder links lie on its way, by the place they lead to as well (resolved as nofollow.h resolves a
// path: the folder a user redirected into "C:\Link\Docs", C:\Link a link to C:\Games\Talvo, is known as
// C:\Games\Talvo\Docs too; a known folder that is itself a link is known at its target as well). Any thread.
#pragma once

#include "placename.h"

#include <string>
#include <vector>

// The known folders as the system names them now, by place name, each once (case ignored).
std::vector<std::wstring> readKnownFolders();
// The list read once, at the first call in this process: a setup program's run is short, and reading the list
// takes a hundred calls into the shell.
const std::vector<std::wstring>& knownFolders();
// Whether `folder` is one of the known folders.
bool isKnownFolder(const std::wstring& folder, const std::vector<std::wstring>& known = knownFolders());
// Whether `folder` is a known folder or one lies below it: removing it, or everything in it, would remove a
// known folder.
bool holdsKnownFolder(const std::wstring& folder, const std::vector<std::wstring>& known = knownFolders());
// The same for a place made already: the known folders' names are compared with its name alone.
bool isKnownFolder(const Place& folder, const std::vector<std::wstring>& known = knownFolders());
bool holdsKnownFolder(const Place& folder, const std::vector<std::wstring>& known = knownFolders());
