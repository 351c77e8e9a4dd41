#include "zudefaulthandlers.h"

#include "zudragevents.h"
#include "zugraphicsitem.h"
#include "zugraphicsview.h"
#include "zuguardedptr.h"
#include "zuhoverevents.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zupaintevents.h"
#include "zuwinevents.h"

#include <vector>

ZU_IMPLEMENT_CLASS(ZuDefaultSceneEventHandler, ZuSceneEventHandler, 'DSEH')
ZU_IMPLEMENT_CLASS(ZuDefaultViewEventHandler, ZuViewEventHandler, 'DVEH')

ZU_REGISTER_CLASS(ZuDefaultSceneEventHandler)
ZU_REGISTER_CLASS(ZuDefaultViewEventHandler)

// ---- scene handler -----------------------------------------------------------------------------------------

void ZuDefaultSceneEventHandler::handleEvent(ZuEvent* event)
{
    if (!event || event->isAccepted())
        return;
    const ZuRttiClass* c = event->eventClass();
    if (event->isA(ZuMouseEvent::staticRttiClass()))
    {
        if (c == ZuMouseMoveEvent::staticRttiClass()) mouseMove(event);
        else if (c == ZuMouseDownEvent::staticRttiClass()) mouseDown(event);
        else if (c == ZuMouseUpEvent::staticRttiClass()) mouseUp(event);
        else if (c == ZuMouseWheelEvent::staticRttiClass()) mouseWheel(event);
    }
    else if (event->isA(ZuKeyEvent::staticRttiClass()))
    {
        if (c == ZuKeyDownEvent::staticRttiClass()) keyDown(event);
        else if (c == ZuKeyUpEvent::staticRttiClass()) keyUp(event);
    }
    else if (event->isA(ZuCharEvent::staticRttiClass()))
        charTyped(event);
    else if (event->isA(ZuHoverEvent::staticRttiClass()))
    {
        if (c == ZuHoverEnterEvent::staticRttiClass()) hoverEnter(event);
        else if (c == ZuHoverGainEvent::staticRttiClass()) hoverGain(event);
        else if (c == ZuHoverLeaveEvent::staticRttiClass()) hoverLeave(event);
    }
    else if (c == ZuEventAcceptedEvent::staticRttiClass())
        eventAccepted(event);
    else if (c == ZuResizeEvent::staticRttiClass())
        resize(event);
}

void ZuDefaultSceneEventHandler::mouseDown(ZuEvent* e)
{
    ZuMouseEvent* event = static_cast<ZuMouseEvent*>(e);
    ZuGraphicsScene* scene = owner();
    if (!scene)
        return;
    for (; m_pressCount > 0; --m_pressCount)
        scene->popActiveItem();
    ZuGraphicsItem* item = event->targetItem(scene);
    scene->setTrackedItem(ZuGraphicsScene::PressTarget, item);
    if (item && item->testItemFlag(ZuGraphicsItem::ItemCaptionArea))
    {
        event->setTarget(item);
        ZuDragStartEvent start(item);
        start.copyFromMouseEvent(event);
        ZuGuardedPtr<ZuGraphicsScene> guard(scene);
        scene->sendSceneEventTo(item, &start);
        if (guard)
            scene->setTrackedItem(ZuGraphicsScene::MouseGrabber, start.acceptedBy());
    }
    else if (item && event->acceptsItem(item) && (item->focusPolicy() & 2))
    {
        ++m_pressCount;
        scene->pushActiveItem(item, true);
    }
}

void ZuDefaultSceneEventHandler::mouseMove(ZuEvent* e)
{
    ZuMouseMoveEvent* event = static_cast<ZuMouseMoveEvent*>(e);
    ZuGraphicsScene* scene = owner();
    if (!scene)
        return;
    ZuGraphicsItem* grabber = scene->trackedItem(ZuGraphicsScene::MouseGrabber);
    if (!grabber)
    {
        scene->setTrackedItem(ZuGraphicsScene::DraggedItem, nullptr);
        return;
    }
    event->setTarget(grabber);
    scene->setTrackedItem(ZuGraphicsScene::DraggedItem, grabber);
    ZuDragMoveEvent move(grabber, event->scenePoint(), event->movement());
    move.copyFromMouseEvent(event);
    scene->sendSceneEventTo(grabber, &move);
}

