// The named threads. UI: the thread that called CefInitialize, fed through a message-only window in its own
// message loop. Renderer and IO: threads of their own, each with a queue ordered by due time (posting order
// among equal ones), started by the first post.
#include "include/cef_task.h"
#include "include/cef_testing.h"
#include "standin.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace
{
class ClosureTask : public CefTask
{
public:
    explicit ClosureTask(std::function<void()> f) : m_f(std::move(f)) {}
    void Execute() override
    {
        if (m_f)
            m_f();
    }
    IMPLEMENT_REFCOUNTING(ClosureTask);

private:
    std::function<void()> m_f;
};

// ---- the UI thread ---------------------------------------------------------------------------------------------

constexpr UINT kRunQueued = WM_APP + 1;
constexpr UINT kArmTimer = WM_APP + 2;

struct UiThread
{
    std::mutex mutex;
    DWORD threadId = 0;
    HWND window = nullptr;
    std::deque<CefRefPtr<CefTask>> queue;
    bool signalled = false;
    std::map<UINT_PTR, CefRefPtr<CefTask>> delayed;
    UINT_PTR nextTimer = 1;
};

UiThread& ui()
{
    static UiThread* t = new UiThread; // never destroyed: posts may race the end of the process
    return *t;
}

void runQueued()
{
    std::deque<CefRefPtr<CefTask>> batch;
    {
        std::lock_guard<std::mutex> lock(ui().mutex);
        batch.swap(ui().queue);
        ui().signalled = false;
    }
    for (auto& task : batch)
    {
        task->Execute();
        task = nullptr;
    }
}

LRESULT CALLBACK uiWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case kRunQueued:
        runQueued();
        return 0;
    case kArmTimer:
        SetTimer(hwnd, wParam, (UINT)lParam, nullptr);
        return 0;
    case WM_TIMER:
    {
        KillTimer(hwnd, wParam);
        CefRefPtr<CefTask> task;
        {
            std::lock_guard<std::mutex> lock(ui().mutex);
            auto it = ui().delayed.find(wParam);
            if (it == ui().delayed.end())
                return 0;
            task = it->second;
            ui().delayed.erase(it);
        }
        task->Execute();
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool postUi(CefRefPtr<CefTask> task, int64_t delayMs)
{
    UiThread& t = ui();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.window)
        return false;
    if (delayMs > 0)
    {
        UINT_PTR id = t.nextTimer++;
        t.delayed[id] = task;
        PostMessageW(t.window, kArmTimer, id, (LPARAM)(delayMs > 0x7fffffff ? 0x7fffffff : delayMs));
        return true;
    }
    t.queue.push_back(task);
    if (!t.signalled && PostMessageW(t.window, kRunQueued, 0, 0))
        t.signalled = true;
    return true;
}

// ---- renderer and IO ----------------------------------------------------------------------------------------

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

std::atomic<bool> g_rendererAllowed{true};

TaskThread* taskThread(CefThreadId id)
{
    static TaskThread* renderer = new TaskThread;
    static TaskThread* io = new TaskThread;
    static TaskThread* file = new TaskThread;
    switch (id)
    {
    case TID_RENDERER:
        return g_rendererAllowed ? renderer : nullptr;
    case TID_IO:
        return io;
    case TID_FILE:
        return file;
    default:
        return nullptr;
    }
}
} // namespace

namespace cefstandin
{
bool startUiThread()
{
    UiThread& t = ui();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.window)
        return t.threadId == GetCurrentThreadId();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = uiWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CefStandinUiTasks";
    RegisterClassW(&wc); // a second registration fails harmlessly
    t.window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                               nullptr);
    t.threadId = t.window ? GetCurrentThreadId() : 0;
    return t.window != nullptr;
}

void stopUiThread()
{
    UiThread& t = ui();
    HWND window;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        window = t.window;
        t.window = nullptr;
        t.threadId = 0;
        t.queue.clear();
        t.delayed.clear();
        t.signalled = false;
    }
    if (window)
        DestroyWindow(window);
}

void setRendererThreadAllowed(bool allowed)
{
    g_rendererAllowed = allowed;
}

bool rendererThreadAllowed()
{
    return g_rendererAllowed;
}
} // namespace cefstandin

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task)
{
    return CefPostDelayedTask(threadId, task, 0);
}

bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs)
{
    if (!task)
        return false;
    if (threadId == TID_UI)
        return postUi(task, delayMs);
    TaskThread* t = taskThread(threadId);
    return t && t->post(task, delayMs);
}

bool CefCurrentlyOn(CefThreadId threadId)
{
    if (threadId == TID_UI)
    {
        std::lock_guard<std::mutex> lock(ui().mutex);
        return ui().window && ui().threadId == GetCurrentThreadId();
    }
    TaskThread* t = taskThread(threadId);
    return t && t->isCurrent();
}

CefRefPtr<CefTask> CefCreateClosureTask(std::function<void()> closure)
{
    return new ClosureTask(std::move(closure));
}

void CefTestPumpUntil(const std::function<bool()>& done)
{
    while (!done())
    {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
}

bool CefTestFlushThread(CefThreadId threadId)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::shared_ptr<std::atomic<bool>> ran = std::make_shared<std::atomic<bool>>(false);
    bool posted = CefPostTask(threadId, CefCreateClosureTask([event, ran] {
        *ran = true;
        SetEvent(event);
    }));
    if (posted)
    {
        if (CefCurrentlyOn(TID_UI))
        {
            // The UI thread keeps serving its messages; the other thread's task wakes it through the event.
            while (MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
            {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
        }
        else
            WaitForSingleObject(event, INFINITE);
    }
    CloseHandle(event);
    return posted;
}
