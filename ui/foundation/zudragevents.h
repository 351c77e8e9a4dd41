#ifndef ZUDRAGEVENTS_H
#define ZUDRAGEVENTS_H

#include "zuevent.h"
#include "zugeometry.h"

class ZuMouseEvent;

#include <cstdint>

// A drag of an item by its caption area: the dragged item is the target; the pointer in screen, client, view
// and scene coordinates and the button come from the mouse event that drives the drag.
class ZuSceneDragEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuSceneDragEvent)

public:
    ZuSceneDragEvent() = default;
    template <class Item> explicit ZuSceneDragEvent(Item* draggedItem) { setTarget(draggedItem); }

    const ZuIntPoint& screenPoint() const { return m_screenPoint; }
    void setScreenPoint(const ZuIntPoint& p) { m_screenPoint = p; }
    const ZuIntPoint& clientPoint() const { return m_clientPoint; }
    void setClientPoint(const ZuIntPoint& p) { m_clientPoint = p; }
    const ZuIntPoint& viewPoint() const { return m_viewPoint; }
    void setViewPoint(const ZuIntPoint& p) { m_viewPoint = p; }
    const ZuIntPoint& scenePoint() const { return m_scenePoint; }
    void setScenePoint(const ZuIntPoint& p) { m_scenePoint = p; }
    int32_t button() const { return m_button; }
    void setButton(int32_t button) { m_button = button; }

    bool acceptsItem(ZuGraphicsItem* item) override;
    // Takes the mouse event's view (letting the mouse event map its scene point from it), button and points.
    virtual void copyFromMouseEvent(ZuMouseEvent* mouseEvent);

private:
    ZuIntPoint m_screenPoint;
    ZuIntPoint m_clientPoint;
    ZuIntPoint m_viewPoint;
    ZuIntPoint m_scenePoint;
    int32_t m_button = 0;
};

class ZuDragStartEvent : public ZuSceneDragEvent
{
    ZU_DECLARE_CLASS(ZuDragStartEvent)

public:
    ZuDragStartEvent() = default;
    template <class Item> explicit ZuDragStartEvent(Item* draggedItem) : ZuSceneDragEvent(draggedItem) {}
};

class ZuDragEndEvent : public ZuSceneDragEvent
{
    ZU_DECLARE_CLASS(ZuDragEndEvent)

public:
    ZuDragEndEvent() = default;
    template <class Item> explicit ZuDragEndEvent(Item* draggedItem) : ZuSceneDragEvent(draggedItem) {}
};

// A step of a drag: the movement since the last step and the current scene point.
class ZuDragMoveEvent : public ZuSceneDragEvent
{
    ZU_DECLARE_CLASS(ZuDragMoveEvent)

public:
    ZuDragMoveEvent() = default;
    template <class Item>
    ZuDragMoveEvent(Item* draggedItem, const ZuIntPoint& scenePoint, const ZuIntPoint& movement)
        : ZuSceneDragEvent(draggedItem), m_movement(movement), m_currentScenePoint(scenePoint)
    {
    }

    const ZuIntPoint& movement() const { return m_movement; }
    const ZuIntPoint& currentScenePoint() const { return m_currentScenePoint; }

private:
    ZuIntPoint m_movement;
    ZuIntPoint m_currentScenePoint;
};

#endif // ZUDRAGEVENTS_H
