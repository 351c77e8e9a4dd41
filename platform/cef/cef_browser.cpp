// Browsers on the browser side (UI thread): creation, navigation with the load handler's calls in CEF's order,
// pages fetched on the IO thread (files, and http/https through WinINet), frames painted at the frame rate
// (windowless) or into a child window (windowed), closing, and the control pipe's page-side actions.
//
// Load order for a page: OnLoadingStateChange(true) -> OnAddressChange -> OnLoadStart -> the page's scripts
// run on the renderer side (title, tooltip and cursor changes arrive as they happen) -> OnLoadEnd(status) ->
// OnLoadingStateChange(false). A failed fetch: OnLoadingStateChange(true) -> OnAddressChange ->
// OnLoadError(code) -> OnLoadingStateChange(false). A navigation that replaces a load in progress reports
// OnLoadError(-3) for the old one first.
#include "channel.h"
#include "include/cef_app.h"
#include "include/cef_url.h"
#include "network.h"
#include "standin.h"

#include <windows.h>
#include <gdiplus.h>
#include <wininet.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>

namespace cefstandin
{
namespace
{
struct Fetched
{
    int error = 0; // 0, or a net error code
    int status = 0;
    std::string body;
    std::string mime;
    std::string url; // where the answer came from once redirects were followed; empty: the URL asked for
};

std::string scheme(const std::string& url);
std::string canonical(const std::string& url);
std::string resolve(const std::string& base, const std::string& ref);

// One journal line per script the browser side asks a page to run: "ExecuteJavaScript browser=B CODE".
void journalScript(int browser, const std::string& code)
{
    journal("ExecuteJavaScript browser=" + std::to_string(browser) + " " + code);
}

// One journal line per input event that reaches a page: "Input browser=B type=T" and its fields
// (x, y, button, key, dx, dy) in page (logical) coordinates.
void journalInput(const json& event)
{
    std::string line = "Input browser=" + std::to_string(event.value("b", 0)) + " type=" +
                       event.value("type", std::string());
    for (const char* field : {"x", "y", "button", "key", "dx", "dy"})
        if (event.contains(field))
            line += std::string(" ") + field + "=" + std::to_string(event[field].get<int>());
    journal(line);
}

std::wstring widen(const std::string& s)
{
    return CefString(s).ToWString();
}

std::string percentDecode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '%' && i + 2 < s.size() && isxdigit((unsigned char)s[i + 1]) && isxdigit((unsigned char)s[i + 2]))
        {
            out += (char)std::stoi(s.substr(i + 1, 2), nullptr, 16);
            i += 2;
        }
        else
            out += s[i];
    }
    return out;
}

std::string scheme(const std::string& url)
{
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return "";
    std::string s = url.substr(0, colon);
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    for (char c : s)
        if (!isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.')
            return "";
    return s;
}

std::string mimeOf(const std::string& path)
{
    size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext)
        c = (char)tolower((unsigned char)c);
    if (ext == "html" || ext == "htm")
        return "text/html";
    if (ext == "js")
        return "application/javascript";
    if (ext == "css")
        return "text/css";
    if (ext == "png")
        return "image/png";
    return "text/plain";
}

Fetched fetchFile(const std::string& url)
{
    Fetched f;
    // file:///C:/folder/page.html or file://C:/... ; query and fragment are not part of the path.
    std::string path = url.substr(5);
    while (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    path = path.substr(0, path.find_first_of("?#"));
    path = percentDecode(path);
    std::replace(path.begin(), path.end(), '/', '\\');
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        f.error = ERR_FILE_NOT_FOUND;
        return f;
    }
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        f.body.append(buffer, got);
    CloseHandle(h);
    f.status = 200;
    f.mime = mimeOf(path);
    return f;
}

// One request; a redirect is not followed but its target handed back in `location`.
Fetched fetchHttpOnce(const std::string& url, std::string& location)
{
    Fetched f;
    HINTERNET session = InternetOpenW(L"CefStandin", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!session)
    {
        f.error = ERR_FAILED;
        return f;
    }
    // One request per connection: a connection kept for reuse keeps a WinINet pool thread running into the
    // host's end, where Wine sometimes crashes while ending it.
    HINTERNET request = InternetOpenUrlW(session, widen(url).c_str(), L"Connection: close", (DWORD)-1,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
                                             INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT,
                                         0);
    if (!request)
    {
        DWORD e = GetLastError();
        f.error = e == ERROR_INTERNET_NAME_NOT_RESOLVED ? ERR_NAME_NOT_RESOLVED
                  : e == ERROR_INTERNET_TIMEOUT         ? ERR_TIMED_OUT
                  : e == ERROR_INTERNET_CANNOT_CONNECT  ? ERR_CONNECTION_REFUSED
                                                        : ERR_FAILED;
        InternetCloseHandle(session);
        return f;
    }
    DWORD status = 0, size = sizeof status;
    HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    f.status = (int)status;
    wchar_t type[256] = {};
    size = sizeof type;
    if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_TYPE, type, &size, nullptr))
        f.mime = narrow(std::wstring(type).substr(0, std::wstring(type).find(L';')));
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)
    {
        std::wstring target(4096, L'\0');
        size = (DWORD)(target.size() * sizeof(wchar_t));
        if (HttpQueryInfoW(request, HTTP_QUERY_LOCATION, &target[0], &size, nullptr))
            location = narrow(target.substr(0, size / sizeof(wchar_t)));
    }
    char buffer[65536];
    DWORD got = 0;
    while (location.empty() && InternetReadFile(request, buffer, sizeof buffer, &got) && got > 0)
        f.body.append(buffer, got);
    InternetCloseHandle(request);
    InternetCloseHandle(session);
    return f;
}

// As in CEF, a redirect is followed by the browser and the document is the final URL's: its address is the one
// the page shows and is judged by. Up to 20 redirects, and only to http and https (a web server cannot send the
// browser to a local file).
Fetched fetchHttp(const std::string& url)
{
    const int kMaxRedirects = 20;
    std::string at = url;
    for (int hops = 0;; ++hops)
    {
        std::string location;
        Fetched f = fetchHttpOnce(at, location);
        f.url = at;
        if (f.error || location.empty())
            return f;
        const std::string next = canonical(resolve(at, location));
        const std::string s = scheme(next);
        Fetched refused;
        refused.url = at;
        refused.error = hops == kMaxRedirects ? ERR_TOO_MANY_REDIRECTS
                        : (s != "http" && s != "https") ? ERR_UNSAFE_REDIRECT
                                                        : ERR_NONE;
        if (refused.error)
            return refused;
        journal("Redirect status=" + std::to_string(f.status) + " from=" + at + " to=" + next);
        at = next;
    }
}

Fetched fetch(const std::string& url)
{
    std::string s = scheme(url);
    if (s == "file")
        return fetchFile(url);
    if (s == "http" || s == "https")
        return fetchHttp(url);
    Fetched f;
    if (url == "about:blank")
    {
        f.status = 200;
        f.mime = "text/html";
        return f;
    }
    f.error = ERR_UNKNOWN_URL_SCHEME;
    return f;
}

