/*
 * Decides whether a page's URL belongs to an origin allowed for its browser. Origins are first
 * gathered by client id with `allowForTask`, carried in the message from `originsMessage`, and
 * stored by browser id when `takeOrigins` receives it. `urlAllowed` then checks against that
 * stored set, while pages under the install folder pass without an entry. One lock guards both
 * maps, and a generation counter tells each thread when its remembered answer is out of date.
 */
#include "pageorigin.h"

#include "ceftalvoutils.h"
#include "include/cef_url.h"

#include <windows.h>

#include <atomic>
#include <cwctype>
#include <map>
#include <mutex>
#include <set>

namespace pageorigin
{
namespace
{
std::mutex g_lock;
// Bumped whenever a browser's origins change, so a thread's cached answer for a frame is not reused after.
std::atomic<unsigned> g_generation{1};
// The map is allocated once and not destroyed, so it stays usable while the process's static
// objects are being torn down. Hold `g_lock` while using it or `browserOrigins`.
std::map<int, std::set<std::wstring>>& taskOrigins()
{
    static auto* map = new std::map<int, std::set<std::wstring>>;
    return *map;
}
std::map<int, std::set<std::wstring>>& browserOrigins()
{
    static auto* map = new std::map<int, std::set<std::wstring>>;
    return *map;
}

std::wstring lower(std::wstring s)
{
    for (wchar_t& c : s)
        c = (wchar_t)towlower(c);
    return s;
}

int hexValue(wchar_t c)
{
    return c >= L'0' && c <= L'9' ? c - L'0' : c >= L'a' && c <= L'f' ? c - L'a' + 10 : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
}

// The local file a file URL names, as the browser reads the URL: made absolute and without "..", or empty when
// it is no file URL of a drive path (a share's host, a device path).
std::wstring filePath(const std::wstring& url)
{
    CefURLParts parts;
    if (!CefParseURL(url, parts) || parts.scheme.ToWString() != L"file" || !parts.host.empty())
        return L"";
    std::wstring rest = parts.path.ToWString();
    while (!rest.empty() && rest[0] == L'/')
        rest.erase(0, 1);
    // Percent escapes are bytes of UTF-8.
    std::string bytes;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        // Two hex digits make one byte: %20 is 2 * 16 + 0 = 32, a space. A percent sign without
        // two hex digits after it is kept as it stands. The bytes are decoded together afterwards,
        // since one character may span several escapes, as %C3%A9 does.
        if (rest[i] == L'%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0)
        {
            bytes += (char)(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        }
        else
            bytes += CefString(std::wstring(1, rest[i])).ToString();
    }
    std::wstring path = CefString(bytes).ToWString();
    // Tested after decoding, so that an escaped colon or null is seen too; a null would end the
    // path early in the call below.
    if (path.size() < 3 || path[1] != L':' || path.find(L'\0') != std::wstring::npos)
        return L""; // only drive paths: no UNC shares or device paths
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    wchar_t full[MAX_PATH * 2];
    // Resolves "." and ".." by text alone, so the file need not exist. When the buffer is too
    // small the result is the size needed, hence the upper test.
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    if (n == 0 || n >= MAX_PATH * 2 || full[1] != L':')
        return L"";
    return full;
}

bool underInstallFolder(const std::wstring& url)
{
    std::wstring path = lower(filePath(url));
    if (path.empty())
        return false;
    std::wstring folder = lower(CefTalvoUtils::getModuleDir());
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    for (wchar_t& c : folder)
        if (c == L'/')
            c = L'\\';
    return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == L'\\';
}
} // namespace

bool decide(int browserId, const std::wstring& url);

// Returns an empty string when there is no origin, which `allowForTask` ignores and `decide`
// refuses.
std::wstring originOf(const std::wstring& url)
{
    CefURLParts parts;
    if (!CefParseURL(url, parts))
        return L"";
    const std::wstring scheme = parts.scheme.ToWString();
    if (scheme == L"file")
    {
        // A file page's origin is its folder: pages of one folder are one site, other folders others.
        std::wstring path = lower(filePath(url));
        const size_t slash = path.rfind(L'\\');
        if (slash == std::wstring::npos)
            return L"";
        path.resize(slash);
        for (wchar_t& c : path)
            if (c == L'\\')
                c = L'/';
        return L"file:///" + path;
    }
    if (scheme != L"http" && scheme != L"https")
        return L"";
    const std::wstring port = parts.port.ToWString();
    // A port is added only when the URL names one, so 8443 ends the origin in ":8443" and stands
    // apart from the same host without it.
    return scheme + L"://" + parts.host.ToWString() + (port.empty() ? L"" : L":" + port);
}

// `callerUrl` matters only for file targets, which need a caller under the install folder.
// `canonical` is written only on success and holds the parsed form, so the caller can load the
// very URL that was checked.
bool loadableUrl(const std::wstring& url, const std::wstring& callerUrl, std::wstring& canonical)
{
    CefURLParts parts;
    if (!CefParseURL(url, parts))
        return false;
    const std::wstring scheme = parts.scheme.ToWString();
    const bool web = (scheme == L"http" || scheme == L"https") && !parts.host.empty();
    if (!web && !(scheme == L"file" && underInstallFolder(callerUrl)))
        return false;
    canonical = parts.spec.ToWString();
    return true;
}

// Origins add up over calls for one client id; a repeated one changes nothing.
void allowForTask(int clientId, const std::wstring& url)
{
    std::wstring origin = originOf(url);
    if (origin.empty())
        return;
    std::lock_guard<std::mutex> hold(g_lock);
    taskOrigins()[clientId].insert(origin);
}

void forgetTask(int clientId)
{
    std::lock_guard<std::mutex> hold(g_lock);
    taskOrigins().erase(clientId);
}

// An unknown client id gives a message with an empty list, which on receipt leaves the browser
// with no allowed origins.
CefRefPtr<CefProcessMessage> originsMessage(int clientId)
{
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kMessageName);
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = taskOrigins().find(clientId);
    if (it != taskOrigins().end())
        for (const std::wstring& o : it->second)
            list->SetString(list->GetSize(), o);
    return message;
}

// False means the message is of another kind and nothing was changed.
bool takeOrigins(int browserId, CefRefPtr<CefProcessMessage> message)
{
    if (!message || message->GetName().ToString() != kMessageName)
        return false;
    std::vector<std::wstring> origins;
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    for (size_t i = 0; list && i < list->GetSize(); ++i)
        origins.push_back(list->GetString(i).ToWString());
    setBrowserOrigins(browserId, origins);
    return true;
}

void setBrowserOrigins(int browserId, const std::vector<std::wstring>& origins)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // Replaces the browser's whole set rather than adding to it.
    browserOrigins()[browserId] = std::set<std::wstring>(origins.begin(), origins.end());
    ++g_generation;
}

