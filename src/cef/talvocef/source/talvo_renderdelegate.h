// The host's render-process delegate: gives every page context the page API, tells the browser side whether
// the focused node is editable, hands "dataRequst2RenderMessage" replies to the bridge, and forgets what
// released contexts left behind (the registered menu items go with the first page context of the process).
#pragma once

#include "talvo_app.h"

class CefTalvoRenderDelegate : public CefTalvoApp::RenderDelegate
{
public:
    void onWebKitInitialized(CefRefPtr<CefTalvoApp> app) override;
    void onContextCreated(CefRefPtr<CefTalvoApp> app, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefV8Context> context) override;
    void onContextReleased(CefRefPtr<CefTalvoApp> app, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context) override;
    void onFocusedNodeChanged(CefRefPtr<CefTalvoApp> app, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              CefRefPtr<CefDOMNode> node) override;
    bool onProcessMessageReceived(CefRefPtr<CefTalvoApp> app, CefRefPtr<CefBrowser> browser, CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override;

    IMPLEMENT_REFCOUNTING(CefTalvoRenderDelegate);

private:
    bool m_lastNodeEditable = false;
};