std::string errorText(int code)
{
    switch (code)
    {
    case ERR_ABORTED:
        return "net::ERR_ABORTED";
    case ERR_FILE_NOT_FOUND:
        return "net::ERR_FILE_NOT_FOUND";
    case ERR_TIMED_OUT:
        return "net::ERR_TIMED_OUT";
    case ERR_CONNECTION_REFUSED:
        return "net::ERR_CONNECTION_REFUSED";
    case ERR_NAME_NOT_RESOLVED:
        return "net::ERR_NAME_NOT_RESOLVED";
    case ERR_UNKNOWN_URL_SCHEME:
        return "net::ERR_UNKNOWN_URL_SCHEME";
    case ERR_TOO_MANY_REDIRECTS:
        return "net::ERR_TOO_MANY_REDIRECTS";
    case ERR_UNSAFE_REDIRECT:
        return "net::ERR_UNSAFE_REDIRECT";
    default:
        return "net::ERR_FAILED";
    }
}

// The URL as the browser reads it (include/cef_url.h); a text that is no URL stays as it is and fails to load.
std::string canonical(const std::string& url)
{
    CefURLParts parts;
    return CefParseURL(url, parts) ? parts.spec.ToString() : url;
}

// Resolves a script's src against the page's URL.
std::string resolve(const std::string& base, const std::string& ref)
{
    if (!scheme(ref).empty())
        return ref;
    if (ref.rfind("//", 0) == 0)
        return scheme(base) + ":" + ref;
    std::string root = base.substr(0, base.find_first_of("?#"));
    if (!ref.empty() && ref[0] == '/')
    {
        size_t start = root.find("://");
        size_t slash = start == std::string::npos ? std::string::npos : root.find('/', start + 3);
        return (slash == std::string::npos ? root : root.substr(0, slash)) + ref;
    }
    return root.substr(0, root.rfind('/') + 1) + ref;
}

// The src attributes of a page's script elements, in document order.
std::vector<std::string> scriptSources(const std::string& html)
{
    std::vector<std::string> out;
    std::string lower = html;
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    size_t at = 0;
    while ((at = lower.find("<script", at)) != std::string::npos)
    {
        size_t end = lower.find('>', at);
        if (end == std::string::npos)
            break;
        std::string tag = lower.substr(at, end - at);
        size_t src = tag.find("src=");
        if (src != std::string::npos && src + 4 < tag.size())
        {
            char quote = tag[src + 4];
            size_t from = at + src + 4 + ((quote == '"' || quote == '\'') ? 1 : 0);
            size_t to = (quote == '"' || quote == '\'') ? html.find(quote, from) : html.find_first_of(" >", from);
            if (to != std::string::npos && to <= end)
                out.push_back(html.substr(from, to - from));
        }
        at = end;
    }
    return out;
}

class BrowserImpl;

class FrameImpl : public CefFrame
{
public:
    explicit FrameImpl(BrowserImpl* browser) : m_browser(browser) {}
    bool IsValid() override { return m_browser != nullptr; }
    bool IsMain() override { return true; }
    bool IsFocused() override { return true; }
    CefString GetName() override { return CefString(); }
    int64_t GetIdentifier() override;
    CefRefPtr<CefFrame> GetParent() override { return nullptr; }
    CefString GetURL() override;
    CefRefPtr<CefBrowser> GetBrowser() override;
    void LoadURL(const CefString& url) override;
    void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) override;
    CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
    void detach() { m_browser = nullptr; }
    IMPLEMENT_REFCOUNTING(FrameImpl);

private:
    BrowserImpl* m_browser;
};

std::map<int, CefRefPtr<BrowserImpl>>& browsers()
{
    static auto* map = new std::map<int, CefRefPtr<BrowserImpl>>;
    return *map;
}
// Off-screen frames are paced by a clock thread of its own at exact deadlines. The system's window timers fire
// no faster than every 10 ms and drift late by a few milliseconds each time, which kept an animated page well
// under its frame rate. The clock only posts a tick to the UI thread, and at most one per browser is waiting
// there, so a busy UI thread is never flooded: a late frame is simply the next one.
class FrameClock
{
public:
    void add(int browser, int rate)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started)
        {
            HANDLE h = CreateThread(nullptr, 0, &FrameClock::run, this, 0, nullptr);
            if (!h)
                return;
            CloseHandle(h); // never joined: the clock lives as long as the process
            m_started = true;
        }
        const double period = 1000.0 / rate;
        m_entries[browser] = Entry{period, nowMs() + period, false};
        m_wake.notify_one();
    }

    void remove(int browser)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.erase(browser);
    }

    // Called on the UI thread as a tick is taken: the next one may be posted.
    bool take(int browser)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(browser);
        if (it == m_entries.end())
            return false;
        it->second.pending = false;
        return true;
    }

private:
    struct Entry
    {
        double period;
        double due;
        bool pending;
    };

    static double nowMs()
    {
        static const LARGE_INTEGER freq = [] {
            LARGE_INTEGER f;
            QueryPerformanceFrequency(&f);
            return f;
        }();
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return (double)t.QuadPart * 1000.0 / (double)freq.QuadPart;
    }

    static DWORD WINAPI run(void* self)
    {
        static_cast<FrameClock*>(self)->loop();
        return 0;
    }

    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<int, Entry> m_entries;
    bool m_started = false;
};

FrameClock& frameClock()
{
    static auto* clock = new FrameClock;
    return *clock;
}
int g_nextBrowserId = 1;
ULONG_PTR g_gdiplusToken = 0;

cef_color_t parseColour(const std::string& text, bool& ok);

class BrowserImpl : public CefBrowser, public CefBrowserHost
{
public:
    BrowserImpl(int id, const CefWindowInfo& info, CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
                bool popup)
        : m_id(id), m_info(info), m_client(client), m_settings(settings), m_popup(popup)
    {
        m_frame = new FrameImpl(this);
        m_background = settings.background_color ? settings.background_color : 0xFFFFFFFF;
    }

