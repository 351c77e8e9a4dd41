// What waits for a client that is not reading: kept in order while the link refuses, offered again by the
// timer and before later messages, bounded, and each congestion logged once at its start and end.
#include "logcapture.h"
#include "outgoingqueue.h"
#include "talvoplatformsdk.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
struct FakeLink
{
    bool reading = true;
    size_t allowance = 0; // frames taken while not reading (a client that reads now and then)
    int error = 0;        // given for every frame while reading
    std::vector<std::string> delivered;
    size_t offered = 0;
    int send(const std::string& frame)
    {
        ++offered;
        if (!reading && allowance == 0)
            return ITransfer::kBusy;
        if (!reading)
            --allowance;
        if (error == 0)
            delivered.push_back(frame);
        return error;
    }
};
} // namespace

TEST(OutgoingQueue, KeepsWhatTheLinkRefusesInOrderAndOffersItAgain)
{
    LogCapture capture;
    FakeLink link;
    OutgoingQueue queue([&link](const std::string& f) { return link.send(f); });
    EXPECT_EQ(queue.send("a"), 0);
    EXPECT_FALSE(queue.congested());
    link.reading = false;
    EXPECT_EQ(queue.send("b"), 0) << "waiting counts as sent";
    EXPECT_EQ(queue.send("c"), 0);
    EXPECT_TRUE(queue.congested());
    EXPECT_EQ(queue.pendingCount(), 2u);
    queue.OnTimer(12345); // not its timer
    link.reading = true;
    EXPECT_EQ(queue.pendingCount(), 2u);
    EXPECT_EQ(queue.send("d"), 0) << "a later message goes after what waits";
    EXPECT_FALSE(queue.congested());
    EXPECT_EQ(link.delivered, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(capture.texts("TalvoAxhost"),
              (std::vector<std::wstring>{L"the client is not reading: messages wait in the host, frames are held back",
                                         L"the client reads again"}));

    // The link's other errors come back to the caller and nothing waits.
    link.error = 2;
    EXPECT_EQ(queue.send("e"), 2);
    EXPECT_FALSE(queue.congested());
}

TEST(OutgoingQueue, WhatWaitsIsBoundedAndTheLossIsLoggedOnce)
{
    LogCapture capture;
    FakeLink link;
    OutgoingQueue queue([&link](const std::string& f) { return link.send(f); });
    link.reading = false;
    const std::string big(1u << 20, 'x');
    for (int i = 0; i < 40; ++i)
        queue.send(big);
    // 16 MiB wait (README): sixteen of the forty.
    EXPECT_EQ(queue.pendingBytes(), 16u << 20);
    EXPECT_EQ(queue.pendingCount(), 16u);
    // The timer offers it again once the client reads.
    link.reading = true;
    MSG msg;
    while (queue.congested() && GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    EXPECT_EQ(link.delivered.size(), 16u);
    EXPECT_EQ(capture.texts("TalvoAxhost"),
              (std::vector<std::wstring>{L"the client is not reading: messages wait in the host, frames are held back",
                                         L"the client has not read for too long: messages for it are dropped",
                                         L"the client reads again, messages dropped meanwhile: 24"}));
}

// What is dropped is chosen by kind: page traffic fills at most half of what may wait and goes first, an
// ordinary message is dropped only when no page traffic is left, and what the client or a page waits for is
// kept beyond the bound. Those that stay keep their order.
TEST(OutgoingQueue, PageTrafficGoesFirstAndWhatIsAwaitedIsKept)
{
    LogCapture capture;
    FakeLink link;
    OutgoingQueue queue([&link](const std::string& f) { return link.send(f); });
    link.reading = false;
    // 1 MiB messages, each named by its first characters: 16 may wait, 8 of them page traffic.
    auto message = [](const std::string& name) { return name + std::string((1u << 20) - name.size(), ' '); };
    auto send = [&](const char* prefix, int from, int to, MessageKind kind) {
        for (int i = from; i < to; ++i)
            queue.send(message(prefix + std::to_string(i) + ";"), kind);
    };
    send("p", 0, 10, MessageKind::Page); // p8 and p9 find the page traffic's half full: they push out p0 and p1
    EXPECT_EQ(queue.pendingPageCount(), 8u);
    send("o", 0, 10, MessageKind::Ordinary); // o8 and o9 push out p2 and p3
    EXPECT_EQ(queue.pendingCount(), 16u);
    send("a", 0, 1, MessageKind::Awaited);    // pushes out p4
    send("o", 10, 16, MessageKind::Ordinary); // push out p5 to p9; o15 finds no page traffic left
    EXPECT_EQ(queue.pendingPageCount(), 0u);
    send("a", 1, 2, MessageKind::Awaited); // kept beyond the bound
    EXPECT_EQ(queue.pendingCount(), 17u);

    link.reading = true;
    queue.send(message("after;"));
    std::string order;
    for (const std::string& frame : link.delivered)
        order += frame.substr(0, frame.find(';') + 1);
    EXPECT_EQ(order, "o0;o1;o2;o3;o4;o5;o6;o7;o8;o9;a0;o10;o11;o12;o13;o14;a1;after;");
    EXPECT_EQ(capture.texts("TalvoAxhost"),
              (std::vector<std::wstring>{L"the client is not reading: messages wait in the host, frames are held back",
                                         L"the client has not read for too long: messages for it are dropped",
                                         L"the client reads again, messages dropped meanwhile: 11"}));
}

// What the client or a page waits for is never dropped: a client that leaves the reserve unread as well, by bytes
// or by count, is taken as gone. The send that finds no room answers so at once, nothing waits for that client
// any more, every later send answers so at once without reaching the link, and the owner hears of it once, from
// the message loop rather than inside that send.
TEST(OutgoingQueue, AClientThatLeavesTheReserveUnreadIsTakenAsGone)
{
    const struct
    {
        const char* bound;
        size_t size; // of each message
        size_t count; // of each kind that fills the bound, then the reserve
    } cases[] = {{"bytes", 1u << 20, 16}, {"count", 12, OutgoingQueue::kMaxPendingCount}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bound);
        LogCapture capture;
        FakeLink link;
        int gone = 0;
        OutgoingQueue queue([&link](const std::string& f) { return link.send(f); }, [&gone] { ++gone; });
        link.reading = false;
        const std::string message(c.size, 'x');
        for (size_t i = 0; i < c.count; ++i)
            queue.send(message, MessageKind::Ordinary);
        for (size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(queue.send(message, MessageKind::Awaited), 0) << "the reserve holds " << i;
        EXPECT_EQ(queue.pendingCount(), 2 * c.count);
        EXPECT_FALSE(queue.clientGone());

        EXPECT_EQ(queue.send(message, MessageKind::Awaited), OutgoingQueue::kClientGone);
        EXPECT_TRUE(queue.clientGone());
        EXPECT_FALSE(queue.congested()) << "nothing waits for a client that is gone";
        EXPECT_EQ(gone, 0) << "not from inside the send";
        link.reading = true;
        const size_t offered = link.offered;
        for (MessageKind kind : {MessageKind::Ordinary, MessageKind::Page, MessageKind::Awaited})
            EXPECT_EQ(queue.send("later", kind), OutgoingQueue::kClientGone);
        EXPECT_EQ(link.offered, offered) << "the link is not asked again";
        EXPECT_TRUE(link.delivered.empty());
        ASSERT_TRUE(talvotest::pumpUntil([&] { return gone != 0; }, "the owner hears that the client is gone"));
        talvotest::pumpTimerTicks(20, "no second word of it");
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(capture.texts("TalvoAxhost"),
                  (std::vector<std::wstring>{
                      L"the client is not reading: messages wait in the host, frames are held back",
                      L"the client has left what it waits for unread beyond the bound: it is taken as gone"}));
    }
}

namespace
{
// A queue on a clock the test moves, with a silence limit of 1 s.
struct ClockedQueue
{
    FakeLink link;
    uint64_t now = 1000000;
    int gone = 0;
    OutgoingQueue queue{[this](const std::string& f) { return link.send(f); }, [this] { ++gone; }};
    ClockedQueue()
    {
        OutgoingQueue::setSilenceLimitMsForTest(1000);
        queue.setClockForTest([this] { return now; });
    }
    ~ClockedQueue() { OutgoingQueue::setSilenceLimitMsForTest(OutgoingQueue::kSilenceLimitMs); }
};
} // namespace

// A client is taken as gone only when it reads nothing at all for the limit while something that it or a page
// waits for waits: one that reads, however slowly, never is; nor one for which only page traffic, ordinary
// messages or calls whose pages stopped waiting are left.
TEST(OutgoingQueue, OnlyAClientThatReadsNothingWhileItIsWaitedForIsTakenAsGone)
{
    const struct
    {
        const char* what;
        MessageKind kind; // of the message that waits behind twenty ordinary ones
        uint32_t callLifetimeMs;
        size_t readsPerStep; // frames the client reads every 250 ms
        bool gone;
    } rows[] = {
        {"an acknowledgement, the client reading nothing", MessageKind::Awaited, 0, 0, true},
        {"a page's call, the client reading nothing", MessageKind::Call, 3000, 0, true},
        {"an acknowledgement, the client reading one message every 250 ms", MessageKind::Awaited, 0, 1, false},
        {"a page's call, the client reading one message every 250 ms", MessageKind::Call, 3000, 1, false},
        {"page traffic, the client reading nothing", MessageKind::Page, 0, 0, false},
        {"a call whose page stopped waiting after 500 ms, the client reading nothing", MessageKind::Call, 500, 0,
         false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        LogCapture capture;
        ClockedQueue q;
        q.queue.setCallLifetimeMs(row.callLifetimeMs);
        q.link.reading = false;
        for (int i = 0; i < 20; ++i)
            q.queue.send("ordinary");
        ASSERT_EQ(q.queue.send("waited", row.kind), 0);
        // Eight steps of 250 ms: the limit (1 s) is reached at the fourth.
        for (int step = 1; step <= 8; ++step)
        {
            q.now += 250;
            q.link.allowance = row.readsPerStep;
            ASSERT_TRUE(talvotest::pumpTimerTicks(OutgoingQueue::kRetryMs, "the queue's retry timer"));
            ASSERT_EQ(q.queue.clientGone(), row.gone && step >= 4) << "after " << step * 250 << " ms";
        }
        if (row.gone)
        {
            ASSERT_TRUE(talvotest::pumpUntil([&] { return q.gone != 0; }, "the owner hears that the client is gone"));
        }
        EXPECT_EQ(q.gone, row.gone ? 1 : 0);
        EXPECT_EQ(q.link.delivered.size(), 8 * row.readsPerStep);
    }
}

// A call whose page no longer waits is never sent, and it gives its room to what is still waited for: a client
// that reads slowly while a page's calls time out one after another never finds the reserve full.
TEST(OutgoingQueue, CallsNobodyWaitsForAreNotSentAndMakeRoom)
{
    {
        ClockedQueue q;
        q.queue.setCallLifetimeMs(500);
        q.link.reading = false;
        q.queue.send("before");
        q.queue.send("late call", MessageKind::Call);
        q.now += 500;
        q.queue.send("live call", MessageKind::Call);
        q.link.reading = true;
        q.queue.send("after");
        EXPECT_EQ(q.link.delivered, (std::vector<std::string>{"before", "live call", "after"}));
    }
    {
        ClockedQueue q;
        q.queue.setCallLifetimeMs(500);
        q.link.reading = false;
        for (size_t i = 0; i < OutgoingQueue::kMaxPendingCount; ++i)
            q.queue.send("ordinary");
        // More calls than the reserve holds, a hundred every 500 ms: the pages of each hundred stop waiting as the
        // next come. The client reads one message every 500 ms, so it is never silent for the limit.
        for (size_t i = 0; i <= OutgoingQueue::kMaxPendingCount; ++i)
        {
            if (i % 100 == 0)
            {
                q.now += 500;
                q.link.allowance = 1;
            }
            ASSERT_EQ(q.queue.send("call", MessageKind::Call), 0) << "call " << i;
        }
        EXPECT_FALSE(q.queue.clientGone());
        EXPECT_LE(q.queue.pendingCount(), OutgoingQueue::kMaxPendingCount + 100);
    }
}

// What the client or a page waits for, and every other message, goes ahead of the page traffic that waits: a page's
// flood delays no acknowledgement, call or window handle, wherever it stands. Each lane keeps its order.
TEST(OutgoingQueue, PageTrafficGoesAfterEverythingElse)
{
    FakeLink link;
    OutgoingQueue queue([&link](const std::string& f) { return link.send(f); });
    link.reading = false;
    queue.send("p0", MessageKind::Page);
    queue.send("o0", MessageKind::Ordinary);
    queue.send("p1", MessageKind::Page);
    queue.send("a0", MessageKind::Awaited);
    queue.send("p2", MessageKind::Page);
    queue.send("c0", MessageKind::Call);
    // The client reads two messages, then everything.
    link.allowance = 2;
    queue.send("p3", MessageKind::Page);
    EXPECT_EQ(link.delivered, (std::vector<std::string>{"o0", "a0"}));
    link.reading = true;
    queue.send("o1", MessageKind::Ordinary);
    EXPECT_EQ(link.delivered, (std::vector<std::string>{"o0", "a0", "c0", "p0", "p1", "p2", "p3", "o1"}));
    EXPECT_FALSE(queue.congested());
}

// The silence is counted from the last frame the link took, and a call dropped because its page stopped waiting is
// no read: a client that reads nothing while a page calls it again and again (each call expiring before the next,
// so that the queue empties between them) is taken as gone at the limit, and the log never says it reads again;
// one that reads a message now and then never is.
TEST(OutgoingQueue, CallsThatExpireAreNoReadOfTheClient)
{
    const struct
    {
        const char* what;
        size_t readsPerStep;
        bool gone;
    } rows[] = {{"reading nothing", 0, true}, {"reading one message every 250 ms", 1, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        LogCapture capture;
        ClockedQueue q;
        q.queue.setCallLifetimeMs(200);
        q.link.reading = false;
        // A call every 250 ms, each given up by its page after 200 ms; the limit (1 s) is reached at the fourth.
        for (int step = 0; step <= 8; ++step)
        {
            SCOPED_TRACE(step);
            const int rc = q.queue.send("call", MessageKind::Call);
            ASSERT_EQ(q.queue.clientGone(), row.gone && step >= 4);
            ASSERT_EQ(rc, q.queue.clientGone() ? OutgoingQueue::kClientGone : 0);
            if (q.queue.clientGone())
                break;
            q.now += 250;
            q.link.allowance = row.readsPerStep;
            ASSERT_TRUE(talvotest::pumpTimerTicks(OutgoingQueue::kRetryMs, "the queue's retry timer"));
        }
        if (!row.gone)
            continue;
        ASSERT_TRUE(talvotest::pumpUntil([&] { return q.gone != 0; }, "the owner hears that the client is gone"));
        EXPECT_TRUE(q.link.delivered.empty());
        const std::vector<std::wstring> texts = capture.texts("TalvoAxhost");
        EXPECT_EQ(std::count(texts.begin(), texts.end(), L"the client reads again"), 0);
        EXPECT_EQ(texts.back(), L"the client has read nothing for too long while it is waited for: it is taken as gone");
    }
}

// Where the link counts the client's reads, the silence is counted from the last read it counted, whatever is still
// unread and whether or not the link takes more: a client that reads the small messages of a full window one by one,
// while half-megabyte calls wait here ahead of pages' small messages (8 MiB of them) and every frame is refused, is
// never taken as gone; one that stops reading is, the limit after its last read.
TEST(OutgoingQueue, ASilenceIsCountedFromTheClientsLastRead)
{
    const struct
    {
        const char* what;
        int readingSteps; // of 250 ms, with a read each; then none
        int goneAtStep;   // 0: never
    } rows[] = {
        {"reading one message every 250 ms throughout", 24, 0},
        {"reading one message every 250 ms for 3 s, then none", 12, 16},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ClockedQueue q;
        uint64_t readBytes = 0;
        q.queue.setReadCount([&readBytes] { return readBytes; });
        q.queue.setCallLifetimeMs(60000);
        q.link.reading = false;
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(q.queue.send(std::string(512u << 10, 'c'), MessageKind::Call), 0);
        for (int i = 0; i < 1000; ++i)
            q.queue.send(std::string(40, 'p'), MessageKind::Page);
        for (int step = 1; step <= 24; ++step)
        {
            q.now += 250;
            if (step <= row.readingSteps)
                readBytes += 48; // one small message read, as the client reports it
            ASSERT_TRUE(talvotest::pumpTimerTicks(OutgoingQueue::kRetryMs, "the queue's retry timer"));
            ASSERT_EQ(q.queue.clientGone(), row.goneAtStep != 0 && step >= row.goneAtStep)
                << "after " << step * 250 << " ms";
        }
        EXPECT_TRUE(q.link.delivered.empty());
    }
}

namespace
{
// A queue for a client that is not reading, and what of it reached the client: each message is named "PAGE:N" by
// its first characters.
struct PagesQueue
{
    FakeLink link;
    OutgoingQueue queue{[this](const std::string& f) { return link.send(f); }};
    PagesQueue() { link.reading = false; }
    static std::string message(const std::string& name, size_t size)
    {
        return name + ";" + std::string(size > name.size() + 1 ? size - name.size() - 1 : 0, ' ');
    }
    // `count` messages of `page`, numbered from `from`; page 0 sends ordinary messages.
    void send(uint32_t page, int from, int count, size_t size = 8)
    {
        for (int i = from; i < from + count; ++i)
            queue.send(message(std::to_string(page) + ":" + std::to_string(i), size),
                       page == 0 ? MessageKind::Ordinary : MessageKind::Page, page);
    }
    // The names among `names` of `page`'s messages, in their order.
    static std::vector<std::string> ofPage(const std::vector<std::string>& names, uint32_t page)
    {
        const std::string prefix = std::to_string(page) + ":";
        std::vector<std::string> ofPage;
        std::copy_if(names.begin(), names.end(), std::back_inserter(ofPage),
                     [&](const std::string& name) { return name.compare(0, prefix.size(), prefix) == 0; });
        return ofPage;
    }
    // The client reads `count` messages (all when 0), taken by the queue's retry timer.
    std::vector<std::string> read(size_t count = 0)
    {
        const size_t before = link.delivered.size();
        link.reading = count == 0;
        link.allowance = count;
        EXPECT_TRUE(talvotest::pumpUntil([&] { return link.allowance == 0 && (count != 0 || !queue.congested()); },
                                         "the retry timer offers what waits"));
        link.reading = false;
        std::vector<std::string> names;
        for (size_t i = before; i < link.delivered.size(); ++i)
            names.push_back(link.delivered[i].substr(0, link.delivered[i].find(';')));
        return names;
    }
};
} // namespace

// Page traffic is shared between pages: the pages' lanes take turns, so a page's message waits behind at most one
// message of each other page with traffic waiting, however long their backlogs, and each page's traffic keeps its
// order. What is not page traffic still goes first.
TEST(OutgoingQueue, APageWaitsBehindNoOtherPagesBacklog)
{
    PagesQueue q;
    q.send(1, 0, 500);
    q.send(2, 0, 500);
    q.send(3, 0, 500);
    q.send(9, 0, 1); // a page that sends now and then
    q.send(0, 0, 1);
    q.send(1, 500, 1);
    q.send(9, 1, 1);
    // Within one round: the ordinary message, then one message of each page.
    std::vector<std::string> round = q.read(5);
    ASSERT_EQ(round.size(), 5u);
    EXPECT_EQ(round[0], "0:0");
    std::sort(round.begin() + 1, round.end());
    EXPECT_EQ(round, (std::vector<std::string>{"0:0", "1:0", "2:0", "3:0", "9:0"}));
    EXPECT_EQ(q.read(4), (std::vector<std::string>{"1:1", "2:1", "3:1", "9:1"})) << "the next round, in turn";
    const std::vector<std::string> rest = q.read();
    for (uint32_t page : {1, 2, 3})
    {
        SCOPED_TRACE(page);
        const std::vector<std::string> ofPage = PagesQueue::ofPage(rest, page);
        const int last = page == 1 ? 500 : 499;
        ASSERT_EQ(ofPage.size(), (size_t)last - 1);
        for (int i = 2; i <= last; ++i)
            ASSERT_EQ(ofPage[i - 2], std::to_string(page) + ":" + std::to_string(i)) << "in order";
    }
    EXPECT_FALSE(q.queue.congested());
}

// What is shed of page traffic is the flooding pages' own: with the page traffic's half of the bound full (by
// bytes, by count), a quiet page's messages still get in and the page with the longest backlog (by what is short)
// loses its oldest, though the quiet page has more messages waiting when the bytes are short; so does an ordinary
// message that needs room, whichever page's traffic came first.
TEST(OutgoingQueue, SheddingTakesTheLongestBacklogsOldest)
{
    const struct
    {
        const char* bound;
        size_t size; // of the flooding page's messages (the quiet page's take 8 bytes)
        int fill;    // of them, that fill the page traffic's half of the bound
        int shed;    // of them, when the quiet page has sent twenty and the flooding page one more
    } rows[] = {{"bytes", 1u << 20, 8, 2}, {"count", 8, (int)OutgoingQueue::kMaxPendingCount / 2, 21}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.bound);
        {
            PagesQueue q;
            q.send(2, 0, row.fill, row.size);
            q.send(1, 0, 20);
            q.send(2, row.fill, 1, row.size);
            const std::vector<std::string> read = q.read();
            EXPECT_EQ(PagesQueue::ofPage(read, 1).size(), 20u) << "the quiet page's messages";
            const std::vector<std::string> flood = PagesQueue::ofPage(read, 2);
            EXPECT_EQ(flood.size(), (size_t)(row.fill + 1 - row.shed));
            EXPECT_EQ(flood.empty() ? "" : flood.front(), "2:" + std::to_string(row.shed))
                << "the flooding page's oldest shed";
            EXPECT_EQ(flood.empty() ? "" : flood.back(), "2:" + std::to_string(row.fill))
                << "the flooding page's newest kept";
        }
        {
            PagesQueue q;
            q.send(1, 0, 1, row.size);
            q.send(2, 0, row.fill - 1, row.size);
            // Ordinary messages fill the rest of the bound, and two more push out page traffic.
            const size_t room = row.bound[0] == 'b' ? OutgoingQueue::kMaxPendingBytes / row.size
                                                    : OutgoingQueue::kMaxPendingCount;
            q.send(0, 0, (int)room - row.fill + 2, row.size);
            EXPECT_EQ(q.queue.pendingCount(), room);
            const std::vector<std::string> read = q.read();
            EXPECT_EQ(PagesQueue::ofPage(read, 1), (std::vector<std::string>{"1:0"}))
                << "the quiet page's message, the oldest";
            const std::vector<std::string> flood = PagesQueue::ofPage(read, 2);
            EXPECT_EQ(flood.size(), (size_t)(row.fill - 3));
            EXPECT_EQ(flood.empty() ? "" : flood.front(), "2:2") << "the flooding page's oldest pushed out";
        }
    }
}

// The bound is the whole queue's, page traffic inside it: ordinary messages that fill the bound by count push out
// the page traffic waiting beside them, and never leave more waiting than the bound; a message that could not
// wait even if all page traffic went is dropped alone, and the page traffic stays.
TEST(OutgoingQueue, OneBoundForTheWholeQueue)
{
    {
        SCOPED_TRACE("count");
        PagesQueue q;
        q.send(1, 0, 10);
        size_t most = 0;
        for (int i = 0; i <= (int)OutgoingQueue::kMaxPendingCount; ++i)
        {
            q.send(0, i, 1);
            most = std::max(most, q.queue.pendingCount());
        }
        EXPECT_EQ(most, OutgoingQueue::kMaxPendingCount);
        EXPECT_EQ(q.queue.pendingPageCount(), 0u);
    }
    {
        SCOPED_TRACE("bytes");
        PagesQueue q;
        q.send(0, 0, 12, 1u << 20);
        q.send(1, 0, 3, 1u << 20);
        q.send(0, 12, 1, 5u << 20); // 12 + 5 MiB: no room, whatever page traffic goes
        EXPECT_EQ(q.queue.pendingPageCount(), 3u);
        q.send(0, 13, 1, 1u << 20); // fits beside the page traffic: 16 MiB
        q.send(0, 14, 1, 1u << 20); // pushes out one message of page traffic
        EXPECT_EQ(q.queue.pendingPageCount(), 2u);
        EXPECT_EQ(q.queue.pendingBytes(), OutgoingQueue::kMaxPendingBytes);
    }
}