void forgetBrowser(int browserId)
{
    std::lock_guard<std::mutex> hold(g_lock);
    browserOrigins().erase(browserId);
    ++g_generation;
}

bool urlAllowed(int browserId, const std::wstring& url)
{
    // A page calls many times from the same frame: the last answer of this thread is kept while nothing changed.
    struct Last
    {
        // The shared counter starts at 1, so 0 makes a thread's first call work out its answer.
        unsigned generation = 0;
        int browserId = 0;
        std::wstring url;
        bool allowed = false;
    };
    thread_local Last last;
    // Read before deciding: if the origins change meanwhile, the answer is kept under the old
    // number and the next call decides afresh.
    const unsigned generation = g_generation.load();
    if (last.generation == generation && last.browserId == browserId && last.url == url)
        return last.allowed;
    const bool allowed = decide(browserId, url);
    last = Last{generation, browserId, url, allowed};
    return allowed;
}

// The install folder is tested before the lock is taken, as it needs neither map. Otherwise the
// URL's origin must be in this browser's set, and a browser without a set is refused.
bool decide(int browserId, const std::wstring& url)
{
    if (underInstallFolder(url))
        return true;
    std::wstring origin = originOf(url);
    if (origin.empty())
        return false;
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = browserOrigins().find(browserId);
    return it != browserOrigins().end() && it->second.count(origin) != 0;
}

// A context without a browser or frame has no URL to judge and is refused.
bool contextAllowed(CefRefPtr<CefV8Context> context)
{
    if (!context)
        return false;
    CefRefPtr<CefBrowser> browser = context->GetBrowser();
    CefRefPtr<CefFrame> frame = context->GetFrame();
    if (!browser || !frame)
        return false;
    return urlAllowed(browser->GetIdentifier(), frame->GetURL().ToWString());
}

bool fileUnderInstallFolder(const std::wstring& url)
{
    return underInstallFolder(url);
}
} // namespace pageorigin