    // ---- CefBrowser
    CefRefPtr<CefBrowserHost> GetHost() override { return this; }
    bool CanGoBack() override { return m_historyAt > 0; }
    void GoBack() override
    {
        if (CanGoBack())
            navigate(m_history[--m_historyAt], false);
    }
    bool CanGoForward() override { return m_historyAt + 1 < m_history.size(); }
    void GoForward() override
    {
        if (CanGoForward())
            navigate(m_history[++m_historyAt], false);
    }
    bool IsLoading() override { return m_loading; }
    void Reload() override { navigate(m_url, false); }
    void ReloadIgnoreCache() override { Reload(); }
    void StopLoad() override
    {
        journal("StopLoad browser=" + std::to_string(m_id));
        if (m_loading)
            abortLoad();
    }
    int GetIdentifier() override { return m_id; }
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == m_id; }
    bool IsPopup() override { return m_popup; }
    bool HasDocument() override { return m_hasDocument; }
    CefRefPtr<CefFrame> GetMainFrame() override { return m_frame.get(); }
    CefRefPtr<CefFrame> GetFocusedFrame() override { return m_frame.get(); }
    size_t GetFrameCount() override { return 1; }
    bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override
    {
        if (target != PID_RENDERER || !message || m_closed)
            return false;
        toRenderer({{"k", "msg"}, {"b", m_id}, {"name", message->GetName().ToString()},
                    {"args", listToJson(message->GetArgumentList())}});
        return true;
    }

    // ---- CefBrowserHost
    CefRefPtr<CefBrowser> GetBrowser() override { return this; }
    void CloseBrowser(bool force) override
    {
        CefRefPtr<BrowserImpl> self(this);
        CefPostTask(TID_UI, CefCreateClosureTask([self, force] { self->close(force); }));
    }
    void SetFocus(bool focus) override
    {
        m_focused = focus;
        // A windowed browser takes the keyboard focus into its own window, as CEF does.
        if (focus && m_window && !m_info.windowless_rendering_enabled && IsWindow(m_window))
            ::SetFocus(m_window);
    }
    HWND GetWindowHandle() override { return m_window; }
    HWND GetOpenerWindowHandle() override { return nullptr; }
    CefRefPtr<CefClient> GetClient() override { return m_client; }
    void ShowDevTools(const CefWindowInfo& info, CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
                      const CefPoint&) override;
    void CloseDevTools() override { journal("CloseDevTools browser=" + std::to_string(m_id)); }
    bool IsWindowRenderingDisabled() override { return m_info.windowless_rendering_enabled != 0; }
    void WasResized() override { invalidateAll(); }
    void WasHidden(bool hidden) override
    {
        m_hidden = hidden;
        if (!hidden)
            invalidateAll();
    }
    void NotifyScreenInfoChanged() override { invalidateAll(); }
    void Invalidate(PaintElementType) override { invalidateAll(); }
    void SendKeyEvent(const CefKeyEvent& e) override
    {
        // The character a key types is part of its press (the page sees it as a keydown): "char" tells them apart.
        deliverInput({{"k", "input"}, {"b", m_id}, {"type", e.type == KEYEVENT_KEYUP ? "keyup" : "keydown"},
                    {"key", e.windows_key_code}, {"char", e.type == KEYEVENT_CHAR}});
    }
    void SendMouseClickEvent(const CefMouseEvent& e, MouseButtonType button, bool up, int) override
    {
        deliverInput({{"k", "input"}, {"b", m_id}, {"type", up ? "mouseup" : "mousedown"}, {"x", e.x}, {"y", e.y},
                    {"button", (int)button}});
        if (up && button == MBT_LEFT)
            deliverInput({{"k", "input"}, {"b", m_id}, {"type", "click"}, {"x", e.x}, {"y", e.y}, {"button", 0}});
    }
    void SendMouseMoveEvent(const CefMouseEvent& e, bool leave) override
    {
        deliverInput({{"k", "input"}, {"b", m_id}, {"type", leave ? "mouseleave" : "mousemove"}, {"x", e.x},
                    {"y", e.y}});
    }
    void SendMouseWheelEvent(const CefMouseEvent& e, int dx, int dy) override
    {
        deliverInput({{"k", "input"}, {"b", m_id}, {"type", "wheel"}, {"x", e.x}, {"y", e.y}, {"dx", dx}, {"dy", dy}});
    }
    void SendFocusEvent(bool setFocus) override
    {
        deliverInput({{"k", "input"}, {"b", m_id}, {"type", setFocus ? "focus" : "blur"}});
    }
    void SendCaptureLostEvent() override { journal("CaptureLost browser=" + std::to_string(m_id)); }
    void NotifyMoveOrResizeStarted() override {}
    int GetWindowlessFrameRate() override { return frameRate(); }
    void DragTargetDragEnter(CefRefPtr<CefDragData> data, const CefMouseEvent& e, DragOperationsMask ops) override
    {
        journal("DragEnter browser=" + std::to_string(m_id) + " x=" + std::to_string(e.x) + " y=" +
                std::to_string(e.y) + " ops=" + std::to_string((int)ops) +
                (data ? " text=" + data->GetFragmentText().ToString() + " link=" + data->GetLinkURL().ToString() : ""));
        m_dragOps = ops;
        m_dragData = data;
    }
    void DragTargetDragOver(const CefMouseEvent&, DragOperationsMask ops) override
    {
        m_dragOps = ops;
        // The page takes a copy where it may, else a move, else a link.
        DragOperation answer = (ops & DRAG_OPERATION_COPY) ? DRAG_OPERATION_COPY
                               : (ops & DRAG_OPERATION_MOVE) ? DRAG_OPERATION_MOVE
                               : (ops & DRAG_OPERATION_LINK) ? DRAG_OPERATION_LINK
                                                             : DRAG_OPERATION_NONE;
        m_dragAnswer = answer;
        if (CefRefPtr<CefRenderHandler> r = m_client->GetRenderHandler())
            r->UpdateDragCursor(this, answer);
    }
    void DragTargetDragLeave() override
    {
        journal("DragLeave browser=" + std::to_string(m_id));
        m_dragData = nullptr;
    }
    void DragTargetDrop(const CefMouseEvent& e) override
    {
        // What the page receives: one line with every part of the drag data (JSON strings) and the operation.
        json drop = {{"op", (int)m_dragAnswer}};
        if (m_dragData)
        {
            std::vector<CefString> files;
            m_dragData->GetFileNames(files);
            json names = json::array();
            for (const CefString& f : files)
                names.push_back(f.ToString());
            drop["files"] = names;
            drop["text"] = m_dragData->GetFragmentText().ToString();
            drop["html"] = m_dragData->GetFragmentHtml().ToString();
            drop["base"] = m_dragData->GetFragmentBaseURL().ToString();
            drop["link"] = m_dragData->GetLinkURL().ToString();
            drop["title"] = m_dragData->GetLinkTitle().ToString();
        }
        journal("Drop browser=" + std::to_string(m_id) + " x=" + std::to_string(e.x) + " y=" + std::to_string(e.y) +
                " data=" + drop.dump());
        m_dragData = nullptr;
    }
    void DragSourceEndedAt(int, int, DragOperationsMask) override {}
    void DragSourceSystemDragEnded() override {}

    // ---- the stand-in's own
    // Input for the page: journalled (so tests see what reached the page, at which page coordinates), then
    // carried to the renderer side.
    void deliverInput(const json& event)
    {
        journalInput(event);
        toRenderer(event);
    }
    void start(const std::string& url);
    void navigate(const std::string& url, bool addToHistory);
    // A javascript: URL belongs to the document that asked for it (`doc`, the load that made it): it runs there
    // and is dropped on the renderer side once that document is gone, as in CEF.
    void runScriptUrl(const std::string& url, int doc);
    void fetched(int seq, const std::string& url, const Fetched& page, const std::map<std::string, std::string>& scripts);
    void throughFilter(const std::string& url, Fetched& response);
    void documentDone(int seq);
    void abortLoad();
    // The renderer process ended: the document and any load in progress are gone with it.
    void rendererGone()
    {
        if (m_closed)
            return;
        ++m_seq; // what is still on its way for the old load is dropped
        m_loading = false;
        m_hasDocument = false;
        m_docSeq = 0;
    }
    bool closed() const { return m_closed; }
    void close(bool force);
    void paintTick();
    void pageChanged(const json& message);
    void popup(const std::string& url, bool userGesture);
    void sameDocument(const std::string& url, int doc);
    void addToHistory(const std::string& url);
    void contextMenu(int flags);
    void menuCommand(int commandId);
    void invalidateAll()
    {
        m_dirty = true;
        m_dirtyAll = true;
        if (m_window && !m_info.windowless_rendering_enabled)
            InvalidateRect(m_window, nullptr, FALSE);
    }
    std::string url() const { return m_url; }
    void drawPage(Gdiplus::Graphics& g, int width, int height);
    void drawTitle(Gdiplus::Graphics& g, int width);
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    IMPLEMENT_REFCOUNTING(BrowserImpl);

