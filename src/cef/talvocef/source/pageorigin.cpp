#include "pageorigin.h"

#include "ceftalvoutils.h"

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

// The local path of a file URL, made absolute and without "..", or empty when it is not one.
std::wstring filePath(const std::wstring& url)
{
    if (lower(url.substr(0, 7)) != L"file://")
        return L"";
    std::wstring rest = url.substr(7);
    rest = rest.substr(0, rest.find_first_of(L"?#"));
    while (!rest.empty() && rest[0] == L'/')
        rest.erase(0, 1);
    // Percent escapes are bytes of UTF-8.
    std::string bytes;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] == L'%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0)
        {
            bytes += (char)(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        }
        else
            bytes += CefString(std::wstring(1, rest[i])).ToString();
    }
    std::wstring path = CefString(bytes).ToWString();
    if (path.size() < 3 || path[1] != L':' || path.find(L'\0') != std::wstring::npos)
        return L""; // only drive paths: no UNC shares or device paths
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    wchar_t full[MAX_PATH * 2];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    if (n == 0 || n >= MAX_PATH * 2)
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

std::wstring originOf(const std::wstring& url)
{
    std::wstring l = lower(url);
    if (l.rfind(L"file:", 0) == 0)
        return L"file://";
    size_t colon = l.find(L"://");
    if (colon == std::wstring::npos)
        return L"";
    std::wstring scheme = l.substr(0, colon);
    if (scheme != L"http" && scheme != L"https")
        return L"";
    std::wstring authority = l.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of(L"/?#\\"));
    size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos)
        authority = authority.substr(at + 1);
    if (authority.empty())
        return L"";
    const std::wstring defaultPort = scheme == L"http" ? L":80" : L":443";
    if (authority.size() > defaultPort.size() &&
        authority.compare(authority.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
        authority.resize(authority.size() - defaultPort.size());
    return scheme + L"://" + authority;
}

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
        unsigned generation = 0;
        int browserId = 0;
        std::wstring url;
        bool allowed = false;
    };
    thread_local Last last;
    const unsigned generation = g_generation.load();
    if (last.generation == generation && last.browserId == browserId && last.url == url)
        return last.allowed;
    const bool allowed = decide(browserId, url);
    last = Last{generation, browserId, url, allowed};
    return allowed;
}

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
