// The task manager: client messages reach the observer in order, tasks come and go, and frames reach the
// client's section under the acknowledgement lock, the cache and the resend timer.
#include "logcapture.h"
#include "taskfixture.h"
#include "textconv.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>

using Strings = std::vector<std::string>;
using WStrings = std::vector<std::wstring>;

// Sends one message after another for client 5 and compares the complete lists of observer calls
// and log lines at the end, so a message that is wrongly acted on shows up as an extra entry.
TEST_F(TaskFixture, ClientMessagesReachTheObserverInOrder)
{
    LogCapture capture;
    data(5, u32(101) + u32(1));
    data(5, u32(101)); // nothing after the id: hidden
    // Three numbers are too few for a rectangle, so the page gets the default 0, 0, 500 x 500 and
    // is not transparent.
    data(5, newTaskBody(0x1234, L"https://pages.test/a?ticket=T", L"10|20|300"));
    data(5, newTaskBody(0x1234, L"https://pages.test/a", L"10|20|300|400|1"));
    data(5, newTaskBody(0, L"u", L"1|2|3|4|"));
    // A part that is no number counts as 0, a negative one is kept, and the sixth part is ignored:
    // the result is -5, 0, 70000, 8.
    data(5, newTaskBody(0, L"u", L"-5|x|70000|8|0|9"));
    data(5, newTaskBody(0, L"https://pages.test/b#frag", L"", 117));
    KAxhostJsonCmdMsg js;
    // The two bytes before the JSON are skipped whatever they hold. The script reaches the
    // observer decoded and wrapped in try and catch, so an exception it throws while running is
    // swallowed.
    js.text = std::string("\x01\x02", 2) + R"J({"Cmd":"executeJs","Args":["a(\"\u4e2d\")"]})J";
    std::string body;
    js.marshal(body);
    data(5, body);
    js.text = "xx" + std::string(R"J({"Cmd":"navigateCmd","Args":["refresh"]})J");
    body.clear();
    js.marshal(body);
    data(5, body);
    // Each of these is logged but has no effect: a navigation other than refresh, two arguments
    // for executeJs, a name in the wrong case, an unknown command, an argument that is no string,
    // and text that does not parse.
    for (const char* ignored :
         {R"J({"Cmd":"navigateCmd","Args":["goBack"]})J", R"J({"Cmd":"executeJs","Args":["a","b"]})J",
          R"J({"Cmd":"ExecuteJs","Args":["a"]})J", R"J({"Cmd":"setData","Args":["x"]})J",
          R"J({"Cmd":"executeJs","Args":[5]})J", "not json"})
    {
        js.text = std::string("..") + ignored;
        body.clear();
        js.marshal(body);
        data(5, body);
    }
    // With the two leading bytes gone nothing is left to parse, and not even a log line is
    // written.
    js.text = "{}"; // two bytes only: ignored
    body.clear();
    js.marshal(body);
    data(5, body);
    data(5, u32(126) + u32(0));
    // 515 is the message id and WM_LBUTTONDOWN the window message inside it; its value 513 in the
    // expected call has nothing to do with the paint message's id. The 9 is not passed on, and
    // 0x00140010 prints as 1310736.
    data(5, u32(515) + u32(9) + u32(WM_LBUTTONDOWN) + u32(1) + u32(0x00140010) + u32(0) + u32(0) + u32(0));
    data(5, u32(515) + u32(9) + u32(WM_SIZE));
    // An unknown id is dropped without a log line, whereas three bytes, too few for an id, are
    // logged as a package error.
    data(5, u32(999) + u32(1));
    data(5, std::string("\x65\0\0", 3));
    EXPECT_EQ(
        observer.calls,
        (Strings{"show 5 1", "show 5 0", "new 5 parent=1234 0 0 500 500 0 https://pages.test/a?ticket=T",
                 "new 5 parent=1234 10 20 300 400 1 https://pages.test/a", "new 5 parent=0 1 2 3 4 0 u",
                 "new 5 parent=0 -5 0 70000 8 0 u", "navigate 5 https://pages.test/b#frag",
                 "js 5 try{a(\"\xe4\xb8\xad\")}catch(e){}", "reload 5", "reload 5", "window 5 513 1 1310736",
                 "window 5 5 0 0"}));
    // The log hides what follows ? or # in an address and gives only the size of a script, without
    // the two leading bytes: "not json" counts as 8.
    EXPECT_EQ(
        capture.texts("TalvoAxhost"),
        (WStrings{
            L"KAxhostNewTaskMsg:bulletinType 0 webType 0 url https://pages.test/a?*** param 10|20|300",
            L"KAxhostNewTaskMsg:bulletinType 0 webType 0 url https://pages.test/a param 10|20|300|400|1",
            L"KAxhostNewTaskMsg:bulletinType 0 webType 0 url u param 1|2|3|4|",
            L"KAxhostNewTaskMsg:bulletinType 0 webType 0 url u param -5|x|70000|8|0|9",
            L"KNavigateNewUrlMsg:bulletinType 0 webType 0 url https://pages.test/b#*** param ",
            L"_dealWithJsonCmd count:1 cmd:executeJs jsonload ret=true jscode:<script, 44 bytes>",
            L"_dealWithJsonCmd count:1 cmd:navigateCmd jsonload ret=true jscode:<script, 40 bytes>",
            L"_dealWithJsonCmd count:1 cmd:navigateCmd jsonload ret=true jscode:<script, 39 bytes>",
            L"_dealWithJsonCmd count:2 cmd:executeJs jsonload ret=true jscode:<script, 36 bytes>",
            L"_dealWithJsonCmd count:1 cmd:ExecuteJs jsonload ret=true jscode:<script, 32 bytes>",
            L"_dealWithJsonCmd count:1 cmd:setData jsonload ret=true jscode:<script, 30 bytes>",
            L"_dealWithJsonCmd count:1 cmd:executeJs jsonload ret=true jscode:<script, 30 bytes>",
            L"_dealWithJsonCmd count:0 cmd: jsonload ret=false jscode:<script, 8 bytes>",
            L"msg package error, connectionId:0 clientId:5"}));
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(TaskFixture, TasksAreMadeOnceAndGoWithTheirObserverCall)
{
    LogCapture capture;
    // Connecting makes only an entry; the task comes with the first 102. Code that looks up a task
    // must therefore expect null for a connected client.
    mgr.addClient(0, 5);
    EXPECT_EQ(mgr.entryCount(), 1u);
    EXPECT_EQ(mgr.findTask(5), nullptr); // connected, no page yet
    data(5, newTaskBody(0x77, L"https://pages.test/one", L"0|0|10|10"));
    ZuAxHostTask* task = mgr.findTask(5);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->url(), L"https://pages.test/one");
    EXPECT_EQ(task->parentWindow(), (HWND)0x77);
    EXPECT_EQ(task->clientKey(), 5u);
    data(5, newTaskBody(0x78, L"https://pages.test/two", L"0|0|10|10"));
    EXPECT_EQ(mgr.findTask(5), task);   // the second 102 keeps the task
    data(6, newTaskBody(0, L"x", L"")); // a 102 without a connect makes one too
    EXPECT_NE(mgr.findTask(6), nullptr);
    mgr.removeClient(0, 5);
    EXPECT_EQ(mgr.findTask(5), nullptr);
    EXPECT_EQ(mgr.entryCount(), 1u);
    mgr.removeClient(0, 42); // unknown: the observer still hears of it
    EXPECT_EQ(observer.calls.back(), "remove 42");
    EXPECT_EQ(observer.calls[observer.calls.size() - 2], "remove 5");
    // This line was written by addClient: the 102 that followed has a log line of its own.
    EXPECT_EQ(capture.texts("TalvoAxhost")[0], L"connectionId:0 clientId:5");
}

