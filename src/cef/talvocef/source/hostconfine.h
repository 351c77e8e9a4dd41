// What the page commands that reach the machine may touch. A page is outside input (any site a task's page
// links to can call the API from its own frame if the origin gate lets it), so the commands that open, start,
// end or delete things are confined to the product's own places:
//   openurl            http, https and mailto addresses only
//   openfile           an existing file or folder inside the install, app-data or download folders, handed to
//                      the shell quoted
//   runapp             an existing .exe inside the install folder
//   terminateprocess   processes whose image lies inside the install folder, never the host itself
//   deletedir/file     strictly inside the product's app-data (its cache included) or install folders, never
//                      through a link
// Paths are made full (GetFullPathNameW) first; UNC, device ("\\?\", "\\.\") and switch-like ("/x", "-x")
// texts, relative paths and names with a NUL are refused. Stateless but for the shell seam; any thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace hostconfine
{
// The shell's "open" with no owner and no working folder: ShellExecuteW unless a test put a recorder here.
typedef void (*ShellOpen)(const std::wstring& file, const std::wstring& parameters, int show);
void setShellOpen(ShellOpen open);
void shellOpen(const std::wstring& file, const std::wstring& parameters, int show);

// The places: the host's folder; the product's folder under the roaming application data (the cache lives in
// it); the user's download folder.
std::wstring installFolder();
std::wstring appDataFolder();
std::wstring downloadFolder();

// The full form of a drive path the page gave, without a trailing separator; empty when refused.
std::wstring fullDrivePath(const std::wstring& path);
// Whether the full path lies inside the root (strictly: not the root itself), ignoring case.
bool inside(const std::wstring& full, const std::wstring& root);
// Whether the existing entry is reached without any link below `root`, itself included: the place the system
// opens is the path asked for.
bool reachedWithoutLinks(const std::wstring& full, const std::wstring& root);

bool urlMayOpen(const std::wstring& url);
// The full path of a file or folder the shell may show, or empty.
std::wstring openablePath(const std::wstring& path);
// The full path of a program the host may start, or empty.
std::wstring startableProgram(const std::wstring& path);
// Whether the process may be ended: its image lies inside the install folder and it is not the host.
bool processMayEnd(DWORD processId);
// The full path of a file (folder: isFolder) that may be deleted, or empty.
std::wstring deletablePath(const std::wstring& path, bool isFolder);
} // namespace hostconfine
