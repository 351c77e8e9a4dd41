#ifndef ZUWINDOW_H
#define ZUWINDOW_H

// ZuWindow: one top-level native window of the framework, of the window class "DUI_HOST_WINDOW".
//
// The native window is made on the first show(): a borderless pop-up (style 0x800F0000, extended style
// WS_EX_LAYERED | WS_EX_APPWINDOW) whose whole rectangle is client area. It is in the application's window
// set from its WM_CREATE to its WM_DESTROY, so the application's loop ends when the last one is gone.
// The framework draws the window's pixels itself (a backing store shown with UpdateLayeredWindow).
//
// Owning thread: the GUI thread. Destroying the object destroys the native window.

#include "zugeometry.h"
#include "zurtti.h"
#include "zustring.h"
#include "zutreeobject.h"

#include <windows.h>

class ZuWindow : public ZuRttiObject, public ZuTreeObject
{
    ZU_DECLARE_CLASS(ZuWindow)

public:
    ZuWindow();
    ~ZuWindow() override;

    /// Makes the native window on first use (placed at rect, inclusive), then ShowWindow(command).
    int show(int command, const ZuIntRect& rect);
    void setTitle(const ZuString& title);
    /// Moves and sizes the window to rect (inclusive edges) when it differs.
    void setGeometry(const ZuIntRect& rect);
    /// DestroyWindow on the native window, when there is one.
    void destroy();
    HWND hwnd() const { return m_hwnd; }
    ZuIntSize clientSize() const;
    int clientWidth() const { return clientSize().width; }
    int clientHeight() const { return clientSize().height; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool create();

    HWND m_hwnd = nullptr;
    ZuString m_title;
};

#endif // ZUWINDOW_H
