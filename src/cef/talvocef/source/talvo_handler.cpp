/*
 * Receives what CEF reports about a browser and passes it on by the handler's id: for hosted ids,
 * paint, load, tooltip and cursor events go to the client through the task manager, while the
 * host's other windows are painted here by the GL, DX or GDI renderer. The container, when there
 * is one, hears of life span, load, title and address. Values a page can change rapidly pass
 * through a merge step: the event offers the value, arrange() delivers it now or posts one
 * wake-up, and a deliver method takes the newest. What a page wants opened outside the browser is
 * checked and counted first. The handler manager at the end maps ids to handlers under a lock.
 */
#include "talvo_handler.h"

#include "../UI/coordconvert.h"
#include "hostglobals.h"
#include "logline.h"
#include "logredact.h"
#include "clientbridge.h"
#include "hostconfine.h"
#include "msghandlerregistry.h"
#include "pageorigin.h"
#include "talvohostmodulemgr.h"
#include "windowmgr.h"

#include <shellapi.h>

#include <cwctype>

namespace
{
// Shared by all handlers. The callback is static and finds its handler through the target in its
// arguments, so one registration serves every instance.
bool g_moveCallbackRegistered = false;
ZuAxHostTaskMgr* g_taskMgr = nullptr; // a test's own

// Asked anew on each use, so a manager set by useTaskMgr takes effect at once. The result can be
// null, and callers test for that.
ZuAxHostTaskMgr* taskMgr()
{
    return g_taskMgr ? g_taskMgr : TalvoHostModuleMgr::getInstance()->taskMgr();
}

constexpr int kMenuCommandEvent = 1000; // "talvo.event.inner.menucommand"
} // namespace

// ---- own operations ------------------------------------------------------------------------------------------

CefTalvoHandler::CefTalvoHandler(int id) : m_messageDelegates(new BrowserMessageDispatcher), m_id(id)
{
    if (!g_moveCallbackRegistered)
    {
        MsgHandlerRegistry::getInstance()->registerHandler(200, 10201, &CefTalvoHandler::onMoveWindow, true);
        g_moveCallbackRegistered = true;
    }
}

// Runs on the last release. The order matters: GL objects, then their context, then the device
// context, and the container is told while the handler's members still exist.
CefTalvoHandler::~CefTalvoHandler()
{
    // Null if the GL renderer was never used, since EnableGL runs only on the first GL frame.
    if (m_glRC)
    {
        // GL objects can be deleted only while their context is current, and the context is let go
        // again before it is deleted.
        wglMakeCurrent(m_glDC, m_glRC);
        m_glRenderer.release();
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_glRC);
    }
    // Released against the window it was taken from, which EnableGL remembered separately:
    // m_window may be another one by now.
    if (m_glDC)
        ReleaseDC(m_glWindow, m_glDC);
    m_browser = nullptr;
    TALVO_LOG("CEF") << "~CefTalvoHandler() m_id=" << m_id;
    if (m_container)
        m_container->clearHandler();
    m_messageDelegates = nullptr;
}

// The pointer is borrowed and not deleted here. Null goes back to the module manager's own task
// manager.
void CefTalvoHandler::useTaskMgr(ZuAxHostTaskMgr* mgr)
{
    g_taskMgr = mgr;
}

// Refreshes the cached rectangle that GetViewRect answers from, so it has to run after a resize
// and before CEF asks for the new size. Without a window the last known rectangle comes back
// unchanged.
RECT CefTalvoHandler::updateClientRect()
{
    if (m_window)
    {
        GetClientRect(m_window, &m_clientRect);
        TALVO_LOG("CEFTEMP") << "updateClientRect: left=" << (int)m_clientRect.left << " top=" << (int)m_clientRect.top
                             << " width=" << (int)(m_clientRect.right - m_clientRect.left)
                             << " height=" << (int)(m_clientRect.bottom - m_clientRect.top);
    }
    return m_clientRect;
}

// May be called from any thread: off the UI thread it posts itself there and does the closing in
// that second call.
void CefTalvoHandler::CloseBrowser(CefRefPtr<CefBrowser> browser)
{
    if (!browser)
        return;
    if (CefCurrentlyOn(TID_UI))
    {
        // True forces the close, so a page's beforeunload handler cannot hold it up.
        browser->GetHost()->CloseBrowser(true);
        return;
    }
    // The task holds a reference, so the handler cannot be destroyed before the task has run.
    CefRefPtr<CefTalvoHandler> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask([self, browser] { self->CloseBrowser(browser); }));
}

// The target is cast without a check, so whoever sends this message must pass a CefTalvoHandler.
// The list holds x, y, width and height in that order: 10, 20, 800, 600 puts the container's
// window at (10, 20) with a size of 800 by 600.
void CefTalvoHandler::onMoveWindow(MsgHandlerArgs* args, void*)
{
    if (!args || !args->target || !args->args)
        return;
    CefTalvoHandler* handler = static_cast<CefTalvoHandler*>(args->target);
    if (!handler->m_container)
        return;
    HWND window = handler->m_container->windowHandle();
    if (window)
        MoveWindow(window, args->args->GetInt(0), args->args->GetInt(1), args->args->GetInt(2), args->args->GetInt(3),
                   TRUE);
}

