#ifndef ZUWINEVENTS_H
#define ZUWINEVENTS_H

#include "zuevent.h"
#include "zugeometry.h"
#include "zuwinhandles.h"

#include <cstdint>

class ZuWindow;

// Base of the events made from window messages. Unless a target is set they go to the scene's top-level
// frame window item.
class ZuWinEventBase : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuWinEventBase)

public:
    ZuWinEventBase() = default;

    ZuGraphicsItem* targetItem(ZuGraphicsScene* scene) override;
};

// WM_SIZE: delivered downwards (from the target to its descendants).
class ZuResizeEvent : public ZuWinEventBase
{
    ZU_DECLARE_CLASS(ZuResizeEvent)

public:
    ZuResizeEvent() : ZuResizeEvent(0, ZuRealSize(), ZuRealSize()) {}
    // The size type is the message's wParam (0-4).
    ZuResizeEvent(int32_t sizeType, const ZuRealSize& windowSize, const ZuRealSize& clientSize);

    ZuWindowHandle windowHandle() const { return m_hwnd; }
    void setWindowHandle(ZuWindowHandle hwnd) { m_hwnd = hwnd; }
    int32_t sizeType() const { return m_sizeType; }
    const ZuRealSize& windowSize() const { return m_windowSize; }
    const ZuRealSize& clientSize() const { return m_clientSize; }

    bool acceptsItem(ZuGraphicsItem* item) override;
    // The window's rectangle on the screen (null until set).
    const ZuIntRect& windowRect() const { return m_windowRect; }
    void setWindowRect(const ZuIntRect& rect) { m_windowRect = rect; }

private:
    ZuWindowHandle m_hwnd = nullptr;
    int32_t m_sizeType = 0;
    ZuRealSize m_windowSize;
    ZuRealSize m_clientSize;
    ZuIntRect m_windowRect;
};

// WM_MOVE: the window's new position with its size.
class ZuMoveEvent : public ZuWinEventBase
{
    ZU_DECLARE_CLASS(ZuMoveEvent)

public:
    ZuMoveEvent() = default;

    const ZuIntRect& windowRect() const { return m_windowRect; }
    void setWindowRect(const ZuIntRect& rect) { m_windowRect = rect; }

private:
    ZuIntRect m_windowRect;
};

// WM_SHOWWINDOW, with the window's root item.
class ZuWinOnShowEvent : public ZuWinEventBase
{
    ZU_DECLARE_CLASS(ZuWinOnShowEvent)

public:
    ZuWinOnShowEvent() = default;

    ZuWindowHandle windowHandle() const { return m_hwnd; }
    void setWindowHandle(ZuWindowHandle hwnd) { m_hwnd = hwnd; }
    ZuGraphicsItem* item() const { return m_item.get(); }
    template <class Item> void setItem(Item* item) { m_item.reset(item); }
    int32_t show() const { return m_show; }
    void setShow(int32_t show) { m_show = show; }
    // The native window the message came to, guarded: it reads null once a handler has deleted the window.
    ZuWindow* window() const { return m_window.get(); }
    template <class Window> void setWindow(Window* window) { m_window.reset(window); }

private:
    ZuWindowHandle m_hwnd = nullptr;
    ZuGuardedPtr<ZuGraphicsItem> m_item;
    ZuGuardedPtr<ZuWindow> m_window;
    int32_t m_show = 1;
};

class ZuWinEvent : public ZuWinEventBase
{
    ZU_DECLARE_CLASS(ZuWinEvent)

public:
    ZuWinEvent() = default;

    ZuWindowHandle windowHandle() const { return m_hwnd; }
    void setWindowHandle(ZuWindowHandle hwnd) { m_hwnd = hwnd; }

private:
    ZuWindowHandle m_hwnd = nullptr;
};

// WM_NCHITTEST: the point in every coordinate system and the hit-test code answered to Windows (HTCLIENT, 1,
// unless a handler changes it).
class ZuNcHitTestEvent : public ZuWinEvent
{
    ZU_DECLARE_CLASS(ZuNcHitTestEvent)

public:
    ZuNcHitTestEvent() = default;

