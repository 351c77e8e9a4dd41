#include "talvo_renderdelegate.h"

#include "hostglobals.h"
#include "clientbridge.h"
#include "innercommands.h"
#include "jsbridge.h"
#include "pageorigin.h"

#include "include/cef_task.h"

#include <windows.h>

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

void CefTalvoRenderDelegate::onBrowserDestroyed(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser> browser)
{
    if (!browser)
        return;
    m_focus.erase(browser->GetIdentifier());
    innercommands::forgetPage(browser->GetIdentifier());
}

void CefTalvoRenderDelegate::onFocusedNodeChanged(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser> browser,
                                                  CefRefPtr<CefFrame>, CefRefPtr<CefDOMNode> node)
{
    if (!browser)
        return;
    const int id = browser->GetIdentifier();
    Focus& focus = m_focus[id];
    focus.browser = browser;
    arrangeFocus(id, focus.notice.offer(node && node->IsEditable(), GetTickCount64()));
}

void CefTalvoRenderDelegate::arrangeFocus(int browserId, int64_t dueMs)
{
    if (dueMs == 0)
        sendFocus(browserId);
    auto focus = m_focus.find(browserId);
    if (dueMs <= 0 || focus == m_focus.end() || focus->second.wakeUp)
        return;
    CefRefPtr<CefTalvoRenderDelegate> self(this);
    focus->second.wakeUp = CefPostDelayedTask(TID_RENDERER, CefCreateClosureTask([self, browserId] {
                                                  auto again = self->m_focus.find(browserId);
                                                  if (again == self->m_focus.end())
                                                      return; // the page went meanwhile
                                                  again->second.wakeUp = false;
                                                  self->sendFocus(browserId);
                                              }),
                                              dueMs);
}

void CefTalvoRenderDelegate::sendFocus(int browserId)
{
    auto focus = m_focus.find(browserId);
    if (focus == m_focus.end())
        return;
    const uint64_t now = GetTickCount64();
    bool editable = false;
    if (!focus->second.notice.take(now, editable))
    {
        arrangeFocus(browserId, focus->second.notice.dueIn(now));
        return;
    }
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("ClientRenderer.FocusedNodeChanged");
    message->GetArgumentList()->SetBool(0, editable);
    focus->second.browser->SendProcessMessage(PID_BROWSER, message);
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
