// What a page changes without limit (cursor, title, tooltip) is merged: the newest change replaces the one that
// waits, an unchanged value is not handed on again, a change is handed on at most once an interval; and each page
// and each kind waits on its own (the browser handler's notices); a client task's cursor reaches its window whether
// the client reads or not, and its client only while it reads.
#include "axhostmsg.h"
#include "axhosttaskmgr.h"
#include "cefsingleprocessenv.h"
#include "recordingcontainer.h"
#include "include/cef_app.h"
#include "mergednotice.h"
#include "talvo_handler.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace
{
// One step on a notice: an offer of `value` at `at` that must answer `answer`, or (value null) a take at `at`,
// which must hand on `handed` (null: nothing) and leave a value waiting or not (`waits`).
struct Step
{
    const wchar_t* value;
    uint64_t at;
    int64_t answer;
    const wchar_t* handed;
    bool waits;
};

Step offer(const wchar_t* v, uint64_t at, int64_t answer) { return {v, at, answer, nullptr, false}; }
Step take(uint64_t at, const wchar_t* handed, bool waits = false) { return {nullptr, at, 0, handed, waits}; }

const int64_t kNothing = -1;
const int64_t kInterval = (int64_t)MergedNotice<std::wstring>::kIntervalMs;
} // namespace

TEST(MergedNotice, NewestReplacesTheWaitingOneAndUnchangedIsNotHandedOnAgain)
{
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"the first change goes at once", {offer(L"a", 100, 0), take(100, L"a")}},
        {"an unchanged value is not handed on again",
         {offer(L"a", 100, 0), take(100, L"a"), offer(L"a", 101, kNothing), offer(L"a", 1000, kNothing),
          take(1000, nullptr)}},
        {"a change within the interval waits for its end, the newest replacing the waiting one",
         {offer(L"a", 100, 0), take(100, L"a"), offer(L"b", 105, kInterval - 5), offer(L"c", 106, kNothing),
          offer(L"d", 107, kNothing), take(100 + kInterval, L"d")}},
        {"a wake-up before the end of the interval hands on nothing, and the value still waits",
         {offer(L"a", 100, 0), take(100, L"a"), offer(L"b", 105, kInterval - 5), take(110, nullptr, true),
          take(100 + kInterval, L"b")}},
        {"a change after the end of the interval goes at once though the wake-up has not come",
         {offer(L"a", 100, 0), take(100, L"a"), offer(L"b", 105, kInterval - 5), offer(L"c", 200, 0),
          take(200, L"c"), take(201, nullptr)}},
        {"a change back to what was handed on, while waiting, hands on nothing",
         {offer(L"a", 100, 0), take(100, L"a"), offer(L"b", 105, kInterval - 5), offer(L"a", 106, kNothing),
          take(100 + kInterval, nullptr), offer(L"b", 200, 0), take(200, L"b")}},
        {"after a quiet spell a change goes at once",
         {offer(L"a", 100, 0), take(100, L"a"), offer(L"b", 500, 0), take(500, L"b")}},
        {"a value that waited to the end of the interval starts the next one",
         {offer(L"a", 100, 0), take(100, L"a"), offer(L"b", 101, kInterval - 1), take(100 + kInterval, L"b"),
          offer(L"c", 101 + kInterval, kInterval - 1), take(100 + 2 * kInterval, L"c")}},
    };
    for (const auto& [name, steps] : cases)
    {
        SCOPED_TRACE(name);
        MergedNotice<std::wstring> notice;
        for (size_t i = 0; i < steps.size(); ++i)
        {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& s = steps[i];
            if (s.value)
            {
                EXPECT_EQ(notice.offer(s.value, s.at), s.answer);
                if (s.answer != kNothing)
                {
                    EXPECT_EQ(notice.dueIn(s.at), s.answer);
                }
                continue;
            }
            std::wstring handed;
            EXPECT_EQ(notice.take(s.at, handed), s.handed != nullptr);
            if (s.handed)
            {
                EXPECT_EQ(handed, s.handed);
            }
            EXPECT_EQ(notice.waiting(), s.waits);
        }
    }
}

// ---- the browser handler: each page and each kind on its own --------------------------------------------------

