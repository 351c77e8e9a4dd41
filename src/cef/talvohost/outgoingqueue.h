// What the host has for the client while the client is not reading. The link (the platform SDK) holds a small
// window for a client and then refuses more (ITransfer::kBusy) until the client has read some of it; the messages
// it refused wait here and are offered again every 50 ms and before every later message, so nothing of a control
// message is lost.
//
//   send ──► nothing waiting? ──► link ──► refused (busy) ──► waiting here ──► 50 ms timer / next send
//
// What waits goes in lanes: everything but page traffic in the first lane, in its order, and page traffic
// (MessageKind::Page) after it, in a lane per page (the task whose page sent it), each in its order. The first
// lane goes ahead of all page traffic; the page lanes take turns, one message each, so a page's message waits
// behind at most one message of each other page that has traffic waiting, never behind another page's backlog.
// The link's window is small, so a page's flood fills at most that much ahead of what the client or a page waits
// for; the rest of the flood waits here, behind it, where it can be shed.
//
// Frames are not queued at all: while anything waits (`congested`), the task manager holds a page's newest
// frame back in its cache, so frames merge there instead of piling up. What waits is bounded as well, the whole
// queue by one bound in bytes and in count (kMaxPendingBytes, kMaxPendingCount): a client that never reads again
// loses what comes beyond it, and the log says so once. What is lost is chosen by kind (MessageKind): page
// traffic may fill at most half of the bound, so a flooding page always leaves room for the rest; an ordinary
// message that finds no room pushes out page traffic first and is dropped only when none is left, or when even
// all of it would not make room (then the page traffic stays). What the client or a waiting page needs (a
// connect's acknowledgement, a page's call, a window handle) is never dropped while it is waited for: it may wait
// beyond the bound, in a reserve as large again, pushing out page traffic where that makes room. A page's call is
// waited for only as long as its page waits (the reply time, setCallLifetimeMs); after that nobody would take its
// answer, so it is not sent and is the first to go when room is needed: calls whose pages were answered never
// fill the reserve of a client that reads, however slowly.
//
// Page traffic is shed from the longest backlog, its oldest message first: when page traffic needs room (its
// half, or the whole bound), the page with the most waiting (in bytes when bytes are short, in count when the
// count is) loses its oldest. What is shed is the flooding pages' own; a page that sends now and then keeps its
// few messages, and a page's message is dropped on arrival only when its own lane is the longest and holds
// nothing older, or when it could not wait beside the rest of the queue even alone.
//
// A client is taken as gone, as if its link had broken, only when it reads nothing at all: from the link's first
// refusal, the client has read nothing for kSilenceLimitMs while something waits here that the client or a page
// waits for (or when what is waited for alone fills the reserve as well, which only a client that asks faster
// than it reads can cause). Its reads are those its link counts (setReadCount: the client's end reports them to
// the stand-in link), whatever is still unread and whether or not the link takes more: a client reading small
// messages one a second behind half-megabyte calls reads, though its window stays full. A link that counts none
// (the client's own library) shows a read only by taking a frame again, its window being full until the client
// has read. A call that expired and was dropped here is no read: the silence goes on across it, and across a
// queue it emptied, until the client reads. Then everything waiting for the client is let go, this and every
// later send answers kClientGone at once without touching the link, and `clientGone` runs once, from the message
// loop (not inside the send that found the client gone), for the owner to end what waits on that client.
// Each start and end of a congestion is logged once; it ends when the link has taken everything, not when the
// last of it expired. Silence and reply times are counted on a clock that stops while the machine sleeps.
// Main thread only.
#pragma once

#include "cwintimer.h"
#include "iconnectport.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string>

class OutgoingQueue : public ZuUtility::timer::ITimerFunc
{
public:
    static constexpr size_t kMaxPendingBytes = 16u << 20;
    static constexpr size_t kMaxPendingCount = 65536;
    static constexpr uint32_t kRetryMs = 50;
    // How long a client may read nothing while something it or a page waits for waits here.
    static constexpr uint32_t kSilenceLimitMs = 60000;
    // What send answers once the client is taken as gone (ERROR_BROKEN_PIPE: as if the link had broken).
    static constexpr int kClientGone = 109;

    // `sendFrame` hands one frame to the link and returns the link's result; `clientGone` (may be empty) is
    // called once when the client is taken as gone.
    explicit OutgoingQueue(std::function<int(const std::string&)> sendFrame,
                           std::function<void()> clientGone = nullptr)
        : m_sendFrame(std::move(sendFrame)), m_clientGone(std::move(clientGone))
    {
    }
    ~OutgoingQueue();
    OutgoingQueue(const OutgoingQueue&) = delete;
    OutgoingQueue& operator=(const OutgoingQueue&) = delete;

