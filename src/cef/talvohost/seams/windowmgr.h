// Stand-in for the container windows and their manager (see README.md): a hidden window per page that owns
// the page's browser and its handler, kept in a map by id on the UI thread; the last removal arms the 10 s
// quit timer, closeAll the 100 ms one, and the timer ends the message loop when the map is still empty.
#pragma once

#include "talvo_handler.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// One page's container.
class RootWindow : public CefTalvoHandler::Delegate
{
public:
    RootWindow(int id, CefRefPtr<CefTalvoHandler> handler, bool transparent);
    ~RootWindow() override;

    // The hidden window the page is painted for, at this position and size.
    void createWindow(int x, int y, int width, int height);
    // Creates the page's browser; until CEF is ready to make one, it tries again shortly.
    void createBrowser(const std::wstring& url);
    void resize(int x, int y, int width, int height);
    void show(bool visible);
    // Closes the browser and the window, and leaves the manager.
    void close();
    // Closes the browser only (the manager lets go of the window itself).
    void closeBrowser();
    void navigate(const std::wstring& url);
    void reload();
    void executeJavaScript(const std::wstring& code);
    // A window command of the page ("talvo.inner.cefwindowscall"); this stand-in only logs its name.
    void onJsCall(const std::wstring& function, const std::wstring& arguments);
    CefRefPtr<CefBrowser> browser() const { return m_browser; }
    CefRefPtr<CefTalvoHandler> handler() const { return m_handler; }

    // CefTalvoHandler::Delegate
    void onAfterCreated(CefRefPtr<CefBrowser> browser) override;
    void onBeforeClose(CefRefPtr<CefBrowser> browser) override;
    void doClose(CefRefPtr<CefBrowser>) override {}
    void onAddressChange(CefRefPtr<CefBrowser>, const CefString&) override {}
    void onTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
    void onLoadingStateChange(CefRefPtr<CefBrowser>, bool, bool, bool) override {}
    void onLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) override {}
    void onLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) override {}
    void onLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode errorCode, const CefString&,
                     const CefString&) override;
    void updateDragCursor(CefRefPtr<CefBrowser>, DragOperation) override {}
    void clearHandler() override { m_handler = nullptr; }
    HWND windowHandle() const override { return m_hwnd; }

    int id = 0;
    bool transparent = false;
    HWND parent = nullptr;
    std::wstring url;
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    int postedMessages = 0; // client window messages passed on to it
    int reloads = 0;

private:
    CefRefPtr<CefTalvoHandler> m_handler;
    CefRefPtr<CefBrowser> m_browser;
    HWND m_hwnd = nullptr;
    bool m_browserAsked = false;
    bool m_closing = false;
};

// Set when the last window went or all were closed; never cleared.
extern bool g_exitFlag;

class WindowMgr
{
public:
    static WindowMgr* getInstance();
    // The window of `id`; with `create`, a new one (with a new handler) when absent.
    RootWindow* getRootWindow(int id, bool create, bool transparent = false);
    // A window for a handler made elsewhere (the developer tools), keyed by the handler's id.
    RootWindow* createRootWindow(CefRefPtr<CefTalvoHandler> handler);
    // The window whose browser has this identifier, or null.
    RootWindow* getRootWindowByBrowserId(int browserId);
    void delRootWindowInstance(int id);
    void closeAll();
    size_t count() const { return m_windows.size(); }

private:
    static void CALLBACK timerProc(HWND hwnd, UINT message, UINT_PTR timerId, DWORD time);
    std::map<int, std::unique_ptr<RootWindow>> m_windows;
};