bool CefTalvoHandler::isWebUrl(const std::wstring& url)
{
    // webUrl gives an empty string for whatever it does not accept as a web address, so the test
    // is simply for emptiness.
    return !hostconfine::webUrl(url).empty();
}

// ---- CefClient -------------------------------------------------------------------------------------------------

bool CefTalvoHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                               CefRefPtr<CefProcessMessage> message)
{
    if (!message)
        return false;
    // The first taker ends the search: registered delegates, then the client bridge, then the
    // focus message below. False at the end tells CEF that nobody handled it.
    if (m_messageDelegates && m_messageDelegates->dispatch(m_id, browser, message))
        return true;
    // A page of a renderer sub-process speaking to the client.
    if (clientbridge::onBrowserMessage(browser, message))
        return true;
    if (message->GetName().ToString() == "ClientRenderer.FocusedNodeChanged")
    {
        // Holds the last state the renderer reported, until its next message.
        m_focusOnEditable = message->GetArgumentList()->GetBool(0);
        return true;
    }
    return false;
}

// ---- display ---------------------------------------------------------------------------------------------------

void CefTalvoHandler::OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, const CefString& url)
{
    // Addresses of subframes are left out, as the container shows the page's own. The offer
    // returns the wait in milliseconds that arrange() acts on.
    if (frame && frame->IsMain())
        arrange(m_address.offer(url.ToWString(), GetTickCount64()), &CefTalvoHandler::m_addressWakeUp,
                &CefTalvoHandler::deliverAddress);
}

// Runs from arrange(), either at once or as a wake-up. If the notice is not yet due, take() fails
// and a new wake-up is set for the time that remains; otherwise the newest address goes out.
void CefTalvoHandler::deliverAddress()
{
    const uint64_t now = GetTickCount64();
    std::wstring url;
    if (!m_address.take(now, url))
        arrange(m_address.dueIn(now), &CefTalvoHandler::m_addressWakeUp, &CefTalvoHandler::deliverAddress);
    else if (m_container)
        m_container->onAddressChange(m_browser, CefString(url));
}

void CefTalvoHandler::OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title)
{
    arrange(m_title.offer(title.ToWString(), GetTickCount64()), &CefTalvoHandler::m_titleWakeUp,
            &CefTalvoHandler::deliverTitle);
}

bool CefTalvoHandler::OnTooltip(CefRefPtr<CefBrowser>, CefString& text)
{
    // Only the client is told of tooltips, so other windows do not even start the merging.
    if (isHostedId(m_id))
        arrange(m_tooltip.offer(text.ToWString(), GetTickCount64()), &CefTalvoHandler::m_tooltipWakeUp,
                &CefTalvoHandler::deliverTooltip);
    // False leaves the text as it is and lets CEF go on with its own tooltip handling.
    return false;
}

// ---- what a page changes without limit: merged (MergedNotice), handed on at most once an interval ----------

void CefTalvoHandler::arrange(int64_t dueMs, bool CefTalvoHandler::*wakeUp, void (CefTalvoHandler::*deliver)())
{
    if (dueMs == 0)
        (this->*deliver)();
    if (dueMs <= 0 || this->*wakeUp)
        return;
    // One flag for each kind of notice keeps at most one task of that kind waiting, however often
    // the page changes the value.
    this->*wakeUp = true;
    CefRefPtr<CefTalvoHandler> self(this);
    CefPostDelayedTask(TID_UI, CefCreateClosureTask([self, wakeUp, deliver] {
                           // Cleared before delivering, because the deliver method may need to
                           // arrange the next wake-up. With the flag still set that request would
                           // be dropped and the value would stay undelivered.
                           self.get()->*wakeUp = false;
                           (self.get()->*deliver)();
                       }),
                       dueMs);
}

// False for windows that are not hosted and when there is no task manager; the deliver methods
// then carry on as usual.
bool CefTalvoHandler::clientCongested() const
{
    ZuAxHostTaskMgr* mgr = isHostedId(m_id) ? taskMgr() : nullptr;
    return mgr && mgr->congested();
}

// No congestion test here, since the title goes to the container and not into the client's queue.
// Without a container the title is taken and dropped.
void CefTalvoHandler::deliverTitle()
{
    const uint64_t now = GetTickCount64();
    std::wstring title;
    if (!m_title.take(now, title))
        arrange(m_title.dueIn(now), &CefTalvoHandler::m_titleWakeUp, &CefTalvoHandler::deliverTitle);
    else if (m_container)
        m_container->onTitleChange(m_browser, CefString(title));
}

