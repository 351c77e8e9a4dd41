// The browser side's process-message delegates: each gets a renderer's message until one handles it. The one
// delegate of the set serves a page's data requests to the browser side.
#pragma once

#include "include/cef_browser.h"
#include "include/cef_process_message.h"

#include <set>

class BrowserMessageDispatcher : public CefBaseRefCounted
{
public:
    class Delegate : public virtual CefBaseRefCounted
    {
    public:
        virtual bool onProcessMessageReceived(int id, CefRefPtr<CefBrowser> browser,
                                              CefRefPtr<CefProcessMessage> message) = 0;
    };

    BrowserMessageDispatcher();
    // True when a delegate handled the message.
    bool dispatch(int id, CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);

    IMPLEMENT_REFCOUNTING(BrowserMessageDispatcher);

private:
    std::set<CefRefPtr<Delegate>> m_delegates;
    int m_reserved = 0;
};

// "dataRequst2BrowserMessage" goes to the browser-side data request; "extMessage2BrowserMessage" is accepted
// and ignored; every other name is declined (the names are compared exactly).
class DataRequestMessageDelegate : public BrowserMessageDispatcher::Delegate
{
public:
    bool onProcessMessageReceived(int id, CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) override;
    IMPLEMENT_REFCOUNTING(DataRequestMessageDelegate);
};
