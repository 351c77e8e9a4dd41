#include "hostconfine.h"

#include "ceftalvoutils.h"
#include "include/cef_url.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>

namespace hostconfine
{
namespace
{
std::atomic<ShellOpen> g_shellOpen{nullptr};

std::wstring lower(std::wstring s)
{
    for (wchar_t& c : s)
        c = (wchar_t)towlower(c);
    return s;
}

std::wstring withoutTrailing(std::wstring s)
{
    while (s.size() > 3 && (s.back() == L'\\' || s.back() == L'/'))
        s.pop_back();
    return s;
}

// The path as the system resolves it when opening the entry itself (a link at the end is not followed where the
// system allows; Wine resolves host links, which then shows as another path).
std::wstring resolved(const std::wstring& full)
{
    HANDLE h = CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return L"";
    wchar_t buffer[1024];
    DWORD n = GetFinalPathNameByHandleW(h, buffer, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (n == 0 || n >= 1024)
        return L"";
    std::wstring out(buffer, n);
    if (out.rfind(L"\\\\?\\UNC\\", 0) == 0)
        out = L"\\\\" + out.substr(8);
    else if (out.rfind(L"\\\\?\\", 0) == 0)
        out = out.substr(4);
    return withoutTrailing(out);
}

bool isLinkAttribute(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool endsWithExe(const std::wstring& full)
{
    return full.size() > 4 && lower(full.substr(full.size() - 4)) == L".exe";
}

std::wstring fileName(const std::wstring& full)
{
    return lower(full.substr(full.rfind(L'\\') + 1));
}

// The documents a page may have the shell show: text, pictures, sound, video, PDF and macro-free office documents
// (the formats that cannot carry macros: .docx, .xlsx, .pptx). Every other type is refused, whatever it is
// registered to: the shell hands many types to programs that run, install, mount or connect to what they open
// (packages, scripts, add-ins, disk images, certificates, remote sessions, database forms, web queries), and no
// list of those is ever complete. Office formats that can carry macros or embedded programs are not documents
// here: those made for macros (.docm, .xlsm...), the old binary ones (.doc, .xls, .ppt), rich text (.rtf) and the
// open document formats; nor is comma-separated text (.csv), which a spreadsheet opens and runs as formulas.
bool isDocumentType(const std::wstring& full)
{
    const std::wstring name = fileName(full);
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    const std::wstring type = name.substr(dot);
    static const wchar_t* const kTypes[] = {
        L".txt",  L".log",                                                                      // text
        L".bmp",  L".gif",  L".jpg", L".jpeg", L".png", L".tif", L".tiff", L".webp", L".ico",   // pictures
        L".mp3",  L".wav",  L".wma", L".aac",  L".m4a", L".flac", L".ogg", L".mid", L".midi",   // sound
        L".mp4",  L".m4v",  L".avi", L".wmv",  L".mkv", L".mov", L".flv", L".mpg", L".mpeg",    // video
        L".webm", L".3gp",                                                                      //
        L".pdf",                                                                                // PDF
        L".docx", L".xlsx", L".pptx"};                                                          // office
    for (const wchar_t* t : kTypes)
        if (type == t)
            return true;
    return false;
}

// Whether the file's content is a program whatever its name says: a Windows or DOS program ("MZ"), a Linux one
// (ELF) or a script that names its interpreter ("#!"). A shell that looks at content (as Wine's hand-over to the
// desktop does) would run it. A file that cannot be read is not judged a document either.
bool contentIsProgram(const std::wstring& full)
{
    HANDLE h = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    unsigned char head[4] = {};
    DWORD read = 0;
    const bool ok = ReadFile(h, head, sizeof head, &read, nullptr) != FALSE;
    CloseHandle(h);
    if (!ok)
        return true;
    return (read >= 2 && head[0] == 'M' && head[1] == 'Z') || (read >= 2 && head[0] == '#' && head[1] == '!') ||
           (read == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
}

// The host's own image, whichever process of the host asks.
std::wstring hostImage()
{
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return n > 0 && n < MAX_PATH * 2 ? lower(fullDrivePath(path)) : std::wstring();
}

// The host's program, under its path or its name (every process of the host runs it).
bool isHostImage(const std::wstring& full)
{
    const std::wstring name = fileName(full);
    const std::wstring host = hostImage();
    return name == L"talvohost.exe" || lower(full) == host || (!host.empty() && name == fileName(host));
}

// The names a program's version resource says it was built under ("OriginalFilename", in each language it
// carries), in lower case. A renamed copy keeps them.
std::vector<std::wstring> builtNames(const std::wstring& full)
{
    std::vector<std::wstring> names;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(full.c_str(), &ignored);
    if (size == 0)
        return names;
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(full.c_str(), 0, size, data.data()))
        return names;
    struct Translation
    {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &bytes))
        bytes = 0;
    for (UINT i = 0; translations && i < bytes / sizeof(Translation); ++i)
    {
        wchar_t key[64];
        swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\OriginalFilename", translations[i].language,
                 translations[i].codePage);
        wchar_t* value = nullptr;
        UINT length = 0;
        if (VerQueryValueW(data.data(), key, reinterpret_cast<void**>(&value), &length) && value && length > 0)
            names.push_back(lower(std::wstring(value, wcsnlen(value, length))));
    }
    return names;
}

// Programs of the install folder a page may never start: the setup programs (the uninstaller runs silently with
// a switch) and the host itself (its switches can name programs for it to run). They are known by what they are,
// the name their version resource says they were built under, so a renamed copy is known as well; and by their
// usual names.
bool isSetupOrHost(const std::wstring& full)
{
    auto isSetupName = [](const std::wstring& name) {
        return name == L"uninstall.exe" || name.rfind(L"talvosetup", 0) == 0 || name == L"talvohost.exe";
    };
    if (isSetupName(fileName(full)) || isHostImage(full))
        return true;
    for (const std::wstring& built : builtNames(full))
        if (isSetupName(built))
            return true;
    return false;
}
} // namespace

namespace
{
// What a shared budget holds open; each may be null.
void closeShared(void* view, HANDLE section, HANDLE lock)
{
    if (view)
        UnmapViewOfFile(view);
    if (section)
        CloseHandle(section);
    if (lock)
        CloseHandle(lock);
}
} // namespace

struct LaunchBudget::Shared
{
    void* view;
    HANDLE section;
    HANDLE lock;
    Shared(void* v, HANDLE s, HANDLE l) : view(v), section(s), lock(l) {}
    ~Shared() { closeShared(view, section, lock); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
};

LaunchBudget::LaunchBudget(unsigned burst, DWORD refillMs, DWORD lockWaitMs, unsigned pageBurst, DWORD pageRefillMs)
    : m_burst(burst), m_refillMs(refillMs), m_lockWaitMs(lockWaitMs), m_pageBurst(pageBurst),
      m_pageRefillMs(pageRefillMs)
{
}

LaunchBudget::~LaunchBudget() = default;

bool LaunchBudget::share(const std::wstring& name)
{
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Counts), name.c_str());
    HANDLE lock = CreateMutexW(nullptr, FALSE, (name + L"-lock").c_str());
    void* view = section ? MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Counts)) : nullptr;
    if (!view || !lock)
    {
        closeShared(view, section, lock);
        return false;
    }
    auto shared = std::make_shared<Shared>(view, section, lock);
    std::lock_guard<std::mutex> hold(m_lock);
    m_shared = shared;
    return true;
}

