// The renderer side (renderer thread): the render-process handler's calls, the pages' documents with their
// script contexts, and process messages. A document's title, body style and elements with an id are read from
// its markup; then its scripts run in order (inline and src) in a context of its own with the page's objects
// (cef_page.js); timers and input events run there later. What the page changes that the browser shows goes to
// the browser side at once.
#include "channel.h"
#include "network.h"
#include "include/cef_app.h"
#include "include/cef_dom.h"
#include "include/cef_url.h"
#include "standin.h"
#include "v8engine.h"

#include "cef_page_js.h"
#include "cef_websocket.h"

#include <map>

namespace cefstandin
{
namespace
{
CefRefPtr<CefRenderProcessHandler>& renderHandler()
{
    static auto* h = new CefRefPtr<CefRenderProcessHandler>;
    return *h;
}

class RendererFrame;
int documentOf(int browserId);

// What a page may set off at any rate without a user's hand (opening windows, navigating) is counted per frame
// in windows of a fixed length: up to `limit` in a window go on, the rest are refused at no cost but a check, and
// only the first refusal of a window is told (one console or journal line however long the page goes on).
class ActLimit
{
public:
    enum Verdict
    {
        Go,
        Refused,      // the window's first refusal: the one that is told
        RefusedAgain, // refused without a word
    };
    ActLimit(unsigned limit, ULONGLONG windowMs) : m_limit(limit), m_windowMs(windowMs) {}
    Verdict admit(ULONGLONG now)
    {
        if (now - m_start >= m_windowMs)
        {
            m_start = now;
            m_count = 0;
            m_told = false;
        }
        if (m_count < m_limit)
        {
            ++m_count;
            return Go;
        }
        if (m_told)
            return RefusedAgain;
        m_told = true;
        return Refused;
    }

private:
    unsigned m_limit;
    ULONGLONG m_windowMs;
    ULONGLONG m_start = 0;
    unsigned m_count = 0;
    bool m_told = false;
};

class RendererBrowser : public CefBrowser
{
public:
    explicit RendererBrowser(int id) : m_id(id) {}
    CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
    bool CanGoBack() override { return false; }
    void GoBack() override { toBrowser({{"k", "history"}, {"b", m_id}, {"v", -1}}); }
    bool CanGoForward() override { return false; }
    void GoForward() override { toBrowser({{"k", "history"}, {"b", m_id}, {"v", 1}}); }
    bool IsLoading() override { return false; }
    void Reload() override { toBrowser({{"k", "navigate"}, {"b", m_id}, {"v", url}, {"from", url}}); }
    void ReloadIgnoreCache() override { Reload(); }
    void StopLoad() override {}
    int GetIdentifier() override { return m_id; }
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == m_id; }
    bool IsPopup() override { return false; }
    bool HasDocument() override { return !url.empty(); }
    CefRefPtr<CefFrame> GetMainFrame() override;
    CefRefPtr<CefFrame> GetFocusedFrame() override { return GetMainFrame(); }
    size_t GetFrameCount() override { return 1; }
    bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override
    {
        if (target != PID_BROWSER || !message)
            return false;
        return toBrowser({{"k", "msg"}, {"b", m_id}, {"name", message->GetName().ToString()},
                          {"args", listToJson(message->GetArgumentList())}});
    }
    std::string url;
    CefRefPtr<RendererFrame> frame;
    // As in browsers, a frame navigates at most 200 times in 10 seconds; and a page opens at most kPopups
    // windows in the same time, where a browser's pop-up blocker counts what the user's hand let through. The
    // windows a page's script opens on its own (which the browser side refuses) are bounded apart: they never
    // spend what the user's next click may open.
    static constexpr unsigned kNavigations = 200, kPopups = 5;
    static constexpr ULONGLONG kActWindowMs = 10000;
    ActLimit navigations{kNavigations, kActWindowMs};
    ActLimit popups{kPopups, kActWindowMs};
    ActLimit scriptedPopups{kPopups, kActWindowMs};
    // The user's activation, as browsers' pop-up blockers see it: a button or a key pressed gives one, which the
    // first window the page opens uses up, whichever of the press's events (the button's down, up and click; the
    // key's down, its character and up) the page opens it from. `userGesture` says the page handles one of them
    // now, the activation still unused: in that turn only.
    bool activation = false;
    bool userGesture = false;

