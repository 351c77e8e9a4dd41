#include "jseventlistenerregistry.h"

#include "include/cef_task.h"
#include "jsbridge.h"

#include <algorithm>

namespace
{
class DeliveryTask : public CefTask
{
public:
    DeliveryTask(int eventId, const JsEventListener& listener, int failed, CefRefPtr<CefListValue> list)
        : m_eventId(eventId), m_listener(listener), m_failed(failed), m_list(list)
    {
    }
    void Execute() override
    {
        JsBridge::getInstance()->deliverReply(m_eventId, m_listener.contextId, m_listener.browserId, m_failed,
                                              m_list);
    }
    IMPLEMENT_REFCOUNTING(DeliveryTask);

private:
    int m_eventId;
    JsEventListener m_listener;
    int m_failed;
    CefRefPtr<CefListValue> m_list;
};
} // namespace

JsEventListenerRegistry::JsEventListenerRegistry()
{
    InitializeCriticalSection(&m_lock);
}

JsEventListenerRegistry::~JsEventListenerRegistry()
{
    DeleteCriticalSection(&m_lock);
}

bool JsEventListenerRegistry::add(int eventId, int browserId, int contextId)
{
    EnterCriticalSection(&m_lock);
    auto it = m_listeners.find(eventId);
    if (it == m_listeners.end())
    {
        m_listeners[eventId].push_back({contextId, browserId, 1});
        LeaveCriticalSection(&m_lock);
        return true;
    }
    // One listener per (browser, context): a sub-frame or a newer page of the same browser subscribing later
    // gets a listener of its own and cannot take the events of another context.
    for (JsEventListener& l : it->second)
        if (l.browserId == browserId && l.contextId == contextId)
        {
            l.state = 1;
            LeaveCriticalSection(&m_lock);
            return true;
        }
    it->second.push_back({contextId, browserId, 1});
    LeaveCriticalSection(&m_lock);
    return true;
}

bool JsEventListenerRegistry::fire(int eventId, int failed, CefRefPtr<CefListValue> list, int browserId)
{
    EnterCriticalSection(&m_lock);
    auto it = m_listeners.find(eventId);
    if (it == m_listeners.end())
    {
        LeaveCriticalSection(&m_lock);
        return false;
    }
    std::vector<JsEventListener> copy = it->second;
    LeaveCriticalSection(&m_lock);
    for (const JsEventListener& l : copy)
        if (browserId == kAnyBrowser || l.browserId == browserId)
            CefPostTask(TID_RENDERER, new DeliveryTask(eventId, l, failed, list));
    return true;
}

bool JsEventListenerRegistry::hasListeners(int eventId)
{
    EnterCriticalSection(&m_lock);
    bool has = m_listeners.count(eventId) != 0;
    LeaveCriticalSection(&m_lock);
    return has;
}

void JsEventListenerRegistry::removeByHandle(int contextId)
{
    EnterCriticalSection(&m_lock);
    for (auto& entry : m_listeners)
    {
        auto& v = entry.second;
        v.erase(std::remove_if(v.begin(), v.end(),
                               [contextId](const JsEventListener& l) { return l.contextId == contextId; }),
                v.end());
    }
    LeaveCriticalSection(&m_lock);
}

std::vector<JsEventListener> JsEventListenerRegistry::listeners(int eventId)
{
    EnterCriticalSection(&m_lock);
    auto it = m_listeners.find(eventId);
    std::vector<JsEventListener> copy = it == m_listeners.end() ? std::vector<JsEventListener>() : it->second;
    LeaveCriticalSection(&m_lock);
    return copy;
}