void CefTalvoHandler::deliverTooltip()
{
    const uint64_t now = GetTickCount64();
    std::wstring text;
    // Tested before take(), which would use the text up. While the client lags, the text stays in
    // the notice, newer ones replace it, and this method looks again after each interval.
    if (clientCongested())
        arrange((int64_t)MergedNotice<std::wstring>::kIntervalMs, &CefTalvoHandler::m_tooltipWakeUp,
                &CefTalvoHandler::deliverTooltip);
    else if (!m_tooltip.take(now, text))
        arrange(m_tooltip.dueIn(now), &CefTalvoHandler::m_tooltipWakeUp, &CefTalvoHandler::deliverTooltip);
    else if (ZuAxHostTaskMgr* mgr = taskMgr())
        mgr->cef_onTooltip(m_id, text);
}

// Two stages: the host window's cursor is set here, then the same cursor is offered to a second
// notice for the client. A slow client therefore holds up its own copy, not the cursor on the
// screen.
void CefTalvoHandler::deliverCursor()
{
    const uint64_t now = GetTickCount64();
    HCURSOR cursor = nullptr;
    if (!m_cursor.take(now, cursor))
    {
        arrange(m_cursor.dueIn(now), &CefTalvoHandler::m_cursorWakeUp, &CefTalvoHandler::deliverCursor);
        return;
    }
    // The window's own cursor follows the page whether the client reads or not.
    if (m_window)
        SetClassLongPtrW(m_window, GCLP_HCURSOR, (LONG_PTR)cursor);
    // The class cursor takes effect only when Windows next asks for one, usually on a mouse move;
    // this call changes the visible cursor right away.
    SetCursor(cursor);
    // Only the client's pages tell the client; windows of the host's own set their cursor themselves.
    if (isHostedId(m_id))
        arrange(m_clientCursor.offer(cursor, now), &CefTalvoHandler::m_clientCursorWakeUp,
                &CefTalvoHandler::deliverClientCursor);
}

// Works on its own notice with its own interval. After congestion the client gets just the latest
// cursor, not the ones in between.
void CefTalvoHandler::deliverClientCursor()
{
    const uint64_t now = GetTickCount64();
    HCURSOR cursor = nullptr;
    if (clientCongested())
        // The client is not reading: the cursor waits here, merged, instead of among what waits for the client.
        arrange((int64_t)MergedNotice<HCURSOR>::kIntervalMs, &CefTalvoHandler::m_clientCursorWakeUp,
                &CefTalvoHandler::deliverClientCursor);
    else if (!m_clientCursor.take(now, cursor))
        arrange(m_clientCursor.dueIn(now), &CefTalvoHandler::m_clientCursorWakeUp,
                &CefTalvoHandler::deliverClientCursor);
    else if (ZuAxHostTaskMgr* mgr = taskMgr())
        mgr->cef_onCursorChange(m_id, cursor);
}

// ---- life span -------------------------------------------------------------------------------------------------

bool CefTalvoHandler::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, const CefString& targetUrl,
                                    const CefString&, WindowOpenDisposition, bool userGesture, CefWindowInfo&,
                                    CefRefPtr<CefClient>&, CefBrowserSettings&, bool*)
{
    // One reading of the clock serves both budgets below. Every path of this method returns true,
    // so CEF itself never opens the window; at most the address is passed to the shell.
    const uint64_t now = GetTickCount64();
    // As browsers' pop-up blockers do: a window opens only from the user's click or key press in that page, never
    // from a script on its own (a timer, a load, a message). Judged first, at the cost of a count: the windows a
    // page opens on its own, however many, spend nothing of what its user's next click may open.
    if (!userGesture)
    {
        // This count decides only whether a line is logged. The window is refused whatever it
        // says.
        if (m_popupsWithoutGesture.admit(now) == ActBudget::Refused)
            TALVO_PAGE_LOG("CEF") << "OnBeforePopup refused: no user gesture (the rest of this run in "
                                  << (int)(kPopupWindowMs / 1000) << " s are counted only)";
        return true;
    }
    // Windows in a run even so (a key held down repeats its press) cost a count past the page's budget, before any
    // other work.
    switch (m_popups.admit(now))
    {
    case ActBudget::Go:
        break;
    // The first refusal of a run is logged; later ones come back as RefusedAgain and end silently,
    // so a page cannot flood the log.
    case ActBudget::Refused:
        TALVO_PAGE_LOG("CEF") << "OnBeforePopup refused: the page opens more than " << (int)kPopups << " windows in "
                              << (int)(kPopupWindowMs / 1000) << " s (the rest of this run are counted only)";
        return true;
    case ActBudget::RefusedAgain:
        return true;
    }
    // A page must not start programs or open local files through the shell: only web addresses leave, as the
    // browser reads them, and only as many as the page's share of the launch budget lets through.
    const std::wstring url = targetUrl.ToWString();
    // The string webUrl returns is what goes to the shell, not the page's own text, so the address
    // that was checked is the one that gets opened.
    const std::wstring web = hostconfine::webUrl(url);
    // The launch is asked for only once the address has passed, so a refused address takes nothing
    // from the launch budget. An id of -1 stands in when there is no browser.
    if (web.empty())
        TALVO_PAGE_LOG("CEF") << "OnBeforePopup refused url=" << redactUrl(url);
    else if (!hostconfine::shellOpen(browser ? browser->GetIdentifier() : -1, web, L"", SW_SHOW))
        TALVO_PAGE_LOG("CEF") << "OnBeforePopup refused: too many launches url=" << redactUrl(web);
    return true;
}

void CefTalvoHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser)
{
    // The first browser stays this handler's own; a later one created with the same handler does
    // not replace it, though it joins the list of open browsers.
    if (!m_browser)
        m_browser = browser;
    g_openBrowsers.push_back(browser);
    if (m_container)
        m_container->onAfterCreated(browser);
    else
    {
        // Its container went while CEF was making it: nothing would ever close it.
        TALVO_LOG("CEF") << "CefTalvoHandler::OnAfterCreated without container, closing m_id=" << m_id;
        // The browser is already in the open list; OnBeforeClose takes it out again when the close
        // completes.
        CloseBrowser(browser);
    }
}

bool CefTalvoHandler::DoClose(CefRefPtr<CefBrowser> browser)
{
    if (m_container)
        m_container->doClose(browser);
    // False lets CEF go on with its normal closing; true would leave it to the host to finish.
    return false;
}

// The last callback for a browser, so every reference and table entry for it goes here. A
// reference kept beyond this point would hold the browser object alive into CEF's shutdown.
void CefTalvoHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser)
{
    // Compared with IsSame, as CEF may hand out different objects that stand for the same browser.
    if (m_browser && m_browser->IsSame(browser))
        m_browser = nullptr;
    for (auto it = g_openBrowsers.begin(); it != g_openBrowsers.end(); ++it)
        if ((*it)->IsSame(browser))
        {
            g_openBrowsers.erase(it);
            // Erasing invalidates the iterator, so the loop must end here; each browser is listed
            // once, on its creation.
            break;
        }
    if (m_container)
        m_container->onBeforeClose(browser);
    // The menu items are keyed by browser identifier, as OnBeforeContextMenu reads them.
    if (browser)
        g_menuItemTable.clear(browser->GetIdentifier());
    TALVO_LOG("CEF") << "CefTalvoHandler::OnBeforeClose m_id=" << m_id;
    // Reached after the erase above, so the last browser to close finds the list empty and the
    // dispatcher is released then.
    if (g_openBrowsers.empty())
        MsgHandlerRegistry::getInstance()->releaseDispatcher();
}

// ---- load ------------------------------------------------------------------------------------------------------

void CefTalvoHandler::OnLoadingStateChange(CefRefPtr<CefBrowser>, bool isLoading, bool canGoBack, bool canGoForward)
{
    // The three flags travel as one value, so the container never sees a mix of old and new. A
    // load that starts and ends within one interval may show up as its final state only.
    arrange(m_loadState.offer(LoadState{isLoading, canGoBack, canGoForward}, GetTickCount64()),
            &CefTalvoHandler::m_loadStateWakeUp, &CefTalvoHandler::deliverLoadState);
}

void CefTalvoHandler::deliverLoadState()
{
    const uint64_t now = GetTickCount64();
    LoadState state;
    if (!m_loadState.take(now, state))
        arrange(m_loadState.dueIn(now), &CefTalvoHandler::m_loadStateWakeUp, &CefTalvoHandler::deliverLoadState);
    else if (m_container)
        m_container->onLoadingStateChange(m_browser, state.loading, state.canGoBack, state.canGoForward);
}

void CefTalvoHandler::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
{
    // The renderer side learns which origins may use the page API before the page's scripts run.
    if (browser && frame && frame->IsMain())
        browser->SendProcessMessage(PID_RENDERER, pageorigin::originsMessage(m_id));
    // The second argument tells the client the stage: 0 started, 1 ended, 2 failed. The third goes
    // with it: 0 here, the HTTP status in OnLoadEnd, an error code in OnLoadError. Subframes are
    // reported as well as the main frame.
    if (isHostedId(m_id) && frame)
        if (ZuAxHostTaskMgr* mgr = taskMgr())
            mgr->cef_onLoadWebStatus(m_id, 0, 0, frame->GetURL().ToWString());
    if (m_container)
        m_container->onLoadStart(browser, frame);
}

// An end is not a success: a page the server answers with 404 arrives here as stage 1 with 404.
void CefTalvoHandler::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode)
{
    if (isHostedId(m_id) && frame)
        if (ZuAxHostTaskMgr* mgr = taskMgr())
            mgr->cef_onLoadWebStatus(m_id, 1, httpStatusCode, frame->GetURL().ToWString());
    if (m_container)
        m_container->onLoadEnd(browser, frame, httpStatusCode);
}