    IMPLEMENT_REFCOUNTING(RendererBrowser);

private:
    int m_id;
};

class RendererFrame : public CefFrame
{
public:
    explicit RendererFrame(RendererBrowser* browser) : m_browser(browser) {}
    bool IsValid() override { return m_browser != nullptr; }
    bool IsMain() override { return true; }
    bool IsFocused() override { return true; }
    CefString GetName() override { return CefString(); }
    int64_t GetIdentifier() override { return m_browser ? (int64_t)m_browser->GetIdentifier() * 1000 : -1; }
    CefRefPtr<CefFrame> GetParent() override { return nullptr; }
    CefString GetURL() override { return m_browser ? CefString(m_browser->url) : CefString(); }
    CefRefPtr<CefBrowser> GetBrowser() override { return m_browser; }
    void LoadURL(const CefString& url) override
    {
        if (m_browser)
            toBrowser({{"k", "navigate"}, {"b", m_browser->GetIdentifier()}, {"v", url.ToString()},
                       {"from", m_browser->url}, {"doc", documentOf(m_browser->GetIdentifier())}});
    }
    void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) override;
    CefRefPtr<CefV8Context> GetV8Context() override { return context; }
    void detach() { m_browser = nullptr; }
    CefRefPtr<CefV8Context> context;
    IMPLEMENT_REFCOUNTING(RendererFrame);

private:
    RendererBrowser* m_browser;
};

CefRefPtr<CefFrame> RendererBrowser::GetMainFrame()
{
    return frame.get();
}

std::map<int, CefRefPtr<RendererBrowser>>& rendererBrowsers()
{
    static auto* map = new std::map<int, CefRefPtr<RendererBrowser>>;
    return *map;
}

// The URL of the document a browser shows on this side: the one a navigation it asks for starts from.
std::string documentUrl(int id)
{
    auto it = rendererBrowsers().find(id);
    return it == rendererBrowsers().end() ? std::string() : it->second->url;
}

