/*
 * Keeps the item trees, the repaint queue, the focus and the painting of a scene in step. Adding
 * or removing an item updates the top-level list, the index and the listeners in a fixed order,
 * and removal also wipes the item from the tracked slots, the active stack, the point cache and
 * the repaint list. Repaint requests gather until the timer calls flushUpdates, which hands the
 * rectangles to the views. Painting runs from drawItems into drawItem and drawItemContent, which
 * recurse through each other and pass opacity and the enabled state down. Focus changes go through
 * setFocusItem to setFocus, which sends the focus events by sendSceneEventTo.
 */
#include "zugraphicsscene.h"

#include "zuguardedptr.h"

#include "zubitmapsurface.h"
#include "zueventhandler.h"
#include "zufocusevents.h"
#include "zugraphicsitem.h"
#include "zugraphicsview.h"
#include "zupainter.h"
#include "zuregion.h"
#include "zutimer.h"

#include <algorithm>
#include <cmath>

ZU_IMPLEMENT_CLASS(ZuGraphicsScene, ZuRttiObject, 'ZGSE')

namespace
{

// The tolerance scales with the smaller magnitude, so 1.0 and 1.0 + 1e-13 are equal, while zero
// equals nothing but zero.
bool relativeFuzzyEqual(double a, double b)
{
    return std::fabs(a - b) <= std::min(std::fabs(a), std::fabs(b)) * 1e-12;
}

} // namespace

// ---- listener ----------------------------------------------------------------------------------------------

void ZuSceneListener::notify(int code, ZuGraphicsScene* scene, ZuGraphicsItem* item)
{
    // Codes outside 0 to 12 have no callback slot and reach onSceneNotify alone.
    if (code >= 0 && code < 13 && m_callbacks[code])
        m_callbacks[code](scene, item);
    onSceneNotify(code, scene, item);
}

void ZuSceneListener::watchScene(ZuGraphicsScene* scene)
{
    // A scene is watched at most once. The listener's list and the scene's list change together,
    // so each side can later undo the link.
    if (!scene || m_watchedScenes.contains(scene))
        return;
    scene->attachListener(this);
    m_watchedScenes.append(scene);
    onWatchStart(scene);
}

void ZuSceneListener::unwatchScene(ZuGraphicsScene* scene)
{
    // The membership test makes a second call harmless: onWatchEnd runs once for each watch.
    if (!scene || !m_watchedScenes.contains(scene))
        return;
    scene->detachListener(this);
    m_watchedScenes.removeOne(scene);
    onWatchEnd(scene);
}

void ZuSceneListener::unwatchAll()
{
    // unwatchScene takes the scene out of the list, which is what ends this loop. Going from the
    // back also stays valid when onWatchEnd unwatches further scenes.
    while (!m_watchedScenes.isEmpty())
        unwatchScene(m_watchedScenes.at(m_watchedScenes.count() - 1));
}

// ---- construction ------------------------------------------------------------------------------------------

ZuGraphicsScene::ZuGraphicsScene(ZuTreeObject* receiver)
    : ZuTreeObject(receiver), m_index(new ZuGraphicsSceneLinearIndex(this)), m_updateTimer(new ZuTimer(this))
{
    m_updateTimer->timeout().connect(this, &ZuGraphicsScene::flushUpdates);
}

