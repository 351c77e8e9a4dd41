// The scene-event operations that need the scene, its items and views: coordinate mapping, the target rules
// (which item receives an event) and which items accept which events.

#include "zudragevents.h"
#include "zuevent.h"
#include "zufocusevents.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zuhoverevents.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zuwidgetitem.h"
#include "zuwinevents.h"

namespace
{

ZuIntPoint itemPointOf(ZuGraphicsItem* item, const ZuIntPoint& scenePoint)
{
    return item ? item->mapIntPointFromScene(scenePoint) : scenePoint;
}

// The hit search: the topmost item at the point that accepts the event, unless an item that stops the search
// lies above it.
ZuGraphicsItem* hitItem(ZuSceneEvent* event, ZuGraphicsScene* scene, const ZuIntPoint& point)
{
    if (!scene)
        return nullptr;
    const ZuItemList items = scene->itemsAtPoint(point);
    for (ZuGraphicsItem* item : items.constVector())
    {
        if (event->acceptsItem(item))
            return item;
        if (item->testItemFlag(ZuGraphicsItem::ItemStopsHitSearch))
            break;
    }
    return nullptr;
}

} // namespace

// ---- base --------------------------------------------------------------------------------------------------

void ZuSceneEvent::mapFromView(ZuGraphicsView*) {}
void ZuSceneEvent::mapToItem(ZuGraphicsItem*) {}

ZuGraphicsItem* ZuSceneEvent::targetItem(ZuGraphicsScene*)
{
    return target();
}

ZuGraphicsItem* ZuSceneEvent::resolveTarget(ZuGraphicsView* view)
{
    mapFromView(view);
    return targetItem(view ? view->scene() : nullptr);
}

bool ZuSceneEvent::acceptsItem(ZuGraphicsItem*)
{
    return true;
}

bool ZuEventAcceptedEvent::acceptsItem(ZuGraphicsItem*)
{
    return false;
}

// ---- mouse -------------------------------------------------------------------------------------------------

void ZuMouseEvent::mapFromView(ZuGraphicsView* view)
{
    if (view)
        setScenePoint(view->mapToScene(viewPoint()));
}

void ZuMouseEvent::mapToItem(ZuGraphicsItem* item)
{
    setItemPoint(itemPointOf(item, scenePoint()));
}

bool ZuMouseEvent::acceptsItem(ZuGraphicsItem* item)
{
    return item && (button() == 0 || (item->clickButtons() & static_cast<uint32_t>(button())) != 0);
}

ZuGraphicsItem* ZuMouseEvent::scanItemsAtPoint(ZuGraphicsScene* scene)
{
    if (ZuGraphicsItem* hit = hitItem(this, scene, scenePoint()))
        setTarget(hit);
    setTargetSearched(true);
    return target();
}

ZuGraphicsItem* ZuMouseEvent::targetItem(ZuGraphicsScene* scene)
{
    if (scene && scene->activeItem())
        return scene->activeItem();
    if (target())
        return target();
    if (isTargetSearched())
        return nullptr;
    return scanItemsAtPoint(scene);
}

ZuGraphicsItem* ZuMouseMoveEvent::targetItem(ZuGraphicsScene* scene)
{
    if (scene && scene->activeItem())
        return scene->activeItem();
    if (target())
        return target();
    if (isTargetSearched())
        return nullptr;
    if (scene && scene->hoverItem())
    {
        setTarget(scene->hoverItem());
        return target();
    }
    return scanItemsAtPoint(scene);
}

ZuGraphicsItem* ZuMouseWheelEvent::targetItem(ZuGraphicsScene* scene)
{
    if (scene && scene->activeItem())
        return scene->activeItem();
    if (target())
        return target();
    if (!isTargetSearched())
    {
        if (scene && scene->focusItem())
            setTarget(scene->focusItem());
        else
            setTargetSearched(true);
    }
    return target();
}

bool ZuMouseWheelEvent::acceptsItem(ZuGraphicsItem* item)
{
    return item && item->testItemFlag(ZuGraphicsItem::ItemFocusable);
}

ZuGraphicsItem* ZuMouseClickedEvent::targetItem(ZuGraphicsScene*)
{
    return clickedItem();
}

ZuGraphicsItem* ZuMouseClickedEvent::resolveTarget(ZuGraphicsView*)
{
    return clickedItem();
}

ZuGraphicsItem* ZuDragDropEvent::targetItem(ZuGraphicsScene* scene)
{
    if (target())
        return target();
    if (isTargetSearched())
        return nullptr;
    return scanItemsAtPoint(scene);
}