void LaunchBudget::setBeforeSharedWaitForTest(std::function<void()> hook)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_beforeSharedWait = hook;
}

namespace
{
// A count of launches that gives one back every `refillMs`, brought up to tick `now`: how many are taken. (A
// template only so that it can reach the budget's own State.)
template <typename State> DWORD takenAt(State& s, DWORD now, DWORD refillMs)
{
    if (!s.started)
    {
        s.started = 1;
        s.last = now;
    }
    const DWORD earned = (now - s.last) / refillMs; // tick counts wrap: the difference does not
    if (earned > 0)
    {
        s.taken = s.taken > earned ? s.taken - earned : 0;
        s.last += earned * refillMs;
    }
    return s.taken;
}
} // namespace

bool LaunchBudget::count(int page, DWORD now, bool refillAll)
{
    std::unique_lock<std::mutex> hold(m_lock);
    const DWORD refillMs = m_refillMs, pageRefillMs = m_pageRefillMs;
    std::shared_ptr<Shared> shared = m_shared;
    Counts* counts = &m_own;
    if (shared)
    {
        // The shared lock has a name any local program can open and hold: a launch waits for it a while, never
        // for ever, and a lock that stays held is a launch refused (the page's call answers a failure; the host
        // goes on). It is waited for without this process's own lock, so such a lock keeps only the launches
        // waiting for it. The section stays open for this launch even if another is shared meanwhile.
        std::function<void()> beforeWait = m_beforeSharedWait;
        hold.unlock();
        if (beforeWait)
            beforeWait();
        // A process that ended while holding the shared lock leaves it abandoned: the next taker owns it all the
        // same and goes on from the count as it was left.
        const DWORD waited = WaitForSingleObject(shared->lock, m_lockWaitMs);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
            return false;
        counts = static_cast<Counts*>(shared->view);
    }
    Counts& c = *counts;
    bool allowed = true;
    if (refillAll)
        c = Counts{};
    else
    {
        // The page's share: its own place, else a place whose share is whole again (a page that has not
        // launched for a while takes nothing from another by giving its place up).
        State* own = nullptr;
        if (m_pageBurst > 0)
        {
            PageState* free = nullptr;
            for (PageState& p : c.pages)
            {
                if (p.state.started && p.page == page)
                {
                    own = &p.state;
                    break;
                }
                if (!free && (!p.state.started || takenAt(p.state, now, pageRefillMs) == 0))
                    free = &p;
            }
            if (!own && free)
            {
                *free = PageState{page, State{}};
                own = &free->state;
            }
        }
        allowed = takenAt(c.host, now, refillMs) < m_burst;
        if (m_pageBurst > 0)
            allowed = allowed && own && takenAt(*own, now, pageRefillMs) < m_pageBurst;
        if (allowed)
        {
            ++c.host.taken;
            if (own)
                ++own->taken;
        }
    }
    if (shared)
        ReleaseMutex(shared->lock);
    return allowed;
}

