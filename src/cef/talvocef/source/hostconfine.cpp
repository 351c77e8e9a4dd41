#include "hostconfine.h"

#include "ceftalvoutils.h"

#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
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
} // namespace

void setShellOpen(ShellOpen open)
{
    g_shellOpen = open;
}

void shellOpen(const std::wstring& file, const std::wstring& parameters, int show)
{
    if (ShellOpen open = g_shellOpen.load())
    {
        open(file, parameters, show);
        return;
    }
    ShellExecuteW(nullptr, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr, show);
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

bool urlMayOpen(const std::wstring& url)
{
    const std::wstring l = lower(url);
    for (const wchar_t* scheme : {L"http://", L"https://", L"mailto:"})
        if (l.rfind(scheme, 0) == 0)
            return l.size() > wcslen(scheme) && l.find_first_of(L"\r\n\t\"") == std::wstring::npos;
    return false;
}

std::wstring openablePath(const std::wstring& path)
{
    const std::wstring full = fullDrivePath(path);
    if (full.empty() || GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES ||
        full.find(L'"') != std::wstring::npos)
        return L"";
    for (const std::wstring& root : {installFolder(), appDataFolder(), downloadFolder()})
        if (inside(full, root) && reachedWithoutLinks(full, root))
            return full;
    return L"";
}

std::wstring startableProgram(const std::wstring& path)
{
    const std::wstring full = fullDrivePath(path);
    if (full.empty() || !endsWithExe(full))
        return L"";
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return L"";
    const std::wstring root = installFolder();
    return inside(full, root) && reachedWithoutLinks(full, root) ? full : L"";
}

bool processMayEnd(DWORD processId)
{
    if (processId == 0 || processId == GetCurrentProcessId())
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    wchar_t image[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    const BOOL known = QueryFullProcessImageNameW(process, 0, image, &size);
    CloseHandle(process);
    if (!known)
        return false;
    const std::wstring full = fullDrivePath(std::wstring(image, size));
    return !full.empty() && inside(full, installFolder());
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
