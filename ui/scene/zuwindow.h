#ifndef ZUWINDOW_H
#define ZUWINDOW_H

// ZuWindow: one top-level native window of the framework, of the window class "DUI_HOST_WINDOW".
//
// The native window is made on the first show(): a borderless pop-up (style 0x800F0000, extended style
// WS_EX_LAYERED | WS_EX_APPWINDOW) whose whole rectangle is client area. Behind it stand a host object (the
// window procedure, which turns WM_CREATE, WM_DESTROY and WM_NCDESTROY into the created, destroyed and final
// signals) and an adapter (which translates every other message into framework events for the root view and
// paints the window from its backing store). The window is in the application's window set from its
// WM_CREATE to its WM_DESTROY, so the application's loop ends when the last one is gone.
//
// Owning thread: the GUI thread. Destroying the object destroys the native window.

#include "zugeometry.h"
#include "zurtti.h"
#include "zusignal.h"
#include "zusignalreceiver.h"
#include "zustring.h"
#include "zutreeobject.h"

#include <cstdint>

struct HWND__;
class ZuGraphicsView;
class ZuHostWindow;
class ZuWindowAdapter;

class ZuWindow : public ZuRttiObject, public ZuTreeObject, public ZuSignalReceiver
{
    ZU_DECLARE_CLASS(ZuWindow)

public:
    ZuWindow();
    ~ZuWindow() override;

    /// Emitted on WM_CREATE, WM_DESTROY and WM_NCDESTROY of the native window.
    ZuSignal& created() { return m_created; }
    ZuSignal& destroyed() { return m_destroyed; }
    ZuSignal& finalSignal() { return m_final; }

    /// Makes the native window on first use (placed at rect, inclusive), then the adapter's onShow and
    /// ShowWindow(command); returns ShowWindow's result.
    int show(int command, const ZuIntRect& rect);
    void setTitle(const ZuString& title);
    /// The big icon from the program's own icon resource id.
    void setIconId(uint16_t id);
    /// Moves and sizes the window to rect (inclusive edges) when it differs.
    void setGeometry(const ZuIntRect& rect);
    /// Centres the window on reference (or its owner, or the work area of the nearest monitor).
    void centre(HWND__* reference = nullptr);
    /// DestroyWindow on the native window, when there is one.
    void destroy();
    /// The native window, null before the first show and after WM_NCDESTROY.
    HWND__* hwnd() const;
    ZuGraphicsView* rootView() const;
    void setRootView(ZuGraphicsView* view);
    ZuIntSize clientSize() const;
    int clientWidth() const { return clientSize().width; }
    int clientHeight() const { return clientSize().height; }
    /// Clears the rectangle (inclusive; an empty one means the whole window) and asks for its repaint.
    void invalidateRect(int left, int top, int right, int bottom);

    /// The message translator (null once the host is gone).
    ZuWindowAdapter* adapter() const;
    ZuHostWindow* host() const { return m_host; }

private:
    void onHostCreated();
    void onHostDestroyed();
    void onHostNcDestroyed();

    ZuSignal m_created;
    ZuSignal m_destroyed;
    ZuSignal m_final;
    ZuHostWindow* m_host = nullptr;
};

#endif // ZUWINDOW_H