bool LaunchBudget::take(int page, DWORD now)
{
    return count(page, now, false);
}

void setShellOpen(ShellOpen open)
{
    g_shellOpen = open;
}

void LaunchBudget::refillForTest()
{
    count(0, 0, true);
}

void LaunchBudget::setRefillMsForTest(DWORD refillMs, DWORD pageRefillMs)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_refillMs = refillMs;
    m_pageRefillMs = pageRefillMs;
}

LaunchBudget& shellBudget()
{
    static LaunchBudget budget(kShellBurst, kShellRefillMs, 2000, kPageLaunchBurst, kPageLaunchRefillMs);
    return budget;
}

bool shellLaunchAllowed(int page)
{
    return shellBudget().take(page, GetTickCount());
}

std::wstring shellBudgetName(DWORD browserProcessId)
{
    return L"Local\\talvohost-shell-budget-" + std::to_wstring(browserProcessId);
}

bool shareShellBudget(DWORD browserProcessId)
{
    return shellBudget().share(shellBudgetName(browserProcessId));
}

bool shellOpen(int page, const std::wstring& file, const std::wstring& parameters, int show)
{
    if (!shellLaunchAllowed(page))
        return false;
    if (ShellOpen open = g_shellOpen.load())
    {
        open(file, parameters, show);
        return true;
    }
    ShellExecuteW(nullptr, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr, show);
    return true;
}

std::wstring installFolder()
{
    return withoutTrailing(CefTalvoUtils::getModuleDir());
}

std::wstring appDataFolder()
{
    // The folder that holds the host's cache and log folders.
    return CefTalvoUtils::getAppDataDir() + L"\\Roaming\\kestrova\\talvo";
}

std::wstring downloadFolder()
{
    wchar_t profile[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, profile)) || !profile[0])
        return L"";
    return withoutTrailing(std::wstring(profile) + L"\\Downloads");
}