private:
    int frameRate() const
    {
        int rate = m_settings.windowless_frame_rate;
        return rate < 1 ? 30 : (rate > 60 ? 60 : rate);
    }

    int m_id;
    CefWindowInfo m_info;
    CefRefPtr<CefClient> m_client;
    CefBrowserSettings m_settings;
    bool m_popup;
    CefRefPtr<FrameImpl> m_frame;
    HWND m_window = nullptr;
    bool m_clocked = false; // ticked by the frame clock
    std::string m_url;
    static constexpr size_t kMaxHistoryEntries = 50;
    std::vector<std::string> m_history; // the newest kMaxHistoryEntries addresses loaded
    size_t m_historyAt = 0;
    int m_seq = 0;
    int m_docSeq = 0; // the load whose document went to the renderer side last (0: none)
    bool m_loading = false;
    int m_status = 0;
    bool m_hasDocument = false;
    bool m_closed = false;
    bool m_hidden = false;
    bool m_focused = false;
    bool m_dirty = true;
    bool m_dirtyAll = true;
    bool m_paintHeld = true; // until the first document is ready
    int m_lastWidth = 0, m_lastHeight = 0;
    std::vector<uint32_t> m_pixels; // the view, one ARGB value a pixel
    cef_color_t m_background;
    std::wstring m_title;
    CursorType m_cursorType = CT_POINTER; // the cursor the client was told of last, once m_cursorReported
    bool m_cursorReported = false;
    int m_dragOps = 0;
    DragOperation m_dragAnswer = DRAG_OPERATION_NONE;
    CefRefPtr<CefDragData> m_dragData;

public:
    static constexpr int kTitleBand = 40;
};

int64_t FrameImpl::GetIdentifier()
{
    return m_browser ? (int64_t)m_browser->GetIdentifier() * 1000 : -1;
}

CefString FrameImpl::GetURL()
{
    return m_browser ? CefString(m_browser->url()) : CefString();
}

CefRefPtr<CefBrowser> FrameImpl::GetBrowser()
{
    return m_browser;
}

void FrameImpl::LoadURL(const CefString& url)
{
    if (!m_browser)
        return;
    CefRefPtr<BrowserImpl> b(m_browser);
    std::string u = url.ToString();
    if (CefCurrentlyOn(TID_UI))
        b->navigate(u, true);
    else
        CefPostTask(TID_UI, CefCreateClosureTask([b, u] { b->navigate(u, true); }));
}

void FrameImpl::ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine)
{
    if (m_browser)
        journalScript(m_browser->GetIdentifier(), code.ToString());
    if (m_browser)
        toRenderer({{"k", "js"}, {"b", m_browser->GetIdentifier()}, {"code", code.ToString()},
                    {"url", scriptUrl.ToString()}, {"line", startLine}});
}

void FrameClock::loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        if (m_entries.empty())
        {
            m_wake.wait(lock);
            continue;
        }
        double now = nowMs();
        double next = now + 1000;
        for (auto& e : m_entries)
        {
            Entry& entry = e.second;
            if (entry.due <= now)
            {
                if (!entry.pending)
                {
                    entry.pending = true;
                    const int id = e.first;
                    CefPostTask(TID_UI, CefCreateClosureTask([id] {
                        if (!frameClock().take(id))
                            return;
                        auto b = browsers().find(id);
                        if (b != browsers().end())
                            b->second->paintTick();
                    }));
                }
                // Deadlines keep their phase; slots missed while the machine stalled are skipped, not made up.
                entry.due += entry.period;
                if (entry.due <= now)
                    entry.due += entry.period * std::ceil((now - entry.due) / entry.period + 1e-9);
            }
            next = std::min(next, entry.due);
        }
        const double wait = next - nowMs();
        if (wait > 0)
            m_wake.wait_for(lock, std::chrono::microseconds((long long)(wait * 1000)));
    }
}