// Reloads a page whose renderer died, but gives up when that happens too often within the time
// window. If the limit were 3, the first three ends would each reload; the fourth makes the list 4
// long and the page is given up. A fifth in the same window is trimmed back to 4 and gives up
// again.
void CefTalvoHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status)
{
    if (!browser)
        return;
    CefRefPtr<CefFrame> main = browser->GetMainFrame();
    // Read before any reload, for the report to the client. It stays empty if the browser has no
    // main frame.
    const std::wstring url = main ? main->GetURL().ToWString() : std::wstring();
    const ULONGLONG now = GetTickCount64();
    // Times are appended in order, so the oldest is at the front and the loop can stop at the
    // first one still inside the window.
    while (!m_rendererEnds.empty() && now - m_rendererEnds.front() >= kRendererEndWindowMs)
        m_rendererEnds.pop_front();
    m_rendererEnds.push_back(now);
    // One more than the limit is enough to show that it was passed, so the list never grows beyond
    // that.
    if (m_rendererEnds.size() > (size_t)kMaxRendererEnds + 1)
        m_rendererEnds.pop_front(); // the newest ones decide
    const bool reload = m_rendererEnds.size() <= (size_t)kMaxRendererEnds;
    TALVO_LOG("CEF") << "render process terminated id=" << m_id << " status=" << (int)status
                     << (reload ? ": the page loads again" : ": the page is given up");
    if (reload)
    {
        browser->Reload();
        // The client is not told of the crash itself here; it sees the reload as a new load start.
        return;
    }
    // A page given up looks to the client like a failed load: stage 2 with a general error.
    if (isHostedId(m_id))
        if (ZuAxHostTaskMgr* mgr = taskMgr())
            mgr->cef_onLoadWebStatus(m_id, 2, ERR_FAILED, url);
}

void CefTalvoHandler::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                                  const CefString& errorText, const CefString& failedUrl)
{
    // Aborted means the load was stopped or replaced by another, as after the StopLoad in
    // OnProtocolExecution, and not that the page failed.
    if (errorCode == ERR_ABORTED)
        return;
    // Sends the address that failed and not the frame's own, which can still be that of the page
    // shown before.
    if (isHostedId(m_id))
        if (ZuAxHostTaskMgr* mgr = taskMgr())
            mgr->cef_onLoadWebStatus(m_id, 2, errorCode, failedUrl.ToWString());
    if (m_container)
        m_container->onLoadError(browser, frame, errorCode, errorText, failedUrl);
}

// ---- context menu ----------------------------------------------------------------------------------------------

void CefTalvoHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                          CefRefPtr<CefContextMenuParams> params, CefRefPtr<CefMenuModel> model)
{
    int flags = params->GetTypeFlags();
    // Cleared before the early return, so CEF's default entries never appear. A model left empty
    // shows no menu.
    model->Clear();
    if (!(flags & (CM_TYPEFLAG_PAGE | CM_TYPEFLAG_FRAME)) || !browser)
        return;
    // Only the items this page registered: another task's page has a menu of its own.
    for (const auto& [id, item] : g_menuItemTable.snapshot(browser->GetIdentifier()))
    {
        // A name of "-" makes a separator, and its visible flag is not looked at. Other hidden
        // items are left out, while disabled ones are shown greyed.
        if (item.name == L"-")
            model->AddSeparator();
        else if (item.visible)
        {
            // The table's id becomes the command id, and comes back as commandId in
            // OnContextMenuCommand when the user picks the item.
            model->AddItem(id, item.name);
            model->SetEnabled(id, item.enable);
        }
    }
}

bool CefTalvoHandler::OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                           CefRefPtr<CefContextMenuParams>, int commandId, EventFlags)
{
    // The choice goes to the listeners of the page whose menu it was, no other page's.
    CefRefPtr<JsEventListenerRegistry> listeners = MsgHandlerRegistry::getInstance()->getEventListeners();
    if (browser && listeners && listeners->hasListeners(kMenuCommandEvent))
    {
        CefRefPtr<CefListValue> list = CefListValue::Create();
        list->SetInt(0, commandId);
        listeners->fire(kMenuCommandEvent, 0, list, browser->GetIdentifier());
    }
    // True in every case: the ids are the page's own, so CEF has no default action to run for
    // them.
    return true;
}

// ---- render ----------------------------------------------------------------------------------------------------

bool CefTalvoHandler::GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect)
{
    rect.x = 0;
    rect.y = 0;
    // CEF wants the view in logical units and paints it multiplied by the device scale. At a scale
    // of 1.5, a client area 1200 pixels wide is reported as 800 and comes back as a frame 1200
    // pixels wide. The size is the one cached by updateClientRect.
    rect.width = DeviceToLogical(m_clientRect.right - m_clientRect.left);
    rect.height = DeviceToLogical(m_clientRect.bottom - m_clientRect.top);
    return true;
}

bool CefTalvoHandler::GetScreenPoint(CefRefPtr<CefBrowser>, int viewX, int viewY, int& screenX, int& screenY)
{
    // Catches a window that is already destroyed as well as a null handle. False tells CEF there
    // is no answer.
    if (!IsWindow(m_window))
        return false;
    // Scaled first, then moved by the window's position, as ClientToScreen works in device pixels.
    // At a scale of 1.5, with the client area at (300, 200), view point (100, 40) becomes (150,
    // 60) and then (450, 260).
    POINT p = {LogicalToDevice(viewX), LogicalToDevice(viewY)};
    ClientToScreen(m_window, &p);
    screenX = p.x;
    screenY = p.y;
    return true;
}