ZuGraphicsScene::~ZuGraphicsScene()
{
    // The timer is cut off first, so that no flush can run while the items and views are being
    // taken apart.
    m_updateTimer->timeout().disconnectAll();
    m_updateTimer->stop();
    // The loop relies on a deleted item leaving m_topLevelItems. The index must still exist here,
    // because removeItem uses it.
    if (m_flags & OwnsTopLevelItems)
        while (!m_topLevelItems.isEmpty())
            delete m_topLevelItems.at(m_topLevelItems.count() - 1);
    ZuItemList remaining;
    // Order 1 lists descendants before their ancestors, so a child leaves while its parent is
    // still in the scene and removeItem detaches it. The list is filled before the loop because
    // removals change the index.
    m_index->estimateItems(remaining, 1);
    for (ZuGraphicsItem* item : remaining.constVector())
        removeItemIfMine(item);
    m_index->clear();
    delete m_index;
    m_index = nullptr;
    // A copy is walked because a view that lets go of the scene may call detachView, which changes
    // m_views.
    const ZuSharedVector<ZuGraphicsView*> views = m_views;
    for (ZuGraphicsView* view : views.constVector())
        view->setScene(nullptr);
    delete m_eventHandler;
    m_eventHandler = nullptr;
    // Listeners go last, so they still hear the removals above. unwatchScene calls detachListener
    // on this scene, hence the copy.
    const ZuSharedVector<ZuSceneListener*> listeners = m_listeners;
    for (ZuSceneListener* listener : listeners.constVector())
        listener->unwatchScene(this);
}

// ---- items -------------------------------------------------------------------------------------------------

void ZuGraphicsScene::notifyListeners(int code, ZuGraphicsItem* item)
{
    if (m_listeners.isEmpty())
        return;
    // Listeners may unwatch or add others from inside a notification. The copy keeps the loop
    // valid, and a listener added meanwhile is first called for the next code.
    const ZuSharedVector<ZuSceneListener*> listeners = m_listeners;
    for (ZuSceneListener* listener : listeners.constVector())
        listener->notify(code, this, item);
}

void ZuGraphicsScene::addItem(ZuGraphicsItem* item)
{
    // An item already in this scene is left alone, which also ends the recursion over children
    // that were added earlier.
    if (!item || item->scene() == this)
        return;
    notifyListeners(0, item);
    // The old scene must let go before the new pointer is set, since its removeItem clears the
    // item's scene and may detach it from its parent. The parent is therefore read only
    // afterwards.
    if (ZuGraphicsScene* other = item->scene())
        other->removeItem(item);
    if (!item->parent())
        addTopLevel(item);
    else if (item->parent()->scene() && item->parent()->scene() != this)
        item->setParent(nullptr);
    // The scene pointer is set before the children are added: a child then finds its parent in
    // this scene and keeps it.
    item->setSceneInternal(this);
    m_index->addItem(item);
    notifyListeners(1, item);
    // The first focusable item added while the slot is empty becomes the start of the tab chain
    // that moveFocus walks.
    if (!m_tracked[TabChainStart] && item->testItemFlag(ZuGraphicsItem::ItemFocusable))
        m_tracked[TabChainStart] = item;
    const ZuItemList children = item->children();
    for (ZuGraphicsItem* child : children.constVector())
        addItem(child);
}

void ZuGraphicsScene::addTopLevel(ZuGraphicsItem* item)
{
    notifyListeners(4, item);
    m_flags |= TopLevelUnsorted;
    // A growing index puts the newcomer above older top-level items of equal z-order until the
    // next sort renumbers them.
    item->setSiblingIndexInternal(m_nextTopLevelIndex++);
    m_topLevelItems.append(item);
}

void ZuGraphicsScene::removeTopLevel(ZuGraphicsItem* item)
{
    // Listeners are told while the item is still in the list, as code 4 is sent before it enters.
    notifyListeners(5, item);
    m_flags |= TopLevelUnsorted;
    m_topLevelItems.removeOne(item);
}

