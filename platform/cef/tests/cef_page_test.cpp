// Pages whose scripts really run: what a page changes from its own script (title, colour, cursor, tooltip)
// reaches the browser's handlers on the UI thread in CEF's load order, as each turn of the page's thread left it
// (the cursor only when it changed); timers and input events reach the page's
// DOM handlers; contexts are made and released on the renderer thread; a failing script does not stop the next.
#include "pagefile.h"
#include "pump.h"
#include "include/cef_app.h"
#include "include/cef_task.h"
#include "include/cef_testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{
struct Record
{
    std::mutex lock;
    std::vector<std::string> events;
    bool allOnUi = true;
    uint32_t corner = 0;
    std::map<CursorType, std::set<HCURSOR>> handles; // the cursor handles told, by type
    size_t messages = 0;                              // process messages from the page's renderer side
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> hold(lock);
        return events;
    }
    // The events so far, for a failed wait.
    std::string text()
    {
        std::string all = "the events so far:";
        for (const std::string& e : snapshot())
            all += "\n  " + e;
        return all;
    }
    bool has(const std::string& e)
    {
        for (auto& x : snapshot())
            if (x == e)
                return true;
        return false;
    }
};

class Client : public CefClient, public CefLoadHandler, public CefDisplayHandler, public CefRenderHandler,
               public CefLifeSpanHandler
{
public:
    explicit Client(Record& r) : m_r(r) {}
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage>) override
    {
        std::lock_guard<std::mutex> hold(m_r.lock);
        ++m_r.messages;
        return true;
    }
    void OnAfterCreated(CefRefPtr<CefBrowser> b) override { browser = b; }
    void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) override { add("LoadStart"); }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int status) override
    {
        add("LoadEnd " + std::to_string(status));
    }
    void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override { add("Title " + title.ToString()); }
    bool OnTooltip(CefRefPtr<CefBrowser>, CefString& text) override
    {
        add("Tooltip " + text.ToString());
        return false;
    }
    bool OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString& text, const CefString&, int) override
    {
        add("Console " + text.ToString());
        return false;
    }
    void OnCursorChange(CefRefPtr<CefBrowser>, HCURSOR cursor, CursorType type, const CefCursorInfo&) override
    {
        add("Cursor " + std::to_string((int)type));
        std::lock_guard<std::mutex> hold(m_r.lock);
        m_r.handles[type].insert(cursor);
    }
    bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override
    {
        rect = CefRect(0, 0, 64, 64);
        return true;
    }
    void OnPaint(CefRefPtr<CefBrowser>, PaintElementType, const RectList&, const void* buffer, int w, int h) override
    {
        std::lock_guard<std::mutex> hold(m_r.lock);
        m_r.corner = static_cast<const uint32_t*>(buffer)[(h - 2) * w + 2];
    }
    CefRefPtr<CefBrowser> browser;
    IMPLEMENT_REFCOUNTING(Client);

private:
    void add(const std::string& e)
    {
        std::lock_guard<std::mutex> hold(m_r.lock);
        m_r.allOnUi = m_r.allOnUi && CefCurrentlyOn(TID_UI);
        m_r.events.push_back(e);
    }
    Record& m_r;
};

// A native function of an extension: every page call of it must run on the renderer thread.
struct Native : public CefV8Handler
{
    bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString&) override
    {
        onRenderer = onRenderer && CefCurrentlyOn(TID_RENDERER) && !CefCurrentlyOn(TID_UI);
        ++calls;
        if (arguments[0]->GetStringValue().ToString() == "turns done")
            SetEvent(turnsDone);
        if (arguments[0]->GetStringValue().ToString() == "page done")
            ReleaseSemaphore(pagesDone, 1, nullptr);
        if (arguments[0]->GetStringValue().ToString() == "flood done")
            SetEvent(floodDone);
        retval = CefV8Value::CreateString(name.ToString() + ":" + arguments[0]->GetStringValue().ToString());
        return true;
    }
    bool onRenderer = true;
    int calls = 0;
    HANDLE turnsDone = CreateEventW(nullptr, TRUE, FALSE, nullptr); // a page's turns ran (without the UI thread)
    HANDLE pagesDone = CreateSemaphoreW(nullptr, 0, 16, nullptr);   // once for each page whose turns ran
    HANDLE floodDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // a page's flood of messages was sent
    IMPLEMENT_REFCOUNTING(Native);
};

