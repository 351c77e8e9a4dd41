#ifndef ZUPAINTEVENTS_H
#define ZUPAINTEVENTS_H

#include "zuevent.h"
#include "zugeometry.h"

class ZuPainter;
class ZuWindow;

// Painting of an item: the exposed rectangle and the painter to draw with.
class ZuPaintEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuPaintEvent)

public:
    ZuPaintEvent() = default;

    ZuGraphicsItem* item() const { return m_item.get(); }
    template <class Item> void setItem(Item* item) { m_item.reset(item); }
    const ZuRealRect& exposedRect() const { return m_exposedRect; }
    void setExposedRect(const ZuRealRect& rect) { m_exposedRect = rect; }
    ZuPainter* painter() const { return m_painter; }
    void setPainter(ZuPainter* painter) { m_painter = painter; }

private:
    ZuGuardedPtr<ZuGraphicsItem> m_item;
    ZuRealRect m_exposedRect;
    ZuPainter* m_painter = nullptr;
};

// Erasing the background of an item's rectangle.
class ZuEraseBkgndEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuEraseBkgndEvent)

public:
    ZuEraseBkgndEvent() = default;

    ZuGraphicsItem* item() const { return m_item.get(); }
    template <class Item> void setItem(Item* item) { m_item.reset(item); }
    const ZuRealRect& rect() const { return m_rect; }
    void setRect(const ZuRealRect& rect) { m_rect = rect; }
    // The native window the message came to, guarded: it reads null once a handler has deleted the window.
    ZuWindow* window() const { return m_window.get(); }
    template <class Window> void setWindow(Window* window) { m_window.reset(window); }

private:
    ZuGuardedPtr<ZuGraphicsItem> m_item;
    ZuRealRect m_rect;
    ZuGuardedPtr<ZuWindow> m_window;
};

#endif // ZUPAINTEVENTS_H
