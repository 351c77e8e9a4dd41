// What the host has for the client while the client is not reading. The link (the platform SDK) holds a bounded
// amount for a client and then refuses more (ITransfer::kBusy); the messages it refused wait here, in order,
// and are offered again every 50 ms and before every later message, so nothing of a control message is lost
// and nothing overtakes it.
//
//   send ──► nothing waiting? ──► link ──► refused (busy) ──► waiting here ──► 50 ms timer / next send
//
// Frames are not queued at all: while anything waits (`congested`), the task manager holds a page's newest
// frame back in its cache, so frames merge there instead of piling up. What waits is bounded as well
// (kMaxPendingBytes, kMaxPendingCount): a client that never reads again loses what comes beyond it, and the log
// says so once. What is lost is chosen by kind (MessageKind): page traffic may fill at most half of the bound,
// so a flooding page always leaves room for the rest; an ordinary message that finds no room pushes out the
// oldest page traffic first and is dropped only when none is left; and what the client or a waiting page needs
// (a connect's acknowledgement, a page's call) is never dropped: it may wait beyond the bound, in a reserve as
// large again (such messages each answer a client's message or a page's call, of which a page has one at a time).
// Each start and end of a congestion is logged once. Main thread only.
#pragma once

#include "cwintimer.h"
#include "iconnectport.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <string>

class OutgoingQueue : public ZuUtility::timer::ITimerFunc
{
public:
    static constexpr size_t kMaxPendingBytes = 16u << 20;
    static constexpr size_t kMaxPendingCount = 65536;
    static constexpr uint32_t kRetryMs = 50;

    // `sendFrame` hands one frame to the link and returns the link's result.
    explicit OutgoingQueue(std::function<int(const std::string&)> sendFrame) : m_sendFrame(std::move(sendFrame)) {}
    ~OutgoingQueue();
    OutgoingQueue(const OutgoingQueue&) = delete;
    OutgoingQueue& operator=(const OutgoingQueue&) = delete;

    // 0 when the frame went to the link or waits here (or was dropped for the bound); the link's error otherwise.
    int send(std::string frame, MessageKind kind = MessageKind::Ordinary);
    bool congested() const { return !m_pending.empty(); }
    size_t pendingCount() const { return m_pending.size(); }
    size_t pendingBytes() const { return m_pendingBytes; }
    size_t pendingPageCount() const { return m_pageEntries.size(); }

    // ITimerFunc: offers what waits again.
    void OnTimer(uint32_t timerId) override;

private:
    struct Entry
    {
        std::string frame;
        MessageKind kind;
    };
    void flush();
    // Whether a message of `bytes` and `kind` may wait, after pushing out page traffic where that makes room.
    bool admit(size_t bytes, MessageKind kind);
    bool fits(size_t bytes, size_t maxBytes, size_t maxCount) const
    {
        return m_pendingBytes + bytes <= maxBytes && m_pending.size() < maxCount;
    }
    void dropOldestPageEntry();

    std::function<int(const std::string&)> m_sendFrame;
    std::list<Entry> m_pending;
    // The page traffic among m_pending, oldest first.
    std::deque<std::list<Entry>::iterator> m_pageEntries;
    size_t m_pendingBytes = 0;
    size_t m_pageBytes = 0;
    uint32_t m_timerId = 0;
    uint64_t m_droppedThisTime = 0;
};
