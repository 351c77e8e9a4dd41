// CThreadBase: the worker thread of the setup programs' slow tasks.
#pragma once

#include <windows.h>

#include <atomic>

// A worker derives from CThreadBase and implements execute(), the thread body; a body that can be
// cancelled polls isStopRequested() between its steps.
//
// States: no thread -> running (startThread) -> ended but not joined; stop() returns to "no thread"
// from either: it sets the stop flag, waits for the body without time limit and closes the handle.
// The destructor stops too, but a derived class whose body uses the derived class's own members stops
// in its own destructor, before they go. The owner starts, stops and destroys the object on one thread
// (often the GUI thread, which stop() blocks until the body returns). Start again only after stop().
class CThreadBase
{
public:
    CThreadBase();
    virtual ~CThreadBase();
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    // Starts a thread running execute(); whether it exists.
    bool startThread();
    // With true, startThread(); with false, execute() at once on the calling thread.
    bool launch(bool onThread);
    // Waits for the thread without time limit (nothing without a thread).
    void join();
    // Sets the stop flag, joins, closes the handle; the CloseHandle result, 0 without a thread.
    // Afterwards the object holds no thread and a clear stop flag.
    BOOL stop();

    bool hasThread() const { return m_thread != nullptr; }
    unsigned threadId() const { return m_threadId; }
    // Whether the thread is still running (false without a thread).
    bool isRunning() const;

protected:
    // The thread body.
    virtual void execute() = 0;
    // Set by stop(); the body polls it.
    bool isStopRequested() const { return m_stop.load(std::memory_order_relaxed); }

private:
    static unsigned __stdcall threadProc(void* selfField);

    HANDLE m_thread;
    std::atomic<bool> m_stop;
    unsigned m_threadId;
    CThreadBase* m_self;
};