bool ZuDragDropEvent::acceptsItem(ZuGraphicsItem* item)
{
    return item && item != sourceItem() && item->testState(ZuGraphicsItem::StateAcceptsDrops) &&
           item->isVisible() && item->isEnabled();
}

void ZuDragDropEvent::copyFromMouseEvent(const ZuMouseEvent& other)
{
    setScreenPoint(other.screenPoint());
    setClientPoint(other.clientPoint());
    setScenePoint(other.scenePoint());
    setViewPoint(other.viewPoint());
    setButton(other.button());
}

void ZuDragDropEvent::copyFromDragEvent(const ZuSceneDragEvent& drag)
{
    setScreenPoint(drag.screenPoint());
    setClientPoint(drag.clientPoint());
    setViewPoint(drag.viewPoint());
    setScenePoint(drag.scenePoint());
    setButton(drag.button());
}

// ---- keys, hover, focus, drags -----------------------------------------------------------------------------

namespace
{

ZuGraphicsItem* keyTarget(ZuSceneEvent* event, ZuGraphicsScene* scene)
{
    if (scene && scene->keyGrabberItem())
        return scene->keyGrabberItem();
    if (event->target())
        return event->target();
    return scene ? scene->focusItem() : nullptr;
}

bool keyAccepts(ZuGraphicsItem* item)
{
    ZuGraphicsScene* scene = item ? item->scene() : nullptr;
    if (!scene)
        return false;
    ZuGraphicsItem* focus = scene->focusItem();
    return (focus && (focus == item || focus == item->focusProxy())) || scene->activeItem() == item;
}

} // namespace

ZuGraphicsItem* ZuKeyEvent::targetItem(ZuGraphicsScene* scene)
{
    return keyTarget(this, scene);
}

bool ZuKeyEvent::acceptsItem(ZuGraphicsItem* item)
{
    return keyAccepts(item);
}

ZuGraphicsItem* ZuCharEvent::targetItem(ZuGraphicsScene* scene)
{
    return keyTarget(this, scene);
}

bool ZuCharEvent::acceptsItem(ZuGraphicsItem* item)
{
    return keyAccepts(item);
}

bool ZuHoverEvent::acceptsItem(ZuGraphicsItem* item)
{
    return item && item->testItemFlag(ZuGraphicsItem::ItemAcceptsHover);
}

bool ZuFocusEvent::acceptsItem(ZuGraphicsItem* item)
{
    return item && item->testItemFlag(ZuGraphicsItem::ItemFocusable);
}

bool ZuSceneDragEvent::acceptsItem(ZuGraphicsItem* item)
{
    return item && item->testItemFlag(ZuGraphicsItem::ItemCaptionArea);
}

void ZuSceneDragEvent::copyFromMouseEvent(ZuMouseEvent* mouseEvent)
{
    if (!mouseEvent)
        return;
    ZuGraphicsView* view = mouseEvent->view();
    mouseEvent->mapFromView(view);
    setView(view);
    setButton(mouseEvent->button());
    setScreenPoint(mouseEvent->screenPoint());
    setClientPoint(mouseEvent->clientPoint());
    setViewPoint(mouseEvent->viewPoint());
    setScenePoint(mouseEvent->scenePoint());
}

// ---- window events -----------------------------------------------------------------------------------------

ZuGraphicsItem* ZuWinEventBase::targetItem(ZuGraphicsScene* scene)
{
    if (!target() && scene)
    {
        ZuGraphicsItem* frame = scene->trackedItem(ZuGraphicsScene::FrameWindowItem);
        if (frame && frame->isInstanceOfNamed(ZuString("ZuFrameWindow")))
            setTarget(frame);
    }
    return target();
}

bool ZuResizeEvent::acceptsItem(ZuGraphicsItem* item)
{
    return item && item->isVisible();
}

void ZuNcHitTestEvent::mapFromView(ZuGraphicsView* view)
{
    if (view)
        setScenePoint(view->mapToScene(viewPoint()));
}

void ZuNcHitTestEvent::mapToItem(ZuGraphicsItem* item)
{
    setItemPoint(itemPointOf(item, scenePoint()));
}

ZuGraphicsItem* ZuNcHitTestEvent::targetItem(ZuGraphicsScene* scene)
{
    if (target())
        return target();
    if (isTargetSearched())
        return nullptr;
    if (ZuGraphicsItem* hit = hitItem(this, scene, scenePoint()))
        setTarget(hit);
    setTargetSearched(true);
    return target();
}

bool ZuNcHitTestEvent::acceptsItem(ZuGraphicsItem* item)
{
    return zuIsKindOf<ZuWidgetItem>(item);
}
