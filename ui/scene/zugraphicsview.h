#ifndef ZUGRAPHICSVIEW_H
#define ZUGRAPHICSVIEW_H

// ZuGraphicsView: shows a scene in a native window. It maps between scene, view and device (the window's
// client area) coordinates - the identity in this system, since both rectangles are the client rectangle -
// hands the window's events to the propagator as the window's root view, turns each flush of the scene into
// one window invalidation (the union of the changed rectangles, kept as the pending rectangle) and paints
// the exposed part by asking the scene to draw. A partial paint inside the pending rectangle is widened to
// the whole pending rectangle. GUI thread.

#include "zucolor.h"
#include "zugeometry.h"
#include "zurtti.h"
#include "zusharedvector.h"
#include "zutransform.h"
#include "zutreeobject.h"

#include <cstdint>

class ZuGraphicsItem;
class ZuGraphicsScene;
class ZuPainter;
class ZuSceneEvent;
class ZuViewEventHandler;
class ZuWindow;

class ZuGraphicsView : public ZuTreeObject, public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuGraphicsView)

public:
    enum ViewFlag : uint32_t
    {
        SceneIdentity = 1u << 0,
        DeviceIdentity = 1u << 1,
        OwnsWindow = 1u << 2
    };

    explicit ZuGraphicsView(ZuTreeObject* receiver = nullptr);
    ZuGraphicsView(ZuGraphicsScene* scene, ZuTreeObject* receiver, ZuWindow* window);
    ~ZuGraphicsView() override;

    ZuGraphicsScene* scene() const { return m_scene; }
    void setScene(ZuGraphicsScene* scene);
    ZuWindow* window() const { return m_window; }
    void setWindow(ZuWindow* window);
    /// Makes an owned window on first use, shows it at rect (inclusive) and fits the view to its client area.
    int showWindow(int command, const ZuIntRect& rect);
    void syncRectsToWindow();
    uint32_t viewFlags() const { return m_flags; }

    const ZuRealRect& visibleSceneRect() const { return m_visibleSceneRect; }
    void setVisibleSceneRect(const ZuRealRect& rect);
    const ZuRealRect& viewportRect() const { return m_viewportRect; }
    void setViewportRect(const ZuRealRect& rect);
    int32_t aspectMode() const { return m_aspectMode; }
    void setAspectMode(int32_t mode) { m_aspectMode = mode; }
    const ZuColor& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const ZuColor& color) { m_backgroundColor = color; }
    const ZuIntRect& pendingUpdateRect() const { return m_pendingUpdateRect; }

    ZuIntPoint mapToScene(const ZuIntPoint& p) const;
    ZuRealRect mapRectToScene(const ZuRealRect& r) const;
    ZuIntPoint mapFromScene(const ZuIntPoint& p) const;
    ZuRealRect mapRectFromScene(const ZuRealRect& r) const;
    ZuIntPoint mapToDevice(const ZuIntPoint& p) const;
    ZuRealRect mapRectToDevice(const ZuRealRect& r) const;
    ZuIntPoint mapFromDevice(const ZuIntPoint& p) const;
    ZuRealRect mapRectFromDevice(const ZuRealRect& r) const;
    // Between view coordinates and the screen, through the window's client area (device coordinates as they
    // are while the view has no native window).
    ZuIntPoint mapToScreen(const ZuIntPoint& p) const;
    ZuIntPoint mapFromScreen(const ZuIntPoint& p) const;

    bool sendEvent(ZuSceneEvent* event);
    bool sendEventTo(ZuGraphicsItem* target, ZuSceneEvent* event);
    ZuViewEventHandler* eventHandler() const { return m_eventHandler; }
    void setEventHandler(ZuViewEventHandler* handler);

    void queueUpdate(const ZuSharedVector<ZuRealRect>& sceneRects);
    void drawViewPort(ZuPainter* painter, const ZuRealRect& exposed);

    // Where an invalidation goes when the view has no native window to take it (tests record it here).
    using InvalidateHook = void (*)(ZuGraphicsView* view, const ZuIntRect& rect);
    void setInvalidateHook(InvalidateHook hook) { m_invalidateHook = hook; }

private:
    void updateMapping();

    uint32_t m_flags = SceneIdentity | DeviceIdentity;
    ZuGraphicsScene* m_scene = nullptr;
    ZuWindow* m_window = nullptr;
    ZuViewEventHandler* m_eventHandler = nullptr;
    ZuRealRect m_visibleSceneRect;
    ZuRealRect m_viewportRect;
    ZuTransform m_viewToScene;
    ZuTransform m_viewToDevice;
    int32_t m_aspectMode = 1;
    ZuColor m_backgroundColor{0, 0, 0, 0};
    ZuIntRect m_pendingUpdateRect;
    InvalidateHook m_invalidateHook = nullptr;
};

#endif // ZUGRAPHICSVIEW_H
