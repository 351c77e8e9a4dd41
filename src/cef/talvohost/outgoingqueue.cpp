#include "outgoingqueue.h"

#include "logline.h"
#include "talvoplatformsdk.h"

OutgoingQueue::~OutgoingQueue()
{
    if (m_timerId != 0)
        ZuUtility::timer::CWinTimer::KillTimer(m_timerId);
}

int OutgoingQueue::send(std::string frame)
{
    if (m_pending.empty())
    {
        int rc = m_sendFrame(frame);
        if (rc != ITransfer::kBusy)
            return rc;
        TALVO_LOG("TalvoAxhost") << "the client is not reading: messages wait in the host, frames are held back";
        m_droppedThisTime = 0;
        m_timerId = ZuUtility::timer::CWinTimer::SetTimer(kRetryMs, this);
    }
    if (m_pendingBytes + frame.size() > kMaxPendingBytes || m_pending.size() >= kMaxPendingCount)
    {
        if (m_droppedThisTime++ == 0)
            TALVO_LOG("TalvoAxhost") << "the client has not read for too long: messages for it are dropped";
    }
    else
    {
        m_pendingBytes += frame.size();
        m_pending.push_back(std::move(frame));
    }
    flush();
    return 0;
}

void OutgoingQueue::OnTimer(uint32_t timerId)
{
    if (timerId == m_timerId)
        flush();
}

void OutgoingQueue::flush()
{
    while (!m_pending.empty())
    {
        int rc = m_sendFrame(m_pending.front());
        if (rc == ITransfer::kBusy)
            return;
        // Sent, or the link has no client any more: either way this one is done with.
        m_pendingBytes -= m_pending.front().size();
        m_pending.pop_front();
    }
    if (m_timerId != 0)
    {
        ZuUtility::timer::CWinTimer::KillTimer(m_timerId);
        m_timerId = 0;
    }
    TALVO_LOG("TalvoAxhost") << "the client reads again"
                             << (m_droppedThisTime ? ", messages dropped meanwhile: " : "")
                             << (m_droppedThisTime ? std::to_wstring(m_droppedThisTime) : std::wstring());
}
