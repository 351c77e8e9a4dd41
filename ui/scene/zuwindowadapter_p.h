#ifndef ZUWINDOWADAPTER_P_H
#define ZUWINDOWADAPTER_P_H

// ZuWindowAdapter: turns the messages of one native window into framework events built on the stack and
// delivered to the window's root view (view handler, then scene and target item), and paints the window
// from its 32-bit backing store - UpdateLayeredWindow for a layered window, BitBlt otherwise. Mouse presses
// take the capture and releases give it back; after the system's move or size loop, which swallows the
// non-client release, the first non-client move stands in for it. Internal to the framework. GUI thread.

#include "zubackingstore.h"
#include "zugeometry.h"
#include "zurtti.h"

#include <windows.h>

#include <memory>

class ZuGraphicsView;
class ZuMouseEvent;
class ZuSceneEvent;
class ZuWindow;

class ZuWindowAdapter : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuWindowAdapter)

public:
    ZuWindowAdapter();
    ~ZuWindowAdapter() override;

    void attach(ZuWindow* window, ZuGraphicsView* root, HWND hwnd);
    /// The window is gone (WM_NCDESTROY): no handle, no root; a message still being handled ends quietly.
    void detach();
    void setRoot(ZuGraphicsView* root) { m_root = root; }
    ZuGraphicsView* root() const { return m_root; }
    HWND hwnd() const { return m_hwnd; }
    bool isLayered() const { return m_layered; }
    /// Before ShowWindow: tells the root (the frame window may restyle the window), re-reads the style.
    /// False when a handler deleted the window (and this adapter with it): the caller must stop at once.
    bool onShow(int command);
    /// Clears rect (inclusive) in the backing store and invalidates it; an empty rect means everything.
    void invalidate(const ZuIntRect& rect);
    /// Draws the root's scene into the backing store and shows it (dc and update may be null).
    void paint(HDC dc, const RECT* update);
    LRESULT processMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

    ZuBackingStore& backingStore() { return m_store; }
    const ZuMouseEvent* lastMouseEvent() const { return m_lastMouse.get(); }

private:
    void send(ZuSceneEvent* event);
    void sendMouse(ZuMouseEvent* event);
    void fillMouse(ZuMouseEvent* event, LPARAM lParam, bool nonClient, WPARAM hitTest, int button);
    void mouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void nonClientMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void mouseMove(LPARAM lParam, bool nonClient, WPARAM hitTest);
    void press(LPARAM lParam, int button);
    void release(LPARAM lParam, int button);
    void nonClientRelease(LPARAM lParam, WPARAM hitTest, int button);
    LRESULT hitTest(LPARAM lParam);
    bool windowText(WPARAM wParam, LPARAM lParam, LRESULT* result);

    HWND m_hwnd = nullptr;
    ZuBackingStore m_store;
    ZuWindow* m_window = nullptr;
    ZuGraphicsView* m_root = nullptr;
    std::unique_ptr<ZuMouseEvent> m_lastMouse;
    bool m_layered = false;
    bool m_ncLeftPending = false;
    bool m_ncRightPending = false;
    bool m_pointerInNonClient = false;
    bool m_comInitialised = false;
    // The screen may not hold the whole backing store (not shown yet, just shown, resized): the next paint
    // draws and pushes the whole window, not only its update rectangle.
    bool m_wholePending = true;
};

#endif // ZUWINDOWADAPTER_P_H
