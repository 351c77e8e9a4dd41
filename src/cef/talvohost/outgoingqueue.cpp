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

int OutgoingQueue::send(std::string frame, MessageKind kind, uint32_t page)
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
    if (kind == MessageKind::Page)
        queuePage(std::move(frame), page);
    else if (!admit(frame.size(), kind))
    {
        if (awaited)
            return giveUp(L"the client has left what it waits for unread beyond the bound: it is taken as gone");
        noteDropped();
    }
    else
    {
        m_pendingBytes += frame.size();
        const uint64_t until = kind == MessageKind::Call ? m_clock() + m_callLifetimeMs : 0;
        m_pending.push_back(Entry{std::move(frame), kind, until});
        if (kind == MessageKind::Call)
            m_callEntries.push_back(std::prev(m_pending.end()));
        else if (kind == MessageKind::Awaited)
            ++m_awaitedCount;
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
    // Calls nobody waits for any more go first, then page traffic.
    if (!fits(bytes, kMaxPendingBytes, kMaxPendingCount))
        dropExpiredCalls();
    // The bound this message may fill: the whole queue's, or the reserve as well for what is waited for. Page
    // traffic is pushed out only where that makes room: beside the rest, this message must fit that bound.
    size_t maxBytes = kMaxPendingBytes, maxCount = kMaxPendingCount;
    if (!fitsBesidePages(bytes, maxBytes, maxCount))
    {
        if (kind != MessageKind::Awaited && kind != MessageKind::Call)
            return false;
        maxBytes *= 2;
        maxCount *= 2;
        if (!fitsBesidePages(bytes, maxBytes, maxCount))
            return false;
    }
    while (!fits(bytes, maxBytes, maxCount))
        shedPage(m_pendingBytes + bytes <= maxBytes);
    return true;
}

void OutgoingQueue::queuePage(std::string frame, uint32_t page)
{
    // Page traffic fills at most half of the bound, and the bound is the whole queue's.
    const size_t maxBytes = kMaxPendingBytes / 2, maxCount = kMaxPendingCount / 2;
    if (frame.size() > maxBytes || !fitsBesidePages(frame.size(), kMaxPendingBytes, kMaxPendingCount))
    {
        noteDropped();
        return;
    }
    const size_t bytes = frame.size();
    Lane& lane = m_pages[page];
    lane.entries.push_back(Entry{std::move(frame), MessageKind::Page, 0});
    lane.bytes += bytes;
    m_pendingBytes += bytes;
    m_pageBytes += bytes;
    ++m_pageCount;
    for (;;)
    {
        const bool bytesShort = m_pageBytes > maxBytes || m_pendingBytes > kMaxPendingBytes;
        if (!bytesShort && m_pageCount <= maxCount && pendingCount() <= kMaxPendingCount)
            break;
        shedPage(!bytesShort);
    }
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

OutgoingQueue::Lanes::iterator OutgoingQueue::nextLane()
{
    auto lane = m_pages.upper_bound(m_lastServed);
    return lane != m_pages.end() ? lane : m_pages.begin();
}

void OutgoingQueue::popPage(Lanes::iterator lane)
{
    const size_t bytes = lane->second.entries.front().frame.size();
    m_pendingBytes -= bytes;
    m_pageBytes -= bytes;
    --m_pageCount;
    lane->second.bytes -= bytes;
    lane->second.entries.pop_front();
    if (lane->second.entries.empty())
        m_pages.erase(lane);
}

void OutgoingQueue::shedPage(bool byCount)
{
    auto longest = m_pages.begin();
    for (auto lane = m_pages.begin(); lane != m_pages.end(); ++lane)
        if (byCount ? lane->second.entries.size() > longest->second.entries.size()
                    : lane->second.bytes > longest->second.bytes)
            longest = lane;
    popPage(longest);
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
    m_pageCount = 0;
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
        // The first lane goes ahead of page traffic; the pages' lanes take turns.
        const bool first = !m_pending.empty();
        // A call whose page no longer waits is not sent: nobody would take its answer.
        if (first && expired(m_pending.front()))
        {
            erase(m_pending.begin());
            continue;
        }
        const Lanes::iterator lane = first ? m_pages.end() : nextLane();
        const Entry& front = first ? m_pending.front() : lane->second.entries.front();
        int rc = m_sendFrame(front.frame);
        if (rc == ITransfer::kBusy)
        {
            refused();
            return;
        }
        // Sent, or the link has no client any more: either way this one is done with.
        taken();
        if (!first)
        {
            m_lastServed = lane->first;
            popPage(lane);
            continue;
        }
        m_pendingBytes -= front.frame.size();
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
