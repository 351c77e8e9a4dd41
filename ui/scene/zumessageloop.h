#ifndef ZUMESSAGELOOP_H
#define ZUMESSAGELOOP_H

// ZuMessageLoop: a thread's message loop with room for message filters and idle handlers; ZuAppModule:
// the window module of the process, which keeps the registered loop of each thread.
//
//   run():  queue empty -> idle handlers; GetMessageW; -1 skipped; WM_QUIT ends the loop with its wParam;
//           a filter may take the message; otherwise TranslateMessage and DispatchMessageW.
//
// The module's registry is keyed by the thread id and guarded by the module's critical section; a loop
// belongs to the thread that runs it.

#include "zuwinhandles.h"

#include <map>
#include <vector>

/// Offered every message before it is dispatched; returns true to take it.
class ZuMessageFilter
{
public:
    virtual ~ZuMessageFilter() = default;
    virtual bool preTranslateMessage(ZuNativeMessage* message) = 0;
};

/// Called while the queue is empty; returns true to be called again before the next wait.
class ZuIdleHandler
{
public:
    virtual ~ZuIdleHandler() = default;
    virtual bool onIdle() = 0;
};

class ZuMessageLoop
{
public:
    void addMessageFilter(ZuMessageFilter* filter);
    void removeMessageFilter(ZuMessageFilter* filter);
    void addIdleHandler(ZuIdleHandler* handler);
    void removeIdleHandler(ZuIdleHandler* handler);

    /// Runs until WM_QUIT and returns its wParam.
    int run();

private:
    bool onIdle();
    bool preTranslateMessage(ZuNativeMessage* message);

    std::vector<ZuMessageFilter*> m_filters;
    std::vector<ZuIdleHandler*> m_idleHandlers;
};

class ZuAppModule
{
public:
    /// The process's module (one per process, lives until exit).
    static ZuAppModule& module();

    /// Records the instance handle and makes the per-thread loop registry. True when it is ready.
    bool init(ZuModuleHandle instance);
    /// Frees the loop registry; registering loops fails afterwards until the next init.
    void term();
    ZuModuleHandle instance() const { return m_instance; }

    bool addMessageLoop(ZuMessageLoop* loop);
    bool removeMessageLoop();
    /// The loop registered by the calling thread, or by the given thread; null when there is none.
    ZuMessageLoop* messageLoop();
    ZuMessageLoop* messageLoop(ZuThreadId threadId);

private:
    ZuAppModule();

    ZuCriticalSection* m_lock; // made with the module, which is never destroyed
    ZuModuleHandle m_instance = nullptr;
    std::map<ZuThreadId, ZuMessageLoop*>* m_loops = nullptr;
};

#endif // ZUMESSAGELOOP_H