void ZuGraphicsScene::removeItem(ZuGraphicsItem* item)
{
    if (!item)
        return;
    // Dropping the item from the cached hit list keeps the cache usable for its other entries
    // without a pointer to an item that has left.
    if (m_flags & ItemsAtPointCached)
        m_cachedItemsAtPoint.removeOne(item);
    // This also drops whatever lies above the item in the active stack.
    removeFromActiveStack(item);
    if (m_lastPopped == item)
        m_lastPopped = nullptr;
    if (!m_fullRepaintItems.isEmpty())
    {
        // The item's queue bits and its place in the list go together. Bits left set would claim a
        // repaint that no flush will deliver.
        item->setStateBits(ZuGraphicsItem::StateRepaintQueued | ZuGraphicsItem::StateOldRectInvalidated |
                               ZuGraphicsItem::StateFullRepaint,
                           false);
        m_fullRepaintItems.removeOne(item);
    }
    // The tracked slots are emptied before code 2 goes out, so listeners no longer find the item
    // as focus, hover or grabber. No focus-out event is sent on this path.
    forgetItem(item);
    notifyListeners(2, item);
    if (item->testState(ZuGraphicsItem::StateDestroying))
        m_index->itemDestroyed(item);
    else
        m_index->removeItem(item);
    // The pointer is cleared before the children are removed. Each child then sees a parent
    // without a scene, which is how the end of this method tells it from an item removed on its
    // own.
    item->setSceneInternal(nullptr);
    notifyListeners(3, item);
    // For an item under destruction the children are not visited from here.
    if (!item->testState(ZuGraphicsItem::StateDestroying))
    {
        const ZuItemList children = item->children();
        for (ZuGraphicsItem* child : children.constVector())
            removeItemIfMine(child);
    }
    if (!item->parent())
        removeTopLevel(item);
    else if (!item->parent()->scene() || item->parent()->scene() == this)
    {
        // Only a removal of the item itself detaches it; children leaving with their parent stay its children.
        if (item->parent()->scene() == this)
            item->setParent(nullptr);
    }
}

void ZuGraphicsScene::removeItemIfMine(ZuGraphicsItem* item)
{
    // Used where a pointer may already have left, for example when removing a parent took its
    // children along.
    if (item && item->scene() == this)
        removeItem(item);
}

void ZuGraphicsScene::sortTopLevelIfNeeded()
{
    // An empty list keeps the flag set, so the first item added later is still sorted.
    if (!(m_flags & TopLevelUnsorted) || m_topLevelItems.isEmpty())
        return;
    // Ascending sibling order is restored first so that the numbers can be closed up: indices 3, 7
    // and 9 become 0, 1 and 2, and the next item gets 3. The second sort then orders by z, highest
    // first, with the later sibling first among equals.
    zuSortItemsBySiblingIndex(m_topLevelItems, false);
    for (int i = 0; i < m_topLevelItems.count(); ++i)
        m_topLevelItems.at(i)->setSiblingIndexInternal(i);
    zuSortItemsByStacking(m_topLevelItems, true);
    m_flags &= ~TopLevelUnsorted;
    m_nextTopLevelIndex = m_topLevelItems.count();
}

ZuRealRect ZuGraphicsScene::sceneRect()
{
    ZuRealRect united;
    // The union is built from the top-level items at each call and includes their descendants, so
    // it follows moved items without any stored extent to refresh.
    for (ZuGraphicsItem* item : m_topLevelItems.constVector())
        united = united.united(item->sceneRectWithChildren());
    return united;
}

ZuItemList ZuGraphicsScene::itemsAtPoint(const ZuIntPoint& point)
{
    const ZuRealPoint p(point.x, point.y);
    // One point is remembered. While the mouse rests, repeated queries return the stored list
    // without asking the index.
    if ((m_flags & ItemsAtPointCached) && fuzzyEqual(p.x, m_cachedPoint.x) && fuzzyEqual(p.y, m_cachedPoint.y))
        return m_cachedItemsAtPoint;
    ZuItemList found;
    // Order 1 keeps the topmost item at the front of the list.
    m_index->itemsAtPoint(found, p, 1, 1, nullptr);
    m_cachedItemsAtPoint = found;
    m_cachedPoint = p;
    m_flags |= ItemsAtPointCached;
    return found;
}

// ---- drawing -----------------------------------------------------------------------------------------------

void ZuGraphicsScene::drawItems(ZuPainter* painter, const ZuTransform* viewTransform, const ZuRealRect& exposed)
{
    ZuItemList tops;
    // Order 0 asks for the lowest item first, so that higher ones paint over it.
    m_index->topLevelItems(tops, exposed, 0);
    if (tops.isEmpty())
        return;
    painter->save();
    for (ZuGraphicsItem* item : tops.constVector())
        drawItem(item, painter, viewTransform, exposed, 1.0, true);
    painter->restore();
}

