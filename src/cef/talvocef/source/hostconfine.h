// What the page commands that reach the machine may touch. A page is outside input (any site a task's page
// links to can call the API from its own frame if the origin gate lets it), so the commands that open, start,
// end or delete things are confined to the product's own places:
//   openurl            http, https and mailto addresses only
//   openfile           an existing folder, or a document of a known type (text, pictures, sound, video, PDF,
//                      macro-free office documents) whose content is no program, inside the install, app-data or
//                      download folders, handed to the shell quoted
//   runapp             an existing .exe inside the install folder that is the client's own: never the setup
//                      programs or the host itself, known by their version resource whatever their file name
//   terminateprocess   processes whose image lies inside the install folder, never a process of the host;
//                      judged and ended through one handle
//   the shell          a bounded number of launches (LaunchBudget), whichever road a page takes, each page
//                      within a share of its own
//   deletedir/file     strictly inside the product's app-data (its cache included) or install folders, never
//                      through a link
// Paths are made full (GetFullPathNameW) first; UNC, device ("\\?\", "\\.\") and switch-like ("/x", "-x")
// texts, relative paths and names with a NUL are refused. Stateless but for the shell seam and its
// launch budget; any thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hostconfine
{
// How often pages may make the shell start something (a pop-up, an external protocol, "openurl", "openfile",
// "runapp"): a few at once, then one more every few seconds, for the host as a whole and for each page on its
// own. A page's launches take from its own share first, so one page (the browser's id) cannot spend what the
// other pages may launch; the host's ceiling bounds all pages together. The count is the host's, not a process's:
// every process of the host (the browser process and each renderer sub-process) can keep it in one named section
// with `share`, so more renderers do not mean more launches. Any thread.
class LaunchBudget
{
public:
    // `lockWaitMs`: how long a launch waits for a shared count's lock that another program holds. `pageBurst`
    // and `pageRefillMs`: each page's own share; a page burst of 0 leaves pages no share of their own (a page may
    // take the whole ceiling).
    LaunchBudget(unsigned burst, DWORD refillMs, DWORD lockWaitMs = 2000, unsigned pageBurst = 0,
                 DWORD pageRefillMs = INFINITE);
    ~LaunchBudget();
    LaunchBudget(const LaunchBudget&) = delete;
    LaunchBudget& operator=(const LaunchBudget&) = delete;
    // Whether a launch of page `page` at tick `now` is within both the page's share and the host's ceiling; it is
    // then counted against both (a refused launch counts against neither). A shared count whose lock another
    // program holds for longer than the lock wait (two seconds) refuses the launch. The wait holds up no other
    // caller of this process but those waiting for the same lock.
    bool take(int page, DWORD now);
    // From now on the count lives in the section `name` (and its lock `name` + "-lock"), with every process that
    // shares the same name. False, and the count stays this process's own, when they cannot be opened.
    bool share(const std::wstring& name);

    // How many pages' shares are kept at once. A page whose share is whole again gives up its place; while every
    // place holds a share in use, a page without one is refused. A page's share is in use only for
    // pageBurst * pageRefillMs after its last launch, and the ceiling lets far fewer launches through in that
    // time than there are places.
    static const unsigned kPages = 64;

    // ---- Test hooks: for test programs only, never the product's own path ----
    // The whole burst again, and every page's share (tests start from it).
    void refillForTest();
    // Other refill intervals of the ceiling and of the pages' shares (tests that must see no refill, however slow
    // the machine).
    void setRefillMsForTest(DWORD refillMs, DWORD pageRefillMs);
    // Called on the launch's thread just before it waits for the shared count's lock.
    void setBeforeSharedWaitForTest(std::function<void()> hook);

private:
    // Zero is a full budget that has not been used yet: a fresh section reads so.
    struct State
    {
        DWORD taken;
        DWORD last;
        DWORD started;
    };
    struct PageState
    {
        int page;
        State state;
    };
    // The host's ceiling and the pages' shares, as the section holds them.
    struct Counts
    {
        State host;
        PageState pages[kPages];
    };
    // The shared count's section, its view and its lock; closed when the last launch using them is done.
    struct Shared;
    // The count, under the shared lock when shared; false when the lock could not be had.
    bool count(int page, DWORD now, bool refillAll);
    std::mutex m_lock; // guards the members below, never held while waiting for the shared lock
    const DWORD m_burst;
    DWORD m_refillMs;
    const DWORD m_lockWaitMs;
    const unsigned m_pageBurst;
    DWORD m_pageRefillMs;
    Counts m_own = {};
    std::shared_ptr<Shared> m_shared;
    std::function<void()> m_beforeSharedWait;
};
// The host's ceiling: room for many pages' shares at once, so that pages launching at their own pace leave
// another page its launches.
const unsigned kShellBurst = 20;
const DWORD kShellRefillMs = 1000;
// A page's share: two launches at once (a double click), then one every ten seconds.
const unsigned kPageLaunchBurst = 2;
const DWORD kPageLaunchRefillMs = 10000;

// The host's budget, and one launch of page `page` taken from it (false once the page's share or the host's
// ceiling is spent). `page` is the id of the browser whose page asks.
LaunchBudget& shellBudget();
bool shellLaunchAllowed(int page);
// Makes this process take from the budget of the host whose browser process is `browserProcessId` (the browser
// process passes its own id; a renderer sub-process the id the browser process handed it).
bool shareShellBudget(DWORD browserProcessId);
// The name of the section that holds the budget of the host whose browser process is `browserProcessId`.
std::wstring shellBudgetName(DWORD browserProcessId);
// The shell's "open" with no owner and no working folder, for page `page`: ShellExecuteW unless a test put a
// recorder here. False, with nothing started, once the page's share of the launch budget is spent.
typedef void (*ShellOpen)(const std::wstring& file, const std::wstring& parameters, int show);
void setShellOpen(ShellOpen open);
bool shellOpen(int page, const std::wstring& file, const std::wstring& parameters, int show);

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