TEST_F(TaskFixture, ClientZeroDisconnectRemovesEveryPageAndTellsTheObserverOfEach)
{
    for (uint32_t id : {9u, 5u, 7u})
        newTask(id);
    mgr.addClient(0, 11);
    observer.calls.clear();
    // Id 0 stands for all clients: the observer first hears of 0 itself, then of each client in
    // ascending order, whatever the order they came in, including 11, which never had a page.
    mgr.removeClient(0, 0);
    EXPECT_EQ(observer.calls, (Strings{"remove 0", "remove 5", "remove 7", "remove 9", "remove 11"}));
    EXPECT_EQ(mgr.entryCount(), 0u);
}

TEST_F(TaskFixture, TheFirstBigFrameGoesOutWithoutTakingTheLock)
{
    LogCapture capture;
    newTask(5);
    TestFrame f1(320, 240, 1);
    // A task starts with size 0 x 0, so its first frame of this size counts as a big size change.
    // Such a frame is sent past the lock and does not take it; the next one of the same size does.
    paint(5, f1, f1.all());
    ASSERT_EQ(port.sent.size(), 1u);
    KAxhostPaintMsg p = readPaint(port.sent[0]);
    EXPECT_EQ(p.width, 320u);
    EXPECT_EQ(p.height, 240u);
    EXPECT_EQ(p.rects, f1.all());
    EXPECT_EQ(p.bufferSize, 320u * 240 * 4);
    // The handle value means something only inside this process, so the process id travels with
    // it.
    EXPECT_EQ(p.mappingHandle, (uint32_t)(UINT_PTR)mgr.findTask(5)->getMappingHandle());
    EXPECT_EQ(p.processId, GetCurrentProcessId());
    EXPECT_TRUE(sectionHolds(5, f1));
    EXPECT_FALSE(mgr.findTask(5)->isAckLocked());
    EXPECT_EQ(capture.texts("TalvoAxhost").back(), L"maybe big size change: (0,0 => (320,240)");
    auto debug = capture.texts("debug");
    ASSERT_EQ(debug.size(), 1u);
    wchar_t want[64];
    swprintf(want, 64, L"m_mapFileHandle=0x%08X, size=307200", p.mappingHandle);
    EXPECT_EQ(debug[0], want);
}