std::string lowerCopy(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

using Entity = std::pair<const char*, char>;

// The text with the given entities replaced by their characters; anything else stays as it is.
template <size_t N> std::string decodeWith(const std::string& t, const Entity (&entities)[N])
{
    std::string out;
    for (size_t i = 0; i < t.size(); ++i)
    {
        bool replaced = false;
        if (t[i] == '&')
            for (auto& [name, c] : entities)
                if (t.compare(i, strlen(name), name) == 0)
                {
                    out += c;
                    i += strlen(name) - 1;
                    replaced = true;
                    break;
                }
        if (!replaced)
            out += t[i];
    }
    return out;
}

// The text between <title> and </title>, entities &amp; &lt; &gt; &quot; decoded.
std::string titleOf(const std::string& html)
{
    std::string lower = lowerCopy(html);
    size_t open = lower.find("<title");
    if (open == std::string::npos)
        return "";
    size_t start = lower.find('>', open);
    size_t end = lower.find("</title", start);
    if (start == std::string::npos || end == std::string::npos)
        return "";
    static const Entity entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    return decodeWith(html.substr(start + 1, end - start - 1), entities);
}

// The value of a style property in the body element's style attribute.
std::string bodyStyle(const std::string& html, const std::string& property)
{
    std::string lower = lowerCopy(html);
    size_t body = lower.find("<body");
    if (body == std::string::npos)
        return "";
    size_t end = lower.find('>', body);
    size_t style = lower.find("style=", body);
    if (style == std::string::npos || style > end)
        return "";
    char quote = html[style + 6];
    size_t from = style + 7, to = html.find(quote, from);
    if ((quote != '"' && quote != '\'') || to == std::string::npos)
        return "";
    std::string decl = html.substr(from, to - from);
    std::string ldecl = lowerCopy(decl);
    for (const std::string& name : {property, std::string("background")})
    {
        size_t at = 0;
        while ((at = ldecl.find(name, at)) != std::string::npos)
        {
            size_t colon = ldecl.find(':', at);
            bool exact = colon != std::string::npos && ldecl.find_first_not_of(" ", at + name.size()) == colon &&
                         (at == 0 || ldecl[at - 1] == ';' || ldecl[at - 1] == ' ');
            if (exact)
            {
                size_t semi = decl.find(';', colon);
                std::string v = decl.substr(colon + 1, semi == std::string::npos ? std::string::npos : semi - colon - 1);
                size_t a = v.find_first_not_of(" "), b = v.find_last_not_of(" ");
                return a == std::string::npos ? "" : v.substr(a, b - a + 1);
            }
            at += name.size();
        }
    }
    return "";
}

std::string decodeEntities(const std::string& t)
{
    static const Entity entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    return decodeWith(t, entities);
}

// What the page's objects are built from: the body's attributes and style, the elements that carry an id
// (with their attributes and text), and the scripts in document order.
struct Markup
{
    json body = json::object();
    json bodyStyle = json::object();
    json elements = json::array();
    struct Script
    {
        std::string src; // empty for an inline script
        std::string text;
    };
    std::vector<Script> scripts;
};

Markup scanMarkup(const std::string& html)
{
    Markup m;
    std::string lower = lowerCopy(html);
    size_t at = 0;
    while ((at = html.find('<', at)) != std::string::npos)
    {
        if (lower.compare(at, 4, "<!--") == 0)
        {
            size_t end = html.find("-->", at + 4);
            at = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        size_t p = at + 1;
        size_t nameEnd = p;
        while (nameEnd < html.size() && (isalnum((unsigned char)html[nameEnd]) || html[nameEnd] == '-'))
            ++nameEnd;
        if (nameEnd == p)
        {
            ++at;
            continue;
        }
        std::string tag = lower.substr(p, nameEnd - p);
        json attrs = json::object();
        p = nameEnd;
        for (;;)
        {
            while (p < html.size() && isspace((unsigned char)html[p]))
                ++p;
            if (p >= html.size() || html[p] == '>' || html[p] == '/')
                break;
            size_t n = p;
            while (n < html.size() && !isspace((unsigned char)html[n]) && html[n] != '=' && html[n] != '>' &&
                   html[n] != '/')
                ++n;
            std::string name = lower.substr(p, n - p), value;
            p = n;
            while (p < html.size() && isspace((unsigned char)html[p]))
                ++p;
            if (p < html.size() && html[p] == '=')
            {
                ++p;
                while (p < html.size() && isspace((unsigned char)html[p]))
                    ++p;
                if (p < html.size() && (html[p] == '"' || html[p] == '\''))
                {
                    char q = html[p];
                    size_t e = html.find(q, p + 1);
                    if (e == std::string::npos)
                        e = html.size();
                    value = html.substr(p + 1, e - p - 1);
                    p = e + 1;
                }
                else
                {
                    size_t e = p;
                    while (e < html.size() && !isspace((unsigned char)html[e]) && html[e] != '>')
                        ++e;
                    value = html.substr(p, e - p);
                    p = e;
                }
            }
            if (name.empty())
            {
                ++p;
                continue;
            }
            attrs[name] = decodeEntities(value);
        }
        size_t close = html.find('>', p);
        at = close == std::string::npos ? html.size() : close + 1;
        if (tag == "script" || tag == "style" || tag == "textarea" || tag == "title")
        {
            size_t end = lower.find("</" + tag, at);
            std::string text = html.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (tag == "script")
            {
                std::string type = attrs.value("type", "");
                if (type.empty() || lowerCopy(type).find("javascript") != std::string::npos)
                    m.scripts.push_back({attrs.value("src", ""), text});
            }
            else if (tag == "textarea")
                attrs["value"] = decodeEntities(text);
            at = end == std::string::npos ? html.size() : end;
        }
        if (tag == "body")
        {
            m.body = attrs;
            std::string style = attrs.value("style", "");
            for (auto [prop, key] : {std::pair<const char*, const char*>{"background-color", "backgroundColor"},
                                     {"cursor", "cursor"}})
            {
                std::string v = bodyStyle("<body style=\"" + style + "\">", prop);
                if (!v.empty())
                    m.bodyStyle[key] = v;
            }
        }
        else if (attrs.contains("id") && tag != "script")
        {
            if (tag != "textarea" && tag != "input")
            {
                size_t end = lower.find("<", at);
                attrs["__text"] = decodeEntities(html.substr(at, end == std::string::npos ? std::string::npos : end - at));
            }
            m.elements.push_back({{"tag", tag}, {"attrs", attrs}});
        }
    }
    return m;
}

// The document shown in a browser: its context and the page functions the renderer calls.
struct Page
{
    int serial = 0;
    int doc = 0; // the browser side's load that made this document
    CefRefPtr<CefV8Context> context;
    CefRefPtr<CefV8Value> runTimer, input, ready;
    CefRefPtr<CefV8Value> socketEvent; // the page's websockets: (socket, type, data, code, clean)
};
std::map<int, Page>& pages()
{
    static auto* map = new std::map<int, Page>;
    return *map;
}
int g_pageSerial = 0;

// The document a browser shows on this side, as the browser side numbers its loads (-1: none).
int documentOf(int browserId)
{
    auto it = pages().find(browserId);
    return it == pages().end() ? -1 : it->second.doc;
}

void reportError(int browserId, const CefString& text)
{
    toBrowser({{"k", "console"}, {"b", browserId}, {"v", "Uncaught " + text.ToString()}});
}

// Calls a page function in the page's context; a thrown error goes to the console.
void callPage(int browserId, const Page& page, CefRefPtr<CefV8Value> fn, const CefV8ValueList& arguments)
{
    if (!fn || !page.context || !page.context->IsValid())
        return;
    page.context->Enter();
    fn->ExecuteFunction(nullptr, arguments);
    if (fn->HasException())
        reportError(browserId, fn->GetException()->GetMessage());
    page.context->Exit();
}

// The renderer side as the page's objects see it.
class PageHost : public CefV8Handler
{
public:
    PageHost(RendererBrowser* browser, int serial) : m_browserId(browser->GetIdentifier()), m_serial(serial) {}
    bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& a, CefRefPtr<CefV8Value>& retval,
                 CefString&) override
    {
        const std::string n = name.ToString();
        auto text = [&](size_t i) { return i < a.size() && a[i]->IsString() ? a[i]->GetStringValue().ToString() : ""; };
        const int id = m_browserId;
        if (n.compare(0, 2, "ws") == 0)
            return socketCall(n, a, retval, text(0));
        if (n == "bind")
        {
            auto it = pages().find(id);
            if (it != pages().end() && it->second.serial == m_serial && a.size() == 3)
            {
                it->second.runTimer = a[0];
                it->second.input = a[1];
                it->second.ready = a[2];
            }
        }
        else if (n == "title")
            toBrowser({{"k", "title"}, {"b", id}, {"v", text(0)}});
        else if (n == "tooltip")
            toBrowser({{"k", "tooltip"}, {"b", id}, {"v", text(0)}});
        else if (n == "style")
            toBrowser({{"k", text(0) == "cursor" ? "cursor" : "bg"}, {"b", id}, {"v", text(1)}});
        else if (n == "console")
            toBrowser({{"k", "console"}, {"b", id}, {"v", text(0)}});
        else if (n == "error")
            reportError(id, text(0));
        else if (n == "open")
            openWindow(id, text(0));
        else if (n == "navigate")
            retval = CefV8Value::CreateString(navigate(id, text(0), text(1) == "reload"));
        else if (n == "xhr")
        {
            int status = 0;
            std::string body;
            const bool ok = fetchForPage(documentUrl(id), text(0), status, body);
            retval = CefV8Value::CreateString(
                json{{"ok", ok}, {"status", status}, {"body", body}}.dump(-1, ' ', false, json::error_handler_t::replace));
        }
        else if (n == "timer" && a.size() == 2)
        {
            const int timer = a[0]->GetIntValue(), serial = m_serial;
            double ms = a[1]->GetDoubleValue();
            int64_t delay = ms > 0 ? (ms > 2147483647.0 ? 2147483647 : (int64_t)ms) : 0;
            CefPostDelayedTask(TID_RENDERER, CefCreateClosureTask([id, serial, timer] {
                                   auto it = pages().find(id);
                                   if (it == pages().end() || it->second.serial != serial)
                                       return;
                                   Page page = it->second;
                                   callPage(id, page, page.runTimer, {CefV8Value::CreateInt(timer)});
                               }),
                               delay);
        }
        else if (n == "focus")
        {
            auto b = rendererBrowsers().find(id);
            if (b != rendererBrowsers().end() && renderHandler())
                renderHandler()->OnFocusedNodeChanged(b->second.get(), b->second->GetMainFrame(),
                                                      text(0).empty() ? nullptr
                                                                      : new CefDOMNode(text(0), a.size() > 1 && a[1]->GetBoolValue()));
        }
        return true;
    }
    IMPLEMENT_REFCOUNTING(PageHost);

private:
    // window.open: past the frame's budget the page's call costs a check and nothing else; the first refusal
    // of a window, one journal line on the browser side.
    void openWindow(int id, const std::string& url)
    {
        auto b = rendererBrowsers().find(id);
        if (b == rendererBrowsers().end())
            return;
        // One window a press: the second window.open of its handlers, like one from a timer they set, is a
        // script's own.
        const bool gesture = b->second->userGesture;
        if (gesture)
            b->second->userGesture = b->second->activation = false;
        switch ((gesture ? b->second->popups : b->second->scriptedPopups).admit(GetTickCount64()))
        {
        case ActLimit::Go:
            toBrowser({{"k", "popup"}, {"b", id}, {"v", url}, {"g", gesture}});
            break;
        case ActLimit::Refused:
            toBrowser({{"k", "popupblocked"}, {"b", id}});
            break;
        case ActLimit::RefusedAgain:
            break;
        }
    }

    // location.assign and its kin. An address that differs from the document's only in its fragment is a
    // navigation within the document, as in browsers: no request, no new document; the page's location takes
    // the new address (the answer), the browser side hears of it for its address and history. Past the frame's
    // navigation budget the request is refused (answer "refused") with one console line a window; the answer
    // of a navigation to another document is empty.
    std::string navigate(int id, const std::string& requested, bool reload)
    {
        auto b = rendererBrowsers().find(id);
        if (b == rendererBrowsers().end())
            return "refused";
        RendererBrowser& browser = *b->second;
        switch (browser.navigations.admit(GetTickCount64()))
        {
        case ActLimit::Go:
            break;
        case ActLimit::Refused:
            toBrowser({{"k", "console"}, {"b", id},
                       {"v", "Navigation refused: this frame navigated more than " +
                                 std::to_string(RendererBrowser::kNavigations) + " times in " +
                                 std::to_string(RendererBrowser::kActWindowMs / 1000) + " seconds"}});
            return "refused";
        case ActLimit::RefusedAgain:
            return "refused";
        }
        // The request names the document that makes it: a javascript: URL runs only there.
        auto it = pages().find(id);
        const int doc = it != pages().end() && it->second.serial == m_serial ? it->second.doc : -1;
        const std::string target = reload ? std::string() : withinDocument(browser.url, requested);
        if (!target.empty() && doc >= 0)
        {
            browser.url = target;
            toBrowser({{"k", "samedocument"}, {"b", id}, {"v", target}, {"doc", doc}});
            return target;
        }
        toBrowser({{"k", "navigate"}, {"b", id}, {"v", requested}, {"from", browser.url}, {"doc", doc}});
        return "";
    }

    // The address `requested` names when it is `document` with another fragment (or the same one); else empty.
    static std::string withinDocument(const std::string& document, const std::string& requested)
    {
        const std::string base = document.substr(0, document.find('#'));
        CefURLParts parts;
        if (!CefParseURL(!requested.empty() && requested[0] == '#' ? base + requested : requested, parts))
            return std::string();
        const std::string target = parts.spec.ToString();
        const size_t hash = target.find('#');
        if (base.empty() || hash == std::string::npos || target.compare(0, hash, base) != 0 || hash != base.size())
            return std::string();
        return target;
    }

    // The page's websockets: wsbind(fn), wsopen(url) -> socket, wssend(socket, text) -> bool,
    // wsclose(socket, code, reason). Their events reach the page's function on the renderer thread, in order.
    bool socketCall(const std::string& n, const CefV8ValueList& a, CefRefPtr<CefV8Value>& retval,
                    const std::string& first)
    {
        const int id = m_browserId, serial = m_serial;
        auto text = [&](size_t i) { return i < a.size() && a[i]->IsString() ? a[i]->GetStringValue().ToString() : ""; };
        if (n == "wsbind" && a.size() == 1)
        {
            auto it = pages().find(id);
            if (it != pages().end() && it->second.serial == serial)
                it->second.socketEvent = a[0];
        }
        else if (n == "wsopen")
        {
            const int socket = websocket::open(first, serial, [id, serial](int socket, const std::string& type,
                                                                          const std::string& data, int code, bool clean) {
                CefPostTask(TID_RENDERER, CefCreateClosureTask([=] {
                                auto it = pages().find(id);
                                if (it == pages().end() || it->second.serial != serial)
                                    return;
                                Page p = it->second;
                                callPage(id, p, p.socketEvent,
                                         {CefV8Value::CreateInt(socket), CefV8Value::CreateString(type),
                                          CefV8Value::CreateString(data), CefV8Value::CreateInt(code),
                                          CefV8Value::CreateBool(clean)});
                            }));
            });
            retval = CefV8Value::CreateInt(socket);
        }
        else if (n == "wssend" && a.size() == 2)
            retval = CefV8Value::CreateBool(websocket::send(a[0]->GetIntValue(), text(1)));
        else if (n == "wsclose" && a.size() == 3)
            websocket::close(a[0]->GetIntValue(), a[1]->GetIntValue(), text(2));
        return true;
    }

    int m_browserId;
    int m_serial;
};

// The browser's document goes: its context is released (the handler hears it first) and its timers die.
void releasePage(RendererBrowser* b)
{
    auto it = pages().find(b->GetIdentifier());
    if (it == pages().end())
        return;
    Page page = it->second;
    pages().erase(it);
    websocket::dropOwner(page.serial);
    if (CefRefPtr<CefRenderProcessHandler> h = renderHandler())
        h->OnContextReleased(b, b->GetMainFrame(), page.context);
    invalidateContext(page.context);
    b->frame->context = nullptr;
}

// A new document: its context with the page's objects and the extensions, the handler's OnContextCreated,
// then the page's scripts in order and its ready events.
void loadPage(RendererBrowser* b, int doc, const std::string& html, const json& scriptTexts)
{
    releasePage(b);
    const int id = b->GetIdentifier();
    Markup markup = scanMarkup(html);
    std::string title = titleOf(html).empty() ? b->url : titleOf(html);
    if (markup.bodyStyle.contains("backgroundColor"))
        toBrowser({{"k", "bg"}, {"b", id}, {"v", markup.bodyStyle["backgroundColor"]}});
    toBrowser({{"k", "title"}, {"b", id}, {"v", title}});
    if (markup.bodyStyle.contains("cursor"))
        toBrowser({{"k", "cursor"}, {"b", id}, {"v", markup.bodyStyle["cursor"]}});
    // What the markup says is shown before the page's scripts change it.
    flushPageState();

    Page& page = pages()[id];
    page.serial = ++g_pageSerial;
    page.doc = doc;
    json data = {{"url", b->url}, {"title", titleOf(html)}, {"body", markup.body}, {"bodyStyle", markup.bodyStyle},
                 {"elements", markup.elements}};
    CefRefPtr<PageHost> host = new PageHost(b, page.serial);
    page.context = createContext(b, b->GetMainFrame(), [&](CefRefPtr<CefV8Context> context) {
        context->Enter();
        CefRefPtr<CefV8Value> global = context->GetGlobal();
        CefRefPtr<CefV8Value> hostObject = CefV8Value::CreateObject(nullptr);
        for (const char* name : {"bind", "title", "tooltip", "style", "console", "error", "open", "navigate", "xhr",
                                 "timer", "focus", "wsbind", "wsopen", "wssend", "wsclose"})
            hostObject->SetValue(name, CefV8Value::CreateFunction(name, host.get()), V8_PROPERTY_ATTRIBUTE_NONE);
        global->SetValue("__cefHost", hostObject, V8_PROPERTY_ATTRIBUTE_NONE);
        global->SetValue("__cefData", CefV8Value::CreateString(data.dump()), V8_PROPERTY_ATTRIBUTE_NONE);
        context->Exit();
        CefRefPtr<CefV8Exception> error;
        if (!runProgram(context, kPageScript, "page", error))
            journal("Page objects failed: " + error->GetMessage().ToString() + " line " +
                    std::to_string(error->GetLineNumber()));
    });
    b->frame->context = page.context;
    CefRefPtr<CefV8Context> context = page.context;
    if (CefRefPtr<CefRenderProcessHandler> h = renderHandler())
        h->OnContextCreated(b, b->GetMainFrame(), context);
    int inlineCount = 0;
    for (const Markup::Script& script : markup.scripts)
    {
        auto it = pages().find(id);
        if (it == pages().end() || it->second.context != context)
            return; // the page went away while its scripts ran
        std::string code = script.text, source = b->url + "#inline" + std::to_string(++inlineCount);
        if (!script.src.empty())
        {
            if (!scriptTexts.contains(script.src))
                continue; // a script that could not be fetched is skipped, as a browser does
            code = scriptTexts[script.src].get<std::string>();
            source = script.src;
        }
        CefRefPtr<CefV8Exception> error;
        if (!runProgram(context, code, source, error))
        {
            reportError(id, error->GetMessage());
            if (CefRefPtr<CefRenderProcessHandler> h = renderHandler())
                h->OnUncaughtException(b, b->GetMainFrame(), context, error, new CefV8StackTrace);
        }
    }
    auto it = pages().find(id);
    if (it != pages().end() && it->second.context == context)
    {
        Page p = it->second;
        callPage(id, p, p.ready, {});
    }
}
} // namespace