bool CefTalvoHandler::GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& info)
{
    if (!IsWindow(m_window))
        return false;
    info.device_scale_factor = g_deviceScale;
    CefRect view;
    GetViewRect(browser, view);
    // The view itself is given as the screen, so CEF places popups such as select lists inside it
    // and not somewhere on the monitor.
    info.rect = view;
    info.available_rect = view;
    return true;
}

void CefTalvoHandler::OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects,
                              const void* buffer, int width, int height)
{
    if (isHostedId(m_id))
    {
        // Frames of client pages go to the client; nothing is painted here.
        ZuAxHostTaskMgr* mgr = taskMgr();
        if (!mgr)
            return;
        std::vector<AxRect> rects;
        // From position and size to two corners: x 10, y 20, width 30, height 40 becomes 10, 20,
        // 40, 60.
        for (const CefRect& r : dirtyRects)
            rects.push_back(AxRect{r.x, r.y, r.x + r.width, r.y + r.height});
        // The buffer is CEF's and valid only during this call. It holds width times height pixels
        // of four bytes each.
        mgr->cef_onPaint_msg(m_id, (int32_t)type, rects, static_cast<const char*>(buffer), width, height);
        return;
    }
    // The host's own windows: the renderer of the render mode paints the frame.
    if (g_renderMode == L"gl")
    {
        // The context is made on the first frame, when the window is known to be needed for
        // painting.
        if (!m_glDC)
            EnableGL();
        // Made current for this frame only and let go below, so that handlers with contexts of
        // their own can paint on the same thread.
        wglMakeCurrent(m_glDC, m_glRC);
        m_glRenderer.OnPaint(browser, type, dirtyRects, buffer, width, height);
        // A new view frame may cover an open popup, so CEF is asked to paint the popup again. That
        // paint arrives with the popup type and does not pass this test, so the two do not chase
        // each other.
        if (type == PET_VIEW && m_glRenderer.popupRect().width > 0 && m_glRenderer.popupRect().height > 0 && browser)
            browser->GetHost()->Invalidate(PET_POPUP);
        m_glRenderer.Render();
        // The buffers are swapped while the context is still current: a swap after letting go of the context
        // can show a frame whose drawing was never flushed (under Wine the window stays blank).
        SwapBuffers(m_glDC);
        wglMakeCurrent(nullptr, nullptr);
    }
    else if (g_renderMode == L"dx")
    {
        // The renderer follows the handler's window: set on the first frame and again if the
        // window has changed.
        if (m_dxRenderer.window() != m_window)
            m_dxRenderer.setWindow(m_window);
        m_dxRenderer.OnPaint(browser, type, dirtyRects, buffer, width, height);
        if (type == PET_VIEW && m_dxRenderer.popupRect().width > 0 && m_dxRenderer.popupRect().height > 0 && browser)
            browser->GetHost()->Invalidate(PET_POPUP);
        m_dxRenderer.Render();
    }
    else
    {
        // Any render mode other than "gl" or "dx" ends up here, in this method and in the popup
        // methods below.
        if (m_gdiRenderer.window() != m_window)
            m_gdiRenderer.setWindow(m_window);
        m_gdiRenderer.OnPaint(browser, type, dirtyRects, buffer, width, height);
        if (type == PET_VIEW && m_gdiRenderer.popupRect().width > 0 && m_gdiRenderer.popupRect().height > 0 && browser)
            browser->GetHost()->Invalidate(PET_POPUP);
        m_gdiRenderer.Render();
    }
}

void CefTalvoHandler::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show)
{
    // On hiding, the popup's rectangles are cleared before the view is invalidated. In the other
    // order a repaint could still find a popup size and ask for a popup that is gone.
    if (!show)
    {
        if (g_renderMode == L"gl")
            m_glRenderer.ClearPopupRects();
        else if (g_renderMode == L"dx")
            m_dxRenderer.ClearPopupRects();
        else
            m_gdiRenderer.ClearPopupRects();
        // Has the view painted again, to cover the place where the popup was.
        if (browser)
            browser->GetHost()->Invalidate(PET_VIEW);
    }
    if (g_renderMode == L"gl")
        m_glRenderer.OnPopupShow(browser, show);
    else if (g_renderMode == L"dx")
        m_dxRenderer.OnPopupShow(browser, show);
    else
        m_gdiRenderer.OnPopupShow(browser, show);
}

void CefTalvoHandler::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect)
{
    // CEF gives the popup in logical units, while the renderers compose frames in device pixels.
    CefRect device(LogicalToDevice(rect.x), LogicalToDevice(rect.y), LogicalToDevice(rect.width),
                   LogicalToDevice(rect.height));
    if (g_renderMode == L"gl")
        m_glRenderer.OnPopupSize(browser, device);
    else if (g_renderMode == L"dx")
        m_dxRenderer.OnPopupSize(browser, device);
    else
        m_gdiRenderer.OnPopupSize(browser, device);
}

