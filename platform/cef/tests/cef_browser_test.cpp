// The stand-in must not lie about what the host relies on: every handler call on the UI thread and in CEF's
// order, render-process calls on the renderer thread, frames that show the page, and errors as codes.
#include "pagefile.h"
#include "pump.h"
#include "include/cef_app.h"
#include "include/cef_testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// Starts the library in one process, loads an existing page and a missing one, and compares the
// callbacks each client heard with an exact list; a second test covers JSON parsing and writing.
// Client turns callbacks into text in a Record it only references, so the Record must outlive the
// browser, up to the BeforeClose that shutdown brings. App watches the renderer side in the same
// way. The Record has no lock: its callbacks are expected on the UI thread, which is the test's
// own.
struct Record
{
    std::vector<std::string> events;
    bool allOnUi = true;
    uint32_t centre = 0;
    int paints = 0;
};

class Client : public CefClient, public CefLifeSpanHandler, public CefLoadHandler, public CefDisplayHandler,
               public CefRenderHandler
{
public:
    explicit Client(Record& r) : m_r(r) {}
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
    void OnAfterCreated(CefRefPtr<CefBrowser>) override { add("AfterCreated"); }
    void OnBeforeClose(CefRefPtr<CefBrowser>) override { add("BeforeClose"); }
    void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool loading, bool, bool) override
    {
        add(loading ? "Loading" : "Loaded");
    }
    void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&) override { add("Address"); }
    void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) override { add("LoadStart"); }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int status) override
    {
        add("LoadEnd " + std::to_string(status));
    }
    void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode code, const CefString& text,
                     const CefString&) override
    {
        add("LoadError " + std::to_string((int)code) + " " + text.ToString());
    }
    void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override { add("Title " + title.ToString()); }
    // The view is 64 x 48, small enough to paint quickly but large enough for the pixel OnPaint
    // samples.
    bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override
    {
        rect = CefRect(0, 0, 64, 48);
        return true;
    }
    void OnPaint(CefRefPtr<CefBrowser>, PaintElementType, const RectList&, const void* buffer, int w, int h) override
    {
        m_r.allOnUi = m_r.allOnUi && CefCurrentlyOn(TID_UI);
        // Copies a single pixel, as the buffer belongs to the caller. It lies in the fourth row
        // from the bottom, halfway across: for 64 x 48 that is (48 - 4) * 64 + 32 = 2848, row 44,
        // column 32.
        m_r.centre = static_cast<const uint32_t*>(buffer)[(h - 4) * w + w / 2];
        ++m_r.paints;
    }
    IMPLEMENT_REFCOUNTING(Client);

private:
    void add(const std::string& e)
    {
        // The flag starts true and is and-ed with each check, so one callback on a wrong thread
        // leaves it false for good.
        m_r.allOnUi = m_r.allOnUi && CefCurrentlyOn(TID_UI);
        m_r.events.push_back(e);
    }
    Record& m_r;
};

class App : public CefApp, public CefRenderProcessHandler
{
public:
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
    void OnWebKitInitialized() override { onRenderer = onRenderer && CefCurrentlyOn(TID_RENDERER); }
    void OnBrowserCreated(CefRefPtr<CefBrowser>) override
    {
        // Being on the renderer thread is not enough: one thread answering to both ids would fail
        // here.
        onRenderer = onRenderer && CefCurrentlyOn(TID_RENDERER) && !CefCurrentlyOn(TID_UI);
        ++created;
    }
    bool onRenderer = true;
    int created = 0;
    IMPLEMENT_REFCOUNTING(App);
};

} // namespace

