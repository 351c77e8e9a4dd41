// A javascript: URL runs in the document that asked for it. One asked for by a page that has already sent the
// browser on to another page (its script kept busy while the next page came) is dropped with that page: it never
// runs in the next document, whose rights may be other. A page's own and the browser process's run as before.
#include "pagefile.h"
#include "pump.h"
#include "include/cef_app.h"
#include "include/cef_testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Set on the UI thread when the next page's load starts: the browser side hands its document to the renderer
// side in the same turn, before it takes the next message of the busy page.
std::atomic<bool> g_nextStarted{false};
std::string g_nextUrl;

struct Titles
{
    std::mutex lock;
    std::vector<std::string> seen;
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> hold(lock);
        return seen;
    }
    bool has(const std::string& t)
    {
        for (const std::string& s : snapshot())
            if (s == t)
                return true;
        return false;
    }
    bool hasStart(const std::string& start)
    {
        for (const std::string& s : snapshot())
            if (s.compare(0, start.size(), start) == 0)
                return true;
        return false;
    }
};

class Client : public CefClient, public CefLoadHandler, public CefDisplayHandler, public CefLifeSpanHandler
{
public:
    explicit Client(Titles& t) : m_t(t) {}
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    void OnAfterCreated(CefRefPtr<CefBrowser> b) override { browser = b; }
    void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame) override
    {
        if (frame->GetURL().ToString() == g_nextUrl)
            g_nextStarted = true;
    }
    void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override
    {
        std::lock_guard<std::mutex> hold(m_t.lock);
        m_t.seen.push_back(title.ToString());
    }
    CefRefPtr<CefBrowser> browser;
    IMPLEMENT_REFCOUNTING(Client);

private:
    Titles& m_t;
};

// The busy page's marker: true once the next page's load has started.
struct Marker : public CefV8Handler
{
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&, CefRefPtr<CefV8Value>& retval,
                 CefString&) override
    {
        retval = CefV8Value::CreateBool(g_nextStarted.load());
        return true;
    }
    IMPLEMENT_REFCOUNTING(Marker);
};

class App : public CefApp, public CefRenderProcessHandler
{
public:
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
    void OnWebKitInitialized() override
    {
        CefRegisterExtension("v8/scripturltest", "var nextStarted = function () { native function marker(); return marker(); };",
                             new Marker);
    }
    IMPLEMENT_REFCOUNTING(App);
};

std::vector<std::string> journalWith(const std::string& text)
{
    std::vector<std::string> found;
    for (const std::string& line : CefTestJournal())
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}
} // namespace

TEST(CefStandinScriptUrls, RunOnlyInTheDocumentThatAskedForThem)
{
    CefRefPtr<App> app = new App;
    CefSettings settings;
    settings.single_process = 1;
    settings.windowless_rendering_enabled = 1;
    ASSERT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, app.get(), nullptr));

    // The next page runs a javascript: URL of its own: that one is its and runs.
    g_nextUrl = fileUrl("scripturl_next.html",
                        "<html><head><title>Next</title></head><body><script>"
                        "location.assign('javascript:document.title = \"own:\" + document.title');"
                        "</script></body></html>");
    // The first page sends the browser on, stays busy until the next page is on its way to the renderer side,
    // then asks for a javascript: URL.
    const std::string first =
        fileUrl("scripturl_first.html",
                "<html><head><title>First</title></head><body><script>"
                "location.assign('" + g_nextUrl + "');"
                "while (!nextStarted()) {}"
                "location.assign('javascript:document.title = \"stolen:\" + document.title');"
                "</script></body></html>");

    Titles titles;
    CefRefPtr<Client> client = new Client(titles);
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, false);
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), first, CefBrowserSettings(), nullptr));
    ASSERT_TRUE(pumpUntil([&] { return titles.hasStart("own:"); }, "the next page's own javascript: URL"));
    // The busy page's URL reached the browser side before the next page's own: it has been handled by now.
    EXPECT_FALSE(titles.hasStart("stolen:")) << "the first page's javascript: URL ran in the next page";
    EXPECT_TRUE(titles.has("own:Next")) << ::testing::PrintToString(titles.snapshot());
    EXPECT_EQ(journalWith("ScriptURLDropped").size(), 1u);

    // The browser process's own javascript: URL runs in the document shown.
    client->browser->GetMainFrame()->LoadURL("javascript:document.title = 'host:' + document.title");
    ASSERT_TRUE(pumpUntil([&] { return titles.hasStart("host:"); }, "the browser process's javascript: URL"));
    EXPECT_TRUE(titles.has("host:own:Next")) << ::testing::PrintToString(titles.snapshot());
    EXPECT_EQ(journalWith("ScriptURLDropped").size(), 1u);

    CefShutdown();
}