void CefTalvoHandler::EnableGL()
{
    // Kept for the destructor, which must release the device context against this same window.
    m_glWindow = m_window;
    // Held as long as the handler lives; OnPaint takes a non-null value as the sign that GL is
    // already set up.
    m_glDC = GetDC(m_window);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(m_glDC, &pfd);
    // Must come before wglCreateContext, which needs a device context with a pixel format. Windows
    // lets a window's format be set only once.
    BOOL set = SetPixelFormat(m_glDC, format, &pfd);
    TALVO_LOG("OPENGL") << "EnableGL return = " << (set != FALSE) << " getlasterror = " << (unsigned long)GetLastError();
    m_glRC = wglCreateContext(m_glDC);
    TALVO_LOG("OPENGL") << "wglCreateContext return = " << (HWND)m_glRC
                        << " getlasterror = " << (unsigned long)GetLastError();
    // Both glGetString and the renderer's set-up need a current context.
    wglMakeCurrent(m_glDC, m_glRC);
    auto text = [](GLenum name) {
        // glGetString can return null, and building a std::string from null is undefined, hence
        // the empty text instead.
        const GLubyte* s = glGetString(name);
        return std::string(s ? reinterpret_cast<const char*>(s) : "");
    };
    TALVO_LOG("OPENGL") << "confirm rendermode =" << g_renderMode << " opengl version = " << text(GL_VERSION)
                        << " vendor = " << text(GL_VENDOR) << " renderer = " << text(GL_RENDERER)
                        << " extensions = " << text(GL_EXTENSIONS);
    m_glRenderer.Initialize();
    wglMakeCurrent(nullptr, nullptr);
}

void CefTalvoHandler::OnCursorChange(CefRefPtr<CefBrowser>, CefCursorHandle cursor, CursorType, const CefCursorInfo&)
{
    // Merged because moving over a page can change the cursor many times a second.
    arrange(m_cursor.offer(cursor, GetTickCount64()), &CefTalvoHandler::m_cursorWakeUp,
            &CefTalvoHandler::deliverCursor);
}

void CefTalvoHandler::UpdateDragCursor(CefRefPtr<CefBrowser> browser, DragOperation operation)
{
    if (m_container)
        m_container->updateDragCursor(browser, operation);
}

// ---- request ---------------------------------------------------------------------------------------------------

void CefTalvoHandler::OnProtocolExecution(CefRefPtr<CefBrowser> browser, const CefString& url, bool& allowOsExecution)
{
    // Any registered protocol handler could be started by any page: the system opens web addresses only.
    // The system opens it itself: the launch counts against the budget as every other road to the shell.
    allowOsExecution =
        isWebUrl(url.ToWString()) && hostconfine::shellLaunchAllowed(browser ? browser->GetIdentifier() : -1);
    // The address was tested before the budget, so one that is not a web address costs no launch.
    TALVO_PAGE_LOG("talvoticket") << "url=" << redactUrl(url.ToWString())
                             << " allow_os_execution=" << (allowOsExecution ? "true" : "false");
    // The address is the system's to open or was refused; either way the browser does not go on
    // loading it.
    if (browser)
        browser->StopLoad();
}

// ---- safe-mode response filter -------------------------------------------------------------------------------

namespace {
bool filterable(CefRefPtr<CefResponse> response)
{
    // A missing response gives an empty type and so counts as not filterable; the callers rely on
    // this and do not test the response themselves. The comparison is exact.
    std::wstring mime = response ? response->GetMimeType().ToWString() : std::wstring();
    return mime == L"application/javascript" || mime == L"text/html";
}
}

CefRefPtr<CefResponseFilter> CefTalvoHandler::GetResourceResponseFilter(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                                        CefRefPtr<CefRequest> request,
                                                                        CefRefPtr<CefResponse> response)
{
    // Null means the response passes through unfiltered, which is the case for every safe mode
    // value but 1.
    if (g_safeMode != 1 || !request || !filterable(response))
        return nullptr;
    CefString url = request->GetURL();
    TALVO_PAGE_LOG("CefFilter") << "[Filter] Url:" << redactUrl(url.ToWString())
                           << " MimeType:" << response->GetMimeType().ToWString()
                           << " Header Content-Length:" << response->GetHeader(L"Content-Length").ToWString();
    CefRefPtr<CustomFilter> filter = new CustomFilter(url);
    filter->setMimeType(response->GetMimeType());
    // The lock covers just the map, which OnResourceLoadComplete also changes; the filter is built
    // and the line logged before it is taken.
    std::lock_guard<std::mutex> lock(m_filterLock);
    m_filters.emplace(url.ToString(), filter); // a load of the same URL in progress keeps its entry
    // Returned even if the map kept an older entry for this URL, so this load is still filtered by
    // its own object.
    return filter.get();
}

