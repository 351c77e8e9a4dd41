// The message-queue workers: a queue of pending handler calls served by two pool threads that wake every
// 50 ms, plus a thread of its own for each call posted in the new-thread mode.
//
//   post ──► queue (posting order; a second (key1, key2, handler) is refused while one is queued)
//              │ each tick, each pool worker takes the oldest due entry it may run:
//              │   mode 0 any pool worker, mode 1 worker 0 only, mode 2 never (it has its own thread)
//              ▼
//            handler(args, worker) without any lock ──► entry and its args freed
//
// Posting works from any thread. The queue and its lock live in a counted core that every worker holds, so a
// worker that outlives a stop (its handler still running) finishes its call safely and then ends; it is never
// killed. The queue lock and the worker lock are never held together, and no lock is held while a handler
// runs.
#pragma once

#include "msghandlerargs.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

struct MsgTask
{
    int32_t key1 = 0;
    int32_t key2 = 10100;
    MsgHandlerArgs* args = nullptr; // owned by the queue entry once posted
    MsgHandlerFunc handler = nullptr;
    int32_t mode = 0;     // 0 any pool worker, 1 pool worker 0 only, 2 a thread of its own
    uint32_t dueTick = 0; // GetTickCount before which the call must not run; 0 at once
    bool taken = false;   // claimed by a worker (a new-thread post arrives taken)
};

// True once `dueTick` has passed (0 is always due); correct across the wrap of GetTickCount.
bool msgTaskDue(uint32_t dueTick, uint32_t now);

class MsgDispatcher;

// The queue shared by a dispatcher and its workers.
class MsgQueueCore
{
public:
    MsgQueueCore();
    ~MsgQueueCore();
    void addRef() { m_refs.fetch_add(1); }
    void release()
    {
        if (m_refs.fetch_sub(1) == 1)
            delete this;
    }

    CRITICAL_SECTION lock;
    std::list<MsgTask> queue;

private:
    std::atomic<int> m_refs{1};
};

class MsgWorkerThread
{
public:
    typedef void (*TickFunc)(MsgQueueCore* core, MsgWorkerThread* worker);

    MsgWorkerThread(int32_t index, MsgQueueCore* core, TickFunc tick, const MsgTask& ownTask = MsgTask());
    void addRef() { m_refs.fetch_add(1); }
    void release()
    {
        if (m_refs.fetch_sub(1) == 1)
            delete this;
    }

    // Creates the event and the thread (once); false when the thread cannot be started.
    bool start();
    // Sets the stop flag and wakes the thread.
    void requestStop();
    bool stopping() const { return m_stop.load(); }
    bool ended() const;
    HANDLE threadHandle() const { return m_thread; }
    int32_t index() const { return m_index; }
    const MsgTask& ownTask() const { return m_ownTask; }

    static const uint32_t kPeriodMs = 50;

private:
    ~MsgWorkerThread();
    static unsigned __stdcall threadMain(void* self);

    std::atomic<int> m_refs{1};
    int32_t m_index;
    std::atomic<bool> m_stop{false};
    bool m_started = false;
    HANDLE m_thread = nullptr;
    unsigned m_threadId = 0;
    HANDLE m_wake = nullptr;
    MsgQueueCore* m_core;
    TickFunc m_tick;
    MsgTask m_ownTask;
};

class MsgDispatcher
{
public:
    explicit MsgDispatcher(void* owner);
    // Stops the workers (500 ms each) and drops the calls not yet taken.
    ~MsgDispatcher();
    MsgDispatcher(const MsgDispatcher&) = delete;
    MsgDispatcher& operator=(const MsgDispatcher&) = delete;

    // Queues a call for the pool; false when an equal call (key1, key2, handler) is queued.
    bool post(const MsgTask& task);
    // Queues a call and starts a thread of its own for it; false when refused or when the thread cannot be
    // started (the caller then keeps the args).
    bool postOnNewThread(const MsgTask& task);
    // Stops every worker, waiting at most `timeoutMs` for each; one still busy in its handler is left to
    // finish.
    void stop(uint32_t timeoutMs);
    size_t workerCount();
    size_t queuedCount();

    static const int kPoolSize = 2;

private:
    static void poolTick(MsgQueueCore* core, MsgWorkerThread* worker);
    static void newThreadRun(MsgQueueCore* core, MsgWorkerThread* worker);

    void* m_owner;
    MsgQueueCore* m_core;
    CRITICAL_SECTION m_workerLock;
    std::vector<MsgWorkerThread*> m_workers; // counted references
};
