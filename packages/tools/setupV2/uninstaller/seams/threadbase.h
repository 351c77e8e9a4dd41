// Stand-in for the shared setup library's worker thread base (same names and behaviour).
#pragma once

#include <windows.h>

#include <atomic>

// A worker derives from CThreadBase and implements execute(); stop() sets the stop flag, joins and closes.
class CThreadBase
{
public:
    CThreadBase() = default;
    virtual ~CThreadBase();
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    bool startThread();
    bool launch(bool onThread);
    void join();
    BOOL stop();
    bool hasThread() const { return m_thread != nullptr; }
    bool isRunning() const;

protected:
    virtual void execute() = 0;
    bool isStopRequested() const { return m_stop.load(std::memory_order_relaxed); }

private:
    static unsigned __stdcall threadProc(void* self);

    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    unsigned m_threadId = 0;
};
