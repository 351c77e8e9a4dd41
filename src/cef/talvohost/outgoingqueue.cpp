#include "outgoingqueue.h"

#include "logline.h"
#include "talvoplatformsdk.h"

OutgoingQueue::~OutgoingQueue()
{
    if (m_timerId != 0)
        ZuUtility::timer::CWinTimer::KillTimer(m_timerId);
    if (m_goneTimerId != 0)
        ZuUtility::timer::CWinTimer::KillTimer(m_goneTimerId);
}

int OutgoingQueue::send(std::string frame, MessageKind kind)
{
    if (m_gone)
        return kClientGone;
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
        if (kind == MessageKind::Awaited)
            return giveUp();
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

// The client has left unread even the reserve of what it or a page waits for: it is not reading, and what it
// waits for could only be dropped. It is taken as gone instead, so that nobody waits for an answer in silence.
int OutgoingQueue::giveUp()
{
    TALVO_LOG("TalvoAxhost") << "the client has left what it waits for unread beyond the bound: it is taken as gone";
    m_gone = true;
    m_pending.clear();
    m_pageEntries.clear();
    m_pendingBytes = m_pageBytes = 0;
    if (m_timerId != 0)
    {
        ZuUtility::timer::CWinTimer::KillTimer(m_timerId);
        m_timerId = 0;
    }
    // From the message loop: the send that got here may run deep inside the owner's own work.
    if (m_clientGone)
        m_goneTimerId = ZuUtility::timer::CWinTimer::SetTimer(0, this);
    return kClientGone;
}

void OutgoingQueue::OnTimer(uint32_t timerId)
{
    if (timerId == m_timerId)
        flush();
    else if (timerId == m_goneTimerId && m_goneTimerId != 0)
    {
        ZuUtility::timer::CWinTimer::KillTimer(m_goneTimerId);
        m_goneTimerId = 0;
        m_clientGone();
    }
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
