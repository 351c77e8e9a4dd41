// Stand-in for the shared setup library's paths and folders (same names and behaviour for what the
// uninstaller uses).
#pragma once

#include <windows.h>

#include <string>

// "<CSIDL_APPDATA>\kestrova\talvo\" (ends with '\'); created.
std::wstring getAppDataPath();
// Lower-cases A-Z, '/' -> '\', folds runs of '\', removes leading and trailing '\'.
std::wstring normalizePath(const std::wstring& path);
// Lower-case hex MD5 of the ANSI bytes of normalizePath(installPath).
std::wstring getPathKey(const std::wstring& installPath);
// getAppDataPath() + "setup\" + key + "\"; created.
std::wstring getSetupDataPath(const std::wstring& installPath);
// A drive root, the Windows, system and Program Files folders, the profiles folder or a profile in it.
bool isProtectedFolder(const std::wstring& path);
// Deletes everything inside `folder`; folder links are never followed nor removed.
void deleteDirectoryContents(const std::wstring& folder);