std::wstring fullDrivePath(const std::wstring& path)
{
    if (path.empty() || path.find(L'\0') != std::wstring::npos || path.size() > 4096)
        return L"";
    // Only "X:\..." or "X:/...": no UNC shares, device paths, relative paths or switches.
    if (path.size() < 3 || !iswalpha(path[0]) || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/'))
        return L"";
    wchar_t full[MAX_PATH * 2];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    if (n == 0 || n >= MAX_PATH * 2)
        return L"";
    std::wstring out = withoutTrailing(full);
    // GetFullPathNameW maps reserved device names (CON, NUL...) to "\\.\" paths.
    if (out.size() < 3 || out[1] != L':')
        return L"";
    return out;
}

bool inside(const std::wstring& full, const std::wstring& root)
{
    const std::wstring r = lower(withoutTrailing(root));
    const std::wstring f = lower(full);
    if (r.empty() || f.size() <= r.size() + 1)
        return false;
    return f.compare(0, r.size(), r) == 0 && (f[r.size()] == L'\\' || r.back() == L'\\');
}

bool reachedWithoutLinks(const std::wstring& full, const std::wstring& root)
{
    // No component from the root down is a link (a reparse point), and opening the entry reaches the entry
    // itself below the root as the system resolves it (the root itself may lie behind a link).
    const std::wstring base = withoutTrailing(root);
    for (size_t at = base.size() + 1; at <= full.size(); ++at)
        if (at == full.size() || full[at] == L'\\')
            if (isLinkAttribute(full.substr(0, at)))
                return false;
    const std::wstring resolvedRoot = resolved(base);
    const std::wstring resolvedEntry = resolved(full);
    if (resolvedRoot.empty() || resolvedEntry.empty())
        return false;
    return lower(resolvedEntry) == lower(resolvedRoot + full.substr(base.size()));
}

std::wstring webUrl(const std::wstring& url)
{
    CefURLParts parts;
    if (!CefParseURL(url, parts) || parts.host.empty())
        return L"";
    const std::wstring scheme = parts.scheme.ToWString();
    return scheme == L"http" || scheme == L"https" ? parts.spec.ToWString() : L"";
}

std::wstring openableUrl(const std::wstring& url)
{
    const std::wstring web = webUrl(url);
    if (!web.empty())
        return web;
    CefURLParts parts;
    if (!CefParseURL(url, parts) || parts.scheme.ToWString() != L"mailto" || parts.path.empty())
        return L"";
    // The mail program gets the address on its command line: nothing in it may end or split the argument.
    const std::wstring address = parts.spec.ToWString();
    for (wchar_t c : address)
        if (c <= L' ' || c == L'"')
            return L"";
    return address;
}

std::wstring openablePath(const std::wstring& path)
{
    const std::wstring full = fullDrivePath(path);
    const DWORD attributes = full.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(full.c_str());
    // A ':' after the drive names a stream of a file, which the shell would open under the file's own type.
    if (attributes == INVALID_FILE_ATTRIBUTES || full.find(L'"') != std::wstring::npos ||
        full.find(L':', 2) != std::wstring::npos)
        return L"";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && !isDocumentType(full))
        return L"";
    for (const std::wstring& root : {installFolder(), appDataFolder(), downloadFolder()})
        if (inside(full, root) && reachedWithoutLinks(full, root))
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) || !contentIsProgram(full) ? full : L"";
    return L"";
}

std::wstring startableProgram(const std::wstring& path)
{
    // The place first: nothing of a file outside the install folder is read (its version resource is read only
    // to tell the setup programs and the host from the client's own programs).
    const std::wstring full = fullDrivePath(path);
    if (full.empty() || !endsWithExe(full))
        return L"";
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return L"";
    const std::wstring root = installFolder();
    if (!inside(full, root) || !reachedWithoutLinks(full, root))
        return L"";
    return isSetupOrHost(full) ? L"" : full;
}

HANDLE openEndableProcess(DWORD processId, DWORD& error)
{
    error = 0;
    SetLastError(0);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
    {
        error = GetLastError();
        return nullptr;
    }
    // The same handle is judged and ended: the id cannot be taken over by another process in between.
    wchar_t image[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    const std::wstring full =
        QueryFullProcessImageNameW(process, 0, image, &size) ? fullDrivePath(std::wstring(image, size)) : L"";
    // Never the host: not this process, nor any other process running the host's program (its sub-processes,
    // the browser process of a sub-process).
    if (processId == GetCurrentProcessId() || full.empty() || !inside(full, installFolder()) || isHostImage(full))
    {
        CloseHandle(process);
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    return process;
}

std::wstring deletablePath(const std::wstring& path, bool isFolder)
{
    const std::wstring full = fullDrivePath(path);
    if (full.empty())
        return L"";
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != isFolder)
        return L"";
    for (const std::wstring& root : {appDataFolder(), installFolder()})
        if (inside(full, root) && reachedWithoutLinks(full, root))
            return full;
    return L"";
}
} // namespace hostconfine