TEST_F(TaskFixture, TenHeldBackFramesReleaseTheLockAndTheNextGoesOutWhole)
{
    newTask(5);
    TestFrame f1(320, 240, 1), f2(320, 240, 2);
    // The first frame passes as a size change and the second takes the lock, which leaves the ten
    // frames of the loop to be held back.
    paint(5, f1, f1.all());
    paint(5, f2, {rect(0, 0, 8, 8)}); // takes the lock
    ASSERT_EQ(port.take().size(), 2u);
    LogCapture capture;
    for (uint32_t n = 3; n <= 12; ++n)
        paint(5, TestFrame(320, 240, n), {rect(0, 0, 8, 8)});
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(mgr.countCachedFrames(), 1);
    EXPECT_NE(mgr.timerId(), 0u);
    ZuAxHostTask* task = mgr.findTask(5);
    EXPECT_EQ(memcmp(task->cacheData(), TestFrame(320, 240, 12).data(), 320 * 240 * 4), 0); // only the newest
    WStrings lines = capture.texts("TalvoAxhost");
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], L"lock error, so skip clientId:5, and frame cache");
    EXPECT_EQ(lines[1], L"start repare cacheframe timer, timerid=" + std::to_wstring(mgr.timerId()));
    EXPECT_EQ(lines[10], L"lock error, so skip clientId:5, and frame cache");

    // The 10th held-back frame released the lock: frame 13 goes out, copied whole, reported whole.
    capture.clear();
    TestFrame f13(320, 240, 13);
    // Its 8 x 8 rectangle is not enough: the client has missed what frames 3 to 12 changed, so the
    // whole frame is copied and reported.
    paint(5, f13, {rect(0, 0, 8, 8)});
    auto sent = port.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(readPaint(sent[0]).rects, f13.all());
    EXPECT_TRUE(sectionHolds(5, f13));
    // Frame 13 is newer than the cached frame 12, so the cache must be given up once 13 is out, or
    // a later tick would send the older picture over it.
    EXPECT_FALSE(task->hasCacheFrame());
    EXPECT_EQ(capture.texts("TalvoAxhost"),
              WStrings{L"clientid=5, now has cacheframe,  so copy full buffer to sharemem"});
    paint(5, TestFrame(320, 240, 14), {rect(0, 0, 8, 8)}); // locked again by 13
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(TaskFixture, TheSkipCountSpansAcknowledgements)
{
    newTask(5);
    TestFrame big(320, 240, 1);
    paint(5, big, big.all());
    port.take();
    ZuAxHostTask* task = mgr.findTask(5);
    // Each round sends one frame, holds back three and acknowledges. The acknowledgement opens the
    // lock but does not reset the count, so 3 x 3 = 9 remain.
    for (int period = 0; period < 3; ++period)
    {
        paint(5, TestFrame(320, 240, 10 + period), {rect(0, 0, 4, 4)}); // goes out, takes the lock
        for (int held = 0; held < 3; ++held)
            paint(5, TestFrame(320, 240, 20 + held), {rect(0, 0, 4, 4)});
        ack(5);
    }
    EXPECT_EQ(task->skipCount(), 9);
    EXPECT_EQ(port.take().size(), 3u);
    // Number 30 finds the lock open and takes it again; 31 is then the tenth held back, which
    // opens the lock and sets the count to 0, so 32 goes out too.
    paint(5, TestFrame(320, 240, 30), {rect(0, 0, 4, 4)}); // goes out (the cache is copied whole)
    paint(5, TestFrame(320, 240, 31), {rect(0, 0, 4, 4)}); // the 10th held back: releases the lock
    EXPECT_EQ(task->skipCount(), 0);
    paint(5, TestFrame(320, 240, 32), {rect(0, 0, 4, 4)});
    EXPECT_EQ(port.take().size(), 2u);
}

