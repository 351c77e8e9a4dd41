#include "outgoingqueue.h"

#include "logline.h"
#include "talvoplatformsdk.h"

uint32_t OutgoingQueue::s_silenceLimitMs = OutgoingQueue::kSilenceLimitMs;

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
        m_lastTaken = m_clock();
        m_silenceLogged = false;
        m_timerId = ZuUtility::timer::CWinTimer::SetTimer(kRetryMs, this);
    }
    const bool awaited = kind == MessageKind::Awaited || kind == MessageKind::Call;
    // A client that has read nothing for the bound does not read what it or a page waits for either.
    if (awaited && silentTooLong())
        return giveUp(L"the client has read nothing for too long while it is waited for: it is taken as gone");
    if (!admit(frame.size(), kind))
    {
        if (awaited)
            return giveUp(L"the client has left what it waits for unread beyond the bound: it is taken as gone");
        noteDropped();
    }
    else
    {
        m_pendingBytes += frame.size();
        if (kind == MessageKind::Page)
            m_pageBytes += frame.size();
        const uint64_t until = kind == MessageKind::Call ? m_clock() + m_callLifetimeMs : 0;
        m_pending.push_back(Entry{std::move(frame), kind, until});
        if (kind == MessageKind::Page)
            m_pageEntries.push_back(std::prev(m_pending.end()));
        else if (kind == MessageKind::Call)
            m_callEntries.push_back(std::prev(m_pending.end()));
        else if (kind == MessageKind::Awaited)
            ++m_awaitedCount;
    }
    flush();
    return 0;
}

bool OutgoingQueue::admit(size_t bytes, MessageKind kind)
{
    if (kind == MessageKind::Page)
        return m_pageBytes + bytes <= kMaxPendingBytes / 2 && m_pageEntries.size() < kMaxPendingCount / 2 &&
               fits(bytes, kMaxPendingBytes, kMaxPendingCount);
    // Calls nobody waits for any more go first, then page traffic.
    if (!fits(bytes, kMaxPendingBytes, kMaxPendingCount))
        dropExpiredCalls();
    while (!fits(bytes, kMaxPendingBytes, kMaxPendingCount) && !m_pageEntries.empty())
        erase(m_pageEntries.front());
    if (fits(bytes, kMaxPendingBytes, kMaxPendingCount))
        return true;
    return (kind == MessageKind::Awaited || kind == MessageKind::Call) &&
           fits(bytes, 2 * kMaxPendingBytes, 2 * kMaxPendingCount);
}

void OutgoingQueue::dropExpiredCalls()
{
    while (!m_callEntries.empty() && expired(*m_callEntries.front()))
        erase(m_callEntries.front());
}

// Lets go of one waiting entry unsent; page traffic and calls are let go oldest first.
void OutgoingQueue::erase(std::list<Entry>::iterator entry)
{
    m_pendingBytes -= entry->frame.size();
    if (entry->kind == MessageKind::Page)
    {
        m_pageBytes -= entry->frame.size();
        m_pageEntries.pop_front();
    }
    else if (entry->kind == MessageKind::Call)
        m_callEntries.pop_front();
    else if (entry->kind == MessageKind::Awaited)
        --m_awaitedCount;
    m_pending.erase(entry);
    noteDropped();
}

void OutgoingQueue::noteDropped()
{
    if (m_droppedThisTime++ == 0)
        TALVO_LOG("TalvoAxhost") << "the client has not read for too long: messages for it are dropped";
}

// The client is not reading, and what it or a page waits for could only wait in vain or be dropped: it is taken
// as gone instead, so that nobody waits for an answer in silence.
int OutgoingQueue::giveUp(const wchar_t* why)
{
    TALVO_LOG("TalvoAxhost") << why;
    m_gone = true;
    m_pending.clear();
    m_pageEntries.clear();
    m_callEntries.clear();
    m_awaitedCount = 0;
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
    {
        flush();
        if (m_pending.empty() || !silentTooLong())
            return;
        dropExpiredCalls();
        if (awaitedWaits())
            giveUp(L"the client has read nothing for too long while it is waited for: it is taken as gone");
        else if (!m_silenceLogged)
        {
            m_silenceLogged = true;
            TALVO_LOG("TalvoAxhost") << "the client has read nothing for " << s_silenceLimitMs
                                     << " ms: what it or a page waits for from now on takes it as gone";
        }
    }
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
        // A call whose page no longer waits is not sent: nobody would take its answer.
        if (expired(m_pending.front()))
        {
            erase(m_pending.begin());
            continue;
        }
        int rc = m_sendFrame(m_pending.front().frame);
        if (rc == ITransfer::kBusy)
            return;
        // Sent, or the link has no client any more: either way this one is done with.
        m_lastTaken = m_clock();
        const Entry& front = m_pending.front();
        m_pendingBytes -= front.frame.size();
        if (front.kind == MessageKind::Page)
        {
            m_pageBytes -= front.frame.size();
            m_pageEntries.pop_front(); // the oldest page entry is the front one
        }
        else if (front.kind == MessageKind::Call)
            m_callEntries.pop_front();
        else if (front.kind == MessageKind::Awaited)
            --m_awaitedCount;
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