void CefTalvoHandler::OnResourceLoadComplete(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                                             CefRefPtr<CefResponse> response, URLRequestStatus status,
                                             int64_t receivedContentLength)
{
    // The same type test as when the filter was made, so loads that cannot have one skip the lock
    // and the lookup.
    if (!request || !filterable(response))
        return;
    CefRefPtr<CustomFilter> filter;
    {
        std::lock_guard<std::mutex> lock(m_filterLock);
        auto it = m_filters.find(request->GetURL().ToString());
        if (it == m_filters.end())
            return;
        // Copied out first: the erase drops the map's reference, and this one keeps the filter
        // alive for the logging after the lock is released.
        filter = it->second;
        // A failed or cancelled load lets go of its copy too: nothing would ever retire it otherwise.
        m_filters.erase(it);
    }
    if (status == UR_SUCCESS && filter->ok())
        TALVO_PAGE_LOG("CefFilter") << "[Complete] " << " Url:" << redactUrl(filter->url().ToWString())
                               << " [verify result=" << "true" << "] MimeType:" << filter->mimeType().ToWString()
                               << " contentlength:" << std::to_string(receivedContentLength);
}

// ---- developer tools ---------------------------------------------------------------------------------------------

void CefTalvoHandler::showDevTools(CefRefPtr<CefBrowser> browser, bool show)
{
    if (!browser)
        return;
    // Developer tools take ids below zero, outside every client task's id: a client cannot reach them and
    // their frames are painted in their own window.
    int devId = -(browser->GetIdentifier() + 90000);
    // The id is computed from the browser, for example identifier 5 gives -90005, so a second call
    // for the same browser finds the window that is already open instead of making another.
    RootWindow* existing = WindowMgr::getInstance()->getRootWindow(devId, false, false);
    if (!show)
    {
        if (existing)
            existing->close();
        return;
    }
    if (existing)
    {
        existing->show();
        ShowWindow(existing->hwnd(), SW_SHOWNORMAL);
        return;
    }
    // The tools get a handler of their own, so their browser's callbacks and frames do not mix
    // with those of the inspected page.
    CefRefPtr<CefTalvoHandler> tools = new CefTalvoHandler(devId);
    RootWindow* window = WindowMgr::getInstance()->getRootWindowByHandler(tools, true, false);
    if (!window)
        return;
    window->createWindow(200, 100, 800, 600);
    HWND hwnd = window->hwnd();
    // Turns the container into an ordinary top-level window with a title bar. Clipping children
    // keeps it from painting over the browser's window inside it.
    SetWindowLongW(hwnd, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    CefWindowInfo info;
    info.parent_window = hwnd;
    // Windowless only where the host renders off screen; in windowed mode CEF would refuse it.
    if (g_offScreen)
        info.windowless_rendering_enabled = 1;
    else
    {
        RECT rc;
        // In windowed mode the browser is a child window that fills the client area. The area is
        // read after the style change, since borders and title bar alter it.
        GetClientRect(hwnd, &rc);
        info.style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE | WS_TABSTOP;
        info.x = rc.left;
        info.y = rc.top;
        info.width = rc.right - rc.left;
        info.height = rc.bottom - rc.top;
    }
    window->show();
    // The tools' browser comes from CEF, not from the container: it waits for that one instead of making its own.
    window->expectBrowser();
    CefBrowserSettings settings;
    browser->GetHost()->ShowDevTools(info, tools.get(), settings, CefPoint(0, 0));
}

// ---- the handler map -------------------------------------------------------------------------------------------

CefRefPtr<CefTalvoHandlerMgr> CefTalvoHandlerMgr::getInstance()
{
    // Created on first use, which C++ guards against two threads at once. The pointer is never
    // deleted, so the manager and its handlers are not torn down during static destruction at
    // exit.
    static CefRefPtr<CefTalvoHandlerMgr>* instance = new CefRefPtr<CefTalvoHandlerMgr>(new CefTalvoHandlerMgr);
    return *instance;
}

CefRefPtr<CefTalvoHandler> CefTalvoHandlerMgr::getHandler(int id, bool create)
{
    // Search and insertion share one lock, so two threads asking for the same new id get the same
    // handler.
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_handlers.find(id);
    if (it != m_handlers.end())
        return it->second;
    if (!create)
        return nullptr;
    // Constructed with the lock held, so the constructor must not call back into this manager:
    // std::mutex cannot be locked twice by one thread.
    CefRefPtr<CefTalvoHandler> handler = new CefTalvoHandler(id);
    m_handlers[id] = handler;
    return handler;
}

void CefTalvoHandlerMgr::removeHandler(int id)
{
    // Declared outside the inner block so that it outlives the lock. It takes over the map's
    // reference only: a handler that CEF or a posted task still holds lives on, but can no longer
    // be found by id.
    CefRefPtr<CefTalvoHandler> gone;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_handlers.find(id);
        if (it == m_handlers.end())
            return;
        gone = it->second;
        m_handlers.erase(it);
    }
    // Released outside the lock: the last release runs the handler's destructor, which calls back into its
    // container.
}

// Counts the handlers still in the map, not those removed but kept alive by other references.
size_t CefTalvoHandlerMgr::count()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_handlers.size();
}

CefTalvoHandlerMgr::~CefTalvoHandlerMgr()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_handlers.clear();
}
