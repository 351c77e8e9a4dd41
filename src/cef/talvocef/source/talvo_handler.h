// The CEF client of one browser, keyed by its container's id. Pages of client tasks (ids 1..100000) report
// frames, tooltips and load status to the task manager (cursors go there for every id); life-span, load,
// address, title and drag-cursor notifications go to the container window. What a page can change without limit
// and without the page API (its cursor, title and tooltip) is merged per kind (MergedNotice): the newest change
// waits for its turn, at most one a kind, and an unchanged value is not handed on again; while the client is not
// reading, the cursor and tooltip wait (merged) instead of joining what waits for it. Pop-ups and external protocols go
// to the system's shell, and only for http and https. The context menu is built from the items pages
// registered, and a chosen item reaches the pages as event 1000.
//
// All callbacks run on the CEF UI thread except the request handler's (on the thread CEF calls them on).
#pragma once

#include "actbudget.h"
#include "browsermessagedispatcher.h"
#include "customfilter.h"
#include "mergednotice.h"
#include "osrrendererdx.h"
#include "osrrenderergl.h"
#include "include/cef_app.h"
#include "talvo_osr_renderer.h"

#include <windows.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

struct MsgHandlerArgs;
class ZuAxHostTaskMgr;

class CefTalvoHandler : public CefClient,
                        public CefDisplayHandler,
                        public CefLifeSpanHandler,
                        public CefLoadHandler,
                        public CefContextMenuHandler,
                        public CefRenderHandler,
                        public CefRequestHandler
{
public:
    // What the handler needs of its container window.
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void onAfterCreated(CefRefPtr<CefBrowser> browser) = 0;
        virtual void onBeforeClose(CefRefPtr<CefBrowser> browser) = 0;
        virtual void doClose(CefRefPtr<CefBrowser> browser) = 0;
        virtual void onAddressChange(CefRefPtr<CefBrowser> browser, const CefString& url) = 0;
        virtual void onTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) = 0;
        virtual void onLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                                          bool canGoForward) = 0;
        virtual void onLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) = 0;
        virtual void onLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) = 0;
        virtual void onLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                                 const CefString& errorText, const CefString& failedUrl) = 0;
        virtual void updateDragCursor(CefRefPtr<CefBrowser> browser, DragOperation operation) = 0;
        // The handler is going away: the container lets go of it.
        virtual void clearHandler() = 0;
        // The container's window, or null while it has none.
        virtual HWND windowHandle() const = 0;
    };

    explicit CefTalvoHandler(int id);

    void setRootWindow(Delegate* container) { m_container = container; }
    void setTransparent(bool transparent)
    {
        m_transparent = transparent;
        m_gdiRenderer.setTransparent(transparent);
        m_glRenderer.setTransparent(transparent);
        m_dxRenderer.setTransparent(transparent);
    }
    // The background colour of the container window (ARGB), from the renderer that paints it.
    cef_color_t backgroundColor() const { return m_gdiRenderer.backgroundColor(); }
    const OsrRendererGDI& gdiRenderer() const { return m_gdiRenderer; }
    const OsrRendererGL& glRenderer() const { return m_glRenderer; }
    const OsrRendererDX& dxRenderer() const { return m_dxRenderer; }
    // Creates the OpenGL context of the painting window (render mode "gl"; the first frame does it).
    void EnableGL();
    bool hasGLContext() const { return m_glRC != nullptr; }
    void setWindow(HWND window) { m_window = window; }
    RECT updateClientRect();
    void CloseBrowser(CefRefPtr<CefBrowser> browser);
    void showDevTools(CefRefPtr<CefBrowser> browser, bool show);
    int id() const { return m_id; }
    CefRefPtr<CefBrowser> browser() const { return m_browser; }
    bool focusOnEditable() const { return m_focusOnEditable; }
    bool transparent() const { return m_transparent; }

    // CefClient
    CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override;
    // CefDisplayHandler
    void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) override;
    void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
    bool OnTooltip(CefRefPtr<CefBrowser> browser, CefString& text) override;
    // CefLifeSpanHandler
    bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                       const CefString& targetFrameName, WindowOpenDisposition disposition, bool userGesture,
                       CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                       bool* noJavascriptAccess) override;
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    bool DoClose(CefRefPtr<CefBrowser> browser) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
    // CefLoadHandler
    void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack, bool canGoForward) override;
    void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;
    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;
    // CefContextMenuHandler
    void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                             CefRefPtr<CefContextMenuParams> params, CefRefPtr<CefMenuModel> model) override;
    bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              CefRefPtr<CefContextMenuParams> params, int commandId, EventFlags eventFlags) override;
    // CefRenderHandler
    bool GetRootScreenRect(CefRefPtr<CefBrowser>, CefRect&) override { return false; }
    bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
    bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX, int& screenY) override;
    bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& info) override;
    void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects, const void* buffer,
                 int width, int height) override;
    void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
    void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
    void OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor, CursorType type,
                        const CefCursorInfo& customCursorInfo) override;
    bool StartDragging(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>, DragOperationsMask, int, int) override
    {
        return false;
    }
    void UpdateDragCursor(CefRefPtr<CefBrowser> browser, DragOperation operation) override;
    // CefRequestHandler
    void OnProtocolExecution(CefRefPtr<CefBrowser> browser, const CefString& url, bool& allowOsExecution) override;
    // The renderer process ended under the page: the page is loaded again (a new renderer process serves it).
    // A page whose renderer ends more than kMaxRendererEnds times within kRendererEndWindowMs is given up: its
    // client is told the load failed, and the next navigation loads again. A completed load does not forgive the
    // ends before it: a page that ends its renderer each time it is loaded would otherwise be loaded for ever.
    // The client's navigation to an address (newClientAddress) starts a new count.
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) override;
    static const int kMaxRendererEnds = 3;
    static const ULONGLONG kRendererEndWindowMs = 10 * 60 * 1000;
    void newClientAddress() { m_rendererEnds.clear(); }
    // Safe mode: scripts and HTML pages pass through a CustomFilter (IO thread).
    CefRefPtr<CefResponseFilter> GetResourceResponseFilter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                                           CefRefPtr<CefRequest> request,
                                                           CefRefPtr<CefResponse> response) override;
    void OnResourceLoadComplete(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request, CefRefPtr<CefResponse> response,
                                URLRequestStatus status, int64_t receivedContentLength) override;
    size_t filtersInProgress() const
    {
        std::lock_guard<std::mutex> lock(m_filterLock);
        return m_filters.size();
    }

    // http and https only: the one kind of target the host hands to the system's shell.
    static bool isWebUrl(const std::wstring& url);
    static bool isHostedId(int id) { return id >= 1 && id <= 100000; }
    // The task manager the handlers tell of their client tasks' pages: the module manager's unless a test gives
    // one of its own (null: the module manager's again).
    static void useTaskMgr(ZuAxHostTaskMgr* mgr);

    IMPLEMENT_REFCOUNTING(CefTalvoHandler);