TEST(CefStandin, PagesLoadInOrderOnTheUiThreadAndPaintTheirOwnColour)
{
    CefRefPtr<App> app = new App;
    CefSettings settings;
    // With the renderer in this process, the test can read App's fields directly.
    settings.single_process = 1;
    settings.windowless_rendering_enabled = 1;
    // The calling thread becomes the UI thread, which the two checks below confirm.
    ASSERT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, app.get(), nullptr));
    EXPECT_TRUE(CefCurrentlyOn(TID_UI));
    EXPECT_FALSE(CefCurrentlyOn(TID_RENDERER));

    Record page, missing;
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, false);
    CefBrowserSettings bs;
    bs.windowless_frame_rate = 60;
    std::string url = fileUrl("cefstandin_green.html",
                              "<html><head><title>Green &amp; Co</title></head>"
                              "<body style=\"margin:0; background-color:#00ff00\"></body></html>");
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, new Client(page), url, bs, nullptr));
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, new Client(missing), url + ".gone", bs, nullptr));
    ASSERT_TRUE(pumpUntil([&] { return page.paints > 0 && page.events.size() >= 7 && missing.events.size() >= 4; },
                          "both loads' ends and a frame"))
        << ::testing::PrintToString(page.events) << " " << ::testing::PrintToString(missing.events);
    // The first frame may come before the page's colour is drawn, so this waits separately.
    // 0xFF00FF00 is opaque green, the markup's #00ff00.
    ASSERT_TRUE(pumpUntil([&] { return page.centre == 0xFF00FF00; }, "a frame in the page's own colour"));

    EXPECT_EQ(page.events, (std::vector<std::string>{"AfterCreated", "Loading", "Address", "LoadStart",
                                                     "Title Green & Co", "LoadEnd 200", "Loaded"}));
    // A failed load has neither LoadStart nor LoadEnd, yet still finishes with Loaded.
    EXPECT_EQ(missing.events, (std::vector<std::string>{"AfterCreated", "Loading", "Address",
                                                        "LoadError -6 net::ERR_FILE_NOT_FOUND", "Loaded"}));
    EXPECT_TRUE(page.allOnUi);
    EXPECT_TRUE(missing.allOnUi);
    // The renderer thread writes App's fields, so its queue is run out before they are read. The
    // count of 2 also proves that the thread check really ran.
    CefTestFlushThread(TID_RENDERER);
    EXPECT_EQ(app->created, 2);
    EXPECT_TRUE(app->onRenderer);

    CefShutdown();
    EXPECT_EQ(page.events.back(), "BeforeClose");
    EXPECT_FALSE(CefCurrentlyOn(TID_UI));
    EXPECT_FALSE(CefPostTask(TID_UI, CefCreateClosureTask([] {}))) << "no UI thread after shutdown";
}

TEST(CefStandin, JsonRoundTripsAndRefusesWhatIsNotJson)
{
    // The keys come as b, a and the object ends in a comma, which the option permits.
    CefRefPtr<CefValue> v = CefParseJSON("{\"b\":[1,2.5,\"x\",true,null],\"a\":{\"n\":3000000000},}",
                                         JSON_PARSER_ALLOW_TRAILING_COMMAS);
    ASSERT_TRUE(v);
    CefRefPtr<CefDictionaryValue> d = v->GetDictionary();
    CefRefPtr<CefListValue> l = d->GetList("b");
    EXPECT_EQ(l->GetType(0), VTYPE_INT);
    EXPECT_EQ(l->GetType(1), VTYPE_DOUBLE);
    EXPECT_EQ(l->GetDouble(0), 1.0) << "an int reads as a double";
    EXPECT_EQ(l->GetInt(1), 0) << "a double does not read as an int";
    EXPECT_EQ(l->GetString(9).ToString(), "") << "past the end";
    EXPECT_EQ(d->GetDictionary("a")->GetType("n"), VTYPE_DOUBLE) << "beyond int range";
    // The dictionary keeps key order, so a is written before b. 3000000000 exceeds 2147483647, was
    // stored as a double and keeps that type in the text through ".0".
    EXPECT_EQ(CefWriteJSON(v, JSON_WRITER_DEFAULT).ToString(),
              "{\"a\":{\"n\":3000000000.0},\"b\":[1,2.5,\"x\",true,null]}");
    EXPECT_FALSE(CefParseJSON("{\"a\":1,}", JSON_PARSER_RFC));
    EXPECT_FALSE(CefParseJSON("[1", JSON_PARSER_RFC));
    // The brackets balance, so only the nesting depth can be the reason for refusal.
    EXPECT_FALSE(CefParseJSON(std::string(1000, '[') + std::string(1000, ']'), JSON_PARSER_RFC)) << "too deep";
}
