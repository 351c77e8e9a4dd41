// The renderer and IO threads: each a thread of its own with a queue, started by the first post. There is no
// UI thread until CEF proper comes: posts to it are refused.
#include "include/cef_task.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace
{
class TaskThread
{
public:
    bool post(CefRefPtr<CefTask> task, int64_t delayMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_started)
        {
            HANDLE h = CreateThread(nullptr, 0, &TaskThread::run, this, 0, &m_threadId);
            if (!h)
                return false;
            CloseHandle(h); // never joined: the thread lives as long as the process
            m_started = true;
        }
        ULONGLONG due = GetTickCount64() + (ULONGLONG)(delayMs > 0 ? delayMs : 0);
        // Keep the queue ordered by due time, posting order among equal ones.
        auto it = m_queue.end();
        while (it != m_queue.begin() && std::prev(it)->due > due)
            --it;
        m_queue.insert(it, Entry{due, task});
        m_wake.notify_one();
        return true;
    }

    bool isCurrent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started && GetCurrentThreadId() == m_threadId;
    }

private:
    struct Entry
    {
        ULONGLONG due;
        CefRefPtr<CefTask> task;
    };

    static DWORD WINAPI run(void* self)
    {
        static_cast<TaskThread*>(self)->loop();
        return 0;
    }

    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            if (m_queue.empty())
            {
                m_wake.wait(lock);
                continue;
            }
            ULONGLONG now = GetTickCount64();
            if (m_queue.front().due > now)
            {
                m_wake.wait_for(lock, std::chrono::milliseconds(m_queue.front().due - now));
                continue;
            }
            CefRefPtr<CefTask> task = std::move(m_queue.front().task);
            m_queue.pop_front();
            lock.unlock();
            task->Execute();
            task = nullptr;
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_queue;
    bool m_started = false;
    DWORD m_threadId = 0;
};

TaskThread* thread(CefThreadId id)
{
    // Never destroyed: tasks may still be queued while the process ends.
    static TaskThread* renderer = new TaskThread;
    static TaskThread* io = new TaskThread;
    switch (id)
    {
    case TID_RENDERER:
        return renderer;
    case TID_IO:
        return io;
    default:
        return nullptr;
    }
}
} // namespace

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task)
{
    return CefPostDelayedTask(threadId, task, 0);
}

bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs)
{
    TaskThread* t = thread(threadId);
    return t && task && t->post(task, delayMs);
}

bool CefCurrentlyOn(CefThreadId threadId)
{
    TaskThread* t = thread(threadId);
    return t && t->isCurrent();
}
