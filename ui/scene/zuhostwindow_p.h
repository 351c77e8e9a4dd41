#ifndef ZUHOSTWINDOW_P_H
#define ZUHOSTWINDOW_P_H

// ZuHostWindow: the platform part of a ZuWindow - the native window of the class "DUI_HOST_WINDOW", a window
// procedure that finds its host object through the window's user data (bound on WM_NCCREATE from the
// creation parameter), the created / destroyed / final signals made of WM_CREATE, WM_DESTROY and
// WM_NCDESTROY, and the adapter that translates every other message. The host deletes itself after
// WM_NCDESTROY, once no message of its window is being handled any more. Internal to the framework (it speaks Windows types). GUI thread.

#include "zusignal.h"
#include "zustring.h"
#include "zuwindowadapter_p.h"

#include <windows.h>

class ZuGraphicsView;
class ZuWindow;

class ZuHostWindow
{
public:
    static constexpr const wchar_t* kClassName = L"DUI_HOST_WINDOW";
    static constexpr DWORD kStyle = 0x800F0000;   // WS_POPUP | WS_SYSMENU | WS_THICKFRAME | MINIMIZE | MAXIMIZE
    static constexpr DWORD kExStyle = 0x000C0000; // WS_EX_LAYERED | WS_EX_APPWINDOW

    explicit ZuHostWindow(ZuWindow* owner);
    virtual ~ZuHostWindow();
    ZuHostWindow(const ZuHostWindow&) = delete;
    ZuHostWindow& operator=(const ZuHostWindow&) = delete;

    /// Creates the native window with the defaults (the class is registered on first use).
    HWND create();
    HWND hwnd() const { return m_hwnd; }

    virtual bool processWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    /// After WM_NCDESTROY: the host is done with its window and deletes itself.
    virtual void onFinalMessage();

    ZuSignal& created() { return m_created; }
    ZuSignal& destroyed() { return m_destroyed; }
    ZuSignal& finalSignal() { return m_final; }
    ZuWindow* owner() const { return m_owner; }
    void setOwner(ZuWindow* owner) { m_owner = owner; }
    ZuGraphicsView* rootView() const { return m_rootView; }
    void setRootView(ZuGraphicsView* view);
    const ZuString& title() const { return m_title; }
    void setTitle(const ZuString& title) { m_title = title; }
    ZuWindowAdapter* adapter() { return &m_adapter; }

    /// Hosts alive in the process (a host whose window never existed is freed by its ZuWindow).
    static int liveCount();

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hwnd = nullptr;
    ZuSignal m_created;
    ZuSignal m_destroyed;
    ZuSignal m_final;
    ZuWindow* m_owner;
    ZuGraphicsView* m_rootView = nullptr;
    ZuString m_title;
    ZuWindowAdapter m_adapter;
    // Messages of this window being handled (nested ones included), and whether WM_NCDESTROY came meanwhile:
    // the host deletes itself when the outermost one returns.
    int m_depth = 0;
    bool m_finalPending = false;
};

#endif // ZUHOSTWINDOW_P_H