    // 0 when the frame went to the link or waits here (or, unless awaited, was dropped for the bound);
    // kClientGone once the client is taken as gone; the link's error otherwise. `page` names the page (its
    // task's client id) whose traffic it is: each page's traffic waits in its own lane.
    int send(std::string frame, MessageKind kind = MessageKind::Ordinary, uint32_t page = 0);
    // The client's reads as its link counts them, where it can: a count that only grows and moves with every read
    // the client reports (GetClientReadCountFunc).
    void setReadCount(std::function<uint64_t()> readCount) { m_readCount = std::move(readCount); }
    // How long a page waits for the answer to its call (MessageKind::Call).
    void setCallLifetimeMs(uint32_t ms) { m_callLifetimeMs = ms; }
    bool congested() const { return pendingCount() != 0; }
    bool clientGone() const { return m_gone; }
    size_t pendingCount() const { return m_pending.size() + m_pageCount; }
    size_t pendingBytes() const { return m_pendingBytes; }
    size_t pendingPageCount() const { return m_pageCount; }

    // Milliseconds of a clock that does not count the time the machine slept.
    static uint64_t awakeMs();
    // Tests: the clock of reply times and silence (awakeMs by default); how long a client may read nothing, for
    // every queue (test builds of the host shorten it).
    void setClockForTest(std::function<uint64_t()> clock) { m_clock = std::move(clock); }
    static void setSilenceLimitMsForTest(uint32_t ms) { s_silenceLimitMs = ms; }

    // ITimerFunc: offers what waits again, or tells the owner that the client is gone.
    void OnTimer(uint32_t timerId) override;

private:
    struct Entry
    {
        std::string frame;
        MessageKind kind;
        uint64_t until; // a call: when its page stops waiting
    };
    void flush();
    bool expired(const Entry& entry) const { return entry.kind == MessageKind::Call && m_clock() >= entry.until; }
    // Lets go of the calls whose pages no longer wait (the oldest first: calls wait in the order they came).
    void dropExpiredCalls();
    // Lets go of one entry of the first lane unsent (a call among them: the oldest call).
    void erase(std::list<Entry>::iterator entry);
    // A page's lane: its traffic, oldest first, and its bytes.
    struct Lane
    {
        std::deque<Entry> entries;
        size_t bytes = 0;
    };
    using Lanes = std::map<uint32_t, Lane>;
    // The lane whose turn it is: the first after the one served last, round the pages.
    Lanes::iterator nextLane();
    // Takes the oldest entry out of `lane` (sent or dropped), and the lane once it is empty.
    void popPage(Lanes::iterator lane);
    // Lets go of the oldest page traffic of the longest backlog: in bytes, or in count when `byCount`.
    void shedPage(bool byCount);
    // Puts page traffic in its page's lane, shedding page traffic to make room for it (this one, when its own
    // lane is the longest and holds nothing older), or drops it when it could not wait beside the rest even alone.
    void queuePage(std::string frame, uint32_t page);
    void noteDropped();
    // The link took a frame: the client has read since it last refused one. The link refused one.
    void taken();
    void refused();
    // The link's count of the client's reads moved since it was last looked at: the client has read.
    void noteReads();
    // Once nothing waits and the link has taken the last of it: the end of the congestion, logged once.
    void readsAgain();
    // The client has read nothing for the silence limit.
    bool silentTooLong()
    {
        noteReads();
        return m_stalled && m_clock() - m_lastRead >= s_silenceLimitMs;
    }
    bool awaitedWaits() const { return m_awaitedCount != 0 || !m_callEntries.empty(); }
    // Whether a message of `bytes` and `kind` (not page traffic) may wait, after pushing out page traffic where
    // that makes room.
    bool admit(size_t bytes, MessageKind kind);
    // Whether one more message of `bytes` fits the bound given: with everything that waits, or beside the first
    // lane only (what page traffic may make room for).
    bool fits(size_t bytes, size_t maxBytes, size_t maxCount) const
    {
        return m_pendingBytes + bytes <= maxBytes && pendingCount() < maxCount;
    }
    bool fitsBesidePages(size_t bytes, size_t maxBytes, size_t maxCount) const
    {
        return m_pendingBytes - m_pageBytes + bytes <= maxBytes && m_pending.size() < maxCount;
    }
    int giveUp(const wchar_t* why);

    std::function<int(const std::string&)> m_sendFrame;
    std::function<void()> m_clientGone;
    // The first lane: everything but page traffic, in order.
    std::list<Entry> m_pending;
    // The page lanes, by page; the page whose lane was served last.
    Lanes m_pages;
    uint32_t m_lastServed = 0;
    size_t m_pageCount = 0;
    // The calls among m_pending, oldest first, and how many Awaited entries wait.
    std::deque<std::list<Entry>::iterator> m_callEntries;
    size_t m_awaitedCount = 0;
    std::function<uint64_t()> m_clock = &OutgoingQueue::awakeMs;
    uint32_t m_callLifetimeMs = 3000;
    static uint32_t s_silenceLimitMs;
    // The link has refused a frame and taken none since; when the client last read (the link took a frame, or
    // counted a read), or when the link refused its first frame, when the client stopped reading.
    bool m_stalled = false;
    uint64_t m_lastRead = 0;
    std::function<uint64_t()> m_readCount;
    uint64_t m_readsSeen = 0;
    // "The client is not reading" was logged, and "the client reads again" not yet.
    bool m_notReadingLogged = false;
    bool m_silenceLogged = false;
    size_t m_pendingBytes = 0;
    size_t m_pageBytes = 0;
    uint32_t m_timerId = 0;
    uint32_t m_goneTimerId = 0;
    uint64_t m_droppedThisTime = 0;
    bool m_gone = false;
};