void ZuGraphicsScene::drawItem(ZuGraphicsItem* item, ZuPainter* painter, const ZuTransform* viewTransform,
                               const ZuRealRect& exposed, double opacity, bool enabledChain)
{
    if (!item->isVisible())
        return;
    // The item's own transform is applied before the view's, and a null view transform paints in
    // scene coordinates.
    ZuTransform t = item->absoluteTransform();
    if (viewTransform)
        t *= *viewTransform;
    const bool touches = exposed.intersects(item->sceneRect());
    const bool drawSelf = touches && !item->testItemFlag(ZuGraphicsItem::ItemHasNoContent);
    // An item outside the exposed area is still followed if it has children, because they may
    // reach beyond its rectangle.
    if (!drawSelf && item->children().isEmpty())
        return;
    // Opacity multiplies down the tree: a child at 0.5 inside a parent at 0.5 paints at 0.25. A
    // product near zero skips the whole subtree.
    opacity *= item->opacity();
    if (fuzzyIsNull(opacity))
        return;
    // One disabled ancestor is enough to make every item below it count as disabled.
    enabledChain = enabledChain && item->isEnabled();
    drawItemContent(item, painter, viewTransform, t, exposed, opacity, drawSelf, enabledChain);
}

namespace
{

void clipToItem(ZuGraphicsItem* item, ZuPainter* painter)
{
    // Both forms intersect with the clip already set, so nested clipping items can only narrow the
    // area.
    if (const ZuRegion* shape = item->clipShape())
        painter->setClipRegion(*shape, ZuBackingStore::ClipIntersect);
    else
        painter->setClipRect(item->drawRect().toIntRect(), ZuBackingStore::ClipIntersect);
}

} // namespace

void ZuGraphicsScene::drawItemContent(ZuGraphicsItem* item, ZuPainter* painter, const ZuTransform* viewTransform,
                                      const ZuTransform& t, const ZuRealRect& exposed, double opacity,
                                      bool drawSelf, bool enabledChain)
{
    // Records whether a painter save is still open. At most one is open per item, and each path
    // below has to close it exactly once.
    bool saved = false;
    if (drawSelf)
    {
        painter->setTransform(t);
        if (item->testItemFlag(ZuGraphicsItem::ItemClipsSelf))
        {
            painter->save();
            saved = true;
            clipToItem(item, painter);
        }
        // Direct painting needs full opacity and an enabled chain. Otherwise the item is drawn
        // whole into a layer and blended once, so overlapping strokes inside it do not show
        // through each other.
        if (relativeFuzzyEqual(opacity, 1.0) && enabledChain)
            item->draw(painter);
        else
        {
            const ZuRealRect local = item->localRect();
            ZuBitmapSurface layer(roundToInt(local.width), roundToInt(local.height));
            // The inner block destroys the layer's painter before end() is called, so painting on
            // the surface is over by then.
            layer.begin();
            {
                ZuPainter layerPainter(&layer);
                item->draw(&layerPainter);
            }
            layer.end();
            layer.setOpacity(opacity);
            layer.drawWithOpacity(painter);
        }
    }
    const bool clips = item->testItemFlag(ZuGraphicsItem::ItemClipsChildren);
    const bool inside = item->testItemFlag(ZuGraphicsItem::ItemChildrenInside);
    // Only an item that clips or contains its children lets its own rectangle decide for them. For
    // the others each child is tested by itself in drawItem.
    if (!item->children().isEmpty() && (!(clips || inside) || exposed.intersects(item->sceneRect())))
    {
        item->sortChildrenIfNeeded();
        if (clips)
        {
            // A save made for the item's own clip is reused here, since both clips come from the
            // same clipToItem.
            if (!saved)
            {
                painter->save();
                saved = true;
            }
            painter->setTransform(t);
            clipToItem(item, painter);
        }
        else
        {
            // The item clips itself but not its children, so its clip has to be undone before they
            // paint.
            if (saved)
            {
                painter->restore();
                saved = false;
            }
            painter->setTransform(t);
        }
        // Children paint from first to last, lowest first, from a copy that stays valid if a draw
        // call changes the list.
        const ZuItemList children = item->children();
        for (ZuGraphicsItem* child : children.constVector())
            drawItem(child, painter, viewTransform, exposed, opacity, enabledChain);
    }
    if (saved)
        painter->restore();
}

