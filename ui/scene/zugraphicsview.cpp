#include "zugraphicsview.h"

#include "zudebugstream.h"
#include "zuevent.h"
#include "zueventhandler.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zupainter.h"
#include "zuwindow.h"

#include <windows.h>

#include <algorithm>

ZU_IMPLEMENT_CLASS(ZuGraphicsView, ZuRttiObject, 'ZGVW')

namespace
{

// "( left, top, right, bottom )".
void writeRect(ZuDebugStream& stream, const ZuIntRect& r)
{
    stream << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

} // namespace

ZuGraphicsView::ZuGraphicsView(ZuTreeObject* receiver) : ZuTreeObject(receiver) {}

ZuGraphicsView::ZuGraphicsView(ZuGraphicsScene* scene, ZuTreeObject* receiver, ZuWindow* window)
    : ZuTreeObject(receiver)
{
    setScene(scene);
    setWindow(window);
}

ZuGraphicsView::~ZuGraphicsView()
{
    delete m_eventHandler;
    m_eventHandler = nullptr;
    setScene(nullptr);
    if (m_window && m_window->rootView() == this)
        m_window->setRootView(nullptr);
    if (m_flags & OwnsWindow)
        delete m_window;
    m_window = nullptr;
}

void ZuGraphicsView::setScene(ZuGraphicsScene* scene)
{
    if (scene == m_scene)
        return;
    if (m_scene)
        m_scene->detachView(this);
    m_scene = scene;
    if (scene)
        scene->attachView(this);
}

void ZuGraphicsView::setWindow(ZuWindow* window)
{
    if (window == m_window)
        return;
    if (m_window && m_window->rootView() == this)
        m_window->setRootView(nullptr);
    if (m_flags & OwnsWindow)
    {
        delete m_window;
        m_flags &= ~OwnsWindow;
    }
    m_window = window;
    if (window)
        window->setRootView(this);
}

int ZuGraphicsView::showWindow(int command, const ZuIntRect& rect)
{
    if (!m_window)
    {
        setWindow(new ZuWindow());
        m_flags |= OwnsWindow;
    }
    // A handler of the show may delete the window's owner, and this view with it.
    const ZuGuardedPtr<ZuGraphicsView> alive(this);
    const int result = m_window->show(command, rect);
    if (!alive.isNull())
        syncRectsToWindow();
    return result;
}

void ZuGraphicsView::syncRectsToWindow()
{
    if (!m_window)
        return;
    const ZuRealRect client(0, 0, m_window->clientWidth(), m_window->clientHeight());
    if (m_visibleSceneRect.isNull())
        setVisibleSceneRect(client);
    if (m_viewportRect.isNull())
        setViewportRect(client);
}

void ZuGraphicsView::setVisibleSceneRect(const ZuRealRect& rect)
{
    if (fuzzyEqualRects(rect, m_visibleSceneRect))
        return;
    m_visibleSceneRect = rect;
    updateMapping();
}

void ZuGraphicsView::setViewportRect(const ZuRealRect& rect)
{
    if (fuzzyEqualRects(rect, m_viewportRect))
        return;
    m_viewportRect = rect;
    updateMapping();
}

void ZuGraphicsView::updateMapping()
{
    if (m_visibleSceneRect.isNull() || m_viewportRect.isNull() || m_viewportRect.width == 0 ||
        m_viewportRect.height == 0)
        return;
    m_flags &= ~(SceneIdentity | DeviceIdentity);
    double sx = m_visibleSceneRect.width / m_viewportRect.width;
    double sy = m_visibleSceneRect.height / m_viewportRect.height;
    if (m_aspectMode == 1)
        sx = sy = std::min(sx, sy);
    else if (m_aspectMode == 2)
        sx = sy = std::max(sx, sy);
    // View coordinates are the viewport's: the scene is the view scaled and moved by the visible origin,
    // the device the view moved by the viewport origin; both are the identity for equal rectangles at 0.
    m_viewToScene = ZuTransform(sx, 0, 0, 0, sy, 0, m_visibleSceneRect.x - m_viewportRect.x * sx,
                                m_visibleSceneRect.y - m_viewportRect.y * sy, 1);
    m_viewToDevice = ZuTransform::fromTranslate(0, 0);
}

ZuIntPoint ZuGraphicsView::mapToScene(const ZuIntPoint& p) const
{
    return (m_flags & SceneIdentity) ? p : m_viewToScene.mapIntPoint(p);
}

ZuRealRect ZuGraphicsView::mapRectToScene(const ZuRealRect& r) const
{
    return (m_flags & SceneIdentity) ? r : m_viewToScene.mapRect(r);
}

ZuIntPoint ZuGraphicsView::mapFromScene(const ZuIntPoint& p) const
{
    return (m_flags & SceneIdentity) ? p : m_viewToScene.inverted().mapIntPoint(p);
}

ZuRealRect ZuGraphicsView::mapRectFromScene(const ZuRealRect& r) const
{
    return (m_flags & SceneIdentity) ? r : m_viewToScene.inverted().mapRect(r);
}

ZuIntPoint ZuGraphicsView::mapToDevice(const ZuIntPoint& p) const
{
    return (m_flags & DeviceIdentity) ? p : m_viewToDevice.mapIntPoint(p);
}

ZuRealRect ZuGraphicsView::mapRectToDevice(const ZuRealRect& r) const
{
    return (m_flags & DeviceIdentity) ? r : m_viewToDevice.mapRect(r);
}

ZuIntPoint ZuGraphicsView::mapFromDevice(const ZuIntPoint& p) const
{
    return (m_flags & DeviceIdentity) ? p : m_viewToDevice.inverted().mapIntPoint(p);
}

ZuRealRect ZuGraphicsView::mapRectFromDevice(const ZuRealRect& r) const
{
    return (m_flags & DeviceIdentity) ? r : m_viewToDevice.inverted().mapRect(r);
}

ZuIntPoint ZuGraphicsView::mapToScreen(const ZuIntPoint& p) const
{
    const ZuIntPoint device = mapToDevice(p);
    POINT screen = {device.x, device.y};
    if (HWND hwnd = m_window ? m_window->hwnd() : nullptr)
        ClientToScreen(hwnd, &screen);
    return ZuIntPoint(screen.x, screen.y);
}

ZuIntPoint ZuGraphicsView::mapFromScreen(const ZuIntPoint& p) const
{
    POINT client = {p.x, p.y};
    if (HWND hwnd = m_window ? m_window->hwnd() : nullptr)
        ScreenToClient(hwnd, &client);
    return mapFromDevice(ZuIntPoint(client.x, client.y));
}

bool ZuGraphicsView::sendEvent(ZuSceneEvent* event)
{
    if (!event)
        return false;
    if (ZuEventPropagator* propagator = ZuEventPropagator::instance())
        propagator->sendEvent(this, event);
    return event->isAccepted();
}

bool ZuGraphicsView::sendEventTo(ZuGraphicsItem* target, ZuSceneEvent* event)
{
    if (!event)
        return false;
    event->setTarget(target);
    return sendEvent(event);
}

void ZuGraphicsView::setEventHandler(ZuViewEventHandler* handler)
{
    if (handler == m_eventHandler)
        return;
    delete m_eventHandler;
    m_eventHandler = handler;
}

void ZuGraphicsView::queueUpdate(const ZuSharedVector<ZuRealRect>& sceneRects)
{
    const ZuIntRect visible = m_visibleSceneRect.toIntRect();
    ZuIntRect united = m_pendingUpdateRect;
    bool any = false;
    for (const ZuRealRect& r : sceneRects.constVector())
    {
        const ZuIntRect device = mapRectToDevice(mapRectFromScene(r)).toIntRect();
        if (!device.intersects(visible))
            continue;
        united = united.isNull() ? device : united.united(device);
        any = true;
    }
    if (!any)
        return;
    m_pendingUpdateRect = united;
    if (m_window && m_window->hwnd())
        m_window->invalidateRect(united.left, united.top, united.right, united.bottom);
    else if (m_invalidateHook)
        m_invalidateHook(this, united);
}

void ZuGraphicsView::drawViewPort(ZuPainter* painter, const ZuRealRect& exposedRect)
{
    if (!m_scene || !painter)
        return;
    ZuRealRect exposed = exposedRect.isNull() ? m_visibleSceneRect : exposedRect;
    const ZuIntRect exposedInt = exposed.toIntRect();
    if (!m_pendingUpdateRect.isEmpty() && !fuzzyEqualRects(exposed, m_visibleSceneRect) &&
        exposedInt != m_pendingUpdateRect && m_pendingUpdateRect.contains(exposedInt))
    {
        ZuDebugStream() << "ZuGraphicsView::drawViewPort hi jack upateRect: ";
        ZuDebugStream line;
        writeRect(line, exposedInt);
        line << " to ";
        writeRect(line, m_pendingUpdateRect);
        exposed = ZuRealRect::fromIntRect(m_pendingUpdateRect);
    }
    m_pendingUpdateRect = ZuIntRect();
    bool saved = false;
    if (!fuzzyEqualRects(exposed, m_visibleSceneRect))
    {
        painter->save();
        saved = true;
        painter->setClipRect(exposed.toIntRect(), ZuBackingStore::ClipReplace);
    }
    if (m_backgroundColor.alpha() != 0)
        painter->fillRect(ZuRealRect::fromIntRect(exposed.toIntRect()), m_backgroundColor);
    const ZuRealRect sceneRect = mapRectToScene(mapRectFromDevice(exposed));
    ZuTransform multiplier;
    const bool identity = (m_flags & SceneIdentity) && (m_flags & DeviceIdentity);
    if (!identity)
        multiplier = m_viewToScene.inverted() * m_viewToDevice;
    m_scene->drawItems(painter, identity ? nullptr : &multiplier, sceneRect);
    if (saved)
        painter->restore();
}