    const ZuIntRect& windowRect() const { return m_windowRect; }
    void setWindowRect(const ZuIntRect& rect) { m_windowRect = rect; }
    const ZuIntPoint& screenPoint() const { return m_screenPoint; }
    void setScreenPoint(const ZuIntPoint& p) { m_screenPoint = p; }
    const ZuIntPoint& clientPoint() const { return m_clientPoint; }
    void setClientPoint(const ZuIntPoint& p) { m_clientPoint = p; }
    const ZuIntPoint& viewPoint() const { return m_viewPoint; }
    void setViewPoint(const ZuIntPoint& p) { m_viewPoint = p; }
    const ZuIntPoint& scenePoint() const { return m_scenePoint; }
    void setScenePoint(const ZuIntPoint& p) { m_scenePoint = p; }
    const ZuIntPoint& itemPoint() const { return m_itemPoint; }
    void setItemPoint(const ZuIntPoint& p) { m_itemPoint = p; }
    int32_t result() const { return m_result; }
    void setResult(int32_t result) { m_result = result; }
    bool isTargetSearched() const { return m_targetSearched; }
    void setTargetSearched(bool searched) { m_targetSearched = searched; }

    void mapFromView(ZuGraphicsView* view) override;
    void mapToItem(ZuGraphicsItem* item) override;
    ZuGraphicsItem* targetItem(ZuGraphicsScene* scene) override;
    bool acceptsItem(ZuGraphicsItem* item) override;

private:
    ZuIntRect m_windowRect;
    ZuIntPoint m_screenPoint;
    ZuIntPoint m_clientPoint;
    ZuIntPoint m_viewPoint;
    ZuIntPoint m_scenePoint;
    ZuIntPoint m_itemPoint;
    int32_t m_result = 1; // HTCLIENT
    bool m_targetSearched = false;
};

// WM_COMMAND and WM_SYSCOMMAND: the message's parameters and the result answered to Windows (1 unless set).
class ZuWinCommandEventBase : public ZuWinEventBase
{
    ZU_DECLARE_CLASS(ZuWinCommandEventBase)

public:
    ZuWinCommandEventBase() = default;

    ZuWParam wParam() const { return m_wParam; }
    void setWParam(ZuWParam wParam) { m_wParam = wParam; }
    ZuLParam lParam() const { return m_lParam; }
    void setLParam(ZuLParam lParam) { m_lParam = lParam; }
    ZuLResult result() const { return m_result; }
    void setResult(ZuLResult result) { m_result = result; }
    int32_t extra() const { return m_extra; }
    void setExtra(int32_t extra) { m_extra = extra; }

private:
    ZuWParam m_wParam = 0;
    ZuLParam m_lParam = 0;
    ZuLResult m_result = 1;
    int32_t m_extra = 0;
};

class ZuWinCommandEvent : public ZuWinCommandEventBase
{
    ZU_DECLARE_CLASS(ZuWinCommandEvent)

public:
    ZuWinCommandEvent() = default;
};

class ZuWinSysCommandEvent : public ZuWinCommandEventBase
{
    ZU_DECLARE_CLASS(ZuWinSysCommandEvent)

public:
    ZuWinSysCommandEvent() = default;
};

// Any other window message (every message at or above WM_USER reaches the frame window item this way); the
// result is answered to Windows when the event is accepted.
class ZuWindowEvent : public ZuWinEventBase
{
    ZU_DECLARE_CLASS(ZuWindowEvent)

public:
    ZuWindowEvent() = default;

    ZuWindowHandle windowHandle() const { return m_hwnd; }
    void setWindowHandle(ZuWindowHandle hwnd) { m_hwnd = hwnd; }
    ZuMessageId message() const { return m_message; }
    void setMessage(ZuMessageId message) { m_message = message; }
    ZuWParam wParam() const { return m_wParam; }
    void setWParam(ZuWParam wParam) { m_wParam = wParam; }
    ZuLParam lParam() const { return m_lParam; }
    void setLParam(ZuLParam lParam) { m_lParam = lParam; }
    ZuLResult result() const { return m_result; }
    void setResult(ZuLResult result) { m_result = result; }

private:
    ZuWindowHandle m_hwnd = nullptr;
    ZuMessageId m_message = 0;
    ZuWParam m_wParam = 0;
    ZuLParam m_lParam = 0;
    ZuLResult m_result = 0;
};

// A mouse message of the non-client area handed to the client side.
class ZuMouseNcToClientEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuMouseNcToClientEvent)

public:
    ZuMouseNcToClientEvent() = default;
};

#endif // ZUWINEVENTS_H
