/*
 * Collects guarded pointers and deletes their objects from a timer tick. enqueue() starts the
 * timer when it is idle, and processQueue() stops it again once a pass leaves nothing queued.
 * flush() does the same work at once, without waiting for a tick.
 */
#include "zudeferreddeletequeue.h"

#include "zurtti.h"
#include "zusingleton.h"
#include "zutimer.h"

ZuDeferredDeleteQueue* ZuDeferredDeleteQueue::instance()
{
    return ZuSingleton<ZuDeferredDeleteQueue>::instance();
}

ZuDeferredDeleteQueue::ZuDeferredDeleteQueue()
{
    // The guard registry is made first so that it outlives the queue's guarded pointers at exit.
    ZuGuardRegistry::instance();
    m_timer = new ZuTimer(nullptr);
    m_timer->timeout().connect(this, &ZuDeferredDeleteQueue::processQueue);
    // This first tick finds the queue empty unless something was enqueued before it, and then
    // stops the timer.
    m_timer->start(0);
}

ZuDeferredDeleteQueue::~ZuDeferredDeleteQueue()
{
    if (!m_queue.isEmpty())
        processQueue();
    m_timer->timeout().disconnectAll();
    m_timer->stop();
    delete m_timer;
}

void ZuDeferredDeleteQueue::enqueue(ZuRttiObject* object)
{
    m_queue.append(ZuGuardedPtr<ZuRttiObject>(object));
    // A running timer is left alone, so a steady stream of new objects cannot keep postponing the
    // tick.
    if (!m_timer->isActive())
        m_timer->start(16);
}

void ZuDeferredDeleteQueue::processQueue()
{
    // Objects queued by the destructors below go into a fresh queue for a later tick.
    ZuSharedVector<ZuGuardedPtr<ZuRttiObject>> snapshot(m_queue);
    m_queue.clear();
    for (int i = 0; i < snapshot.count(); ++i)
    {
        if (ZuRttiObject* object = snapshot.at(i).get())
            delete object;
    }
    snapshot.clear();
    if (m_queue.isEmpty())
        m_timer->stop();
}

void ZuDeferredDeleteQueue::flush()
{
    if (m_timer->isActive())
        m_timer->stop();
    // Destructors may queue further objects, so one pass may not be enough.
    while (!m_queue.isEmpty())
        processQueue();
}

bool ZuDeferredDeleteQueue::isTimerActive() const
{
    return m_timer->isActive();
}

void zuInitObjectServices()
{
    ZuGuardRegistry::instance();
    ZuDeferredDeleteQueue::instance();
}

void zuFlushDeferredDeletes()
{
    if (ZuDeferredDeleteQueue* queue = ZuSingleton<ZuDeferredDeleteQueue>::existing())
        queue->flush();
}
