// The renderer side (renderer thread): the render-process handler's calls, the pages' documents and process
// messages. A document's title and body style are read from its markup; scripts are not run yet (see
// README.md).
#include "channel.h"
#include "include/cef_app.h"
#include "standin.h"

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
    void Reload() override { toBrowser({{"k", "navigate"}, {"b", m_id}, {"v", url}}); }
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
        toBrowser({{"k", "msg"}, {"b", m_id}, {"name", message->GetName().ToString()},
                   {"args", listToJson(message->GetArgumentList())}});
        return true;
    }
    std::string url;
    CefRefPtr<RendererFrame> frame;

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
            toBrowser({{"k", "navigate"}, {"b", m_browser->GetIdentifier()}, {"v", url.ToString()}});
    }
    void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
    CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
    void detach() { m_browser = nullptr; }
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

std::string lowerCopy(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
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
    std::string t = html.substr(start + 1, end - start - 1), out;
    static const std::pair<const char*, char> entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    for (size_t i = 0; i < t.size(); ++i)
    {
        bool replaced = false;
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
} // namespace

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
        std::string html = m.value("html", "");
        std::string bg = bodyStyle(html, "background-color");
        if (!bg.empty())
            toBrowser({{"k", "bg"}, {"b", id}, {"v", bg}});
        toBrowser({{"k", "title"}, {"b", id}, {"v", titleOf(html).empty() ? b->url : titleOf(html)}});
        toBrowser({{"k", "loaded"}, {"b", id}, {"seq", m.value("seq", 0)}});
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
        if (handler)
            handler->OnBrowserDestroyed(b.get());
        b->frame->detach();
        rendererBrowsers().erase(it);
    }
}
} // namespace cefstandin
