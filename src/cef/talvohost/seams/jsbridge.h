// Stand-in for the renderer-side JavaScript bridge (see README.md): event deliveries are recorded, with the
// thread they ran on, instead of calling a page's callback.
#pragma once

#include "include/cef_base.h"
#include "include/cef_values.h"

#include <windows.h>

#include <mutex>
#include <vector>

class JsBridge : public CefBaseRefCounted
{
public:
    struct Delivery
    {
        int eventId;
        int contextId;
        int browserId;
        int failed;
        CefRefPtr<CefListValue> list;
        DWORD threadId;
    };

    static CefRefPtr<JsBridge> getInstance();
    // Delivers an event or a late reply to the page context; runs on the renderer thread.
    void deliverReply(int eventId, int contextId, int browserId, int failed, CefRefPtr<CefListValue> list);
    // The deliveries so far, emptying the record.
    std::vector<Delivery> takeDeliveries();

    IMPLEMENT_REFCOUNTING(JsBridge);

private:
    JsBridge() = default;
    ~JsBridge() override = default;
    std::mutex m_lock;
    std::vector<Delivery> m_deliveries;
};
