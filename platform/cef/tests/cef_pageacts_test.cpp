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

// CEF starts once in a process: the tests share one start, in single-process mode and off screen.
class CefStandinPageActs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CefSettings settings;
        settings.single_process = 1;
        settings.windowless_rendering_enabled = 1;
        s_started = CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        if (s_started)
            CefShutdown();
    }
    void SetUp() override { ASSERT_TRUE(s_started); }
    static bool s_started;
};
bool CefStandinPageActs::s_started = false;

TEST_F(CefStandinPageActs, LoopsMeetTheFramesBounds)
{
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
}

namespace
{
// The windows a page asks for, as the browser side hears of them: the address, and "+" for a user's gesture.
class PopupClient : public CefClient, public CefLifeSpanHandler, public CefDisplayHandler
{
public:
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    void OnAfterCreated(CefRefPtr<CefBrowser> b) override
    {
        if (!browser)
            browser = b;
    }
    bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url, const CefString&,
                       WindowOpenDisposition, bool userGesture, CefWindowInfo&, CefRefPtr<CefClient>&,
                       CefBrowserSettings&, bool*) override
    {
        popups.push_back(url.ToString().substr(url.ToString().rfind('/') + 1) + (userGesture ? "+" : ""));
        return true;
    }
    void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& t) override { title = t.ToString(); }
    CefRefPtr<CefBrowser> browser;
    std::string title;
    std::vector<std::string> popups;
    IMPLEMENT_REFCOUNTING(PopupClient);
};
} // namespace

// A window opens with the user's gesture only from the page's handler of a click or a key press the browser
// delivered, in that turn, and only the first window of the press, whichever of its events (a button's down, up
// and click; a key's down, its character and up) the page opens it from: a window at load, from a timer the
// handler set (even when the handler opened none), the press's second window and one from a move or a wheel are
// a script's own, as browsers' pop-up blockers see it. The windows a page opens on its own never spend what its
// user's click may open.
TEST_F(CefStandinPageActs, AWindowCarriesTheUsersGestureOnlyFromItsClickOrKeyPress)
{
    enum Input
    {
        None,
        Click,
        TwoClicks,
        Key,
        MoveAndWheel
    };
    const char* const openOnEvent = "function openOn(e) { window.open('http://a.test/' + e.type); }";
    struct Case
    {
        const char* name;
        std::string script;
        Input input;
        std::vector<std::string> popups; // in order; "+" marks a user's gesture
    };
    const Case cases[] = {
        {"at load", "window.open('http://a.test/load');", None, {"load"}},
        {"a click",
         "document.body.addEventListener('click', function () {"
         " window.open('http://a.test/click'); window.open('http://a.test/second');"
         " setTimeout(function () { window.open('http://a.test/timer'); }, 0); });",
         Click,
         {"click+", "second", "timer"}},
        {"a timer a click set",
         "document.body.addEventListener('click', function () {"
         " setTimeout(function () { window.open('http://a.test/later'); }, 0); });",
         Click,
         {"later"}},
        {"a key press", std::string(openOnEvent) +
         "document.body.addEventListener('keydown', openOn); document.body.addEventListener('keyup', openOn);", Key,
         {"keydown+", "keydown", "keyup"}},
        {"every event of two clicks", std::string(openOnEvent) +
         "['mousedown', 'mouseup', 'click'].forEach(function (t) { document.body.addEventListener(t, openOn); });",
         TwoClicks,
         {"mousedown+", "mouseup", "click", "mousedown+", "mouseup", "click"}},
        {"windows past the budget at load, then a click",
         "for (var i = 0; i < 20; i++) window.open('http://a.test/own');"
         "document.body.addEventListener('click', function () { window.open('http://a.test/click'); });",
         Click,
         {"own", "own", "own", "own", "own", "click+"}},
        {"a move and a wheel",
         "document.body.addEventListener('mousemove', function () { window.open('http://a.test/move'); });"
         "document.body.addEventListener('wheel', function () { window.open('http://a.test/wheel'); });",
         MoveAndWheel,
         {"move", "wheel"}},
    };
    int serial = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string url =
            fileUrl("cefstandin_gesture" + std::to_string(++serial) + ".html",
                    std::string("<html><body><script>") + c.script + " document.title = 'ready';</script></body></html>");
        CefRefPtr<PopupClient> client = new PopupClient;
        CefWindowInfo info;
        info.SetAsWindowless(nullptr, false);
        ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), url, CefBrowserSettings(), nullptr));
        ASSERT_TRUE(pumpUntil([&] { return client->browser && client->title == "ready"; }, "the page's script"));
        CefRefPtr<CefBrowserHost> host = client->browser->GetHost();
        CefMouseEvent at;
        at.x = 10;
        at.y = 20;
        CefKeyEvent key;
        key.windows_key_code = 65;
        switch (c.input)
        {
        case None:
            break;
        case Click:
        case TwoClicks:
            for (int n = c.input == TwoClicks ? 2 : 1; n > 0; --n)
            {
                host->SendMouseClickEvent(at, MBT_LEFT, false, 1);
                host->SendMouseClickEvent(at, MBT_LEFT, true, 1);
            }
            break;
        case Key:
            // As a window's key messages come: the key's down, the character it types, its up.
            for (cef_key_event_type_t type : {KEYEVENT_RAWKEYDOWN, KEYEVENT_CHAR, KEYEVENT_KEYUP})
            {
                key.type = type;
                host->SendKeyEvent(key);
            }
            break;
        case MoveAndWheel:
            host->SendMouseMoveEvent(at, false);
            host->SendMouseWheelEvent(at, 0, -120);
            break;
        }
        // The page's turns for the input, and the timers they set (due before this one), have run once its title
        // says so; then whatever they sent is heard.
        client->browser->GetMainFrame()->ExecuteJavaScript(
            "setTimeout(function () { document.title = 'settled'; }, 50);", "", 1);
        ASSERT_TRUE(pumpUntil([&] { return client->title == "settled"; }, "the page's input and its timers"));
        CefTestFlushThread(TID_RENDERER);
        CefTestFlushThread(TID_UI);
        EXPECT_EQ(client->popups, c.popups);
        host->CloseBrowser(true);
        client->browser = nullptr;
    }
}
