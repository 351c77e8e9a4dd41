#include "zuframeticker.h"

#include "zusingleton.h"
#include "zutimer.h"
#include "zuwidgetitem.h"

#include <climits>
#include <vector>

ZuFrameTicker* ZuFrameTicker::instance()
{
    return ZuSingleton<ZuFrameTicker>::instance();
}

ZuFrameTicker* ZuFrameTicker::existing()
{
    return ZuSingleton<ZuFrameTicker>::existing();
}

ZuFrameTicker::ZuFrameTicker() : m_timer(new ZuTimer())
{
    m_timer->timeout().connect(this, &ZuFrameTicker::tick);
}

ZuFrameTicker::~ZuFrameTicker()
{
    m_timer->timeout().disconnectAll();
    delete m_timer;
}

void ZuFrameTicker::schedule(ZuGraphicsFrameItem* item, int32_t delay)
{
    if (!item)
        return;
    if (delay < 1)
    {
        m_remaining.remove(item);
        return;
    }
    m_remaining[item] = delay;
    if (delay < m_currentInterval || m_currentInterval == 0)
        rearm();
}

void ZuFrameTicker::rearm()
{
    int32_t interval = INT_MAX;
    for (auto it = m_remaining.constBegin(); it != m_remaining.constEnd(); ++it)
        if (it->second > 0 && it->second < interval)
            interval = it->second;
    if (interval == m_timer->interval() && m_timer->isActive())
        return;
    m_currentInterval = interval;
    m_timer->start(interval);
}

void ZuFrameTicker::tick()
{
    // The interval the timer was armed with is the time that passed. The entries are read from a snapshot:
    // an item's next frame reschedules it (and may reschedule or remove others) while the walk goes on.
    const int32_t elapsed = m_currentInterval;
    std::vector<ZuGraphicsFrameItem*> due;
    const ZuSharedMap<ZuGraphicsFrameItem*, int32_t> snapshot = m_remaining;
    for (auto it = snapshot.constBegin(); it != snapshot.constEnd(); ++it)
    {
        if (it->second <= 0)
            continue;
        const int32_t left = it->second - elapsed;
        m_remaining[it->first] = left;
        if (left <= 0)
            due.push_back(it->first);
    }
    for (ZuGraphicsFrameItem* item : due)
        if (m_remaining.contains(item) && m_remaining.value(item) <= 0) // not removed by an earlier item
            item->nextAnimationFrame();
    rearm();
}
