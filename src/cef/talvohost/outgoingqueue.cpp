#include "outgoingqueue.h"

#include "logline.h"
#include "talvoplatformsdk.h"

OutgoingQueue::~OutgoingQueue()
{
    if (m_timerId != 0)
        ZuUtility::timer::CWinTimer::KillTimer(m_timerId);
}

int OutgoingQueue::send(std::string frame, MessageKind kind)
{
    // What waits goes first, and makes room for this one when the link takes it now.
    if (!m_pending.empty())
        flush();
    if (m_pending.empty())
    {
        int rc = m_sendFrame(frame);
        if (rc != ITransfer::kBusy)
            return rc;
        TALVO_LOG("TalvoAxhost") << "the client is not reading: messages wait in the host, frames are held back";
        m_droppedThisTime = 0;
        m_timerId = ZuUtility::timer::CWinTimer::SetTimer(kRetryMs, this);
    }
    if (!admit(frame.size(), kind))
    {
        if (m_droppedThisTime++ == 0)
            TALVO_LOG("TalvoAxhost") << "the client has not read for too long: messages for it are dropped";
    }
    else
    {
        m_pendingBytes += frame.size();
        if (kind == MessageKind::Page)
            m_pageBytes += frame.size();
        m_pending.push_back(Entry{std::move(frame), kind});
        if (kind == MessageKind::Page)
            m_pageEntries.push_back(std::prev(m_pending.end()));
    }
    flush();
    return 0;
}

bool OutgoingQueue::admit(size_t bytes, MessageKind kind)
{
    if (kind == MessageKind::Page)
        return m_pageBytes + bytes <= kMaxPendingBytes / 2 && m_pageEntries.size() < kMaxPendingCount / 2 &&
               fits(bytes, kMaxPendingBytes, kMaxPendingCount);
    while (!fits(bytes, kMaxPendingBytes, kMaxPendingCount) && !m_pageEntries.empty())
        dropOldestPageEntry();
    if (fits(bytes, kMaxPendingBytes, kMaxPendingCount))
        return true;
    return kind == MessageKind::Awaited && fits(bytes, 2 * kMaxPendingBytes, 2 * kMaxPendingCount);
}

void OutgoingQueue::dropOldestPageEntry()
{
    std::list<Entry>::iterator oldest = m_pageEntries.front();
    m_pageEntries.pop_front();
    m_pendingBytes -= oldest->frame.size();
    m_pageBytes -= oldest->frame.size();
    m_pending.erase(oldest);
    if (m_droppedThisTime++ == 0)
        TALVO_LOG("TalvoAxhost") << "the client has not read for too long: messages for it are dropped";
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
        int rc = m_sendFrame(m_pending.front().frame);
        if (rc == ITransfer::kBusy)
            return;
        // Sent, or the link has no client any more: either way this one is done with.
        const size_t bytes = m_pending.front().frame.size();
        m_pendingBytes -= bytes;
        if (m_pending.front().kind == MessageKind::Page)
        {
            m_pageBytes -= bytes;
            m_pageEntries.pop_front(); // the oldest page entry is the front one
        }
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