// ---- repaint -----------------------------------------------------------------------------------------------

void ZuGraphicsScene::invalidate(const ZuRealRect& rect)
{
    // Empty rectangles are dropped, and so is any request once the whole scene is marked, since
    // the flush will cover it.
    if (rect.width <= 0 || rect.height <= 0 || (m_flags & WholeSceneDirty))
        return;
    // With a scene of 800 by 600 at the origin, a request of 900 by 700 from -10, -10 takes this
    // path, while one of 400 by 600 is queued as a rectangle.
    if (rect.contains(sceneRect()))
    {
        // The whole scene: the bit collapses the batch. It also starts the timer, so that a direct request
        // for the whole scene is never left waiting for some item's request.
        m_flags |= WholeSceneDirty;
        m_updateTimer->start(16);
        return;
    }
    m_updateRects.append(rect);
    m_updateTimer->start(16);
}

void ZuGraphicsScene::scheduleItemRepaint(ZuGraphicsItem* item)
{
    // Only the item is remembered, so that its state bits can be reset at the flush. The areas
    // sent to the views come from m_updateRects.
    m_fullRepaintItems.append(item);
    m_updateTimer->start(16);
}

bool ZuGraphicsScene::isUpdatePending() const
{
    return (m_flags & WholeSceneDirty) || !m_updateRects.isEmpty() || !m_fullRepaintItems.isEmpty();
}

void ZuGraphicsScene::flushUpdates()
{
    // The extent is read at the flush rather than at the request, so items added or moved in
    // between are covered.
    if (m_flags & WholeSceneDirty)
        m_updateRects.append(sceneRect());
    m_flags &= ~WholeSceneDirty;
    m_updateTimer->stop();
    for (ZuGraphicsItem* item : m_fullRepaintItems.constVector())
        item->setStateBits(ZuGraphicsItem::StateRepaintQueued | ZuGraphicsItem::StateOldRectInvalidated |
                               ZuGraphicsItem::StateFullRepaint,
                           false);
    m_fullRepaintItems.clear();
    if (m_updateRects.isEmpty())
        return;
    // The queue is copied and emptied before anyone is told. A request made from onSceneChanged or
    // a view then lands in a fresh batch and starts the timer again.
    const ZuSharedVector<ZuRealRect> rects = m_updateRects;
    m_updateRects.clear();
    onSceneChanged(rects);
    const ZuSharedVector<ZuGraphicsView*> views = m_views;
    for (ZuGraphicsView* view : views.constVector())
        view->queueUpdate(rects);
}

// ---- focus -------------------------------------------------------------------------------------------------

ZuGraphicsItem* ZuGraphicsScene::trackedItem(int index) const
{
    return index >= 0 && index < TrackedCount ? m_tracked[index] : nullptr;
}

void ZuGraphicsScene::setTrackedItem(int index, ZuGraphicsItem* item)
{
    // Writes the bare slot: no event is sent and HasFocusItem stays as it is. Use setFocusItem to
    // move the focus.
    if (index >= 0 && index < TrackedCount)
        m_tracked[index] = item;
}

int ZuGraphicsScene::forgetItem(ZuGraphicsItem* item)
{
    int count = 0;
    // One item can sit in several slots; if it is both hover and focus item, both are cleared and
    // 2 is returned.
    for (ZuGraphicsItem*& slot : m_tracked)
        if (slot == item)
        {
            slot = nullptr;
            ++count;
        }
    // HasFocusItem must not outlast the focus slot.
    if (count && !m_tracked[FocusItem])
        m_flags &= ~HasFocusItem;
    return count;
}