private:
    ~CefTalvoHandler() override;
    static void onMoveWindow(MsgHandlerArgs* args, void* context);
    // Runs `deliver` now (dueMs 0), or as a UI task in dueMs unless one is out already (`wakeUp`, cleared when it
    // runs); nothing when dueMs is below 0.
    void arrange(int64_t dueMs, bool CefTalvoHandler::*wakeUp, void (CefTalvoHandler::*deliver)());
    // The client of a task page is not reading: what would wait for it waits here instead, merged.
    bool clientCongested() const;
    // The page's cursor to its window; for a client task's page, on to the client (deliverClientCursor), which
    // waits for it merged of its own while the client is not reading.
    void deliverCursor();
    void deliverClientCursor();
    void deliverTitle();
    void deliverTooltip();

    Delegate* m_container = nullptr;
    bool m_focusOnEditable = false;
    CefRefPtr<BrowserMessageDispatcher> m_messageDelegates;
    RECT m_clientRect = {};
    int m_id;
    HWND m_window = nullptr;
    CefRefPtr<CefBrowser> m_browser;
    bool m_transparent = false;
    std::deque<ULONGLONG> m_rendererEnds; // when the renderer ended under the page, the last window's
    MergedNotice<HCURSOR> m_cursor;       // the page's, to its window
    MergedNotice<HCURSOR> m_clientCursor; // the window's, to the client
    MergedNotice<std::wstring> m_title;
    MergedNotice<std::wstring> m_tooltip;
    bool m_cursorWakeUp = false, m_clientCursorWakeUp = false, m_titleWakeUp = false, m_tooltipWakeUp = false;
    OsrRendererGDI m_gdiRenderer;
    OsrRendererGL m_glRenderer;
    OsrRendererDX m_dxRenderer;
    HDC m_glDC = nullptr;
    HWND m_glWindow = nullptr;
    HGLRC m_glRC = nullptr;
    // Responses being filtered, by URL; the lock covers the handler's destruction on another thread.
    mutable std::mutex m_filterLock;
    std::map<std::string, CefRefPtr<CustomFilter>> m_filters;

    // What a page's navigations and windows set off, bounded per page: the address and load state are merged
    // (MergedNotice) as the title is. A window that no user's gesture opened is refused, counted, with one log
    // line a window of kPopupWindowMs; the windows the user's gestures open are budgeted (kPopups a window), past
    // that refused at the cost of a count and one log line a window.
public:
    static constexpr unsigned kPopups = 5;
    static constexpr uint64_t kPopupWindowMs = 10000;
    uint64_t popupsRefused() const { return m_popups.refused(); }
    uint64_t popupsWithoutGesture() const { return m_popupsWithoutGesture.refused(); }

private:
    struct LoadState
    {
        bool loading = false, canGoBack = false, canGoForward = false;
        bool operator==(const LoadState& o) const
        {
            return loading == o.loading && canGoBack == o.canGoBack && canGoForward == o.canGoForward;
        }
    };
    void deliverAddress();
    void deliverLoadState();
    MergedNotice<std::wstring> m_address;
    MergedNotice<LoadState> m_loadState;
    bool m_addressWakeUp = false, m_loadStateWakeUp = false;
    ActBudget m_popups{kPopups, kPopupWindowMs};
    ActBudget m_popupsWithoutGesture{0, kPopupWindowMs}; // every one refused: the count and when to tell it
};

// The process-wide map from id to handler, guarded by its own lock.
class CefTalvoHandlerMgr : public CefBaseRefCounted
{
public:
    static CefRefPtr<CefTalvoHandlerMgr> getInstance();
    // The handler of the id; with `create`, a new one when there is none.
    CefRefPtr<CefTalvoHandler> getHandler(int id, bool create);
    void removeHandler(int id);
    size_t count();

    IMPLEMENT_REFCOUNTING(CefTalvoHandlerMgr);

private:
    CefTalvoHandlerMgr() = default;
    ~CefTalvoHandlerMgr() override;
    std::mutex m_lock;
    std::map<int, CefRefPtr<CefTalvoHandler>> m_handlers;
};
