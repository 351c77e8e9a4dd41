#include "msgdispatcher.h"

#include <process.h>

bool msgTaskDue(uint32_t dueTick, uint32_t now)
{
    return dueTick == 0 || (int32_t)(now - dueTick) > 0;
}

MsgQueueCore::MsgQueueCore()
{
    InitializeCriticalSectionAndSpinCount(&lock, 2000);
}

MsgQueueCore::~MsgQueueCore()
{
    for (MsgTask& task : queue)
        delete task.args;
    DeleteCriticalSection(&lock);
}

// ---- worker ----------------------------------------------------------------------------------------------

MsgWorkerThread::MsgWorkerThread(int32_t index, MsgQueueCore* core, TickFunc tick, const MsgTask& ownTask)
    : m_index(index), m_core(core), m_tick(tick), m_ownTask(ownTask)
{
    m_core->addRef();
}

MsgWorkerThread::~MsgWorkerThread()
{
    if (m_thread)
        CloseHandle(m_thread);
    if (m_wake)
        CloseHandle(m_wake);
    m_core->release();
}

bool MsgWorkerThread::start()
{
    if (m_started)
        return m_thread != nullptr;
    m_started = true;
    m_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_wake)
        return false;
    addRef(); // the thread's own reference, released when it ends
    uintptr_t h = _beginthreadex(nullptr, 0, &MsgWorkerThread::threadMain, this, 0, &m_threadId);
    if (h == 0)
    {
        release();
        return false;
    }
    m_thread = reinterpret_cast<HANDLE>(h);
    return true;
}

void MsgWorkerThread::requestStop()
{
    m_stop.store(true);
    if (m_wake)
        SetEvent(m_wake);
}

bool MsgWorkerThread::ended() const
{
    return !m_thread || WaitForSingleObject(m_thread, 0) == WAIT_OBJECT_0;
}

unsigned __stdcall MsgWorkerThread::threadMain(void* self)
{
    MsgWorkerThread* worker = static_cast<MsgWorkerThread*>(self);
    while (!worker->m_stop.load())
    {
        WaitForSingleObject(worker->m_wake, kPeriodMs);
        if (worker->m_stop.load())
            break;
        worker->m_tick(worker->m_core, worker);
    }
    worker->release();
    return 0;
}

// ---- dispatcher ------------------------------------------------------------------------------------------

MsgDispatcher::MsgDispatcher(void* owner) : m_owner(owner), m_core(new MsgQueueCore)
{
    InitializeCriticalSectionAndSpinCount(&m_workerLock, 2000);
    for (int i = 0; i < kPoolSize; ++i)
    {
        MsgWorkerThread* worker = new MsgWorkerThread(i, m_core, &MsgDispatcher::poolTick);
        if (worker->start())
        {
            EnterCriticalSection(&m_workerLock);
            m_workers.push_back(worker);
            LeaveCriticalSection(&m_workerLock);
        }
        else
            worker->release();
    }
}

MsgDispatcher::~MsgDispatcher()
{
    stop(500);
    // Calls not yet taken are dropped unrun; taken ones belong to the workers that run them.
    EnterCriticalSection(&m_core->lock);
    for (auto it = m_core->queue.begin(); it != m_core->queue.end();)
    {
        if (it->taken)
        {
            ++it;
            continue;
        }
        delete it->args;
        it = m_core->queue.erase(it);
    }
    LeaveCriticalSection(&m_core->lock);
    EnterCriticalSection(&m_workerLock);
    for (MsgWorkerThread* worker : m_workers)
        worker->release();
    m_workers.clear();
    LeaveCriticalSection(&m_workerLock);
    DeleteCriticalSection(&m_workerLock);
    m_core->release();
}

bool MsgDispatcher::post(const MsgTask& task)
{
    EnterCriticalSection(&m_core->lock);
    for (const MsgTask& queued : m_core->queue)
    {
        if (queued.key1 == task.key1 && queued.key2 == task.key2 && queued.handler == task.handler)
        {
            LeaveCriticalSection(&m_core->lock);
            return false;
        }
    }
    m_core->queue.push_back(task);
    LeaveCriticalSection(&m_core->lock);
    return true;
}