TEST_F(TaskFixture, AChangeOfMoreThan50PixelsPassesTheLock)
{
    newTask(5);
    newTask(6);
    for (uint32_t id : {5u, 6u})
    {
        TestFrame f(800, 600, 1);
        paint(id, f, f.all());
        paint(id, f, f.all()); // takes the lock
    }
    port.take();
    LogCapture capture;
    TestFrame wider(851, 600, 2);
    // 851 - 800 = 51 is more than 50, so the frame goes out although the lock is taken.
    paint(5, wider, wider.all());
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_TRUE(sectionHolds(5, wider));
    EXPECT_EQ(capture.texts("TalvoAxhost")[0], L"maybe big size change: (800,600 => (851,600)");
    EXPECT_TRUE(mgr.findTask(5)->isAckLocked()) << "the lock is left as it was";
    port.take();
    TestFrame justNot(850, 600, 3);
    // Exactly 50 is not enough and the frame is held back, yet its size is remembered: the next
    // comparison starts from 850 x 600. There the width differs by 50 and the height by 651 - 600
    // = 51, and the height alone is enough.
    paint(6, justNot, justNot.all());
    EXPECT_TRUE(port.sent.empty());
    EXPECT_TRUE(mgr.findTask(6)->hasCacheFrame());
    TestFrame taller(800, 651, 4); // from the 850 x 600 last seen: 51 taller
    paint(6, taller, taller.all());
    EXPECT_EQ(port.take().size(), 1u);
}

TEST_F(TaskFixture, TheTimerResendsTheHeldBackFrameWholeOnceAcknowledged)
{
    newTask(5);
    TestFrame a(320, 240, 1), b(320, 240, 2);
    paint(5, a, a.all());
    paint(5, a, {rect(1, 1, 2, 2)}); // takes the lock
    paint(5, b, {rect(5, 5, 9, 9)}); // held back
    port.take();
    uint32_t timer = mgr.timerId();
    ASSERT_NE(timer, 0u);
    LogCapture capture;
    mgr.OnTimer(timer + 1); // not ours
    mgr.OnTimer(timer);     // still locked
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(capture.texts("TalvoAxhost"),
              (WStrings{L"cef_onPaintCacheFrame_msg clientId:5",
                        L"lock error, so skip clientId:5, in PaintCacheFrame"}));
    ack(5);
    mgr.OnTimer(timer);
    auto sent = port.take();
    ASSERT_EQ(sent.size(), 1u);
    KAxhostPaintMsg p = readPaint(sent[0]);
    EXPECT_EQ(p.rects, b.all());
    EXPECT_EQ(p.paintType, 0u);
    EXPECT_TRUE(sectionHolds(5, b));
    EXPECT_FALSE(mgr.findTask(5)->hasCacheFrame());
    EXPECT_TRUE(mgr.findTask(5)->isAckLocked()) << "the resent frame takes the lock";
    mgr.OnTimer(timer);
    EXPECT_TRUE(port.sent.empty()) << "nothing left to resend";
    EXPECT_EQ(mgr.timerId(), timer) << "the timer runs on until a removal finds no cache";
}

TEST_F(TaskFixture, TheResendTimerTicksThroughTheMessageLoop)
{
    newTask(5);
    TestFrame a(64, 64, 1), b(64, 64, 2);
    paint(5, a, a.all());
    paint(5, a, a.all());
    paint(5, b, b.all());
    // The lock must be open before the loop runs, because a tick that finds it taken only logs and
    // sends nothing.
    ack(5);
    port.take();
    ASSERT_TRUE(talvotest::pumpUntil([&] { return !port.sent.empty(); }, "the resent frame"));
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_TRUE(sectionHolds(5, b));
}

TEST_F(TaskFixture, AnOpenLockAfterAHeldBackFrameCopiesAndReportsTheWholeFrame)
{
    newTask(5);
    TestFrame a(100, 100, 1), b(100, 100, 2), c(100, 100, 3);
    paint(5, a, a.all());
    paint(5, a, {rect(0, 0, 1, 1)});
    paint(5, b, {rect(10, 10, 20, 20)}); // held back: its area changed
    ack(5);
    port.take();
    paint(5, c, {rect(50, 50, 60, 60)}); // before the timer: only its own area is dirty in CEF's eyes
    auto sent = port.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(readPaint(sent[0]).rects, c.all())
        << "a client redrawing only (50,50,60,60) would keep b's area stale";
    EXPECT_TRUE(sectionHolds(5, c));
}

