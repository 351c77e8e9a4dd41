// The host's render-process delegate: gives every page context the page API, tells the browser side whether
// each page's focused node is editable, hands "dataRequst2RenderMessage" replies to the bridge, and forgets what
// released contexts left behind (the registered menu items go with the first page context of the process) and
// what gone browsers' pages left (their focus state, their navigation budget).
// A page can move its focus in a loop without limit: only the newest value matters, so it is merged per page
// (MergedNotice) before it crosses to the browser side: at most one waits, the newest replacing it, an unchanged
// value is not sent again, and a page's value goes at most once an interval.
#pragma once

#include "mergednotice.h"
#include "talvo_app.h"

#include <map>

class CefTalvoRenderDelegate : public CefTalvoApp::RenderDelegate
{
public:
    void onWebKitInitialized(CefRefPtr<CefTalvoApp> app) override;
    void onContextCreated(CefRefPtr<CefTalvoApp> app, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefV8Context> context) override;
    void onBrowserDestroyed(CefRefPtr<CefTalvoApp> app, CefRefPtr<CefBrowser> browser) override;
    void onContextReleased(CefRefPtr<CefTalvoApp> app, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context) override;
    void onFocusedNodeChanged(CefRefPtr<CefTalvoApp> app, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              CefRefPtr<CefDOMNode> node) override;
    bool onProcessMessageReceived(CefRefPtr<CefTalvoApp> app, CefRefPtr<CefBrowser> browser, CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override;

    IMPLEMENT_REFCOUNTING(CefTalvoRenderDelegate);

private:
    // One page's editable state (renderer thread). The browser side starts with "not editable".
    struct Focus
    {
        MergedNotice<bool> notice{false};
        CefRefPtr<CefBrowser> browser;
        bool wakeUp = false; // a task to send what waits is posted
    };
    // Sends the page's waiting value if it is due, else arranges a wake-up for it.
    void sendFocus(int browserId);
    void arrangeFocus(int browserId, int64_t dueMs);
    std::map<int, Focus> m_focus;
};
