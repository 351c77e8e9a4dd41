#include "talvo_renderdelegate.h"

#include "hostglobals.h"
#include "clientbridge.h"
#include "jsbridge.h"
#include "pageorigin.h"

#include <map>

namespace
{
// The first page context of each browser in this renderer; its release empties that page's menu items.
// Renderer thread only.
std::map<int, CefRefPtr<CefV8Context>> g_trackedContexts;
} // namespace

void CefTalvoRenderDelegate::onWebKitInitialized(CefRefPtr<CefTalvoApp>)
{
    JsBridge::getInstance()->registerExtension();
    clientbridge::registerHandlers();
}

void CefTalvoRenderDelegate::onContextCreated(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser> browser,
                                              CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context)
{
    if (browser)
        g_trackedContexts.emplace(browser->GetIdentifier(), context);
    JsBridge::getInstance()->onContextCreated(browser, frame, context);
}

void CefTalvoRenderDelegate::onContextReleased(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser> browser,
                                               CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context)
{
    JsBridge::getInstance()->onContextReleased(context);
    auto tracked = browser ? g_trackedContexts.find(browser->GetIdentifier()) : g_trackedContexts.end();
    if (tracked != g_trackedContexts.end() && tracked->second->IsSame(context))
    {
        g_menuItemTable.clear(tracked->first);
        g_trackedContexts.erase(tracked);
    }
}

void CefTalvoRenderDelegate::onFocusedNodeChanged(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser> browser,
                                                  CefRefPtr<CefFrame>, CefRefPtr<CefDOMNode> node)
{
    const bool editable = node && node->IsEditable();
    if (editable == m_lastNodeEditable)
        return;
    m_lastNodeEditable = editable;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("ClientRenderer.FocusedNodeChanged");
    message->GetArgumentList()->SetBool(0, editable);
    if (browser)
        browser->SendProcessMessage(PID_BROWSER, message);
}

bool CefTalvoRenderDelegate::onProcessMessageReceived(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser> browser,
                                                      CefProcessId source, CefRefPtr<CefProcessMessage> message)
{
    if (message && message->GetName().ToWString() == L"dataRequst2RenderMessage")
        JsBridge::getInstance()->onDataRequestReply(browser, source, message);
    else if (browser && source == PID_BROWSER && pageorigin::takeOrigins(browser->GetIdentifier(), message))
        return true;
    else if (source == PID_BROWSER && clientbridge::onRendererMessage(browser, message))
        return true;
    return false;
}