void ZuGraphicsScene::setFocus(ZuGraphicsItem* item, int reason)
{
    // An item that cannot take focus is treated as null, so the request clears the current focus
    // instead of being ignored.
    if (item && (!item->testItemFlag(ZuGraphicsItem::ItemFocusable) || !item->isVisible() || !item->isEnabled()))
        item = nullptr;
    if (item == m_tracked[FocusItem])
        return;
    if (ZuGraphicsItem* old = m_tracked[FocusItem])
    {
        // The slot is emptied before the event goes out, so a handler asking for focusItem() gets
        // null, and the old item is already stored for a later return of focus.
        m_flags &= ~HasFocusItem;
        m_tracked[FocusItem] = nullptr;
        m_tracked[PreviousFocusItem] = old;
        ZuFocusOutEvent out;
        out.setReason(reason);
        // The focus-out handler may delete the new candidate (or this scene): the focus then stays nowhere.
        ZuGuardedPtr<ZuGraphicsItem> candidate(item);
        ZuGuardedPtr<ZuGraphicsScene> self(this);
        sendSceneEventTo(old, &out);
        if (!self)
            return;
        item = candidate.get();
    }
    // The scene is checked again because the focus-out handler may have moved the item elsewhere.
    if (item && item->scene() == this)
    {
        m_flags |= HasFocusItem;
        m_tracked[FocusItem] = item;
        ZuFocusInEvent in;
        in.setReason(reason);
        sendSceneEventTo(item, &in);
    }
}

void ZuGraphicsScene::setFocusItem(ZuGraphicsItem* item, int reason)
{
    int guard = 0;
    // At most 64 proxies are followed, which ends the walk even if proxies point at each other in
    // a circle.
    while (item && item->focusProxy() && guard++ < 64)
        item = item->focusProxy();
    setFocus(item, reason);
}

void ZuGraphicsScene::focusByReason(int reason)
{
    // An existing focus is kept; the reason only matters when the scene has none.
    if (m_tracked[FocusItem])
        return;
    if (reason == TabReason)
        moveFocus(true);
    else if (reason == BacktabReason)
        moveFocus(false);
    else if (m_tracked[PreviousFocusItem])
        setFocusItem(m_tracked[PreviousFocusItem], reason);
}

void ZuGraphicsScene::clearFocus()
{
    // The cleared item becomes PreviousFocusItem, from which focusByReason and moveFocus can
    // restore it.
    if (m_tracked[FocusItem])
        setFocusItem(nullptr, OtherReason);
}

bool ZuGraphicsScene::moveFocus(bool forward)
{
    ZuGraphicsItem* focus = m_tracked[FocusItem];
    const int reason = forward ? TabReason : BacktabReason;
    if (!focus && m_tracked[PreviousFocusItem])
    {
        setFocusItem(m_tracked[PreviousFocusItem], reason);
        return true;
    }
    ZuGraphicsItem* start = m_tracked[TabChainStart];
    if (!start)
        return false;
    // Marks where the chain closes. For a chain A, B, C that starts at A, going forward from C
    // reaches A and going backward from A reaches C; both return false, so the caller can pass the
    // focus out of the scene.
    ZuGraphicsItem* end = forward ? start : start->previousFocusItem();
    ZuGraphicsItem* first;
    if (focus)
    {
        first = forward ? focus->nextFocusItem() : focus->previousFocusItem();
        if (first == end)
            return false;
    }
    else
        first = forward ? start : start->previousFocusItem();
    ZuGraphicsItem* candidate = first;
    for (;;)
    {
        if (candidate && candidate->testItemFlag(ZuGraphicsItem::ItemFocusable) && candidate->isEnabled() &&
            candidate->isVisibleUpTo(nullptr) && (candidate->focusPolicy() & 1) &&
            (!focus || focus->isAncestorOfItem(candidate)))
        {
            setFocusItem(candidate, reason);
            return true;
        }
        if (!candidate)
            return false;
        ZuGraphicsItem* next = forward ? candidate->nextFocusItem() : candidate->previousFocusItem();
        // The search stops at the chain's end, after a full circle, or at an item that links to
        // itself, so it terminates when no candidate fits.
        if (next == end || next == first || next == candidate)
            return false;
        candidate = next;
    }
}