class App : public CefApp, public CefRenderProcessHandler
{
public:
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
    void OnWebKitInitialized() override
    {
        CefRegisterExtension("v8/pagetest", "var host = { echo: function (a) { native function echo(); return echo(a); } };",
                             native.get());
    }
    CefRefPtr<Native> native = new Native;
    void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefV8Context> context) override
    {
        onRenderer = onRenderer && CefCurrentlyOn(TID_RENDERER);
        contexts[browser->GetIdentifier()] = context;
        // The page's objects are there before the page's scripts run.
        CefRefPtr<CefV8Value> r;
        CefRefPtr<CefV8Exception> e;
        sawDocument = context->Eval("typeof document.getElementById", r, e) && r->GetStringValue() == CefString("function");
        sameFrame = frame->GetV8Context() ? frame->GetV8Context()->IsSame(context) : true;
        ++created;
    }
    void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context) override
    {
        onRenderer = onRenderer && CefCurrentlyOn(TID_RENDERER);
        stillValidWhenReleased = context->IsValid();
        ++released;
    }
    void OnUncaughtException(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>,
                             CefRefPtr<CefV8Exception> exception, CefRefPtr<CefV8StackTrace>) override
    {
        uncaught = exception->GetMessage().ToString();
    }
    void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, CefRefPtr<CefDOMNode> node) override
    {
        focus += node && node->IsEditable() ? "E" : "N";
        // A handler that tells the browser side of every change, as a page's focus loop would have it.
        if (tellFocus && !browser->SendProcessMessage(PID_BROWSER, CefProcessMessage::Create("focus")))
            ++refused;
    }
    bool onRenderer = true, sawDocument = false, sameFrame = false, stillValidWhenReleased = false;
    int created = 0, released = 0;
    std::string uncaught, focus;
    std::map<int, CefRefPtr<CefV8Context>> contexts; // each browser's newest (renderer thread)
    std::atomic<bool> tellFocus{false};
    std::atomic<size_t> refused{0}; // process messages the browser side refused
    IMPLEMENT_REFCOUNTING(App);
};

} // namespace

