#include "outgoingqueue.h"

#include "logline.h"
#include "talvoplatformsdk.h"

uint32_t OutgoingQueue::s_silenceLimitMs = OutgoingQueue::kSilenceLimitMs;

uint64_t OutgoingQueue::awakeMs()
{
    ULONGLONG hundredNs = 0;
    QueryUnbiasedInterruptTime(&hundredNs);
    return hundredNs / 10000;
}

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
    if (congested())
        flush();
    if (!congested())
    {
        int rc = m_sendFrame(frame);
        if (rc != ITransfer::kBusy)
        {
            // Sent, or the link has no client any more: either way the link took it.
            taken();
            readsAgain();
            return rc;
        }
        refused();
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
        {
            m_pageBytes += frame.size();
            m_pages.push_back(Entry{std::move(frame), kind, 0});
        }
        else
        {
            const uint64_t until = kind == MessageKind::Call ? m_clock() + m_callLifetimeMs : 0;
            m_pending.push_back(Entry{std::move(frame), kind, until});
            if (kind == MessageKind::Call)
                m_callEntries.push_back(std::prev(m_pending.end()));
            else if (kind == MessageKind::Awaited)
                ++m_awaitedCount;
        }
    }
    flush();
    return 0;
}

void OutgoingQueue::taken()
{
    m_stalled = false;
    m_lastRead = m_clock();
}

void OutgoingQueue::refused()
{
    if (!m_stalled)
    {
        // The silence is counted from here: the link took the last frame before this one (and the reads its count
        // holds now are none after it).
        noteReads();
        m_stalled = true;
        m_lastRead = m_clock();
    }
    if (!m_notReadingLogged)
    {
        TALVO_LOG("TalvoAxhost") << "the client is not reading: messages wait in the host, frames are held back";
        m_notReadingLogged = true;
        m_droppedThisTime = 0;
        m_silenceLogged = false;
    }
}

void OutgoingQueue::noteReads()
{
    if (!m_readCount)
        return;
    const uint64_t reads = m_readCount();
    if (reads == m_readsSeen)
        return;
    m_readsSeen = reads;
    m_lastRead = m_clock();
}

bool OutgoingQueue::admit(size_t bytes, MessageKind kind)
{
    if (kind == MessageKind::Page)
        return m_pageBytes + bytes <= kMaxPendingBytes / 2 && m_pages.size() < kMaxPendingCount / 2 &&
               fits(bytes, kMaxPendingBytes, kMaxPendingCount);
    // Calls nobody waits for any more go first, then page traffic.
    if (!fits(bytes, kMaxPendingBytes, kMaxPendingCount))
        dropExpiredCalls();
    while (!fits(bytes, kMaxPendingBytes, kMaxPendingCount) && !m_pages.empty())
        dropOldestPage();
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

void OutgoingQueue::erase(std::list<Entry>::iterator entry)
{
    m_pendingBytes -= entry->frame.size();
    if (entry->kind == MessageKind::Call)
        m_callEntries.pop_front();
    else if (entry->kind == MessageKind::Awaited)
        --m_awaitedCount;
    m_pending.erase(entry);
    noteDropped();
}

void OutgoingQueue::dropOldestPage()
{
    m_pendingBytes -= m_pages.front().frame.size();
    m_pageBytes -= m_pages.front().frame.size();
    m_pages.pop_front();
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
    m_pages.clear();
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
        if (!congested() || !silentTooLong())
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
    while (congested())
    {
        // The first lane goes ahead of page traffic.
        const bool first = !m_pending.empty();
        // A call whose page no longer waits is not sent: nobody would take its answer.
        if (first && expired(m_pending.front()))
        {
            erase(m_pending.begin());
            continue;
        }
        const Entry& front = first ? m_pending.front() : m_pages.front();
        int rc = m_sendFrame(front.frame);
        if (rc == ITransfer::kBusy)
        {
            refused();
            return;
        }
        // Sent, or the link has no client any more: either way this one is done with.
        taken();
        m_pendingBytes -= front.frame.size();
        if (!first)
        {
            m_pageBytes -= front.frame.size();
            m_pages.pop_front();
            continue;
        }
        if (front.kind == MessageKind::Call)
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
    // Emptied by the link taking everything: the client reads again. Emptied by dropping what expired, it has
    // not read: the silence goes on, and the next refusal does not start it anew.
    if (!m_stalled)
        readsAgain();
}

void OutgoingQueue::readsAgain()
{
    if (!m_notReadingLogged)
        return;
    m_notReadingLogged = false;
    TALVO_LOG("TalvoAxhost") << "the client reads again"
                             << (m_droppedThisTime ? ", messages dropped meanwhile: " : "")
                             << (m_droppedThisTime ? std::to_wstring(m_droppedThisTime) : std::wstring());
}
