// Browsers, their frames and their hosts. The stand-in's browsers live in the browser process: their
// notifications reach the client on the UI thread, their pages' scripts run on the renderer side.
#pragma once

#include "include/cef_base.h"
#include "include/cef_process_message.h"
#include "include/cef_string.h"
#include "include/cef_types.h"

#include <vector>

class CefBrowser;
class CefBrowserHost;
class CefClient;
class CefV8Context;

class CefRequestContext : public CefBaseRefCounted
{
};

enum cef_key_event_type_t
{
    KEYEVENT_RAWKEYDOWN = 0,
    KEYEVENT_KEYDOWN,
    KEYEVENT_KEYUP,
    KEYEVENT_CHAR,
};

struct CefKeyEvent
{
    cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN;
    uint32_t modifiers = 0;
    int windows_key_code = 0;
    int native_key_code = 0;
    int is_system_key = 0;
    wchar_t character = 0;
    wchar_t unmodified_character = 0;
    int focus_on_editable_field = 0;
};

struct CefMouseEvent
{
    int x = 0;
    int y = 0;
    uint32_t modifiers = 0;
};

enum cef_mouse_button_type_t
{
    MBT_LEFT = 0,
    MBT_MIDDLE,
    MBT_RIGHT,
};
typedef cef_mouse_button_type_t MouseButtonType;

class CefDragData : public CefBaseRefCounted
{
public:
    static CefRefPtr<CefDragData> Create();
    void SetLinkURL(const CefString& url) { m_linkUrl = url; }
    void SetLinkTitle(const CefString& title) { m_linkTitle = title; }
    void SetFragmentText(const CefString& text) { m_text = text; }
    void SetFragmentHtml(const CefString& html) { m_html = html; }
    void SetFragmentBaseURL(const CefString& url) { m_baseUrl = url; }
    void AddFile(const CefString& path, const CefString& displayName);
    CefString GetLinkURL() const { return m_linkUrl; }
    CefString GetLinkTitle() const { return m_linkTitle; }
    CefString GetFragmentText() const { return m_text; }
    CefString GetFragmentHtml() const { return m_html; }
    CefString GetFragmentBaseURL() const { return m_baseUrl; }
    bool GetFileNames(std::vector<CefString>& names) const;

    IMPLEMENT_REFCOUNTING(CefDragData);

private:
    CefDragData() = default;
    ~CefDragData() override = default;
    CefString m_linkUrl, m_linkTitle, m_text, m_html, m_baseUrl;
    std::vector<CefString> m_files;
};

class CefFrame : public virtual CefBaseRefCounted
{
public:
    virtual bool IsValid() = 0;
    virtual bool IsMain() = 0;
    virtual bool IsFocused() = 0;
    virtual CefString GetName() = 0;
    virtual int64_t GetIdentifier() = 0;
    virtual CefRefPtr<CefFrame> GetParent() = 0;
    virtual CefString GetURL() = 0;
    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    virtual void LoadURL(const CefString& url) = 0;
    virtual void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) = 0;
    // Renderer side only: the frame's script context.
    virtual CefRefPtr<CefV8Context> GetV8Context() = 0;
};

class CefBrowser : public virtual CefBaseRefCounted
{
public:
    virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
    virtual bool CanGoBack() = 0;
    virtual void GoBack() = 0;
    virtual bool CanGoForward() = 0;
    virtual void GoForward() = 0;
    virtual bool IsLoading() = 0;
    virtual void Reload() = 0;
    virtual void ReloadIgnoreCache() = 0;
    virtual void StopLoad() = 0;
    virtual int GetIdentifier() = 0;
    virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
    virtual bool IsPopup() = 0;
    virtual bool HasDocument() = 0;
    virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
    virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
    virtual size_t GetFrameCount() = 0;
    // Browser process: to the renderer side; renderer side: to the browser process.
    virtual bool SendProcessMessage(CefProcessId targetProcess, CefRefPtr<CefProcessMessage> message) = 0;
};

class CefBrowserHost : public virtual CefBaseRefCounted
{
public:
    // Creates the browser on the UI thread (asynchronously when called elsewhere or from a task); false
    // when CEF is not running or the client is missing.
    static bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                              const CefBrowserSettings& settings, CefRefPtr<CefRequestContext> requestContext);
    // UI thread only: the browser, created before the call returns (its page loads later).
    static CefRefPtr<CefBrowser> CreateBrowserSync(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                                   const CefString& url, const CefBrowserSettings& settings,
                                                   CefRefPtr<CefRequestContext> requestContext);

    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    virtual void CloseBrowser(bool forceClose) = 0;
    virtual void SetFocus(bool focus) = 0;
    virtual HWND GetWindowHandle() = 0;
    virtual HWND GetOpenerWindowHandle() = 0;
    virtual CefRefPtr<CefClient> GetClient() = 0;
    virtual void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                              const CefBrowserSettings& settings, const CefPoint& inspectElementAt) = 0;
    virtual void CloseDevTools() = 0;
    virtual bool IsWindowRenderingDisabled() = 0;
    virtual void WasResized() = 0;
    virtual void WasHidden(bool hidden) = 0;
    virtual void NotifyScreenInfoChanged() = 0;
    virtual void Invalidate(PaintElementType type) = 0;
    virtual void SendKeyEvent(const CefKeyEvent& event) = 0;
    virtual void SendMouseClickEvent(const CefMouseEvent& event, MouseButtonType type, bool mouseUp,
                                     int clickCount) = 0;
    virtual void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) = 0;
    virtual void SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) = 0;
    virtual void SendFocusEvent(bool setFocus) = 0;
    virtual void SendCaptureLostEvent() = 0;
    virtual void NotifyMoveOrResizeStarted() = 0;
    virtual int GetWindowlessFrameRate() = 0;
    virtual void DragTargetDragEnter(CefRefPtr<CefDragData> dragData, const CefMouseEvent& event,
                                     DragOperationsMask allowedOps) = 0;
    virtual void DragTargetDragOver(const CefMouseEvent& event, DragOperationsMask allowedOps) = 0;
    virtual void DragTargetDragLeave() = 0;
    virtual void DragTargetDrop(const CefMouseEvent& event) = 0;
    virtual void DragSourceEndedAt(int x, int y, DragOperationsMask op) = 0;
    virtual void DragSourceSystemDragEnded() = 0;
};