// ---- active stack ------------------------------------------------------------------------------------------

void ZuGraphicsScene::pushActiveItem(ZuGraphicsItem* item, bool leaveOnPop)
{
    if (!item)
        return;
    if (!m_activeStack.contains(item))
    {
        // LeaveOnPop describes the top entry. If A was pushed with it, pushing B replaces A and
        // leaves just B; without it the stack becomes A, B.
        if (!m_activeStack.isEmpty() && (m_flags & LeaveOnPop))
            removeFromActiveStack(activeItem());
        m_activeStack.append(item);
        setSceneFlag(LeaveOnPop, leaveOnPop);
    }
    else if (activeItem() == item)
        m_flags &= ~LeaveOnPop;
}

int ZuGraphicsScene::removeFromActiveStack(ZuGraphicsItem* item)
{
    const int at = m_activeStack.indexOf(item);
    if (at < 0)
        return -1;
    ZuVector<ZuGraphicsItem*>& v = m_activeStack.vector();
    // Everything from the item upward goes: removing B from A, B, C leaves A and returns 1. The
    // flag is cleared because it belonged to the old top.
    while (v.count() > at)
        v.removeAt(v.count() - 1);
    m_flags &= ~LeaveOnPop;
    return at;
}

void ZuGraphicsScene::popActiveItem()
{
    // The top is recorded in any case but leaves the stack only with LeaveOnPop set. On an empty
    // stack the record becomes null.
    m_lastPopped = activeItem();
    if ((m_flags & LeaveOnPop) && m_lastPopped)
        removeFromActiveStack(m_lastPopped);
}

ZuGraphicsItem* ZuGraphicsScene::activeItem() const
{
    return m_activeStack.isEmpty() ? nullptr : m_activeStack.at(m_activeStack.count() - 1);
}

// ---- events and views --------------------------------------------------------------------------------------

bool ZuGraphicsScene::sendSceneEvent(ZuSceneEvent* event)
{
    if (!event)
        return false;
    // Without a propagator nothing is delivered, and the result is the accepted state the event
    // came with.
    if (ZuEventPropagator* propagator = ZuEventPropagator::instance())
        propagator->sendToScene(this, event);
    return event->isAccepted();
}

bool ZuGraphicsScene::sendSceneEventTo(ZuGraphicsItem* target, ZuSceneEvent* event)
{
    if (!event)
        return false;
    event->setTarget(target);
    return sendSceneEvent(event);
}

void ZuGraphicsScene::setEventHandler(ZuSceneEventHandler* handler)
{
    // The scene owns its handler. Setting the same one again must return early, or it would be
    // deleted while still in use.
    if (handler == m_eventHandler)
        return;
    delete m_eventHandler;
    m_eventHandler = handler;
}

void ZuGraphicsScene::notifyItemChanged(ZuGraphicsItem* item, int code, const ZuVariant& newValue,
                                        const ZuVariant& oldValue)
{
    // Lets the index drop positions it has stored for the item.
    m_index->itemChanged(item, code, newValue, oldValue);
}

void ZuGraphicsScene::attachView(ZuGraphicsView* view)
{
    if (view && !m_views.contains(view))
        m_views.append(view);
}

void ZuGraphicsScene::detachView(ZuGraphicsView* view)
{
    m_views.removeOne(view);
}

void ZuGraphicsScene::addSceneListener(ZuSceneListener* listener)
{
    // Goes through the listener so that both lists are filled; attachListener alone would fill
    // only the scene's side.
    if (listener)
        listener->watchScene(this);
}