namespace
{

// A page with its handler, its container and a window of a class of its own, whose class cursor is the cursor the
// handler set last. The id is outside the client tasks': nothing goes to a client.
struct Page
{
    explicit Page(int id) : handler(new CefTalvoHandler(id))
    {
        const std::wstring name = L"mergednotice-" + std::to_wstring(-id);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = name.c_str();
        RegisterClassW(&wc);
        window = CreateWindowW(name.c_str(), L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        handler->setRootWindow(&container);
        handler->setWindow(window);
    }
    ~Page()
    {
        handler->setRootWindow(nullptr);
        DestroyWindow(window);
    }
    HCURSOR cursor() const { return (HCURSOR)GetClassLongPtrW(window, GCLP_HCURSOR); }
    void title(const std::wstring& t) { handler->OnTitleChange(nullptr, CefString(t)); }
    void cursor(HCURSOR c) { handler->OnCursorChange(nullptr, c, CT_POINTER, CefCursorInfo()); }

    RecordingContainer container;
    CefRefPtr<CefTalvoHandler> handler;
    HWND window = nullptr;
};
} // namespace

TEST(MergedNotice, EachPageAndEachKindWaitsOnItsOwn)
{
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), beam = LoadCursorW(nullptr, IDC_IBEAM),
                  cross = LoadCursorW(nullptr, IDC_CROSS), wait = LoadCursorW(nullptr, IDC_WAIT);
    Page a(-70001), b(-70002);
    // The first change of each kind of each page goes at once, however close behind another page's or kind's.
    a.title(L"a0");
    a.cursor(hand);
    b.title(L"b0");
    b.cursor(beam);
    EXPECT_EQ(a.container.titles, std::vector<std::wstring>{L"a0"});
    EXPECT_EQ(b.container.titles, std::vector<std::wstring>{L"b0"});
    EXPECT_EQ(a.cursor(), hand);
    EXPECT_EQ(b.cursor(), beam);
    // Both pages change both in a loop (the UI thread runs nothing else meanwhile): one of each waits, the newest,
    // and a change is handed on at most once an interval, however long the loop takes.
    const ULONGLONG start = GetTickCount64();
    for (int i = 1; i <= 5000; ++i)
    {
        a.title(L"a" + std::to_wstring(i));
        b.title(L"b" + std::to_wstring(i));
        a.cursor(i % 2 ? beam : hand);
        b.cursor(i % 2 ? hand : beam);
    }
    a.cursor(cross);
    b.cursor(wait);
    ASSERT_TRUE(talvotest::pumpUntil([&] { return a.container.titles.back() == L"a5000" &&
                                                  b.container.titles.back() == L"b5000" && a.cursor() == cross &&
                                                  b.cursor() == wait; },
                                     "the waiting titles and cursors"));
    const size_t intervals = (size_t)((GetTickCount64() - start) / MergedNotice<std::wstring>::kIntervalMs);
    EXPECT_LE(a.container.titles.size(), 2 + intervals);
    EXPECT_LE(b.container.titles.size(), 2 + intervals);
    // Unchanged values are not handed on again: the window's cursor put back by hand stays as it is.
    SetClassLongPtrW(a.window, GCLP_HCURSOR, (LONG_PTR)hand);
    const size_t titles = a.container.titles.size();
    a.cursor(cross);
    a.title(L"a5000");
    EXPECT_EQ(a.cursor(), hand);
    EXPECT_EQ(a.container.titles.size(), titles);
    // A page's delivery leaves the other page's waiting change alone.
    b.title(L"b-last");
    b.cursor(hand);
    ASSERT_TRUE(talvotest::pumpUntil([&] { return b.container.titles.back() == L"b-last" && b.cursor() == hand; },
                                     "page b's last title and cursor"));
    EXPECT_EQ(a.cursor(), hand);
    EXPECT_EQ(a.container.titles.size(), titles);
}

// ---- a client task's page: its cursor to the window and to a client that may not be reading ------------------

namespace
{
// The client link: the cursor messages it was handed, and whether the client reads (not congested) or not.
class CursorPort : public IConnectPort
{
public:
    int32_t send(int32_t, uint32_t clientId, const std::string& body, MessageKind) override
    {
        if (body.size() >= 8 && *reinterpret_cast<const uint32_t*>(body.data()) == KAxhostCursorMsg::kUri)
            cursors.push_back({clientId, *reinterpret_cast<const uint32_t*>(body.data() + 4)});
        return 0;
    }
    void reserved() override {}
    bool congested() const override { return notReading; }
    bool notReading = false;
    std::vector<std::pair<uint32_t, uint32_t>> cursors; // client id, the cursor handed on
};
} // namespace

TEST(MergedNotice, AClientTasksCursorReachesItsWindowAlwaysAndItsClientOnlyWhenItReads)
{
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), beam = LoadCursorW(nullptr, IDC_IBEAM),
                  cross = LoadCursorW(nullptr, IDC_CROSS), wait = LoadCursorW(nullptr, IDC_WAIT);
    CursorPort port;
    ZuAxHostTaskMgr mgr;
    mgr.setConnectPort(&port);
    CefTalvoHandler::useTaskMgr(&mgr);
    {
        Page page(5);
        page.cursor(hand);
        ASSERT_EQ(port.cursors.size(), 1u) << "a reading client hears of the first cursor at once";
        EXPECT_EQ(page.cursor(), hand);
        // The client stops reading while the page changes its cursor in a loop: the window follows the page, and
        // the cursor waits here instead of joining what waits for the client.
        port.notReading = true;
        for (int i = 0; i < 1000; ++i)
            page.cursor(i % 2 ? beam : cross);
        // Changes the window shows one by one wait for the client merged too: only the newest is kept for it.
        for (HCURSOR shown : {beam, cross, beam})
        {
            page.cursor(shown);
            ASSERT_TRUE(talvotest::pumpUntil([&] { return page.cursor() == shown; }, "the window's cursor"));
        }
        page.cursor(wait);
        EXPECT_TRUE(talvotest::pumpUntil([&] { return page.cursor() == wait || port.cursors.size() > 1; },
                                         "the window's cursor while the client is not reading"));
        EXPECT_EQ(page.cursor(), wait) << "the window's cursor stopped following the page";
        EXPECT_EQ(port.cursors.size(), 1u) << "the cursor joined the client's queue while the client was not reading";
        // Once the client reads again it hears of the newest cursor, once.
        port.notReading = false;
        ASSERT_TRUE(talvotest::pumpUntil([&] { return port.cursors.size() > 1; }, "the cursor for the reading client"));
        EXPECT_EQ(port.cursors.size(), 2u);
        EXPECT_EQ(port.cursors.back().first, 5u);
        ASSERT_NE(mgr.cursorCopy(wait), nullptr);
        EXPECT_EQ(port.cursors.back().second, (uint32_t)(ULONG_PTR)mgr.cursorCopy(wait))
            << "the client was not told the newest cursor";
    }
    CefTalvoHandler::useTaskMgr(nullptr);
}