void RendererFrame::ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int)
{
    if (!m_browser || !context || !context->IsValid())
        return;
    CefRefPtr<CefV8Exception> error;
    if (!runProgram(context, code.ToString(), scriptUrl.ToString(), error))
        reportError(m_browser->GetIdentifier(), error->GetMessage());
}

void rendererStart(CefRefPtr<CefApp> app, const json& extraInfo)
{
    renderHandler() = app ? app->GetRenderProcessHandler() : nullptr;
    journal("RendererStart");
    if (CefRefPtr<CefRenderProcessHandler> h = renderHandler())
    {
        h->OnRenderThreadCreated(listFromJson(extraInfo));
        h->OnWebKitInitialized();
    }
}

void rendererReceive(const json& m)
{
    std::string kind = m.value("k", "");
    int id = m.value("b", 0);
    CefRefPtr<CefRenderProcessHandler> handler = renderHandler();
    if (kind == "created")
    {
        CefRefPtr<RendererBrowser> b = new RendererBrowser(id);
        b->frame = new RendererFrame(b.get());
        rendererBrowsers()[id] = b;
        if (handler)
            handler->OnBrowserCreated(b.get());
        return;
    }
    auto it = rendererBrowsers().find(id);
    if (it == rendererBrowsers().end())
        return;
    CefRefPtr<RendererBrowser> b = it->second;
    if (kind == "load")
    {
        b->url = m.value("url", "");
        loadPage(b.get(), m.value("seq", 0), m.value("html", ""), m.value("scripts", json::object()));
        toBrowser({{"k", "loaded"}, {"b", id}, {"seq", m.value("seq", 0)}});
    }
    else if (kind == "js")
    {
        // A javascript: URL whose document went meanwhile is dropped: it never runs in the next one.
        if (m.contains("doc") && m.value("doc", -1) != documentOf(id))
        {
            journal("ScriptURLDropped browser=" + std::to_string(id));
            return;
        }
        b->frame->ExecuteJavaScript(m.value("code", ""), m.value("url", ""), m.value("line", 1));
    }
    else if (kind == "input")
    {
        auto it = pages().find(id);
        if (it != pages().end())
        {
            Page page = it->second;
            // What a browser takes for the user's hand: a button pressed or let go, a click, a key pressed or let
            // go; never a move, a wheel or focus. A press (a button's down, a key's down but not the character it
            // types) gives a new activation; the press's other events share it. It lasts while the page handles
            // this event and no longer: a timer the handler sets runs without it.
            const std::string type = m.value("type", "");
            if (type == "mousedown" || (type == "keydown" && !m.value("char", false)))
                b->activation = true;
            b->userGesture = b->activation && (type == "mousedown" || type == "mouseup" || type == "click" ||
                                               type == "keydown" || type == "keyup");
            callPage(id, page, page.input,
                     {CefV8Value::CreateString(m.value("type", "")), CefV8Value::CreateInt(m.value("x", 0)),
                      CefV8Value::CreateInt(m.value("y", 0)), CefV8Value::CreateInt(m.value("button", 0)),
                      CefV8Value::CreateInt(m.value("key", 0)), CefV8Value::CreateInt(m.value("dx", 0)),
                      CefV8Value::CreateInt(m.value("dy", 0))});
            b->userGesture = false;
        }
    }
    else if (kind == "msg")
    {
        CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(m.value("name", ""));
        CefRefPtr<CefListValue> args = listFromJson(m.value("args", json::array()));
        for (size_t i = 0; i < args->GetSize(); ++i)
            *message->GetArgumentList()->slot(i) = *args->item(i);
        bool handled = handler && handler->OnProcessMessageReceived(b.get(), PID_BROWSER, message);
        journal("ProcessMessage to renderer browser=" + std::to_string(id) + " name=" + message->GetName().ToString() +
                " handled=" + (handled ? "true" : "false"));
    }
    else if (kind == "destroyed")
    {
        releasePage(b.get());
        if (handler)
            handler->OnBrowserDestroyed(b.get());
        b->frame->detach();
        rendererBrowsers().erase(it);
    }
}
} // namespace cefstandin
