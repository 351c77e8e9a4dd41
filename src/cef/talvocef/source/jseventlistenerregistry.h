// Which page contexts listen to which event: per event id a vector of {context id, browser id, state}, one
// listener per (browser, context), so no frame can take over another's events. `fire` posts one delivery per
// listener to the renderer thread. Guarded by its own lock; deliveries run outside it.
#pragma once

#include "include/cef_base.h"
#include "include/cef_values.h"

#include <windows.h>

#include <map>
#include <vector>

struct JsEventListener
{
    int contextId;
    int browserId;
    int state; // 1 whenever added or refreshed
};

class JsEventListenerRegistry : public CefBaseRefCounted
{
public:
    JsEventListenerRegistry();

    // Records or refreshes the listener; true tells the caller to send the subscription request.
    bool add(int eventId, int browserId, int contextId);
    // Posts a delivery of (eventId, failed, list) for each listener (of `browserId` only, when it is not
    // kAnyBrowser); false when the event has no entry.
    static const int kAnyBrowser = -1;
    bool fire(int eventId, int failed, CefRefPtr<CefListValue> list, int browserId = kAnyBrowser);
    // True when the event has an entry, even one whose listeners are all gone.
    bool hasListeners(int eventId);
    // Removes the listeners of a released page context from every event.
    void removeByHandle(int contextId);
    // A copy of the event's listeners (empty when it has no entry).
    std::vector<JsEventListener> listeners(int eventId);

    IMPLEMENT_REFCOUNTING(JsEventListenerRegistry);

private:
    ~JsEventListenerRegistry() override;
    std::map<int, std::vector<JsEventListener>> m_listeners;
    CRITICAL_SECTION m_lock;
};
