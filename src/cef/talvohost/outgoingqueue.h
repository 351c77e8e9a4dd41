// What the host has for the client while the client is not reading. The link (the platform SDK) holds a bounded
// amount for a client and then refuses more (ITransfer::kBusy); the messages it refused wait here, in order,
// and are offered again every 50 ms and before every later message, so nothing of a control message is lost
// and nothing overtakes it.
//
//   send ──► nothing waiting? ──► link ──► refused (busy) ──► waiting here ──► 50 ms timer / next send
//
// Frames are not queued at all: while anything waits (`congested`), the task manager holds a page's newest
// frame back in its cache, so frames merge there instead of piling up. What waits is bounded as well
// (kMaxPendingBytes, kMaxPendingCount): a client that never reads again loses what comes beyond it, and the log says so once.
// Each start and end of a congestion is logged once. Main thread only.
#pragma once

#include "cwintimer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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

    // 0 when the frame went to the link or waits here; the link's error otherwise.
    int send(std::string frame);
    bool congested() const { return !m_pending.empty(); }
    size_t pendingCount() const { return m_pending.size(); }
    size_t pendingBytes() const { return m_pendingBytes; }

    // ITimerFunc: offers what waits again.
    void OnTimer(uint32_t timerId) override;

private:
    void flush();

    std::function<int(const std::string&)> m_sendFrame;
    std::deque<std::string> m_pending;
    size_t m_pendingBytes = 0;
    uint32_t m_timerId = 0;
    uint64_t m_droppedThisTime = 0;
};
