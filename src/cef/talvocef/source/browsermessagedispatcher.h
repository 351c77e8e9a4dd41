// The browser side's process-message delegates: each gets a renderer's message until one handles it. The
// set is empty until the data-request delegates are built.
#pragma once

#include "include/cef_browser.h"
#include "include/cef_process_message.h"

#include <vector>

class BrowserMessageDispatcher : public CefBaseRefCounted
{
public:
    class Delegate : public virtual CefBaseRefCounted
    {
    public:
        virtual bool onProcessMessageReceived(int id, CefRefPtr<CefBrowser> browser,
                                              CefRefPtr<CefProcessMessage> message) = 0;
    };

    // True when a delegate handled the message.
    bool dispatch(int id, CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message)
    {
        for (auto& d : m_delegates)
            if (d->onProcessMessageReceived(id, browser, message))
                return true;
        return false;
    }
    void add(CefRefPtr<Delegate> delegate) { m_delegates.push_back(delegate); }

    IMPLEMENT_REFCOUNTING(BrowserMessageDispatcher);

private:
    std::vector<CefRefPtr<Delegate>> m_delegates;
};