TEST_F(TaskFixture, OnlyDirtyRectanglesAreCopiedAndTheSectionOnlyGrows)
{
    newTask(5);
    TestFrame a(100, 100, 1), b(100, 100, 2);
    paint(5, a, a.all());
    ack(5);
    // The rectangle (-5, 90, 3, 500) is cut to columns 0 to 2 and rows 90 to 99. Unclipped, the
    // copy would leave the 100 x 100 frame.
    paint(5, b, {rect(10, 10, 20, 30), rect(-5, 90, 3, 500)}); // the second runs off the frame: clipped
    ZuAxHostTask* task = mgr.findTask(5);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(task->sectionView());
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            bool dirty = (x >= 10 && x < 20 && y >= 10 && y < 30) || (x < 3 && y >= 90);
            ASSERT_EQ(px[y * 100 + x], (dirty ? b : a).pixels[y * 100 + x]) << x << "," << y;
        }
    HANDLE first = task->getMappingHandle();
    ack(5);
    TestFrame smaller(40, 40, 3);
    paint(5, smaller, smaller.all());
    EXPECT_EQ(task->getMappingHandle(), first);
    EXPECT_EQ(task->getBufferSize(), 40000u) << "never shrinks";
    EXPECT_TRUE(sectionHolds(5, smaller));
    TestFrame bigger(200, 150, 4);
    paint(5, bigger, bigger.all());
    EXPECT_EQ(task->getBufferSize(), 120000u);
    EXPECT_TRUE(sectionHolds(5, bigger));
    auto sent = port.take();
    EXPECT_EQ(readPaint(sent.back()).bufferSize, 120000u);
}

// An outgrown section stays open as retired until an acknowledgement arrives for a frame in a
// newer one. Acknowledgements are matched with the sent frames in the order they were sent.
TEST_F(TaskFixture, AGrownSectionStaysOpenUntilTheClientAcknowledgedAFrameInTheNewOne)
{
    newTask(5);
    TestFrame small(40, 40, 1), big(200, 150, 2), bigger(400, 300, 3);
    auto stillOpen = [](HANDLE h) {
        DWORD flags;
        return GetHandleInformation(h, &flags) != FALSE;
    };
    paint(5, small, small.all());
    ZuAxHostTask* task = mgr.findTask(5);
    HANDLE first = task->getMappingHandle();
    // Not yet acknowledged: the client may still read the paint message naming `first`.
    paint(5, big, big.all());
    HANDLE second = task->getMappingHandle();
    EXPECT_NE(second, first);
    EXPECT_TRUE(stillOpen(first));
    EXPECT_EQ(task->retiredSections(), 1u);
    paint(5, bigger, bigger.all()); // grows again before any acknowledgement
    EXPECT_TRUE(stillOpen(first));
    EXPECT_TRUE(stillOpen(second));
    EXPECT_EQ(task->retiredSections(), 2u);
    // Three frames are outstanding, in `first`, `second` and the newest section. The
    // acknowledgement of the small frame frees nothing, that of the big frame frees `first`, and
    // the last one frees `second`.
    ack(5); // for the small frame: the client may still hold the messages naming `second`
    EXPECT_EQ(task->retiredSections(), 2u);
    ack(5); // for the big frame, in `second`
    EXPECT_EQ(task->retiredSections(), 1u);
    ack(5); // for the first frame in the newest section: nothing old can be named any more
    EXPECT_EQ(task->retiredSections(), 0u);
    EXPECT_FALSE(stillOpen(first));
    EXPECT_FALSE(stillOpen(second));
    EXPECT_TRUE(sectionHolds(5, bigger));
    // Every frame acknowledged: a later growth has nothing to keep.
    TestFrame biggest(500, 400, 4);
    paint(5, biggest, biggest.all());
    EXPECT_EQ(task->retiredSections(), 0u);
}

