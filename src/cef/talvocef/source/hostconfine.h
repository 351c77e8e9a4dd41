// What the page commands that reach the machine may touch. A page is outside input (any site a task's page
// links to can call the API from its own frame if the origin gate lets it), so the commands that open, start,
// end or delete things are confined to the product's own places:
//   openurl            http, https and mailto addresses only
//   openfile           an existing document or folder inside the install, app-data or download folders (no
//                      program, script, installer or shortcut type), handed to the shell quoted
//   runapp             an existing .exe inside the install folder that is the client's own: never the setup
//                      programs or the host itself
//   terminateprocess   processes whose image lies inside the install folder, never a process of the host;
//                      judged and ended through one handle
//   the shell          a bounded number of launches (LaunchBudget), whichever road a page takes
//   deletedir/file     strictly inside the product's app-data (its cache included) or install folders, never
//                      through a link
// Paths are made full (GetFullPathNameW) first; UNC, device ("\\?\", "\\.\") and switch-like ("/x", "-x")
// texts, relative paths and names with a NUL are refused. Stateless but for the shell seam and its
// launch budget; any thread.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace hostconfine
{
// How often pages may make the shell start something (a pop-up, an external protocol, "openurl", "openfile"):
// a few at once, then one more every few seconds. Any thread.
class LaunchBudget
{
public:
    LaunchBudget(unsigned burst, DWORD refillMs);
    // Whether a launch at tick `now` is within the budget; it is then counted.
    bool take(DWORD now);
    // The whole burst again (tests start from it).
    void refill();

private:
    std::mutex m_lock;
    const DWORD m_burst, m_refillMs;
    DWORD m_left;
    DWORD m_last = 0;
    bool m_started = false;
};
const unsigned kShellBurst = 5;
const DWORD kShellRefillMs = 3000;

// The process's budget, and one launch taken from it (false once it is spent).
LaunchBudget& shellBudget();
bool shellLaunchAllowed();
// The shell's "open" with no owner and no working folder: ShellExecuteW unless a test put a recorder here. False,
// with nothing started, once the process's launch budget is spent.
typedef void (*ShellOpen)(const std::wstring& file, const std::wstring& parameters, int show);
void setShellOpen(ShellOpen open);
bool shellOpen(const std::wstring& file, const std::wstring& parameters, int show);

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

// URLs are judged as the browser reads them (include/cef_url.h) and handed on in that form.
// An http or https address with a host, or empty.
std::wstring webUrl(const std::wstring& url);
// What "openurl" may hand the shell: a web address, or a mailto address without blanks or quotes; else empty.
std::wstring openableUrl(const std::wstring& url);
// The full path of a document or folder the shell may show, or empty.
std::wstring openablePath(const std::wstring& path);
// The full path of a program the host may start, or empty.
std::wstring startableProgram(const std::wstring& path);
// A handle that may end the process (PROCESS_TERMINATE), judged on that same handle: its image lies inside the
// install folder and it is no process of the host. Null when refused (`error` ERROR_ACCESS_DENIED) or when
// the process cannot be opened (`error` is Windows' own).
HANDLE openEndableProcess(DWORD processId, DWORD& error);
// The full path of a file (folder: isFolder) that may be deleted, or empty.
std::wstring deletablePath(const std::wstring& path, bool isFolder);
} // namespace hostconfine
