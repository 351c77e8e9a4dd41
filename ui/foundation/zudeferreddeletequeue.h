#ifndef ZUDEFERREDDELETEQUEUE_H
#define ZUDEFERREDDELETEQUEUE_H

#include "zuguardedptr.h"
#include "zusharedvector.h"
#include "zusignalreceiver.h"

class ZuRttiObject;
class ZuTimer;

// deleteLater: objects queued during one 16 ms period are deleted together on the next tick of one timer,
// after the event that queued them has finished. An object queued twice, or destroyed by other means before
// the tick, is deleted once (the queue holds guarded pointers). Objects queued while a tick runs wait for a
// later tick. A process-wide singleton, destroyed at exit. GUI thread.
class ZuDeferredDeleteQueue : public ZuSignalReceiver
{
public:
    static ZuDeferredDeleteQueue* instance();

    void enqueue(ZuRttiObject* object);
    // Deletes the objects queued so far; the timer stops when nothing new was queued meanwhile.
    void processQueue();
    // Stops the timer and deletes until the queue is empty.
    void flush();

    int pendingCount() const { return m_queue.count(); }
    bool isTimerActive() const;

private:
    template <class T> friend class ZuSingleton;
    ZuDeferredDeleteQueue();
    ~ZuDeferredDeleteQueue() override;

    ZuSharedVector<ZuGuardedPtr<ZuRttiObject>> m_queue;
    ZuTimer* m_timer;
};

// Called by the application object: the guard registry and the queue are made at its start, and everything
// queued is deleted at its end.
void zuInitObjectServices();
void zuFlushDeferredDeletes();

#endif // ZUDEFERREDDELETEQUEUE_H