void ZuDefaultSceneEventHandler::mouseUp(ZuEvent* e)
{
    ZuMouseEvent* event = static_cast<ZuMouseEvent*>(e);
    ZuGraphicsScene* scene = owner();
    if (!scene)
        return;
    // The click, the drag end and the drop run handlers that may close the window: the scene and this handler
    // go with it, and the release ends there.
    ZuGuardedPtr<ZuGraphicsScene> guard(scene);
    const auto gone = [&] { return !guard || guard->eventHandler() != this; };
    if (ZuGraphicsItem* pressed = scene->trackedItem(ZuGraphicsScene::PressTarget))
    {
        ZuGraphicsItem* hit = event->targetItem(scene);
        if (hit == pressed)
        {
            event->setTarget(pressed);
            event->mapToItem(pressed);
            const ZuIntPoint p = event->itemPoint();
            if (pressed->localRect().contains(static_cast<double>(p.x), static_cast<double>(p.y)) &&
                !scene->trackedItem(ZuGraphicsScene::DraggedItem))
            {
                ZuMouseClickedEvent click(pressed);
                click.setNonClient(event->isNonClient());
                click.setNonClientHitTest(event->nonClientHitTest());
                click.setScreenPoint(event->screenPoint());
                click.setClientPoint(event->clientPoint());
                click.setScenePoint(event->scenePoint());
                click.setButton(event->button());
                scene->sendSceneEvent(&click);
                if (gone())
                    return;
            }
        }
        else
        {
            ZuMouseUpEvent copy(*event);
            copy.setAccepted(false);
            scene->sendSceneEventTo(pressed, &copy);
            event->accept();
            if (gone())
                return;
        }
    }
    if (ZuGraphicsItem* grabber = scene->trackedItem(ZuGraphicsScene::MouseGrabber))
    {
        event->setTarget(grabber);
        scene->setTrackedItem(ZuGraphicsScene::MouseGrabber, nullptr);
        ZuDragEndEvent end(grabber);
        end.copyFromMouseEvent(event);
        ZuGuardedPtr<ZuGraphicsItem> source(grabber);
        scene->sendSceneEventTo(grabber, &end);
        if (gone())
            return;
        ZuDragDropEvent drop;
        drop.copyFromDragEvent(end);
        drop.setSourceItem(source.get());
        scene->sendSceneEvent(&drop);
        if (gone())
            return;
    }
    if (m_pressCount > 0)
    {
        for (; m_pressCount > 0; --m_pressCount)
            scene->popActiveItem();
        ZuUpdateHoverEvent update(event);
        const ZuSharedVector<ZuGraphicsView*> views = scene->views();
        std::vector<ZuGuardedPtr<ZuGraphicsView>> order(views.constVector().begin(), views.constVector().end());
        for (const ZuGuardedPtr<ZuGraphicsView>& view : order)
            if (view)
                view->sendEvent(&update);
    }
}

void ZuDefaultSceneEventHandler::eventAccepted(ZuEvent* e)
{
    ZuEventAcceptedEvent* note = static_cast<ZuEventAcceptedEvent*>(e);
    ZuSceneEvent* accepted = note->acceptedEvent();
    const ZuRttiClass* c = accepted ? accepted->eventClass() : nullptr;
    if (c == ZuMouseDownEvent::staticRttiClass())
    {
        ZuGraphicsItem* by = accepted->acceptedBy();
        if (by && by->scene())
            by->scene()->setTrackedItem(ZuGraphicsScene::PressTarget, by);
    }
    else if (c != ZuMouseUpEvent::staticRttiClass())
        note->accept();
}

// ---- view handler ------------------------------------------------------------------------------------------

ZuDefaultViewEventHandler::ZuDefaultViewEventHandler(ZuGraphicsView* view) : ZuViewEventHandler(view)
{
    if (view && view->scene())
        watchScene(view->scene());
}

ZuDefaultViewEventHandler::~ZuDefaultViewEventHandler()
{
    unwatchAll();
}

ZuGraphicsScene* ZuDefaultViewEventHandler::scene() const
{
    return owner() ? owner()->scene() : nullptr;
}

void ZuDefaultViewEventHandler::onSceneNotify(int code, ZuGraphicsScene*, ZuGraphicsItem* item)
{
    if (code != 2)
        return;
    m_itemsUnderPointer.removeOne(item);
    m_hoverChain.removeOne(item);
}