TEST(CefStandinPages, ScriptsChangeWhatTheBrowserShowsAndHearTheirEvents)
{
    CefRefPtr<App> app = new App;
    CefSettings settings;
    settings.single_process = 1;
    settings.windowless_rendering_enabled = 1;
    ASSERT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, app.get(), nullptr));

    fileUrl("cefstandin_lib.js", "var fromLibrary = 'lib';");
    const std::string url = fileUrl(
        "cefstandin_scripted.html",
        "<html><head><title>Markup</title><script src=\"cefstandin_lib.js\"></script>"
        "<script src=\"cefstandin_missing.js\"></script></head>"
        "<body style=\"background-color:#0000ff\" onload=\"console.log('onload ' + document.readyState)\">"
        "<input id=\"name\" type=\"text\" value=\"v\"><div id=\"box\" title=\"t\">Box &amp; text</div>"
        "<script>document.title = 'Scripted ' + fromLibrary + ' ' + document.getElementById('box').textContent;"
        "document.body.style.backgroundColor = '#ff0000'; document.body.style.cursor = 'pointer';"
        "document.body.title = 'Tip';"
        "document.addEventListener('click', function (e) { document.title = 'click ' + e.clientX + ',' + e.clientY; });"
        "document.addEventListener('mousedown', function (e) { console.log(host.echo('down')); });"
        "document.body.addEventListener('keydown', function (e) { console.log('key ' + e.keyCode + ' on ' + e.target.tagName); });"
        "setTimeout(function (a) { console.log('timer ' + a); document.getElementById('name').focus(); }, 5, 'fired');"
        "</script><script>throw new Error('broken script');</script>"
        "<script>console.log('after the broken one');</script></body></html>");
    Record r;
    CefRefPtr<Client> client = new Client(r);
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, false);
    CefBrowserSettings bs;
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), url, bs, nullptr));
    ASSERT_TRUE(pumpUntil([&] { return r.has("Console timer fired") && r.has("LoadEnd 200"); },
                          "the page's timer and its load's end"))
        << r.text();
    ASSERT_TRUE(pumpUntil(
        [&] {
            std::lock_guard<std::mutex> hold(r.lock);
            return r.corner == 0xFFFF0000;
        },
        "a frame in the colour the script gave the page"))
        << r.text();
    std::vector<std::string> events = r.snapshot();
    // The markup's title is told before the script's unless both reached the browser side within one step of the
    // UI thread: then only the newer one is, as any page state.
    const std::vector<std::string> load = {"LoadStart",
                                           "Title Scripted lib Box & text",
                                           "Cursor 2",
                                           "Console Uncaught broken script",
                                           "Console after the broken one",
                                           "Console onload complete",
                                           "LoadEnd 200"};
    std::vector<std::string> firstPart;
    for (const std::string& e : events)
        if (e.rfind("Tooltip", 0) != 0 && e != "Title Markup")
            firstPart.push_back(e);
    firstPart.resize(std::min(firstPart.size(), load.size()));
    EXPECT_EQ(firstPart, load);
    EXPECT_EQ(app->uncaught, "broken script");

    // Input reaches the page's DOM handlers; hovering shows the body's tooltip.
    CefMouseEvent at;
    at.x = 10;
    at.y = 20;
    client->browser->GetHost()->SendMouseMoveEvent(at, false);
    client->browser->GetHost()->SendMouseClickEvent(at, MBT_LEFT, false, 1);
    client->browser->GetHost()->SendMouseClickEvent(at, MBT_LEFT, true, 1);
    CefKeyEvent key;
    key.type = KEYEVENT_RAWKEYDOWN;
    key.windows_key_code = 65;
    client->browser->GetHost()->SendKeyEvent(key);
    ASSERT_TRUE(pumpUntil([&] { return r.has("Title click 10,20") && r.has("Console key 65 on INPUT"); },
                          "the page's click and key handlers"))
        << r.text();
    EXPECT_TRUE(r.has("Console echo:down")) << "an extension's native function answers the page";
    EXPECT_EQ(app->native->calls, 1);
    EXPECT_TRUE(app->native->onRenderer);
    EXPECT_TRUE(r.has("Tooltip Tip"));
    CefTestFlushThread(TID_RENDERER);
    EXPECT_EQ(app->focus, "E") << "the timer focused an editable field";

    // A script from the client runs in the page.
    client->browser->GetMainFrame()->ExecuteJavaScript("document.title = 'from ' + location.protocol", "", 1);
    ASSERT_TRUE(pumpUntil([&] { return r.has("Title from file:"); }, "the client's script")) << r.text();

    // The cursor is told when it changes, as in CEF: setting the one it has tells nothing, and the changes of one
    // turn of the page's thread are told as the turn left them.
    auto cursors = [&] {
        std::vector<std::string> seen;
        for (const std::string& e : r.snapshot())
            if (e.rfind("Cursor ", 0) == 0)
                seen.push_back(e);
        return seen;
    };
    const std::vector<std::string> before = cursors();
    client->browser->GetMainFrame()->ExecuteJavaScript(
        "document.body.style.cursor = 'pointer'; document.title = 'pointer again';", "", 1);
    ASSERT_TRUE(pumpUntil([&] { return r.has("Title pointer again"); }, "the unchanged cursor's script")) << r.text();
    const size_t messages = CefTestPageStateMessages();
    client->browser->GetMainFrame()->ExecuteJavaScript(
        "for (var i = 0; i < 1000; i++) { document.body.style.cursor = i % 2 ? 'text' : 'wait';"
        "document.title = 'loop ' + i; }"
        "document.body.style.cursor = 'crosshair'; document.title = 'cursors set';",
        "", 1);
    ASSERT_TRUE(pumpUntil([&] { return r.has("Title cursors set"); }, "the cursor script")) << r.text();
    std::vector<std::string> after = before;
    after.push_back("Cursor " + std::to_string((int)CT_CROSS));
    EXPECT_EQ(cursors(), after);
    size_t replaced = 0;
    for (const std::string& e : r.snapshot())
        replaced += e.rfind("Title loop ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(replaced, 0u) << "titles the turn replaced were told";
    EXPECT_EQ(CefTestPageStateMessages() - messages, 2u) << "the turn's assignments left the renderer side one by one";

    // A page that changes its cursor and title once a turn, turn after turn, wakes the UI thread once for all of
    // them: while the UI thread runs nothing (it is busy), the newest of each waits and the older ones go. The
    // page's last turn tells the test off the UI thread (the extension's native function) that its turns ran.
    // That turn's own state leaves the renderer side only at the turn's end, after the call; the UI thread stays
    // busy until a task posted to the renderer thread behind it has run, or else it could take the turn before's
    // state first whenever the renderer thread is held up in between.
    const size_t told = r.snapshot().size();
    const size_t wakes = CefTestPageStateWakes();
    client->browser->GetMainFrame()->ExecuteJavaScript(
        "var turn = 0; (function next() { document.body.style.cursor = turn % 2 ? 'text' : 'wait';"
        "document.title = 'turn ' + turn; if (++turn < 200) { setTimeout(next, 0); return; }"
        "document.body.style.cursor = 'help'; document.title = 'turns done'; host.echo('turns done'); })();",
        "", 1);
    ASSERT_EQ(WaitForSingleObject(app->native->turnsDone, talvotest::safetyNetMs()), WAIT_OBJECT_0)
        << "the page's 200 turns did not run";
    {
        HANDLE behind = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_TRUE(CefPostTask(TID_RENDERER, CefCreateClosureTask([behind] { SetEvent(behind); })));
        // Left open when the wait fails: the task may still set it.
        ASSERT_EQ(WaitForSingleObject(behind, talvotest::safetyNetMs()), WAIT_OBJECT_0)
            << "the page's last turn did not end";
        CloseHandle(behind);
    }
    ASSERT_TRUE(pumpUntil([&] { return r.has("Title turns done"); }, "the page's last turn's title")) << r.text();
    CefTestFlushThread(TID_UI);
    const std::vector<std::string> all = r.snapshot();
    EXPECT_EQ(std::vector<std::string>(all.begin() + told, all.end()),
              (std::vector<std::string>{"Cursor " + std::to_string((int)CT_HELP), "Title turns done"}))
        << "each turn's state reached the UI thread on its own";
    EXPECT_EQ(CefTestPageStateWakes() - wakes, 1u) << "the UI thread was woken for the page's state more than once";

    // A cursor type comes with the same handle each time it is told, loaded once (the stand-in keeps one a
    // type).
    const size_t loads = CefTestCursorLoads();
    for (const char* cursor : {"text", "wait", "text", "wait"})
    {
        const std::string marker = std::string("cursor ") + cursor + " " + std::to_string(r.snapshot().size());
        client->browser->GetMainFrame()->ExecuteJavaScript(
            std::string("document.body.style.cursor = '") + cursor + "'; document.title = '" + marker + "';", "", 1);
        ASSERT_TRUE(pumpUntil([&] { return r.has("Title " + marker); }, "a cursor script")) << r.text();
    }
    {
        std::lock_guard<std::mutex> hold(r.lock);
        ASSERT_EQ(r.handles.count(CT_IBEAM), 1u);
        EXPECT_EQ(r.handles[CT_IBEAM].size(), 1u) << "the text cursor came with a new handle each time";
        EXPECT_EQ(r.handles[CT_WAIT].size(), 1u) << "the wait cursor came with a new handle each time";
    }
    EXPECT_EQ(CefTestCursorLoads() - loads, 2u) << "a cursor was loaded for each change, not once a type";

    // Two pages that write a console line and change their title and cursor in every turn, turn after turn,
    // while the UI thread is busy: the UI thread wakes for all they send at most once a step (a console line
    // is no reason for a wake of its own), and each page gets its own last title and cursor, not the other's.
    Record other;
    {
        CefRefPtr<Client> second = new Client(other);
        CefWindowInfo secondInfo;
        secondInfo.SetAsWindowless(nullptr, false);
        ASSERT_TRUE(CefBrowserHost::CreateBrowser(
            secondInfo, second.get(), fileUrl("cefstandin_other.html", "<title>Other</title>"), bs, nullptr));
        ASSERT_TRUE(pumpUntil([&] { return other.has("LoadEnd 200"); }, "the second page")) << other.text();
        const size_t toldFirst = r.snapshot().size(), toldSecond = other.snapshot().size();
        auto chain = [](const std::string& name, const std::string& last)
        {
            return "var turn = 0; (function next() { console.log('" + name +
                   " turn ' + turn);"
                   "document.title = '" +
                   name +
                   " turn ' + turn;"
                   "document.body.style.cursor = turn % 2 ? 'text' : 'wait'; if (++turn < 200) { "
                   "setTimeout(next, 0);"
                   "return; } document.body.style.cursor = '" +
                   last + "'; document.title = '" + name +
                   " done';"
                   "console.log('" +
                   name + " done'); host.echo('page done'); })();";
        };
        const size_t wakesBefore = CefTestPageStateWakes();
        client->browser->GetMainFrame()->ExecuteJavaScript(chain("first", "help"), "", 1);
        second->browser->GetMainFrame()->ExecuteJavaScript(chain("second", "crosshair"), "", 1);
        for (int page = 0; page < 2; ++page)
        {
            ASSERT_EQ(WaitForSingleObject(app->native->pagesDone, talvotest::safetyNetMs()), WAIT_OBJECT_0)
                << "the pages' turns did not run";
        }
        const ULONGLONG start = GetTickCount64();
        ASSERT_TRUE(pumpUntil([&] { return r.has("Console first done") && other.has("Console second done"); },
                              "both pages' last console lines"))
            << r.text() << "\n"
            << other.text();
        const ULONGLONG took = GetTickCount64() - start;
        const size_t wakes = CefTestPageStateWakes() - wakesBefore;
        EXPECT_LE(wakes, took / 16 + 1)
            << "the UI thread woke " << wakes << " times for page traffic in " << took << " ms";
        auto last = [](Record& of, size_t from, const std::string& prefix)
        {
            const std::vector<std::string> events = of.snapshot();
            std::string found;
            for (size_t i = from; i < events.size(); ++i)
                if (events[i].rfind(prefix, 0) == 0)
                    found = events[i];
            return found;
        };
        EXPECT_EQ(last(r, toldFirst, "Title "), "Title first done");
        EXPECT_EQ(last(other, toldSecond, "Title "), "Title second done");
        EXPECT_EQ(last(r, toldFirst, "Cursor "), "Cursor " + std::to_string((int)CT_HELP));
        EXPECT_EQ(last(other, toldSecond, "Cursor "), "Cursor " + std::to_string((int)CT_CROSS));
        EXPECT_EQ(last(other, toldSecond, "Title first"), "") << "the first page's title reached the second";

        // Two pages that change their titles in one turn of the renderer thread they share: each gets its own.
        const int firstId = client->browser->GetIdentifier(), secondId = second->browser->GetIdentifier();
        ASSERT_TRUE(CefPostTask(TID_RENDERER, CefCreateClosureTask([app, firstId, secondId] {
                                    for (const auto& page : {std::make_pair(firstId, std::string("first")),
                                                             std::make_pair(secondId, std::string("second"))})
                                    {
                                        CefRefPtr<CefV8Value> result;
                                        CefRefPtr<CefV8Exception> error;
                                        app->contexts[page.first]->Eval("document.title = '" + page.second +
                                                                            " in one turn'",
                                                                        result, error);
                                    }
                                })));
        // The first page's title went ahead of the second's.
        ASSERT_TRUE(pumpUntil([&] { return other.has("Title second in one turn"); }, "the second page's title"))
            << other.text();
        EXPECT_TRUE(r.has("Title first in one turn")) << "the second page's title of the same turn replaced it";

        // A page whose renderer side sends the browser side a message for each of its focus changes, in a loop,
        // while the UI thread is busy: at most the page's share of the queue waits, its sender hears that the
        // rest were refused (counted in the journal), and the other page's message still finds room.
        const size_t bound = CefTestPageTrafficBound(), flood = 3 * bound;
        app->tellFocus = true;
        client->browser->GetMainFrame()->ExecuteJavaScript(
            "for (var i = 0; i < " + std::to_string(flood) +
                "; i++) document.body.focus(); document.title = 'flood sent'; host.echo('flood done');",
            "", 1);
        ASSERT_EQ(WaitForSingleObject(app->native->floodDone, talvotest::safetyNetMs()), WAIT_OBJECT_0)
            << "the page's flood was not sent";
        second->browser->GetMainFrame()->ExecuteJavaScript("document.body.focus(); document.title = 'focused';", "",
                                                           1);
        ASSERT_TRUE(pumpUntil([&] { return r.has("Title flood sent") && other.has("Title focused"); },
                              "both pages' titles after their focus messages"))
            << r.text() << "\n"
            << other.text();
        app->tellFocus = false;
        {
            std::lock_guard<std::mutex> hold(r.lock);
            EXPECT_LE(r.messages, bound) << "more of the flooding page's messages waited than its share";
            EXPECT_GE(app->refused.load(), flood - bound);
        }
        {
            std::lock_guard<std::mutex> hold(other.lock);
            EXPECT_EQ(other.messages, 1u) << "the other page's message found no room";
        }
        bool told = false;
        for (const std::string& line : CefTestJournal())
            told = told || line.find("PageTraffic dropped ") != std::string::npos;
        EXPECT_TRUE(told) << "the refused messages were not counted in the journal";
    }

    // A new document releases the old context on the renderer thread.
    client->browser->GetMainFrame()->LoadURL(fileUrl("cefstandin_second.html", "<title>Second</title>"));
    ASSERT_TRUE(pumpUntil([&] { return r.has("Title Second"); }, "the second page's title")) << r.text();
    CefTestFlushThread(TID_RENDERER);
    EXPECT_EQ(app->created, 3) << "two documents of the first page, one of the second";
    EXPECT_EQ(app->released, 1);
    EXPECT_TRUE(app->stillValidWhenReleased) << "the handler sees the context before it goes";
    EXPECT_TRUE(app->sawDocument);
    EXPECT_TRUE(app->sameFrame);
    EXPECT_TRUE(app->onRenderer);
    EXPECT_TRUE(r.allOnUi);
    CefShutdown();
    CefTestFlushThread(TID_RENDERER);
    EXPECT_EQ(app->released, 3);
}
