/*
 * Records deliveries under a lock, so one thread can add while another collects; a swap empties
 * the record, so each delivery comes out once.
 */
#include "jsbridge.h"

CefRefPtr<JsBridge> JsBridge::getInstance()
{
    // Never freed, so no destructor runs for it at process exit.
    static CefRefPtr<JsBridge>* instance = new CefRefPtr<JsBridge>(new JsBridge);
    return *instance;
}

void JsBridge::deliverReply(int eventId, int contextId, int browserId, int failed,
                            CefRefPtr<CefListValue> list)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_deliveries.push_back({eventId, contextId, browserId, failed, list, GetCurrentThreadId()});
}

std::vector<JsBridge::Delivery> JsBridge::takeDeliveries()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<Delivery> out;
    out.swap(m_deliveries);
    return out;
}