void BrowserImpl::start(const std::string& url)
{
    if (m_info.windowless_rendering_enabled)
    {
        frameClock().add(m_id, frameRate());
        m_clocked = true;
    }
    else
    {
        static bool registered = false;
        if (!registered)
        {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = windowProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.lpszClassName = L"CefStandinBrowserWindow";
            RegisterClassW(&wc);
            registered = true;
        }
        DWORD style = m_info.style ? m_info.style : (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
        m_window = CreateWindowExW(m_info.ex_style, L"CefStandinBrowserWindow", m_info.window_name.c_str(), style,
                                   m_info.x, m_info.y, m_info.width, m_info.height, m_info.parent_window, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        if (m_window)
            SetWindowLongPtrW(m_window, GWLP_USERDATA, m_id);
    }
    journal("CreateBrowser browser=" + std::to_string(m_id) +
            (m_info.windowless_rendering_enabled ? " windowless" : " windowed") +
            " frame_rate=" + std::to_string(frameRate()) + " url=" + url);
    toRenderer({{"k", "created"}, {"b", m_id}});
    if (CefRefPtr<CefLifeSpanHandler> h = m_client->GetLifeSpanHandler())
        h->OnAfterCreated(this);
    navigate(url, true);
}

void BrowserImpl::addToHistory(const std::string& url)
{
    if (!m_history.empty())
        m_history.resize(m_historyAt + 1);
    m_history.push_back(url);
    // As in browsers, the oldest entries go once the list is full, so a page that navigates for ever does
    // not keep every address it went through.
    if (m_history.size() > kMaxHistoryEntries)
        m_history.erase(m_history.begin(), m_history.end() - (std::ptrdiff_t)kMaxHistoryEntries);
    m_historyAt = m_history.size() - 1;
}

void BrowserImpl::navigate(const std::string& requested, bool addToHistory)
{
    if (m_closed)
        return;
    const std::string url = canonical(requested);
    std::string s = scheme(url);
    if (s == "javascript")
    {
        // Asked for by the browser process: the document shown now is the one it was meant for.
        runScriptUrl(url, m_docSeq);
        return;
    }
    if (s != "http" && s != "https" && s != "file" && url != "about:blank" && !s.empty() && s != "devtools")
    {
        // A scheme the browser cannot load is an external protocol: the client decides, the system would open it.
        bool allow = false;
        if (CefRefPtr<CefRequestHandler> h = m_client->GetRequestHandler())
            h->OnProtocolExecution(this, url, allow);
        journal("ProtocolExecution browser=" + std::to_string(m_id) + " url=" + url +
                " allow=" + (allow ? "true" : "false"));
        return;
    }
    // A renderer process that ended is replaced for the next navigation, as in CEF.
    ensureRendererProcess();
    if (m_loading)
        abortLoad();
    if (addToHistory)
        this->addToHistory(url);
    m_url = url;
    m_loading = true;
    int seq = ++m_seq;
    CefRefPtr<CefLoadHandler> load = m_client->GetLoadHandler();
    if (load)
        load->OnLoadingStateChange(this, true, CanGoBack(), CanGoForward());
    if (CefRefPtr<CefDisplayHandler> d = m_client->GetDisplayHandler())
        d->OnAddressChange(this, m_frame.get(), url);
    CefRefPtr<BrowserImpl> self(this);
    if (s == "devtools")
    {
        Fetched page;
        page.status = 200;
        page.body = "<html><head><title>Developer Tools</title></head><body style=\"background:#242424\"></body></html>";
        fetched(seq, url, page, {});
        return;
    }
    CefPostTask(TID_IO, CefCreateClosureTask([self, seq, url] {
        Fetched page = fetch(url);
        // After redirects the document is the final URL's: its scripts are resolved against it.
        const std::string at = page.url.empty() ? url : page.url;
        std::map<std::string, std::string> scripts;
        if (!page.error)
            self->throughFilter(at, page);
        if (!page.error)
            for (const std::string& src : scriptSources(page.body))
            {
                std::string full = resolve(at, src);
                Fetched script = fetch(full);
                if (!script.error)
                    self->throughFilter(full, script);
                if (!script.error && script.status < 400)
                    scripts[src] = script.body;
            }
        CefPostTask(TID_UI, CefCreateClosureTask([self, seq, at, page, scripts] { self->fetched(seq, at, page, scripts); }));
    }));
}

// The network road of one response (IO thread): the client's response filter sees its bytes in chunks and
// what it hands on is what the page gets; then the load's completion.
void BrowserImpl::throughFilter(const std::string& url, Fetched& response)
{
    CefRefPtr<CefRequestHandler> r = m_client->GetRequestHandler();
    if (!r)
        return;
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    CefRefPtr<CefResponse> head = CefResponse::Create();
    head->SetStatus(response.status);
    head->SetMimeType(response.mime);
    head->SetHeader(L"Content-Length", std::to_wstring(response.body.size()));
    CefRefPtr<CefResponseFilter> filter = r->GetResourceResponseFilter(this, m_frame.get(), request, head);
    bool ok = cefstandin::filterResponse(filter, response.body);
    if (!ok)
    {
        journal("FilterFailed browser=" + std::to_string(m_id) + " url=" + url);
        response.error = ERR_FAILED;
    }
    r->OnResourceLoadComplete(this, m_frame.get(), request, head, ok ? UR_SUCCESS : UR_FAILED,
                              ok ? (int64_t)response.body.size() : 0);
}

void BrowserImpl::fetched(int seq, const std::string& url, const Fetched& page,
                          const std::map<std::string, std::string>& scripts)
{
    if (seq != m_seq || m_closed)
        return; // replaced or closed meanwhile
    if (url != m_url)
    {
        // Redirected: the address is the final URL's, in the history as well.
        if (m_historyAt < m_history.size() && m_history[m_historyAt] == m_url)
            m_history[m_historyAt] = url;
        m_url = url;
        if (CefRefPtr<CefDisplayHandler> d = m_client->GetDisplayHandler())
            d->OnAddressChange(this, m_frame.get(), url);
    }
    CefRefPtr<CefLoadHandler> load = m_client->GetLoadHandler();
    if (page.error)
    {
        m_loading = false;
        journal("LoadError browser=" + std::to_string(m_id) + " code=" + std::to_string(page.error) + " url=" + url);
        if (load)
        {
            load->OnLoadError(this, m_frame.get(), (ErrorCode)page.error, errorText(page.error), url);
            load->OnLoadingStateChange(this, false, CanGoBack(), CanGoForward());
        }
        return;
    }
    m_status = page.status;
    m_hasDocument = true;
    if (load)
        load->OnLoadStart(this, m_frame.get());
    json scriptMap = json::object();
    for (const auto& [src, text] : scripts)
        scriptMap[src] = text;
    // Pages without a background of their own show the browser's.
    m_background = m_settings.background_color ? m_settings.background_color : 0xFFFFFFFF;
    m_title = widen(url);
    // Nothing is painted until the document is ready, so the first frame already shows the page.
    m_paintHeld = true;
    m_docSeq = seq;
    toRenderer({{"k", "load"}, {"b", m_id}, {"seq", seq}, {"url", url}, {"html", page.body}, {"scripts", scriptMap}});
    // The line marks the commit; an address of tens of thousands of characters would make every journal line
    // kept in the process that long, so it names the first 256 only.
    journal("Commit browser=" + std::to_string(m_id) + " url=" + url.substr(0, 256));
}

void BrowserImpl::runScriptUrl(const std::string& url, int doc)
{
    const std::string code = percentDecode(url.substr(11));
    journalScript(m_id, code);
    toRenderer({{"k", "js"}, {"b", m_id}, {"code", code}, {"url", url}, {"line", 1}, {"doc", doc}});
}

void BrowserImpl::documentDone(int seq)
{
    if (seq != m_seq || !m_loading || m_closed)
        return;
    m_loading = false;
    m_paintHeld = false;
    invalidateAll();
    journal("LoadEnd browser=" + std::to_string(m_id) + " status=" + std::to_string(m_status) + " url=" + m_url);
    if (CefRefPtr<CefLoadHandler> load = m_client->GetLoadHandler())
    {
        load->OnLoadEnd(this, m_frame.get(), m_status);
        load->OnLoadingStateChange(this, false, CanGoBack(), CanGoForward());
    }
    // The first frame of a document comes as soon as it is ready, as a browser paints after its first layout,
    // not at the next tick of the frame timer.
    if (m_info.windowless_rendering_enabled)
        paintTick();
}

void BrowserImpl::abortLoad()
{
    ++m_seq; // what is still on its way for the old load is dropped
    m_loading = false;
    if (CefRefPtr<CefLoadHandler> load = m_client->GetLoadHandler())
        load->OnLoadError(this, m_frame.get(), ERR_ABORTED, errorText(ERR_ABORTED), m_url);
}

void BrowserImpl::close(bool force)
{
    if (m_closed)
        return;
    CefRefPtr<CefLifeSpanHandler> life = m_client->GetLifeSpanHandler();
    bool keep = life && life->DoClose(this);
    journal("CloseBrowser browser=" + std::to_string(m_id) + " force=" + (force ? "1" : "0") +
            " doClose=" + (keep ? "true" : "false"));
    m_closed = true;
    m_loading = false;
    if (m_clocked)
    {
        frameClock().remove(m_id);
        m_clocked = false;
    }
    toRenderer({{"k", "destroyed"}, {"b", m_id}});
    if (m_window)
    {
        HWND w = m_window;
        m_window = nullptr;
        DestroyWindow(w);
    }
    if (life)
        life->OnBeforeClose(this);
    m_frame->detach();
    CefRefPtr<BrowserImpl> keepAlive(this);
    browsers().erase(m_id);
}

void BrowserImpl::drawPage(Gdiplus::Graphics& g, int width, int height)
{
    g.Clear(Gdiplus::Color(m_background));
    drawTitle(g, width);
    (void)height;
}

void BrowserImpl::drawTitle(Gdiplus::Graphics& g, int width)
{
    using namespace Gdiplus;
    // The title on a band of its own at the top, in the colour that stands out from the background.
    int r = (m_background >> 16) & 0xFF, gr = (m_background >> 8) & 0xFF, b = m_background & 0xFF;
    bool dark = r * 299 + gr * 587 + b * 114 < 128000;
    SolidBrush ink(dark ? Color(255, 255, 255, 255) : Color(255, 0, 0, 0));
    FontFamily family(L"Arial");
    Font font(family.IsAvailable() ? &family : FontFamily::GenericSansSerif(), 16, FontStyleRegular, UnitPixel);
    RectF box(8, 8, (REAL)(width > 16 ? width - 16 : 0), (REAL)kTitleBand - 8);
    g.DrawString(m_title.c_str(), (INT)m_title.size(), &font, box, nullptr, &ink);
}

void BrowserImpl::paintTick()
{
    if (m_closed || m_hidden || m_paintHeld || !m_dirty)
        return;
    CefRefPtr<CefRenderHandler> render = m_client->GetRenderHandler();
    if (!render)
        return;
    CefRect view;
    if (!render->GetViewRect(this, view) || view.width <= 0 || view.height <= 0)
        return;
    // Views are capped as a screen would be; the size is computed in 64 bits.
    int width = std::min(view.width, 16384), height = std::min(view.height, 16384);
    bool full = m_dirtyAll || width != m_lastWidth || height != m_lastHeight;
    // The background is filled here and only the title band goes through GDI+: clearing a whole 1920x1080 view
    // with GDI+ took about 20 ms, more than a frame at 60 a second. The pixels are those drawPage gives.
    const size_t count = (size_t)width * (size_t)height;
    m_pixels.resize(count);
    std::fill(m_pixels.begin(), m_pixels.end(), (uint32_t)m_background);
    {
        const int band = std::min(height, (int)kTitleBand);
        Gdiplus::Bitmap bitmap(width, band, width * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(m_pixels.data()));
        Gdiplus::Graphics g(&bitmap);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintSingleBitPerPixelGridFit);
        drawTitle(g, width);
    }
    RectList dirty;
    dirty.push_back(full ? CefRect(0, 0, width, height) : CefRect(0, 0, width, std::min(height, (int)kTitleBand)));
    m_dirty = m_dirtyAll = false;
    m_lastWidth = width;
    m_lastHeight = height;
    render->OnPaint(this, PET_VIEW, dirty, m_pixels.data(), width, height);
}

LRESULT CALLBACK BrowserImpl::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        auto it = browsers().find((int)GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (it != browsers().end())
        {
            RECT rc;
            GetClientRect(hwnd, &rc);
            Gdiplus::Graphics g(dc);
            it->second->drawPage(g, rc.right, rc.bottom);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    // A press in a page gives the page the keyboard focus.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)
        ::SetFocus(hwnd);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The cursor of a type, loaded the first time it is asked for and kept for the process, as CEF keeps the cursors
// it hands out: a type always comes with the same handle, and a page changing its cursor costs no load.
// UI thread.
size_t g_cursorLoads = 0;
HCURSOR cursorOf(CursorType type)
{
    static std::map<CursorType, HCURSOR> loaded;
    auto it = loaded.find(type);
    if (it != loaded.end())
        return it->second;
    LPCWSTR id = type == CT_HAND ? IDC_HAND : type == CT_CROSS ? IDC_CROSS : type == CT_IBEAM ? IDC_IBEAM
                 : type == CT_WAIT ? IDC_WAIT : type == CT_HELP ? IDC_HELP : IDC_ARROW;
    HCURSOR cursor = (HCURSOR)LoadImageW(nullptr, id, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE);
    ++g_cursorLoads;
    if (cursor)
        loaded[type] = cursor;
    return cursor;
}

void BrowserImpl::pageChanged(const json& m)
{
    std::string kind = m.value("k", "");
    if (kind == "title")
    {
        journal("TitleChange browser=" + std::to_string(m_id) + " title=" + m.value("v", ""));
        m_title = widen(m.value("v", ""));
        m_dirty = true;
        if (m_window && !m_info.windowless_rendering_enabled)
            InvalidateRect(m_window, nullptr, FALSE);
        if (CefRefPtr<CefDisplayHandler> d = m_client->GetDisplayHandler())
            d->OnTitleChange(this, m_title);
    }
    else if (kind == "bg")
    {
        bool ok = false;
        cef_color_t c = parseColour(m.value("v", ""), ok);
        if (ok)
        {
            m_background = c;
            invalidateAll();
        }
    }
    else if (kind == "tooltip")
    {
        CefString text(m.value("v", ""));
        if (CefRefPtr<CefDisplayHandler> d = m_client->GetDisplayHandler())
            d->OnTooltip(this, text);
    }
    else if (kind == "cursor")
    {
        std::string v = m.value("v", "");
        CursorType type = v == "pointer" ? CT_HAND : v == "crosshair" ? CT_CROSS : v == "text" ? CT_IBEAM
                          : v == "wait"  ? CT_WAIT : v == "help" ? CT_HELP : CT_POINTER;
        // As in CEF, the client hears of the cursor when it changes, not each time the page sets it.
        if (m_cursorReported && type == m_cursorType)
            return;
        m_cursorReported = true;
        m_cursorType = type;
        if (CefRefPtr<CefRenderHandler> r = m_client->GetRenderHandler())
            r->OnCursorChange(this, cursorOf(type), type, CefCursorInfo());
    }
    else if (kind == "console")
    {
        std::string text = m.value("v", "");
        journal("Console browser=" + std::to_string(m_id) + " " + text);
        if (CefRefPtr<CefDisplayHandler> d = m_client->GetDisplayHandler())
            d->OnConsoleMessage(this, text, m_url, 0);
    }
    else if (kind == "popup")
        popup(m.value("v", ""), m.value("g", false));
    else if (kind == "popupblocked")
        journal("PopupBlocked browser=" + std::to_string(m_id)); // the first of a run; the rest are only counted
    else if (kind == "samedocument")
        sameDocument(m.value("v", ""), m.value("doc", -1));
    else if (kind == "navigate")
    {
        // A navigation the page asks for. As in browsers, only a local page may open a local file: a web page
        // that tries is told so on its console and stays where it is.
        const std::string from = m.value("from", m_url);
        const std::string target = canonical(resolve(from, m.value("v", "")));
        if (scheme(target) == "javascript")
        {
            runScriptUrl(target, m.value("doc", -1));
            return;
        }
        if (scheme(target) == "file" && scheme(from) != "file")
        {
            journal("NavigationBlocked browser=" + std::to_string(m_id) + " url=" + target);
            if (CefRefPtr<CefDisplayHandler> d = m_client->GetDisplayHandler())
                d->OnConsoleMessage(this, "Not allowed to load local resource: " + target, from, 0);
            return;
        }
        navigate(target, true);
    }
    else if (kind == "loaded")
        documentDone(m.value("seq", 0));
    else if (kind == "msg")
    {
        CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(m.value("name", ""));
        CefRefPtr<CefListValue> args = listFromJson(m.value("args", json::array()));
        for (size_t i = 0; i < args->GetSize(); ++i)
            *message->GetArgumentList()->slot(i) = *args->item(i);
        bool handled = m_client->OnProcessMessageReceived(this, PID_RENDERER, message);
        journal("ProcessMessage to browser browser=" + std::to_string(m_id) + " name=" + message->GetName().ToString() +
                " handled=" + (handled ? "true" : "false"));
    }
}

// The page went to another fragment of its document: a new address and history entry, no request, no new
// document. One that comes after the browser side started another load is dropped with its document.
void BrowserImpl::sameDocument(const std::string& url, int doc)
{
    if (m_closed || doc != m_docSeq || doc != m_seq || scheme(url) != scheme(m_url))
        return;
    const bool back = CanGoBack(), forward = CanGoForward();
    addToHistory(url);
    m_url = url;
    if (CefRefPtr<CefDisplayHandler> d = m_client->GetDisplayHandler())
        d->OnAddressChange(this, m_frame.get(), url);
    if (back != CanGoBack() || forward != CanGoForward())
        if (CefRefPtr<CefLoadHandler> load = m_client->GetLoadHandler())
            load->OnLoadingStateChange(this, m_loading, CanGoBack(), CanGoForward());
}

void BrowserImpl::popup(const std::string& requested, bool userGesture)
{
    // An absolute URL once the browser has dropped what it drops; else one relative to the page.
    const std::string url = canonical(scheme(canonical(requested)).empty() ? resolve(m_url, requested) : requested);
    CefWindowInfo info;
    info.SetAsPopup(nullptr, CefString());
    CefRefPtr<CefClient> client = m_client;
    CefBrowserSettings settings = m_settings;
    bool noJavascriptAccess = false;
    bool cancel = false;
    if (CefRefPtr<CefLifeSpanHandler> life = m_client->GetLifeSpanHandler())
        cancel = life->OnBeforePopup(this, m_frame.get(), url, CefString(), WOD_NEW_FOREGROUND_TAB, userGesture, info,
                                     client, settings, &noJavascriptAccess);
    journal("Popup browser=" + std::to_string(m_id) + " url=" + url + (cancel ? " cancelled" : " created"));
    if (!cancel && client)
    {
        CefRefPtr<BrowserImpl> b = new BrowserImpl(g_nextBrowserId++, info, client, settings, true);
        browsers()[b->GetIdentifier()] = b;
        b->start(url);
    }
}

void BrowserImpl::contextMenu(int flags)
{
    CefRefPtr<CefMenuModel> model = new CefMenuModel();
    // CEF's own items come first; a handler that wants none clears them.
    model->AddItem(100, "Back");
    model->AddItem(101, "Forward");
    model->AddItem(9, "Reload");
    CefRefPtr<CefContextMenuParams> params = new CefContextMenuParams(10, 10, flags);
    if (CefRefPtr<CefContextMenuHandler> h = m_client->GetContextMenuHandler())
        h->OnBeforeContextMenu(this, m_frame.get(), params, model);
    std::string items;
    for (const CefMenuModel::Item& item : model->items())
        items += (items.empty() ? "" : ",") +
                 (item.commandId < 0 ? std::string("-")
                                     : std::to_string(item.commandId) + ":" + item.label.ToString() +
                                           (item.enabled ? "" : ":disabled"));
    journal("ContextMenu browser=" + std::to_string(m_id) + " flags=" + std::to_string(flags) +
            (model->GetCount() ? " items=" + items : " none"));
}

void BrowserImpl::menuCommand(int commandId)
{
    CefRefPtr<CefContextMenuParams> params = new CefContextMenuParams(10, 10, CM_TYPEFLAG_PAGE);
    bool handled = false;
    if (CefRefPtr<CefContextMenuHandler> h = m_client->GetContextMenuHandler())
        handled = h->OnContextMenuCommand(this, m_frame.get(), params, commandId, EVENTFLAG_NONE);
    journal("MenuCommand browser=" + std::to_string(m_id) + " id=" + std::to_string(commandId) +
            " handled=" + (handled ? "true" : "false"));
}

void BrowserImpl::ShowDevTools(const CefWindowInfo& info, CefRefPtr<CefClient> client,
                               const CefBrowserSettings& settings, const CefPoint&)
{
    journal("ShowDevTools browser=" + std::to_string(m_id) + (info.windowless_rendering_enabled ? " windowless" : " windowed"));
    if (!client)
        return;
    CefRefPtr<BrowserImpl> b = new BrowserImpl(g_nextBrowserId++, info, client, settings, false);
    browsers()[b->GetIdentifier()] = b;
    b->start("devtools://devtools/inspector.html?browser=" + std::to_string(m_id));
}

// "#rgb", "#rrggbb", "rgb(r,g,b)", "rgba(r,g,b,a)" and a few names.
cef_color_t parseColour(const std::string& text, bool& ok)
{
    std::string t;
    for (char c : text)
        if (!isspace((unsigned char)c))
            t += (char)tolower((unsigned char)c);
    ok = true;
    static const std::map<std::string, cef_color_t> names = {
        {"white", 0xFFFFFFFF}, {"black", 0xFF000000}, {"red", 0xFFFF0000}, {"green", 0xFF008000},
        {"blue", 0xFF0000FF}, {"yellow", 0xFFFFFF00}, {"transparent", 0x00000000}};
    auto n = names.find(t);
    if (n != names.end())
        return n->second;
    if (!t.empty() && t[0] == '#' && (t.size() == 4 || t.size() == 7) &&
        t.find_first_not_of("0123456789abcdef", 1) == std::string::npos)
    {
        unsigned v = std::stoul(t.substr(1), nullptr, 16);
        if (t.size() == 4)
            v = ((v & 0xF00) << 12) | ((v & 0xF00) << 8) | ((v & 0xF0) << 8) | ((v & 0xF0) << 4) | ((v & 0xF) << 4) |
                (v & 0xF);
        return 0xFF000000 | v;
    }
    int r, g, b;
    float a = 1;
    if (sscanf(t.c_str(), "rgba(%d,%d,%d,%f)", &r, &g, &b, &a) == 4 || sscanf(t.c_str(), "rgb(%d,%d,%d)", &r, &g, &b) == 3)
    {
        auto clamp = [](int v) { return (cef_color_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
        return (clamp((int)(a * 255 + 0.5f)) << 24) | (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
    }
    ok = false;
    return 0;
}

bool readyForBrowsers(CefRefPtr<CefClient> client)
{
    return client && process().initialized && !process().shutDown;
}

CefRefPtr<BrowserImpl> createNow(const CefWindowInfo& info, CefRefPtr<CefClient> client, const std::string& url,
                                 const CefBrowserSettings& settings)
{
    if (!g_gdiplusToken)
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr);
    }
    if (info.windowless_rendering_enabled && !process().windowless)
        journal("CreateBrowser windowless while windowless rendering is not enabled");
    CefRefPtr<BrowserImpl> b = new BrowserImpl(g_nextBrowserId++, info, client, settings, false);
    browsers()[b->GetIdentifier()] = b;
    b->start(url);
    return b;
}

BrowserImpl* findBrowser(int id)
{
    auto it = browsers().find(id);
    return it == browsers().end() ? nullptr : it->second.get();
}
} // namespace

bool fetchForPage(const std::string& documentUrl, const std::string& ref, int& status, std::string& body)
{
    const std::string url = canonical(resolve(documentUrl, ref));
    const std::string s = scheme(url);
    if (s != "http" && s != "https")
        return false;
    Fetched f = fetch(url);
    if (f.error)
        return false;
    status = f.status;
    body = f.body;
    return true;
}

void browserReceive(const json& message)
{
    if (BrowserImpl* b = findBrowser(message.value("b", 0)))
        b->pageChanged(message);
}

void rendererChannelClosed()
{
    std::vector<CefRefPtr<BrowserImpl>> open;
    for (auto& entry : browsers())
        if (!entry.second->closed())
            open.push_back(entry.second);
    for (auto& b : open)
        b->rendererGone();
}

void renderProcessTerminated(TerminationStatus status)
{
    std::vector<CefRefPtr<BrowserImpl>> open;
    for (auto& entry : browsers())
        if (!entry.second->closed())
            open.push_back(entry.second);
    for (auto& b : open)
    {
        journal("RenderProcessTerminated browser=" + std::to_string(b->GetIdentifier()) +
                " status=" + std::to_string((int)status));
        if (CefRefPtr<CefClient> client = b->GetHost()->GetClient())
            if (CefRefPtr<CefRequestHandler> handler = client->GetRequestHandler())
                handler->OnRenderProcessTerminated(b.get(), status);
    }
}

void rendererProcessRestarted()
{
    for (auto& entry : browsers())
        if (!entry.second->closed())
            toRenderer({{"k", "created"}, {"b", entry.first}});
}

void closeAllBrowsers()
{
    std::vector<CefRefPtr<BrowserImpl>> open;
    for (auto& entry : browsers())
        open.push_back(entry.second);
    if (!open.empty())
        journal("Shutdown with " + std::to_string(open.size()) + " browser(s) still open");
    for (auto& b : open)
        b->close(true);
}

// The control pipe's page-side actions, on the UI thread: "popup B URL", "contextmenu B FLAGS",
// "menucommand B ID", "navigate B URL", "js B CODE", "mousemove B X Y". Answers "ok" or "no browser".
// "killrenderer first" ends the renderer sub-process of a multi-process run ("no renderer" without one).
std::string controlCommand(const std::string& line)
{
    char verb[32] = {}, which[32] = {};
    int consumed = 0;
    if (sscanf(line.c_str(), "%31s %31s %n", verb, which, &consumed) < 2)
        return "bad command";
    std::string rest = consumed ? line.substr(consumed) : std::string();
    std::string v = verb;
    if (v == "killrenderer")
        return killRendererProcess() ? "ok" : "no renderer";
    // "first" stands for the oldest open browser, whose id a test does not know.
    int id = atoi(which);
    if (std::string(which) == "first")
    {
        if (browsers().empty())
            return "no browser";
        id = browsers().begin()->first;
    }
    BrowserImpl* b = findBrowser(id);
    if (!b)
        return "no browser";
    if (v == "popup")
        b->popup(rest, true);
    else if (v == "contextmenu")
        b->contextMenu(atoi(rest.c_str()));
    else if (v == "menucommand")
        b->menuCommand(atoi(rest.c_str()));
    else if (v == "navigate")
        b->navigate(rest, true);
    else if (v == "js")
        b->GetMainFrame()->ExecuteJavaScript(rest, "control", 1);
    else if (v == "mousemove")
    {
        CefMouseEvent e;
        if (sscanf(rest.c_str(), "%d %d", &e.x, &e.y) != 2)
            return "bad command";
        b->GetHost()->SendMouseMoveEvent(e, false);
    }
    else
        return "bad command";
    return "ok";
}
} // namespace cefstandin

using namespace cefstandin;

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& info, CefRefPtr<CefClient> client, const CefString& url,
                                   const CefBrowserSettings& settings, CefRefPtr<CefRequestContext>)
{
    if (!readyForBrowsers(client))
        return false;
    std::string u = url.ToString();
    return CefPostTask(TID_UI, CefCreateClosureTask([info, client, u, settings] { createNow(info, client, u, settings); }));
}

CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(const CefWindowInfo& info, CefRefPtr<CefClient> client,
                                                        const CefString& url, const CefBrowserSettings& settings,
                                                        CefRefPtr<CefRequestContext>)
{
    if (!readyForBrowsers(client) || !CefCurrentlyOn(TID_UI))
        return nullptr;
    return createNow(info, client, url.ToString(), settings).get();
}

CefRefPtr<CefDragData> CefDragData::Create()
{
    return new CefDragData();
}

void CefDragData::AddFile(const CefString& path, const CefString&)
{
    m_files.push_back(path);
}

bool CefDragData::GetFileNames(std::vector<CefString>& names) const
{
    names = m_files;
    return !m_files.empty();
}

CefRefPtr<CefRequest> CefRequest::Create()
{
    return new CefRequest();
}

CefRefPtr<CefResponse> CefResponse::Create()
{
    return new CefResponse();
}

CefString CefResponse::GetHeader(const CefString& name) const
{
    std::wstring key = name.ToWString();
    for (wchar_t& c : key)
        c = (wchar_t)towlower(c);
    auto it = m_headers.find(key);
    return it == m_headers.end() ? CefString() : CefString(it->second);
}

void CefResponse::SetHeader(const CefString& name, const CefString& value)
{
    std::wstring key = name.ToWString();
    for (wchar_t& c : key)
        c = (wchar_t)towlower(c);
    m_headers[key] = value.ToWString();
}

size_t CefTestCursorLoads()
{
    return cefstandin::g_cursorLoads;
}
