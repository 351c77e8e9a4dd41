// The client's data of an install and the keys it lies under. The client keys the data folders of an install
// ("<AppData>\kestrova\talvo\setup\<key>\" and "...\update\<key>\", setuppaths.h) by the registered "InstallDir"
// text as it stands. This build registers the folder's one name (placename.h); an earlier build registered the
// folder as it was typed, 8.3 names and all, and such a text has a key of its own. So the client's data of one
// folder may lie under two keys: the one name's, and that of a text an earlier build registered for it.
//
//   registered "C:\LONGGA~1\TALVOC~1\"   -> setup\<key of that text>\lang.config     (what the client wrote)
//   one name   "C:\Long Games Folder\Talvo Client\" -> setup\<key of the one name>\  (where it reads after a reinstall)
//
// A reinstall carries the data over to the one name's key (carryOverClientData); the install record keeps the
// earlier text (InstallRecord::earlierNames), and the uninstall takes the data of every key (installDataKeys).
// Stateless; any thread. No link is followed (nofollow.h).
#pragma once

#include <string>
#include <vector>

// The path keys of an install's data: first the key of the registered "InstallDir" text as it stands, when that
// text names `installFolder` (the key the client computes), then the key of the folder's one name when it differs.
// Only the one name's key when the registration names no such folder. A text in 8.3 names is read by the folder
// it names: ask while the folder is there.
std::vector<std::wstring> dataKeysOf(const std::wstring& installFolder, const std::wstring& registered);
// getAppDataPath() + `area` ("setup" or "update") + "\" + `key` + "\"; not created.
std::wstring dataPathOfKey(const wchar_t* area, const std::wstring& key);
// Every key the client's data of `installFolder` may lie under, read before anything of the install is removed
// (the texts are read by the folder they name): dataKeysOf with the registered text, then the key of each earlier
// text the folder's install record keeps (InstallRecord::earlierNames) that still names the folder, each once.
std::vector<std::wstring> installDataKeys(const std::wstring& installFolder);
// Carries the client's data of the folder that the registered text `registered` names (its language setting,
// product information, temp, update and cache folders) from the text's key to the key of the folder's one name,
// when the text names an existing folder in a spelling with a key of its own: the installer registers one names
// only, and the client then reads its data there. Per area ("setup", "update"): each entry of the old key's folder
// is moved unless the new key's folder has one of that name already (that one wins). The old key's folder goes
// only when every entry in it was moved or was already under the new key; otherwise it stays whole (the new folder
// cannot be made, or is a file or a link; the old one cannot be listed; an entry is a link, which is never moved,
// or cannot be moved), and the log says why. A reinstall's record keeps the text (InstallRecord::earlierNames), so
// that the folder's uninstall takes what stays (installDataKeys). Nothing is done when the text names no existing
// folder, or names it with its one name's key.
void carryOverClientData(const std::wstring& registered);
