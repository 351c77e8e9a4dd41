#ifndef ZUMOUSEEVENTS_H
#define ZUMOUSEEVENTS_H

#include "zuevent.h"
#include "zugeometry.h"

#include <cstdint>

// A mouse event carries the pointer in five coordinate systems:
//   screen -> client (the window's client area) -> view (client mapped by the view) -> scene (view mapped
//   into the scene) -> item (scene mapped through the inverse of the target item's scene transform, rounded)
// and the button (1 left, 2 right, 4 middle, 0 none), whether the target was already searched for, and
// whether the message came from the non-client area with its hit-test code.
class ZuMouseEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuMouseEvent)

public:
    enum Button : int32_t
    {
        NoButton = 0,
        LeftButton = 1,
        RightButton = 2,
        MiddleButton = 4
    };

    ZuMouseEvent() = default;
    ZuMouseEvent(const ZuMouseEvent&) = default;
    ZuMouseEvent& operator=(const ZuMouseEvent&) = default;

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
    int32_t button() const { return m_button; }
    void setButton(int32_t button) { m_button = button; }
    bool isTargetSearched() const { return m_targetSearched; }
    void setTargetSearched(bool searched) { m_targetSearched = searched; }
    bool isNonClient() const { return m_nonClient; }
    void setNonClient(bool nonClient) { m_nonClient = nonClient; }
    int32_t nonClientHitTest() const { return m_nonClientHitTest; }

    void mapFromView(ZuGraphicsView* view) override;
    void mapToItem(ZuGraphicsItem* item) override;
    ZuGraphicsItem* targetItem(ZuGraphicsScene* scene) override;
    bool acceptsItem(ZuGraphicsItem* item) override;
    // The mouse rule's scan of the items under the scene point (rule 2), marking the event searched.
    ZuGraphicsItem* scanItemsAtPoint(ZuGraphicsScene* scene);
    void setNonClientHitTest(int32_t code) { m_nonClientHitTest = code; }

private:
    ZuIntPoint m_screenPoint;
    ZuIntPoint m_clientPoint;
    ZuIntPoint m_viewPoint;
    ZuIntPoint m_scenePoint;
    ZuIntPoint m_itemPoint;
    int32_t m_button = NoButton;
    bool m_targetSearched = false;
    bool m_nonClient = false;
    int32_t m_nonClientHitTest = 0;
};

// A copy of a mouse event delivered through the scene.
class ZuSceneMouseEvent : public ZuMouseEvent
{
    ZU_DECLARE_CLASS(ZuSceneMouseEvent)

public:
    ZuSceneMouseEvent() = default;
    explicit ZuSceneMouseEvent(const ZuMouseEvent& other) : ZuMouseEvent(other) {}
};

class ZuMouseDownEvent : public ZuMouseEvent
{
    ZU_DECLARE_CLASS(ZuMouseDownEvent)

public:
    ZuMouseDownEvent() = default;
};

class ZuMouseUpEvent : public ZuMouseEvent
{
    ZU_DECLARE_CLASS(ZuMouseUpEvent)

public:
    ZuMouseUpEvent() = default;
    explicit ZuMouseUpEvent(const ZuMouseEvent& other) : ZuMouseEvent(other) {}
};

class ZuMouseDbClickEvent : public ZuMouseEvent
{
    ZU_DECLARE_CLASS(ZuMouseDbClickEvent)

public:
    ZuMouseDbClickEvent() = default;
};

class ZuMouseHoverEvent : public ZuMouseEvent
{
    ZU_DECLARE_CLASS(ZuMouseHoverEvent)

public:
    ZuMouseHoverEvent() = default;
};

class ZuMouseLeaveEvent : public ZuMouseEvent
{
    ZU_DECLARE_CLASS(ZuMouseLeaveEvent)

public:
    ZuMouseLeaveEvent() = default;
};

// The wheel: the key state (low word of the message's wParam) and the signed delta (its high word).
class ZuMouseWheelEvent : public ZuMouseEvent
{
    ZU_DECLARE_CLASS(ZuMouseWheelEvent)

public:
    ZuMouseWheelEvent() = default;

    int32_t keyState() const { return m_keyState; }
    void setKeyState(int32_t state) { m_keyState = state; }
    double delta() const { return m_delta; }
    void setDelta(double delta) { m_delta = delta; }
    // True when the delta is below 1e-8, so a zero delta counts as down.
    bool isWheelDown() const { return m_delta < 1e-8; }
    bool isWheelUp() const { return !isWheelDown(); }

    ZuGraphicsItem* targetItem(ZuGraphicsScene* scene) override;
    bool acceptsItem(ZuGraphicsItem* item) override;

private:
    int32_t m_keyState = 0;
    double m_delta = 0;
};

// A move, with the movement since the previous mouse event of the window (in view coordinates).
class ZuMouseMoveEvent : public ZuMouseEvent
{
    ZU_DECLARE_CLASS(ZuMouseMoveEvent)

public:
    ZuMouseMoveEvent() = default;

    const ZuIntPoint& movement() const { return m_movement; }
    void setMovement(const ZuIntPoint& movement) { m_movement = movement; }

    ZuGraphicsItem* targetItem(ZuGraphicsScene* scene) override;

private:
    ZuIntPoint m_movement;
};

// A click on an item (a release on the item that was pressed, a keyboard accelerator or an accessible default
// action); always for its clicked item.
class ZuMouseClickedEvent : public ZuMouseEvent
{
    ZU_DECLARE_CLASS(ZuMouseClickedEvent)

public:
    ZuMouseClickedEvent() = default;
    explicit ZuMouseClickedEvent(ZuGraphicsItem* clickedItem) : m_clickedItem(clickedItem) {}

    ZuGraphicsItem* clickedItem() const { return m_clickedItem; }

    ZuGraphicsItem* targetItem(ZuGraphicsScene* scene) override;
    ZuGraphicsItem* resolveTarget(ZuGraphicsView* view) override;

private:
    ZuGraphicsItem* m_clickedItem = nullptr;
};

// A drop of a dragged item.
class ZuDragDropEvent : public ZuMouseEvent
{
    ZU_DECLARE_CLASS(ZuDragDropEvent)

public:
    ZuDragDropEvent() = default;

    ZuGraphicsItem* sourceItem() const { return m_source.get(); }
    template <class Item> void setSourceItem(Item* item) { m_source.reset(item); }
    void setSourceItem(std::nullptr_t) { m_source.reset(); }

    ZuGraphicsItem* targetItem(ZuGraphicsScene* scene) override;
    bool acceptsItem(ZuGraphicsItem* item) override;
    void copyFromMouseEvent(const ZuMouseEvent& other);
    void copyFromDragEvent(const class ZuSceneDragEvent& drag);

private:
    ZuGuardedPtr<ZuGraphicsItem> m_source;
};

#endif // ZUMOUSEEVENTS_H
