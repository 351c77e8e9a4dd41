// The client of a browser and the handlers it hands out. Every callback has CEF's default: no action, and
// false or null where a value is returned.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_process_message.h"
#include "include/cef_request.h"
#include "include/cef_types.h"

class CefDialogHandler : public virtual CefBaseRefCounted
{
};
class CefDownloadHandler : public virtual CefBaseRefCounted
{
};
class CefDragHandler : public virtual CefBaseRefCounted
{
};
class CefFindHandler : public virtual CefBaseRefCounted
{
};
class CefFocusHandler : public virtual CefBaseRefCounted
{
};
class CefGeolocationHandler : public virtual CefBaseRefCounted
{
};
class CefJSDialogHandler : public virtual CefBaseRefCounted
{
};
class CefKeyboardHandler : public virtual CefBaseRefCounted
{
};

class CefContextMenuParams : public CefBaseRefCounted
{
public:
    CefContextMenuParams(int x, int y, TypeFlags flags) : m_x(x), m_y(y), m_flags(flags) {}
    int GetXCoord() const { return m_x; }
    int GetYCoord() const { return m_y; }
    TypeFlags GetTypeFlags() const { return m_flags; }
    IMPLEMENT_REFCOUNTING(CefContextMenuParams);

private:
    ~CefContextMenuParams() override = default;
    int m_x, m_y;
    TypeFlags m_flags;
};

// The items of a context menu as the handler leaves them; an empty model shows no menu.
class CefMenuModel : public CefBaseRefCounted
{
public:
    struct Item
    {
        int commandId; // -1 for a separator
        CefString label;
        bool enabled;
    };
    CefMenuModel() = default;
    bool Clear()
    {
        m_items.clear();
        return true;
    }
    int GetCount() const { return (int)m_items.size(); }
    bool AddSeparator()
    {
        m_items.push_back({-1, CefString(), true});
        return true;
    }
    bool AddItem(int commandId, const CefString& label)
    {
        m_items.push_back({commandId, label, true});
        return true;
    }
    bool SetEnabled(int commandId, bool enabled)
    {
        for (Item& item : m_items)
            if (item.commandId == commandId)
            {
                item.enabled = enabled;
                return true;
            }
        return false;
    }
    bool IsEnabled(int commandId) const
    {
        for (const Item& item : m_items)
            if (item.commandId == commandId)
                return item.enabled;
        return false;
    }
    const std::vector<Item>& items() const { return m_items; }
    IMPLEMENT_REFCOUNTING(CefMenuModel);

private:
    ~CefMenuModel() override = default;
    std::vector<Item> m_items;
};

class CefContextMenuHandler : public virtual CefBaseRefCounted
{
public:
    virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams>,
                                     CefRefPtr<CefMenuModel>)
    {
    }
    virtual bool OnContextMenuCommand(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams>,
                                      int /*commandId*/, EventFlags)
    {
        return false;
    }
    virtual void OnContextMenuDismissed(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}
};

class CefDisplayHandler : public virtual CefBaseRefCounted
{
public:
    virtual void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& /*url*/) {}
    virtual void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& /*title*/) {}
    virtual bool OnTooltip(CefRefPtr<CefBrowser>, CefString& /*text*/) { return false; }
    virtual void OnStatusMessage(CefRefPtr<CefBrowser>, const CefString&) {}
    virtual bool OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString& /*message*/, const CefString& /*source*/,
                                  int /*line*/)
    {
        return false;
    }
};

class CefLifeSpanHandler : public virtual CefBaseRefCounted
{
public:
    virtual bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& /*targetUrl*/,
                               const CefString& /*targetFrameName*/, WindowOpenDisposition, bool /*userGesture*/,
                               CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&,
                               bool* /*noJavascriptAccess*/)
    {
        return false;
    }
    virtual void OnAfterCreated(CefRefPtr<CefBrowser>) {}
    virtual bool RunModal(CefRefPtr<CefBrowser>) { return false; }
    virtual bool DoClose(CefRefPtr<CefBrowser>) { return false; }
    virtual void OnBeforeClose(CefRefPtr<CefBrowser>) {}
};

class CefLoadHandler : public virtual CefBaseRefCounted
{
public:
    virtual void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool /*isLoading*/, bool /*canGoBack*/,
                                      bool /*canGoForward*/)
    {
    }
    virtual void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}
    virtual void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int /*httpStatusCode*/) {}
    virtual void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode, const CefString& /*errorText*/,
                             const CefString& /*failedUrl*/)
    {
    }
};

class CefRenderHandler : public virtual CefBaseRefCounted
{
public:
    virtual bool GetRootScreenRect(CefRefPtr<CefBrowser>, CefRect&) { return false; }
    virtual bool GetViewRect(CefRefPtr<CefBrowser>, CefRect&) = 0;
    virtual bool GetScreenPoint(CefRefPtr<CefBrowser>, int, int, int&, int&) { return false; }
    virtual bool GetScreenInfo(CefRefPtr<CefBrowser>, CefScreenInfo&) { return false; }
    virtual void OnPopupShow(CefRefPtr<CefBrowser>, bool) {}
    virtual void OnPopupSize(CefRefPtr<CefBrowser>, const CefRect&) {}
    virtual void OnPaint(CefRefPtr<CefBrowser>, PaintElementType, const RectList& /*dirtyRects*/,
                         const void* /*buffer*/, int /*width*/, int /*height*/) = 0;
    virtual void OnCursorChange(CefRefPtr<CefBrowser>, CefCursorHandle, CursorType, const CefCursorInfo&) {}
    virtual bool StartDragging(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>, DragOperationsMask, int, int)
    {
        return false;
    }
    virtual void UpdateDragCursor(CefRefPtr<CefBrowser>, DragOperation) {}
};

class CefRequestHandler : public virtual CefBaseRefCounted
{
public:
    virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool /*isRedirect*/)
    {
        return false;
    }
    virtual CefRefPtr<CefResponseFilter> GetResourceResponseFilter(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                                   CefRefPtr<CefRequest>, CefRefPtr<CefResponse>)
    {
        return nullptr;
    }
    virtual void OnResourceLoadComplete(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>,
                                        CefRefPtr<CefResponse>, URLRequestStatus, int64_t /*receivedContentLength*/)
    {
    }
    virtual void OnProtocolExecution(CefRefPtr<CefBrowser>, const CefString& /*url*/, bool& /*allowOsExecution*/) {}
    // UI thread: the renderer process of the browser ended. The browser stays; its next navigation (LoadURL,
    // Reload) starts a new renderer process.
    virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, TerminationStatus) {}
};

class CefClient : public virtual CefBaseRefCounted
{
public:
    virtual CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() { return nullptr; }
    virtual CefRefPtr<CefDialogHandler> GetDialogHandler() { return nullptr; }
    virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler() { return nullptr; }
    virtual CefRefPtr<CefDownloadHandler> GetDownloadHandler() { return nullptr; }
    virtual CefRefPtr<CefDragHandler> GetDragHandler() { return nullptr; }
    virtual CefRefPtr<CefFindHandler> GetFindHandler() { return nullptr; }
    virtual CefRefPtr<CefFocusHandler> GetFocusHandler() { return nullptr; }
    virtual CefRefPtr<CefGeolocationHandler> GetGeolocationHandler() { return nullptr; }
    virtual CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() { return nullptr; }
    virtual CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() { return nullptr; }
    virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
    virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
    virtual CefRefPtr<CefRenderHandler> GetRenderHandler() { return nullptr; }
    virtual CefRefPtr<CefRequestHandler> GetRequestHandler() { return nullptr; }
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage>)
    {
        return false;
    }
};
