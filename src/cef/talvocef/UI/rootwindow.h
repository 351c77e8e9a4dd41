// The container window of one page: a top-level window of the class "talvocefcontainer-window" that owns the
// page's CEF browser and holds its handler. In off-screen mode it turns its mouse, keyboard, focus and capture
// messages into CEF input (device pixels to logical ones through the device scale); in windowed mode CEF's own
// child window lives inside it. Pages drive it with window commands (onJsCall), global hotkeys and
// strike-through rectangles; its FramelessWindowHelper base carries the frameless styles.
//
//   state: 0 no browser ─► 1 being created (first WM_SIZE) ─► 2 created ─► 3 closing
//
// Every container is owned by WindowMgr and used on the CEF UI thread only.
#pragma once

#include "framelesswindowhelper.h"
#include "oledroptarget.h"
#include "talvo_handler.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RootWindow;

// CEF event flags of a key message (its virtual key and lParam) and of a mouse message's key state, with the
// keyboard's present state.
int keyModifiers(WPARAM vk, LPARAM lParam);
int mouseEventModifiers(WPARAM state);

// Subclasses one of CEF's own windows inside a container (windowed mode), so that clicks, keys and hit-tests
// over the browser's windows reach the container.
class ChildWindowHook : public FramelessWindowHelper
{
public:
    ChildWindowHook(HWND window, RootWindow* owner);

protected:
    bool onMouse(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool onKey(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool onPaint(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool onMoveSize(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool onHitTest(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    RootWindow* m_owner;
};

class RootWindow : public CefTalvoHandler::Delegate, public FramelessWindowHelper, public DragEventsDelegate
{
public:
    RootWindow(int id, CefRefPtr<CefTalvoHandler> handler, bool transparent);
    ~RootWindow() override;

    // Off screen with a parent: the container is made as a child filling that parent's client area (a child
    // window costs no window of the display server; a top-level one made and then re-parented costs one, and
    // the re-parenting another round trip).
    void createWindow(int x, int y, int width, int height, HWND parent = nullptr);
    bool createBrowser();
    // The browser will come from CEF without the container asking (developer tools): no own one is made.
    void expectBrowser()
    {
        m_state = 1;
        m_resizePending = true;
    }
    // The address the client or the host gives the container (not a page's own navigation): it starts the
    // count of renderer ends under the page anew.
    bool loadUrl(const std::wstring& url);
    bool navigate(const std::wstring& url);
    // Closes the page's browser (a forced close), leaving the window.
    void closeBrowser();
    void show();
    void hide();
    void reload();
    // The client-area bounds of the frameless base (the window moves only when the base has one).
    void setBounds(int x, int y, int width, int height);
    void moveWindow(int x, int y, int width, int height);
    // Input the client sends for this page, posted to the container in order. A client can send input faster
    // than a page takes it: a mouse move that follows a move still waiting is merged into it (only the newest
    // position matters), so a flood of moves costs the page one move per turn of the message loop; clicks,
    // keys and every other message are never merged or dropped.
    void postClientInput(UINT message, WPARAM wParam, LPARAM lParam);
    CefRefPtr<CefBrowser> getBrowser() const { return m_browser; }
    void OnSize(bool minimized);
    void close();
    void RunDebugTool();
    // Runs script in the page's main frame, on the renderer thread; with `origin`, only while the main frame's
    // page is of that origin (a page of another site never runs what its predecessor asked for).
    void executeJavaScript(const std::wstring& code, const std::wstring& origin = std::wstring());

    // Window commands of pages and the hotkeys they register, by the rules of windowcallpolicy. A call of a
    // page (`pageUrl`: the URL of the page's main frame when it called; empty for the host's own calls) runs
    // only while the container's page is still of that origin. `placeClaimed`: an "openUrl" whose page window
    // place was claimed already (the call takes it over). `stillAsked`: asked just before a hot key is taken or
    // given back; false (the page no longer waits for the answer) does nothing. False when the call was refused or did
    // nothing.
    bool onJsCall(const CefString& name, const CefString& args, const std::wstring& pageUrl = std::wstring(),
                  bool placeClaimed = false, const std::function<bool()>& stillAsked = nullptr);
    void onHotkey(LPARAM lParam);
    void hookChildWindows();

    int id() const { return m_id; }
    HWND hwnd() const { return m_hwnd; }
    // The handle the window had before close() let go of it, so that its WM_DESTROY still finds the container.
    HWND closingHwnd() const { return m_closingHwnd; }
    HWND parentHwnd() const { return m_parentHwnd; }
    void setParentHwnd(HWND parent) { m_parentHwnd = parent; }
    const std::wstring& url() const { return m_url; }
    int state() const { return m_state; }
    bool visible() const { return m_visible; }
    bool systemCloseAllowed() const { return m_systemCloseAllowed; }
    // A page's hot key: its callback, and the origin of the page that registered it. Each combination in the
    // map is registered with the system under an identifier of its own.
    struct Hotkey
    {
        std::wstring callback;
        std::wstring origin;
    };
    const std::map<std::pair<int, int>, Hotkey>& hotkeys() const { return m_hotkeys; }
    // Undoes a "regHotkey" or "unregHotkey" of `key` whose page was told it was not done (it was answered before
    // the call was): the combination is as in `before` (the hot keys as they were before the call) again, given
    // back to the system when it was not held there, taken again with its entry when it was.
    void restoreHotkey(const std::pair<int, int>& key, const std::map<std::pair<int, int>, Hotkey>& before);
    // This is a page window: it holds one of the page windows' places until it is deleted.
    void holdPageWindowPlace() { m_holdsPageWindowPlace = true; }
    // The container of the task whose page opened this page window (0: none); the window closes with it.
    int ownerTask() const { return m_ownerTask; }
    void setOwnerTask(int id) { m_ownerTask = id; }
    const std::vector<RECT>& strikeRects() const { return m_strikeRects; }
    HWND strikeTarget() const { return m_strikeTarget; }
    CefRefPtr<CefTalvoHandler> handler() const { return m_handler; }

    // The window procedure of the container class.
    static LRESULT CALLBACK rootWindowWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // CefTalvoHandler::Delegate
    void onAfterCreated(CefRefPtr<CefBrowser> browser) override;
    void onBeforeClose(CefRefPtr<CefBrowser>) override {}
    void doClose(CefRefPtr<CefBrowser> browser) override;
    // The page's hot keys end when its main frame leaves their origin.
    void onAddressChange(CefRefPtr<CefBrowser>, const CefString& url) override;
    void onTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
    void onLoadingStateChange(CefRefPtr<CefBrowser>, bool, bool, bool) override {}
    void onLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) override {}
    void onLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) override {}
    void onLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode, const CefString&,
                     const CefString&) override {}
    void updateDragCursor(CefRefPtr<CefBrowser>, DragOperation operation) override
    {
        m_currentDragOperation = (int)operation;
    }
    void clearHandler() override { m_handler = nullptr; }
    HWND windowHandle() const override { return m_hwnd; }

    // DragEventsDelegate: drops on the off-screen page (rootwindowdrag.cpp)
    DragOperationsMask onDragEnter(CefRefPtr<CefDragData> dragData, CefMouseEvent event,
                                   DragOperationsMask allowed) override;
    DragOperationsMask onDragOver(CefMouseEvent event, DragOperationsMask allowed) override;
    void onDragLeave() override;
    DragOperationsMask onDrop(CefMouseEvent event, DragOperationsMask allowed) override;
    int currentDragOperation() const { return m_currentDragOperation; }

protected:
    // FramelessWindowHelper hooks: the strike-through on a left button-up, F12 for the debugging tool.
    bool onMouse(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool onKey(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    friend class ChildWindowHook;

private:
    // Off-screen input (container messages to CEF events).
    void onPaintMessage();
    void onFocusMessage(bool setFocus);
    void onCaptureLost();
    void onKeyEvent(UINT message, WPARAM wParam, LPARAM lParam);
    void onMouseEvent(UINT message, WPARAM wParam, LPARAM lParam);
    void strikeThrough(LPARAM lParam);
    bool strikeTargetAllowed(HWND target) const;
    static BOOL CALLBACK hookChildWindow(HWND window, LPARAM self);

    std::mutex m_lock;
    CefRefPtr<CefBrowser> m_browser;
    int m_state = 0;
    std::wstring m_url;
    bool m_loadPending = false;
    bool m_resizePending = false;
    bool m_visible = false;
    HWND m_hwnd = nullptr;
    HWND m_closingHwnd = nullptr;
    HWND m_parentHwnd = nullptr;
    int m_lastClickX = 0;
    int m_lastClickY = 0;
    int m_lastClickButton = 0;
    int m_lastClickCount = 0;
    double m_lastClickTime = 0;
    int m_id = 0;
    CefRefPtr<CefTalvoHandler> m_handler;
    HBRUSH m_backgroundBrush = nullptr;
    int m_currentDragOperation = 0;
    OleDropTarget* m_dropTarget = nullptr;
    void registerDropTarget();
    void revokeDropTarget();
    bool m_transparent = false;
    bool m_systemCloseAllowed = true;
    std::deque<std::pair<WPARAM, LPARAM>> m_clientMoves; // one per merged move posted, newest position
    bool m_lastClientInputWasMove = false;
    bool m_destroyed = false;
    bool m_createRetryPosted = false;
    int m_createRetries = 0; // asks of CEF that found it not ready
    std::map<std::pair<int, int>, Hotkey> m_hotkeys;
    void dropHotkeys(const std::wstring& keptOrigin);
    bool m_holdsPageWindowPlace = false;
    int m_ownerTask = 0;
    std::vector<RECT> m_strikeRects;
    HWND m_strikeTarget = nullptr;
    bool m_strikeAutohide = false;
    std::map<HWND, std::unique_ptr<ChildWindowHook>> m_childHooks;
};