void ZuDefaultViewEventHandler::handleEvent(ZuEvent* event)
{
    if (!event || event->isAccepted())
        return;
    const ZuRttiClass* c = event->eventClass();
    if (event->isA(ZuMouseEvent::staticRttiClass()))
    {
        m_itemsUnderPointer.clear();
        if (ZuGraphicsScene* s = scene())
            s->setSceneFlag(ZuGraphicsScene::ItemsAtPointCached, false);
        if (c == ZuMouseMoveEvent::staticRttiClass()) mouseMove(event);
        else if (c == ZuMouseDownEvent::staticRttiClass()) mouseDown(event);
        else if (c == ZuMouseUpEvent::staticRttiClass()) mouseUp(event);
    }
    else if (event->isA(ZuKeyEvent::staticRttiClass()))
    {
        if (c == ZuKeyDownEvent::staticRttiClass()) keyDown(event);
        else if (c == ZuKeyUpEvent::staticRttiClass()) keyUp(event);
    }
    else if (event->isA(ZuCharEvent::staticRttiClass()))
        charTyped(event);
    else if (event->isA(ZuHoverEvent::staticRttiClass()))
    {
        if (c == ZuHoverEnterEvent::staticRttiClass()) hoverEnter(event);
        else if (c == ZuHoverGainEvent::staticRttiClass()) hoverGain(event);
        else if (c == ZuHoverLeaveEvent::staticRttiClass()) hoverLeave(event);
    }
    else if (c == ZuResizeEvent::staticRttiClass())
        resize(event);
    else if (c == ZuPaintEvent::staticRttiClass())
        paint(event);
    else if (c == ZuUpdateHoverEvent::staticRttiClass())
        updateHover(event);
}

void ZuDefaultViewEventHandler::mouseDown(ZuEvent* event)
{
    if (!owner())
        return;
    // The hover handlers may delete the view, this handler with it: the focus is then nobody's to move.
    if (recomputeHover(static_cast<ZuMouseEvent*>(event)))
        focusOnPress(static_cast<ZuMouseEvent*>(event));
}

void ZuDefaultViewEventHandler::mouseUp(ZuEvent* event)
{
    if (owner())
        recomputeHover(static_cast<ZuMouseEvent*>(event));
}

void ZuDefaultViewEventHandler::mouseMove(ZuEvent* event)
{
    if (owner())
        recomputeHover(static_cast<ZuMouseEvent*>(event));
}

void ZuDefaultViewEventHandler::acceptEvent(ZuEvent* event)
{
    if (event)
        event->accept();
}

void ZuDefaultViewEventHandler::updateHover(ZuEvent* event)
{
    ZuUpdateHoverEvent* update = static_cast<ZuUpdateHoverEvent*>(event);
    if (update->mouseEvent())
    {
        m_itemsUnderPointer.clear();
        recomputeHover(update->mouseEvent());
    }
    update->accept();
}

void ZuDefaultViewEventHandler::hoverEnter(ZuEvent*)
{
    if (ZuGraphicsScene* s = scene())
        s->setTrackedItem(ZuGraphicsScene::HoverItem,
                          m_hoverChain.isEmpty() ? nullptr : m_hoverChain.at(m_hoverChain.count() - 1));
}

void ZuDefaultViewEventHandler::hoverLeave(ZuEvent* event)
{
    static_cast<ZuSceneEvent*>(event)->resolveTarget(owner());
    if (ZuGraphicsScene* s = scene())
        s->setTrackedItem(ZuGraphicsScene::HoverItem,
                          m_hoverChain.isEmpty() ? nullptr : m_hoverChain.at(m_hoverChain.count() - 1));
}

void ZuDefaultViewEventHandler::fillItemsUnderPointer(ZuMouseEvent* event)
{
    if (!m_itemsUnderPointer.isEmpty() || !scene())
        return;
    event->mapFromView(owner());
    m_itemsUnderPointer = scene()->itemsAtPoint(event->scenePoint());
}

bool ZuDefaultViewEventHandler::sendHoverEvent(ZuGraphicsItem* item, ZuSceneEvent* event)
{
    // The handlers may delete the view (the window with it) or give it another handler, and this handler
    // and its chain are gone then.
    const ZuGuardedPtr<ZuGraphicsView> view(owner());
    view->sendEventTo(item, event);
    return view && view->eventHandler() == this;
}

