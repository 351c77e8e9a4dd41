// What a page sets off in a loop without the user's hand reaches the browser side only within a bound per
// frame: windows it opens (a few in ten seconds, the rest counted, one journal line a run), navigations (200
// in ten seconds, the rest refused with one console line; the next window lets them go again), and a
// navigation to another fragment of its own address stays in the document: no request, no new document, a new
// address and history entry, while an address with a fragment of another document is a navigation.
#include "pagefile.h"
#include "pump.h"
#include "include/cef_app.h"
#include "include/cef_testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace
{
class Client : public CefClient, public CefLifeSpanHandler, public CefDisplayHandler, public CefLoadHandler
{
public:
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    void OnAfterCreated(CefRefPtr<CefBrowser> b) override
    {
        if (!browser)
            browser = b;
    }
    bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&, const CefString&,
                       WindowOpenDisposition, bool, CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&,
                       bool*) override
    {
        ++popups;
        return true;
    }
    void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url) override
    {
        address = url.ToString();
    }
    void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& t) override { title = t.ToString(); }
    bool OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString& text, const CefString&, int) override
    {
        if (text.ToString().rfind("Navigation refused", 0) == 0)
            ++refusedLines;
        return false;
    }
    void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) override { ++documents; }
    CefRefPtr<CefBrowser> browser;
    std::string address, title;
    int popups = 0, refusedLines = 0, documents = 0;
    IMPLEMENT_REFCOUNTING(Client);
};

int journalLines(const std::string& prefix)
{
    int n = 0;
    for (const std::string& line : CefTestJournal())
        n += line.rfind(prefix, 0) == 0;
    return n;
}

std::string after(const std::string& text, char mark)
{
    const size_t at = text.find(mark);
    return at == std::string::npos ? std::string() : text.substr(at);
}
} // namespace

TEST(CefStandinPageActs, LoopsMeetTheFramesBounds)
{
    CefSettings settings;
    settings.single_process = 1;
    settings.windowless_rendering_enabled = 1;
    ASSERT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr));
    // Each page loops 1000 times in one turn of its thread, then names what it is at in its title ("done").
    struct Case
    {
        const char* name;
        const char* loop;  // the body of the loop over i
        int popups;        // OnBeforePopup calls
        int blockedLines;  // "PopupBlocked" journal lines
        int refusedLines;  // console lines of refused navigations
        int documents;     // OnLoadStart calls
        const char* at;    // the end of the address the browser side has last (from '#' or '?')
        const char* title; // the page's title at the end: its location's hash as the page sees it
        bool back;         // the browser can go back: a navigation within the document is a history entry
    };
    const Case cases[] = {
        {"popups", "window.open('nowhere:' + i);", 5, 1, 0, 1, "", "done ", false},
        {"fragments", "location.assign(location.href.split('#')[0] + '#n' + i);", 0, 0, 1, 1, "#n199",
         "done #n199", true},
        {"fragment only", "location.assign('#f' + i);", 0, 0, 1, 1, "#f199", "done #f199", true},
        // Another query is another document: the last navigation let through wins, the rest are refused.
        {"queries", "if (!location.search) location.replace(location.href + '?q' + i);", 0, 0, 1, -1, "?q199",
         nullptr, true},
        // An address with a fragment names another document unless all before its '#' is the page's own:
        // another path's or another origin's is a navigation (a new document, a failed load), never a change
        // within this one that would give this document a foreign address.
        {"another path's fragment",
         "if (!i) location.assign(location.href.replace(/[^\\/]*$/, 'cefstandin_fragother.html#x'));", 0, 0,
         0, 2, "#x", "done other", true},
        {"another origin's fragment", "if (!i) location.assign('http://127.0.0.1:9/#x');", 0, 0, 0, -1, "#x",
         "done ", true},
    };
    fileUrl("cefstandin_fragother.html", "<title>done other</title>");
    int serial = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int blockedBefore = journalLines("PopupBlocked ");
        const std::string url = fileUrl("cefstandin_acts" + std::to_string(++serial) + ".html",
                                        std::string("<html><body><script>for (var i = 0; i < 1000; i++) { ") +
                                            c.loop + " } document.title = 'done ' + location.hash;</script>"
                                                     "</body></html>");
        CefRefPtr<Client> client = new Client;
        CefWindowInfo info;
        info.SetAsWindowless(nullptr, false);
        ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), url, CefBrowserSettings(), nullptr));
        const std::string want = c.at;
        const char mark = want.empty() ? '#' : want[0];
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                // (or the page's title says its own location took the address: a change within the document
                // that may never reach the browser side's address)
                return client->browser && !client->browser->IsLoading() &&
                       client->title.rfind("done", 0) == 0 &&
                       (after(client->address, mark) == want || client->title == "done " + want);
            },
            "the page's loop and the address it ends at"))
            << client->address << " title=" << client->title;
        EXPECT_EQ(client->popups, c.popups);
        EXPECT_EQ(journalLines("PopupBlocked ") - blockedBefore, c.blockedLines);
        EXPECT_EQ(client->refusedLines, c.refusedLines);
        if (c.documents >= 0)
        {
            EXPECT_EQ(client->documents, c.documents);
        }
        if (c.title)
        {
            EXPECT_EQ(client->title, c.title);
        }
        EXPECT_EQ(client->browser->CanGoBack(), c.back);
        client->browser->GetHost()->CloseBrowser(true);
        client->browser = nullptr;
    }

    // The bound is a window that moves on: once the window of a loop that used it up has ended, the frame's
    // next navigation goes.
    {
        const std::string url =
            fileUrl("cefstandin_acts_window.html",
                    "<html><body><script>for (var i = 0; i < 1000; i++) location.assign('#n' + i);"
                    "document.title = 'done ' + location.hash;</script></body></html>");
        CefRefPtr<Client> client = new Client;
        CefWindowInfo info;
        info.SetAsWindowless(nullptr, false);
        ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), url, CefBrowserSettings(), nullptr));
        ASSERT_TRUE(pumpUntil([&] { return client->title == "done #n199" && client->refusedLines == 1; },
                              "the loop that uses the window up"))
            << client->title;
        // The window began before the loop's end was seen here; it ends 10 s after at the latest.
        bool windowOver = false;
        ASSERT_TRUE(
            CefPostDelayedTask(TID_UI, CefCreateClosureTask([&windowOver] { windowOver = true; }), 10100));
        ASSERT_TRUE(pumpUntil([&] { return windowOver; }, "the end of the navigation window"));
        client->browser->GetMainFrame()->ExecuteJavaScript(
            "location.assign('#later'); document.title = 'later ' + location.hash;", "", 1);
        ASSERT_TRUE(pumpUntil([&] { return client->title.rfind("later", 0) == 0; },
                              "the navigation after the window"))
            << client->title;
        EXPECT_EQ(client->title, "later #later") << "the navigation after the window's end was refused";
        EXPECT_EQ(after(client->address, '#'), "#later");
        client->browser->GetHost()->CloseBrowser(true);
        client->browser = nullptr;
    }
    CefShutdown();
}