void MsgDispatcher::poolTick(MsgQueueCore* core, MsgWorkerThread* worker)
{
    MsgTask task;
    bool found = false;
    const uint32_t now = GetTickCount();
    EnterCriticalSection(&core->lock);
    std::list<MsgTask>::iterator entry;
    for (entry = core->queue.begin(); entry != core->queue.end(); ++entry)
    {
        if (entry->taken || !msgTaskDue(entry->dueTick, now))
            continue;
        if (entry->mode == 0 || (entry->mode == 1 && worker->index() == 0))
        {
            entry->taken = true;
            task = *entry;
            found = true;
            break;
        }
    }
    LeaveCriticalSection(&core->lock);
    if (!found)
        return;
    task.handler(task.args, worker);
    EnterCriticalSection(&core->lock);
    delete entry->args; // the entry stays in place while taken: list iterators stay valid
    core->queue.erase(entry);
    LeaveCriticalSection(&core->lock);
}

bool MsgDispatcher::postOnNewThread(const MsgTask& task)
{
    if (!post(task))
        return false;
    MsgWorkerThread* worker = new MsgWorkerThread(-1, m_core, &MsgDispatcher::newThreadRun, task);
    bool started = worker->start();
    EnterCriticalSection(&m_workerLock);
    for (auto it = m_workers.begin(); it != m_workers.end();)
    {
        if ((*it)->index() < 0 && (*it)->ended())
        {
            (*it)->release();
            it = m_workers.erase(it);
        }
        else
            ++it;
    }
    if (started)
        m_workers.push_back(worker);
    LeaveCriticalSection(&m_workerLock);
    if (started)
        return true;
    worker->release();
    // The call can never run: its entry goes, and the caller keeps its args.
    EnterCriticalSection(&m_core->lock);
    for (auto it = m_core->queue.begin(); it != m_core->queue.end(); ++it)
    {
        if (it->key1 == task.key1 && it->key2 == task.key2 && it->handler == task.handler)
        {
            m_core->queue.erase(it);
            break;
        }
    }
    LeaveCriticalSection(&m_core->lock);
    return false;
}

void MsgDispatcher::newThreadRun(MsgQueueCore* core, MsgWorkerThread* worker)
{
    const MsgTask& task = worker->ownTask();
    while (!msgTaskDue(task.dueTick, GetTickCount()))
    {
        if (worker->stopping())
            break;
        Sleep(10);
    }
    if (!worker->stopping())
        task.handler(task.args, worker);
    // The call ran (or, stopped before it was due, never will): its entry and args go.
    EnterCriticalSection(&core->lock);
    for (auto it = core->queue.begin(); it != core->queue.end(); ++it)
    {
        if (it->key1 == task.key1 && it->key2 == task.key2 && it->handler == task.handler)
        {
            delete it->args;
            core->queue.erase(it);
            break;
        }
    }
    LeaveCriticalSection(&core->lock);
    worker->requestStop();
}

void MsgDispatcher::stop(uint32_t timeoutMs)
{
    EnterCriticalSection(&m_workerLock);
    for (MsgWorkerThread* worker : m_workers)
    {
        if (worker->stopping())
            continue;
        worker->requestStop();
        // A worker still inside its handler after the time-out is left to finish that call and end by itself;
        // it holds the queue core, so nothing it touches goes away under it.
        WaitForSingleObject(worker->threadHandle(), timeoutMs);
    }
    LeaveCriticalSection(&m_workerLock);
}

size_t MsgDispatcher::workerCount()
{
    EnterCriticalSection(&m_workerLock);
    size_t n = m_workers.size();
    LeaveCriticalSection(&m_workerLock);
    return n;
}

size_t MsgDispatcher::queuedCount()
{
    EnterCriticalSection(&m_core->lock);
    size_t n = m_core->queue.size();
    LeaveCriticalSection(&m_core->lock);
    return n;
}