bool ZuDefaultViewEventHandler::recomputeHover(ZuMouseEvent* event)
{
    ZuGraphicsScene* s = scene();
    if (!s || s->activeItem())
        return true;
    fillItemsUnderPointer(event);
    ZuGraphicsItem* found = zuFindItemWithFlags(m_itemsUnderPointer, ZuGraphicsItem::ItemAcceptsHover);
    if (found && !found->testItemFlag(ZuGraphicsItem::ItemAcceptsHover))
        found = nullptr;
    ZuGraphicsItem* nearest = nullptr;
    int k = -1;
    if (found && !m_hoverChain.isEmpty())
    {
        nearest = found->nearestCommonAncestor(m_hoverChain.at(m_hoverChain.count() - 1));
        while (nearest && !nearest->testItemFlag(ZuGraphicsItem::ItemAcceptsHover))
            nearest = nearest->parent();
        if (nearest)
        {
            if (nearest->rootItem() != found->rootItem())
                nearest = nullptr;
            else
                k = m_hoverChain.indexOf(nearest);
        }
    }
    // Leave handlers may delete the items still to be entered: they are held guarded. (The chain itself loses
    // every item deleted meanwhile, through the scene's notification.)
    const ZuGuardedPtr<ZuGraphicsItem> innermost(found);
    const ZuGuardedPtr<ZuGraphicsItem> common(nearest);
    while (m_hoverChain.count() > k + 1)
    {
        ZuGraphicsItem* item = m_hoverChain.at(m_hoverChain.count() - 1);
        m_hoverChain.removeAt(m_hoverChain.count() - 1);
        if (item->testItemFlag(ZuGraphicsItem::ItemAcceptsHover))
        {
            ZuHoverLeaveEvent leave;
            if (!sendHoverEvent(item, &leave))
                return false;
        }
    }
    // An item to enter, or the ancestor the entering stops at, that went meanwhile leaves nothing to enter now:
    // the next pointer event finds what is under the pointer afresh.
    if (innermost.isNull() || (nearest && common.isNull()))
        return true;
    std::vector<ZuGuardedPtr<ZuGraphicsItem>> entering;
    for (ZuGraphicsItem* p = innermost.get(); p && p != common.get(); p = p->parent())
        entering.insert(entering.begin(), ZuGuardedPtr<ZuGraphicsItem>(p));
    for (const ZuGuardedPtr<ZuGraphicsItem>& item : entering)
    {
        // Deleted by an enter handler of an item further out, and every item further in with it.
        if (item.isNull())
            return true;
        m_hoverChain.append(item.get());
        if (item->testItemFlag(ZuGraphicsItem::ItemAcceptsHover))
        {
            ZuHoverEnterEvent enter;
            if (!sendHoverEvent(item.get(), &enter))
                return false;
        }
    }
    return true;
}

bool ZuDefaultViewEventHandler::leaveHovered()
{
    while (m_hoverChain.count() > 1)
    {
        ZuGraphicsItem* item = m_hoverChain.at(m_hoverChain.count() - 1);
        m_hoverChain.removeAt(m_hoverChain.count() - 1);
        if (item->testItemFlag(ZuGraphicsItem::ItemAcceptsHover))
        {
            ZuHoverLeaveEvent leave;
            if (!sendHoverEvent(item, &leave))
                return false;
        }
    }
    return true;
}

void ZuDefaultViewEventHandler::focusOnPress(ZuMouseEvent* event)
{
    ZuGraphicsScene* s = scene();
    if (!s || s->activeItem())
        return;
    fillItemsUnderPointer(event);
    for (ZuGraphicsItem* item : m_itemsUnderPointer.constVector())
    {
        if (item->testItemFlag(ZuGraphicsItem::ItemFocusable) && item->isEnabled() && (item->focusPolicy() & 2))
        {
            if (s->focusItem() != item)
                s->setFocusItem(item, ZuGraphicsScene::MousePressReason);
            return;
        }
        if (item->testItemFlag(ZuGraphicsItem::ItemStopsFocusSearch))
            break;
    }
    if (!(s->sceneFlags() & ZuGraphicsScene::KeepFocusOnEmptyPress))
        s->setFocusItem(nullptr, ZuGraphicsScene::MousePressReason);
}

void ZuDefaultViewEventHandler::keyDown(ZuEvent* e)
{
    ZuKeyEvent* event = static_cast<ZuKeyEvent*>(e);
    ZuGraphicsScene* s = scene();
    if (!s || s->keyGrabberItem())
        return;
    if (s->focusItem() && !s->focusItem()->testItemFlag(ZuGraphicsItem::ItemTabMovesFocus))
        return;
    if (event->virtualKey() != 9 || event->isControlDown() || event->isAltDown())
        return;
    event->setAccepted(s->moveFocus(!event->isShiftDown()));
}

void ZuDefaultViewEventHandler::resize(ZuEvent* e)
{
    ZuResizeEvent* event = static_cast<ZuResizeEvent*>(e);
    if (!owner())
        return;
    const ZuRealRect rect(0, 0, event->clientSize().width, event->clientSize().height);
    owner()->setVisibleSceneRect(rect);
    owner()->setViewportRect(rect);
    if (!leaveHovered())
        return; // a leave handler deleted the view
    if (ZuGraphicsScene* s = scene())
        s->clearFocus();
}

void ZuDefaultViewEventHandler::paint(ZuEvent* e)
{
    ZuPaintEvent* event = static_cast<ZuPaintEvent*>(e);
    if (owner())
        owner()->drawViewPort(event->painter(), event->exposedRect());
    event->accept();
}