TEST_F(TaskFixture, FrameSizesAreComputedIn64BitsAndCapped)
{
    struct Case
    {
        int32_t w, h;
        bool ok;
        uint32_t bytes;
    } cases[] = {
        {1, 1, true, 4},          {16384, 4096, true, 256u << 20},
        {16384, 4097, false, 0},  {16385, 1, false, 0},
        {46341, 46341, false, 0}, // 32-bit products would wrap
        {65535, 65535, false, 0}, {0, 10, false, 0},
        {10, -1, false, 0},       {-2147483647 - 1, 2, false, 0},
    };
    // Two limits show here: 16384 x 4096 x 4 is exactly 256 MiB and passes while one row more does
    // not, and a width of 16385 is refused although that row needs only 65540 bytes. 46341 x 46341
    // is 2147488281, just above the largest signed 32-bit value.
    for (const auto& c : cases)
    {
        uint32_t bytes = 0;
        EXPECT_EQ(ZuAxHostTask::frameBytes(c.w, c.h, bytes), c.ok) << c.w << "x" << c.h;
        if (c.ok)
        {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
    newTask(5);
    LogCapture capture;
    std::vector<uint32_t> one(16);
    // The buffer holds 16 pixels while the call claims 20000 x 10, so the size must be refused
    // before any pixel is read.
    mgr.cef_onPaint_msg(5, 0, {rect(0, 0, 4, 4)}, reinterpret_cast<const char*>(one.data()), 20000, 10);
    mgr.cef_onPaint_msg(5, 0, {rect(0, 0, 4, 4)}, reinterpret_cast<const char*>(one.data()), 4, -4);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(capture.texts("TalvoAxhost"), (WStrings{L"frame size refused, clientId:5 width=20000 height=10",
                                                      L"frame size refused, clientId:5 width=4 height=-4"}));
    EXPECT_EQ(mgr.findTask(5)->getBufferSize(), 0u);
}

TEST_F(TaskFixture, PaintsOfClientZeroOrWithoutATaskAreDropped)
{
    TestFrame f(10, 10, 1);
    mgr.addClient(0, 5); // connected, no task
    paint(5, f, f.all());
    paint(0, f, f.all());
    paint(77, f, f.all());
    // An entry without a task takes no frames; neither does client 0 or an id that was never
    // connected.
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(TaskFixture, ARemovalStopsTheTimerOnceNoFrameIsHeldBack)
{
    newTask(5);
    newTask(7);
    TestFrame f(100, 100, 1);
    paint(5, f, f.all());
    paint(5, f, f.all());
    paint(5, f, f.all()); // held back: timer on
    uint32_t timer = mgr.timerId();
    ASSERT_NE(timer, 0u);
    LogCapture capture;
    // Client 5 still has a frame in the cache, so removing 7 must leave the timer running.
    // Removing 5 discards the cache with the task, and the check after the removal then finds no
    // frame and stops the timer.
    mgr.removeClient(0, 7);
    EXPECT_EQ(mgr.timerId(), timer);
    mgr.removeClient(0, 5);
    EXPECT_EQ(mgr.timerId(), 0u);
    EXPECT_EQ(capture.texts("TalvoAxhost"),
              (WStrings{L"connectionId:0 clientId:7", L"connectionId:0 clientId:5",
                        L"cache frame is empty, so killtimer timerid=" + std::to_wstring(timer)}));
}

TEST_F(TaskFixture, WithoutAPortFramesStillFlowIntoTheSection)
{
    LogCapture capture;
    mgr.setConnectPort(nullptr);
    EXPECT_EQ(capture.texts("TalvoAxhost"), WStrings{L"Failed to get port"});
    newTask(5);
    TestFrame f(100, 100, 1);
    paint(5, f, f.all());
    paint(5, f, f.all()); // locks: no client will ever acknowledge
    // With no acknowledgement to come, frames of an unchanged size get through only by the release
    // after ten held-back ones: frames 2 to 11 are those ten, and 12 is copied into the section.
    for (uint32_t n = 2; n <= 11; ++n)
        paint(5, TestFrame(100, 100, n), f.all());
    TestFrame last(100, 100, 12);
    paint(5, last, f.all());
    EXPECT_TRUE(sectionHolds(5, last)) << "every 10th held-back frame lets one through";
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(TaskFixture, LoadStatusTooltipsCursorsHandlesAndJsonGoToTheClient)
{
    LogCapture capture;
    // No task exists for client 5 in this test; these messages are sent all the same, unlike
    // frames.
    mgr.cef_onLoadWebStatus(5, 1, 200, L"https://pages.test/x?t=1");
    // An empty tooltip is sent only to take away one that was sent before. Of the four calls two
    // go out: the text and the first empty one after it.
    mgr.cef_onTooltip(5, L"");
    mgr.cef_onTooltip(5, L"ticket=SECRET");
    mgr.cef_onTooltip(5, L"");
    mgr.cef_onTooltip(5, L"");
    mgr.sendWindowHandle(9, (HWND)(UINT_PTR)0x1234);
    mgr.sendJsonCmd(5, L"cmd", L"a\"b\x4e2d");
    auto sent = port.take();
    ASSERT_EQ(sent.size(), 5u);
    KAxhostLoadStatusMsg load;
    load.loadStatus = 1;
    load.statusCode = 200;
    load.url = L"https://pages.test/x?t=1";
    std::string want;
    load.marshal(want);
    EXPECT_EQ(sent[0].body, want);
    EXPECT_EQ(sent[1].body, u32(518) + u32(26) + std::string("t\0i\0c\0k\0e\0t\0=\0S\0E\0C\0R\0E\0T\0", 26));
    EXPECT_EQ(sent[2].body, u32(518) + u32(0));
    EXPECT_EQ(sent[3].clientId, 9u);
    EXPECT_EQ(sent[3].body, u32(516) + u32(0x1234));
    std::string json = "{\"Cmd\":\"cmd\",\"Args\":[\"a\\\"b\xe4\xb8\xad\"]}";
    // JSON sent to the client starts right after its count, while messages from the client carry
    // two more bytes in front of it.
    EXPECT_EQ(sent[4].body, u32(113) + u32((uint32_t)json.size()) + json);
    EXPECT_EQ(capture.tagged(), (WStrings{L"TalvoAxhost|clientId:5 loadStatus=1, statusCode=200, "
                                          L"webUrl=https://pages.test/x?***",
                                          L"CEF|tooltip: 13 chars"}));

    HCURSOR arrow = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    HCURSOR hand = LoadCursorW(nullptr, (LPCWSTR)IDC_HAND);
    // Copies are kept per source cursor and shared between clients: the arrow for 5 and 77 gives
    // one value, the hand a second.
    mgr.cef_onCursorChange(5, arrow);
    mgr.cef_onCursorChange(77, arrow);
    mgr.cef_onCursorChange(5, hand);
    sent = port.take();
    ASSERT_EQ(sent.size(), 3u);
    uint32_t copyA = *reinterpret_cast<const uint32_t*>(sent[0].body.data() + 4);
    EXPECT_EQ(sent[0].id(), 514u);
    EXPECT_NE(copyA, 0u);
    EXPECT_NE(copyA, (uint32_t)(UINT_PTR)arrow) << "a copy the host owns";
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(sent[1].body.data() + 4), copyA) << "copied once";
    EXPECT_NE(*reinterpret_cast<const uint32_t*>(sent[2].body.data() + 4), copyA);
}

TEST_F(TaskFixture, APageCyclingCursorsKeepsOnlyTheCopiesItsClientMayShow)
{
    newTask(5);
    newTask(6);
    const LPCWSTR names[] = {IDC_ARROW, IDC_HAND, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZEALL};
    std::vector<uint32_t> told;
    for (int round = 0; round < 200; ++round)
    {
        mgr.cef_onCursorChange(5, LoadCursorW(nullptr, names[round % 6]));
        mgr.cef_onCursorChange(6, LoadCursorW(nullptr, IDC_ARROW));
        // Client 5 may hold two copies, the current cursor and the one before, and client 6 one
        // arrow, so 3 is the ceiling however long the cycle runs.
        ASSERT_LE(mgr.cursorCopies(), 3u) << "round " << round;
    }
    for (const SentMessage& m : port.take())
        if (m.clientId == 5)
            told.push_back(*reinterpret_cast<const uint32_t*>(m.body.data() + 4));
    ASSERT_EQ(told.size(), 200u);
    ICONINFO info;
    auto alive = [&info](uint32_t value) {
        // GetIconInfo fails for a destroyed cursor. When it succeeds it hands out bitmaps that the
        // caller must delete; a monochrome cursor has no colour bitmap, hence the check.
        bool ok = GetIconInfo((HICON)(UINT_PTR)value, &info) != FALSE;
        if (ok)
        {
            DeleteObject(info.hbmMask);
            if (info.hbmColor)
                DeleteObject(info.hbmColor);
        }
        return ok;
    };
    EXPECT_TRUE(alive(told[199])) << "the copy the client shows now";
    EXPECT_TRUE(alive(told[198])) << "and the one before, which it may still draw";
    EXPECT_FALSE(alive(told[197])) << "older copies are gone";

    // The client's tasks go: so do their copies.
    mgr.removeClient(0, 5);
    mgr.removeClient(0, 6);
    EXPECT_EQ(mgr.cursorCopies(), 0u);
    EXPECT_FALSE(alive(told[199]));
}

TEST_F(TaskFixture, AClientThatStopsAcknowledgingHoldsOnlyAFewOutgrownSections)
{
    newTask(5);
    LogCapture capture;
    ZuAxHostTask* task = nullptr;
    // Each frame 60 pixels wider: every one would need a bigger section.
    for (int n = 0; n < 10; ++n)
    {
        // Each step is wider by 60, more than the 50 that passes the lock, so the lock cannot be
        // what stops frames here.
        TestFrame f(100 + 60 * n, 50, (uint32_t)n);
        paint(5, f, f.all());
        task = mgr.findTask(5);
        ASSERT_LE(task->retiredSections(), 3u);
    }
    // At most three outgrown sections wait (README): the first frame and three that outgrew it go out.
    EXPECT_EQ(port.take().size(), 4u) << "then frames are held back";
    WStrings dropped;
    for (const std::wstring& line : capture.texts("TalvoAxhost"))
        if (line.rfind(L"frame dropped", 0) == 0)
            dropped.push_back(line);
    // Frames 0 to 3 go out and leave three outgrown sections. Frames 4 to 9 would each leave a
    // fourth, so these 6 are refused and only the newest is kept in the cache.
    ASSERT_EQ(dropped.size(), 6u);
    EXPECT_EQ(dropped[0], L"frame dropped, clientId:5, sections the client has not acknowledged: 3");
    EXPECT_EQ(mgr.countCachedFrames(), 1) << "the newest waits";

    // The client catches up: the newest frame goes out from the cache, whole.
    for (size_t n = 0; n < 4; ++n)
        ack(5);
    EXPECT_EQ(task->retiredSections(), 0u);
    mgr.OnTimer(mgr.timerId());
    auto sent = port.take();
    ASSERT_EQ(sent.size(), 1u);
    TestFrame newest(100 + 60 * 9, 50, 9);
    EXPECT_EQ(readPaint(sent[0]).width, (uint32_t)newest.width);
    EXPECT_TRUE(sectionHolds(5, newest));
}

TEST_F(TaskFixture, WhileTheClientIsNotReadingFramesMergeInTheCache)
{
    newTask(5);
    port.busy = true;
    // A busy port holds back even the first frame, which would otherwise pass as a size change,
    // and the tenth held-back frame lets nothing through either.
    for (uint32_t n = 1; n <= 100; ++n)
        paint(5, TestFrame(320, 240, n), {rect(0, 0, 8, 8)});
    mgr.OnTimer(mgr.timerId());
    EXPECT_TRUE(port.take().empty()) << "no frame is handed to a link that holds messages back";
    EXPECT_EQ(mgr.countCachedFrames(), 1);
    port.busy = false;
    mgr.OnTimer(mgr.timerId());
    auto sent = port.take();
    ASSERT_EQ(sent.size(), 1u) << "the newest frame, once";
    TestFrame newest(320, 240, 100);
    EXPECT_EQ(readPaint(sent[0]).rects, newest.all());
    EXPECT_TRUE(sectionHolds(5, newest));
}

// ---- lines a page can make the host write as often as it likes
// ------------------------------------------------

namespace
{
// Replaces the system tick in this test: time stands still until the variable is changed, so all
// the looped lines fall into one window.
uint32_t g_stillTick = 0;
uint32_t stillClock()
{
    return g_stillTick;
}

size_t linesStartingWith(const WStrings& lines, const std::wstring& prefix)
{
    return (size_t)std::count_if(lines.begin(), lines.end(),
                                 [&](const std::wstring& line) { return line.rfind(prefix, 0) == 0; });
}
} // namespace

// A page calling the host in a loop makes the client reply as often (a line each), and a looping page with a
// client that acknowledges each frame late makes a held-back frame go out whole again and again (a line
// each): each such line is held to a bound a window (20 in 10 s) and a task, the rest counted in one line when
// the next window opens; another task's lines are still written.
TEST_F(TaskFixture, LinesALoopingPageRepeatsAreHeldToABound)
{
    g_stillTick = GetTickCount() + 0x80000000u;
    LogRepeatGate::setClock(&stillClock);
    LogCapture capture;
    newTask(5, 64, 64);
    newTask(6, 64, 64);
    KAxhostJsonCmdMsg js;
    for (int i = 0; i < 100; ++i)
    {
        js.text =
            "xx" + std::string(R"J({"Cmd":"reply","Args":["s)J") + std::to_string(i) + R"J(","{ret:i0}"]})J";
        std::string body;
        js.marshal(body);
        data(5, body);
    }
    // Client 5 has used up its bound for replies by now; the lines of client 6 must still be
    // written.
    for (const char* other : {R"J({"Cmd":"executeJs","Args":["a()"]})J",
                              R"J({"Cmd":"fireEvent","Args":["talvo.event.x","[1]"]})J"})
    {
        KAxhostJsonCmdMsg command;
        command.text = std::string("xx") + other;
        std::string body;
        command.marshal(body);
        data(6, body);
    }
    TestFrame a(64, 64, 1), b(64, 64, 2);
    paint(5, a, a.all());
    // Each round ends with an open lock and an empty cache, so it repeats the same sequence and
    // would write one line about a whole copy: 100 without the bound.
    for (int i = 0; i < 100; ++i)
    {
        paint(5, a, {rect(0, 0, 1, 1)}); // takes the lock
        paint(5, b, {rect(5, 5, 9, 9)}); // held back
        ack(5);
        paint(5, a, {rect(0, 0, 1, 1)}); // goes out whole with what was held back
        ack(5);
    }
    WStrings lines = capture.texts("TalvoAxhost");
    EXPECT_LE(linesStartingWith(lines, L"_dealWithJsonCmd count:2 cmd:reply"), 20u);
    EXPECT_EQ(linesStartingWith(lines, L"_dealWithJsonCmd count:1 cmd:executeJs"), 1u);
    EXPECT_EQ(linesStartingWith(lines, L"_dealWithJsonCmd count:2 cmd:fireEvent"), 1u);
    EXPECT_LE(linesStartingWith(lines, L"clientid=5, now has cacheframe"), 20u);
    // The next window tells how many were left out.
    g_stillTick += 10000;
    // One more reply in the new window is needed to bring out the count: 100 - 20 = 80 lines were
    // left out.
    std::string body;
    js.marshal(body);
    data(5, body);
    lines = capture.texts("TalvoAxhost");
    EXPECT_GE(linesStartingWith(lines, L"80 like lines were left out"), 1u);
    // The clock is set for the whole process, so it is put back here; later tests would otherwise
    // run on a tick that stands still.
    LogRepeatGate::setClock(nullptr);
}
