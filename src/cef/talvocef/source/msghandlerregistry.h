// The process-wide registry of handlers by (module or command id, message number). A caller either calls the
// handler at once on its own thread (invoke) or queues the call for the message-queue workers (post). It owns
// the registry of page event listeners.
//
// The handler map is guarded by the registry's lock; handlers are always called outside it. Created on first
// use (on the UI thread, before any page runs) and kept until the process ends; `clear` empties it at
// shutdown and `releaseDispatcher` stops the workers once no browser is open.
#pragma once

#include "include/cef_base.h"
#include "jseventlistenerregistry.h"
#include "msghandlerargs.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <utility>

class MsgDispatcher;

class MsgHandlerRegistry : public CefBaseRefCounted
{
public:
    static CefRefPtr<MsgHandlerRegistry> getInstance();

    // A registry of its own with its listeners and a running dispatcher (the process uses getInstance).
    MsgHandlerRegistry();

    // Adds the handler under the key (under the lock when asked); a null handler or a taken key is refused.
    bool registerHandler(int32_t key1, int32_t key2, MsgHandlerFunc handler, bool useLock);
    MsgHandlerFunc findHandler(int32_t key1, int32_t key2);
    // Calls the handler on this thread with (args, 0); -1 when none is registered.
    int invoke(int32_t key1, int32_t key2, MsgHandlerArgs* args);
    // Queues the call: mode 0 any pool worker, 1 worker 0, 2 a thread of its own; the call is due `delayMs`
    // from now. 0 when queued (the queue owns `args` from then on), -1 when there is no handler or the call
    // was refused (the caller keeps `args`).
    int post(int32_t key1, int32_t key2, MsgHandlerArgs* args, int32_t mode, uint32_t delayMs);
    void clear(bool useLock);
    CefRefPtr<JsEventListenerRegistry> getEventListeners() { return m_listeners; }
    // Stops and drops the workers; later posts are refused.
    void releaseDispatcher();

    IMPLEMENT_REFCOUNTING(MsgHandlerRegistry);

private:
    ~MsgHandlerRegistry() override;

    CefRefPtr<JsEventListenerRegistry> m_listeners;
    std::map<std::pair<int32_t, int32_t>, MsgHandlerFunc> m_handlers;
    CRITICAL_SECTION m_lock;
    MsgDispatcher* m_dispatcher = nullptr; // read and changed under m_lock
};
