#include "zugraphicsitem.h"

#include "zuanchors.h"
#include "zuanimation.h"
#include "zueventhandler.h"
#include "zugraphicsscene.h"
#include "zupropertytable.h"
#include "zuregion.h"
#include "zusingleton.h"

#include <algorithm>

ZU_IMPLEMENT_CLASS(ZuGraphicsItem, ZuRttiObject, 'ITEM')
ZU_REGISTER_CLASS(ZuGraphicsItem)

namespace
{

uint32_t g_nextSerial = 1;

bool fuzzyEqualPoints(const ZuRealPoint& a, const ZuRealPoint& b)
{
    return fuzzyEqual(a.x, b.x) && fuzzyEqual(a.y, b.y);
}

struct ItemPropertyTable
{
    ZuPropertyTable table;
    ItemPropertyTable()
    {
        table.registerProperty(ZuString("opacity"), ZuRealPropertyAccessor::forMembers<ZuGraphicsItem>(
                                                        &ZuGraphicsItem::setOpacity, &ZuGraphicsItem::opacity));
    }
};

} // namespace

ZuGraphicsItem::ZuGraphicsItem(ZuGraphicsItem* parent, ZuGraphicsScene* scene) : m_serial(g_nextSerial++)
{
    setParent(parent);
    if (scene && !parent)
        scene->addItem(this);
    if (ZuItemRegistry* registry = ZuItemRegistry::instance())
        registry->add(this);
}

ZuGraphicsItem::~ZuGraphicsItem()
{
    m_state |= StateDestroying;
    for (ZuGraphicsItem** field : m_focusProxyUsers.constVector())
        *field = nullptr;
    m_focusProxyUsers.clear();
    // An item that dies before its proxy leaves the proxy's list, so the proxy never writes into freed memory.
    if (m_focusProxy)
        m_focusProxy->m_focusProxyUsers.removeOne(&m_focusProxy);
    notifyListeners(WatchDestroyed, ZuVariant(), ZuVariant());
    while (!m_children.isEmpty())
        delete m_children.at(m_children.count() - 1);
    if (m_scene)
        m_scene->removeItem(this);
    else
        setParent(nullptr);
    if (m_parent)
        m_parent->removeChild(this);
    m_parent = nullptr;
    delete m_clipShape;
    m_clipShape = nullptr;
    delete m_eventHandler;
    m_eventHandler = nullptr;
    while (!m_changeListeners.isEmpty())
        m_changeListeners.at(0)->unwatchItem(this);
    dropAnchors();
    stopAnimations();
    if (ZuItemRegistry* registry = ZuSingleton<ZuItemRegistry>::existing())
        registry->remove(this);
}

// ---- tree --------------------------------------------------------------------------------------------------

ZuGraphicsItem* ZuGraphicsItem::rootItem() const
{
    const ZuGraphicsItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return const_cast<ZuGraphicsItem*>(item);
}

int32_t ZuGraphicsItem::treeDepth()
{
    if (m_treeDepth == -1)
        m_treeDepth = m_parent ? m_parent->treeDepth() + 1 : 0;
    return m_treeDepth;
}

bool ZuGraphicsItem::isAncestorOfItem(ZuGraphicsItem* other)
{
    if (!other || other == this || other->treeDepth() < treeDepth())
        return false;
    for (ZuGraphicsItem* p = other->m_parent; p; p = p->m_parent)
        if (p == this)
            return true;
    return false;
}

ZuGraphicsItem* ZuGraphicsItem::nearestCommonAncestor(ZuGraphicsItem* other)
{
    if (!other)
        return nullptr;
    if (other == this)
        return this;
    ZuGraphicsItem* a = this;
    ZuGraphicsItem* b = other;
    while (a && b && a->treeDepth() > b->treeDepth())
        a = a->m_parent;
    while (a && b && b->treeDepth() > a->treeDepth())
        b = b->m_parent;
    while (a && b && a != b)
    {
        a = a->m_parent;
        b = b->m_parent;
    }
    return a == b ? a : nullptr;
}

void ZuGraphicsItem::setParent(ZuGraphicsItem* newParent)
{
    if (newParent == m_parent || newParent == this)
        return;
    invalidateBeforeGeometryChange();
    ZuGraphicsItem* oldParent = m_parent;
    if (m_scene && !(m_state & StateDestroying))
    {
        if (oldParent && !newParent)
            m_scene->addTopLevel(this);
        else if (!oldParent && newParent)
            m_scene->removeTopLevel(this);
    }
    if (oldParent)
        oldParent->removeChild(this);
    m_parent = newParent;
    if (newParent)
    {
        if (!newParent->m_scene)
        {
            if (m_scene)
                m_scene->removeItemIfMine(this);
        }
        else if (newParent->m_scene != m_scene)
            newParent->m_scene->addItem(this);
        newParent->addChild(this);
    }
    resetDepthDown();
    afterChange(ChangeParent, ZuVariant(static_cast<void*>(newParent)), ZuVariant(static_cast<void*>(oldParent)));
    invalidate();
}

void ZuGraphicsItem::addChild(ZuGraphicsItem* child)
{
    child->m_siblingIndex = m_children.isEmpty() ? 0 : m_children.at(m_children.count() - 1)->m_siblingIndex + 1;
    m_children.append(child);
    beforeChange(ChangeChildAdded, ZuVariant(static_cast<void*>(child)));
    afterChange(ChangeChildAdded, ZuVariant(static_cast<void*>(child)), ZuVariant(0));
    markChildRectDirtyUp();
    child->markTransformDirtyDown();
    m_state |= StateChildrenUnsorted;
}

void ZuGraphicsItem::removeChild(ZuGraphicsItem* child)
{
    child->m_siblingIndex = -1;
    m_children.removeOne(child);
    beforeChange(ChangeChildRemoved, ZuVariant(static_cast<void*>(child)));
    afterChange(ChangeChildRemoved, ZuVariant(static_cast<void*>(child)), ZuVariant(0));
    markChildRectDirtyUp();
    child->markTransformDirtyDown();
}

void ZuGraphicsItem::markChildRectDirtyUp()
{
    for (ZuGraphicsItem* item = this; item; item = item->m_parent)
    {
        if (item->m_state & (StateChildrenRectDirty | StateDestroying))
            break;
        item->m_state |= StateChildrenRectDirty;
    }
}

void ZuGraphicsItem::markTransformDirtyDown()
{
    if (m_state & (StateTransformDirty | StateDestroying))
        return;
    m_state |= StateTransformDirty;
    for (ZuGraphicsItem* child : m_children.constVector())
        child->markTransformDirtyDown();
}

void ZuGraphicsItem::resetDepthDown()
{
    if (m_treeDepth == -1)
        return;
    m_treeDepth = -1;
    for (ZuGraphicsItem* child : m_children.constVector())
        child->resetDepthDown();
}

void ZuGraphicsItem::forEachAncestor(const std::function<bool(ZuGraphicsItem*)>& fn) const
{
    for (ZuGraphicsItem* p = m_parent; p; p = p->m_parent)
        if (!fn(p))
            return;
}

void ZuGraphicsItem::forEachDescendant(const std::function<bool(ZuGraphicsItem*)>& fn) const
{
    const ZuSharedVector<ZuGraphicsItem*> children = m_children;
    for (ZuGraphicsItem* child : children.constVector())
        if (fn(child))
            child->forEachDescendant(fn);
}

// ---- geometry ----------------------------------------------------------------------------------------------

ZuRealRect ZuGraphicsItem::drawRect() const
{
    return m_drawRect.width > 0 && m_drawRect.height > 0 ? m_drawRect : localRect();
}

void ZuGraphicsItem::setDrawRect(const ZuRealRect& rect)
{
    if (fuzzyEqualRects(rect, m_drawRect))
        return;
    invalidateBeforeGeometryChange();
    m_drawRect = rect;
    invalidate(drawRect());
}

void ZuGraphicsItem::reportGeometry(const ZuRealRect& oldRect)
{
    const ZuRealRect newRect = rectInParent();
    notifyListeners(WatchGeometry, ZuVariant(newRect), ZuVariant(oldRect));
    m_state &= ~StateGeometryChanging;
    beforeChange(ChangeGeometry, ZuVariant(newRect));
    afterChange(ChangeGeometry, ZuVariant(newRect), ZuVariant(oldRect));
}

void ZuGraphicsItem::setPosition(const ZuRealPoint& point)
{
    if (fuzzyEqualPoints(point, m_position) || (m_state & StateDestroying))
        return;
    invalidateBeforeGeometryChange();
    const bool outermost = !(m_state & StateGeometryChanging);
    m_state |= StateGeometryChanging;
    const ZuRealRect oldRect = rectInParent();
    const ZuRealPoint oldPosition = m_position;
    m_position = point;
    m_localTransform.setOffset(point.x, point.y);
    if (m_parent)
        m_parent->markChildRectDirtyUp();
    m_state &= ~StateTransformDirty; // so that the walk below marks the whole subtree
    markTransformDirtyDown();
    if (outermost)
        reportGeometry(oldRect);
    notifyListeners(WatchPosition, ZuVariant(m_position), ZuVariant(oldPosition));
    afterChange(ChangePosition, ZuVariant(m_position), ZuVariant(oldPosition));
    invalidate();
}

void ZuGraphicsItem::setX(double px)
{
    setPosition(ZuRealPoint(px, m_position.y));
}

void ZuGraphicsItem::setY(double py)
{
    setPosition(ZuRealPoint(m_position.x, py));
}

void ZuGraphicsItem::setLocalRect(const ZuRealRect& rect)
{
    if (fuzzyEqualRects(rect, m_localRect))
        return;
    invalidateBeforeGeometryChange();
    const bool outermost = !(m_state & StateGeometryChanging);
    m_state |= StateGeometryChanging;
    const ZuRealRect oldRect = rectInParent();
    m_localRect = rect;
    if (m_parent)
        m_parent->markChildRectDirtyUp();
    if (outermost)
        reportGeometry(oldRect);
    invalidate();
}

void ZuGraphicsItem::setGeometry(const ZuRealRect& rect)
{
    const bool outermost = !(m_state & StateGeometryChanging);
    m_state |= StateGeometryChanging;
    const ZuRealRect oldRect = rectInParent();
    setPosition(ZuRealPoint(rect.x, rect.y));
    setLocalRect(ZuRealRect(0, 0, rect.width, rect.height));
    if (outermost)
    {
        if (!fuzzyEqualRects(oldRect, rectInParent()))
            reportGeometry(oldRect);
        else
            m_state &= ~StateGeometryChanging;
    }
}

void ZuGraphicsItem::setWidth(double w)
{
    setGeometryXYWH(m_position.x, m_position.y, w, m_localRect.height);
}

void ZuGraphicsItem::setHeight(double h)
{
    setGeometryXYWH(m_position.x, m_position.y, m_localRect.width, h);
}

void ZuGraphicsItem::setSize(double w, double h)
{
    setGeometryXYWH(m_position.x, m_position.y, w, h);
}

const ZuTransform& ZuGraphicsItem::absoluteTransform()
{
    if (m_state & StateTransformDirty)
    {
        m_absoluteTransformCache = m_localTransform;
        if (m_parent)
            m_absoluteTransformCache *= m_parent->absoluteTransform();
        m_state &= ~StateTransformDirty;
    }
    return m_absoluteTransformCache;
}

void ZuGraphicsItem::setTransform(const ZuTransform& transform)
{
    invalidateBeforeGeometryChange();
    m_localTransform.setAffine(transform);
    m_localTransform.setOffset(m_position.x, m_position.y);
    if (m_parent)
        m_parent->markChildRectDirtyUp();
    m_state &= ~StateTransformDirty;
    markTransformDirtyDown();
    afterChange(ChangeGeometry, ZuVariant(rectInParent()), ZuVariant(rectInParent()));
    invalidate();
}

ZuIntPoint ZuGraphicsItem::mapIntPointFromScene(const ZuIntPoint& p)
{
    const ZuRealPoint mapped = absoluteTransform().inverted().map(ZuRealPoint(p.x, p.y));
    return ZuIntPoint(roundToInt(mapped.x), roundToInt(mapped.y));
}

ZuRealRect ZuGraphicsItem::childrenRect()
{
    if (m_state & StateChildrenRectDirty)
    {
        ZuRealRect united;
        for (ZuGraphicsItem* child : m_children.constVector())
            united = united.united(child->m_localTransform.mapRect(child->childrenRect().united(child->localRect())));
        m_childrenRectCache = united;
        m_state &= ~StateChildrenRectDirty;
    }
    return m_childrenRectCache;
}

ZuRealRect ZuGraphicsItem::sceneRectWithChildren()
{
    return mapRectToScene(localRect().united(childrenRect()));
}

// ---- appearance --------------------------------------------------------------------------------------------

void ZuGraphicsItem::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    invalidate();
}

bool ZuGraphicsItem::isVisibleUpTo(ZuGraphicsItem* stop) const
{
    if (!isVisible())
        return false;
    if (this == stop)
        return true;
    if (m_parent)
        return m_parent->isVisibleUpTo(stop);
    return stop == nullptr;
}

void ZuGraphicsItem::setVisible(bool on)
{
    if (on == isVisible())
        return;
    setStateBits(StateVisible, on);
    notifyListeners(WatchVisibility, ZuVariant(static_cast<unsigned int>(on)), ZuVariant(!on));
    invalidate();
}

void ZuGraphicsItem::setEnabled(bool on)
{
    if (on == isEnabled())
        return;
    setStateBits(StateEnabled, on);
    invalidate();
    if (m_eventHandler)
        m_eventHandler->setItemEnabled(on);
}

void ZuGraphicsItem::setZOrder(double z)
{
    if (z == m_zValue)
        return;
    const double old = m_zValue;
    m_zValue = z;
    if (m_parent)
        m_parent->m_state |= StateChildrenUnsorted;
    afterChange(ChangeZOrder, ZuVariant(z), ZuVariant(old));
    invalidate();
}

void ZuGraphicsItem::sortChildrenIfNeeded()
{
    if (!(m_state & StateChildrenUnsorted))
        return;
    m_state &= ~StateChildrenUnsorted;
    if (m_children.isEmpty())
        return;
    ZuVector<ZuGraphicsItem*>& list = m_children.vector();
    std::stable_sort(list.begin(), list.end(),
                     [](ZuGraphicsItem* a, ZuGraphicsItem* b) { return a->m_siblingIndex < b->m_siblingIndex; });
    for (int i = 0; i < list.count(); ++i)
        list[i]->m_siblingIndex = i;
    std::stable_sort(list.begin(), list.end(), &zuLessByStacking);
}

void ZuGraphicsItem::setClipShape(const ZuRegion* region)
{
    ZuRegion* copy = region ? region->clone() : nullptr;
    delete m_clipShape;
    m_clipShape = copy;
}

void ZuGraphicsItem::setItemFlags(uint32_t bits, bool on)
{
    const uint32_t old = m_itemFlags;
    m_itemFlags = on ? (m_itemFlags | bits) : (m_itemFlags & ~bits);
    afterChange(ChangeFlags, ZuVariant(static_cast<unsigned int>(m_itemFlags)), ZuVariant(static_cast<int>(old)));
}

void ZuGraphicsItem::setClickButtons(uint32_t mask, bool on)
{
    const uint32_t bits = (mask << kClickButtonsShift) & kClickButtonsMask;
    m_state = on ? (m_state | bits) : (m_state & ~bits);
}

// ---- repaint -----------------------------------------------------------------------------------------------

void ZuGraphicsItem::invalidate(const ZuRealRect& rect)
{
    if (!m_scene)
        return;
    if (rect.isNull())
    {
        m_state |= StateFullRepaint;
        scheduleFullRepaint();
        m_scene->invalidate(sceneRect());
    }
    else
        m_scene->invalidate(mapRectToScene(rect));
}

void ZuGraphicsItem::scheduleFullRepaint()
{
    if (!m_scene || (m_state & StateRepaintQueued))
        return;
    m_state |= StateRepaintQueued;
    m_scene->scheduleItemRepaint(this);
}

void ZuGraphicsItem::invalidateBeforeGeometryChange()
{
    if (!m_scene || (m_state & StateOldRectInvalidated))
        return;
    m_state |= StateOldRectInvalidated;
    scheduleFullRepaint();
    m_scene->invalidate(sceneRect());
}

// ---- events and focus --------------------------------------------------------------------------------------

void ZuGraphicsItem::setEventHandler(ZuItemEventHandler* handler)
{
    if (handler == m_eventHandler)
        return;
    delete m_eventHandler;
    m_eventHandler = handler;
    if (handler)
        handler->setItemEnabled(isEnabled());
}

bool ZuGraphicsItem::sendEventToSelf(ZuSceneEvent* event)
{
    if (!m_scene || !event)
        return false;
    return m_scene->sendSceneEventTo(this, event);
}

bool ZuGraphicsItem::hasFocus() const
{
    ZuGraphicsItem* focus = m_scene ? m_scene->focusItem() : nullptr;
    return focus && (focus == this || focus == m_focusProxy);
}

void ZuGraphicsItem::takeFocus()
{
    if (m_scene)
        m_scene->setFocusItem(this, 7);
}

void ZuGraphicsItem::leaveActiveStack()
{
    if (m_scene)
        m_scene->removeFromActiveStack(this);
}

void ZuGraphicsItem::setFocusProxy(ZuGraphicsItem* proxy)
{
    if (proxy == m_focusProxy || proxy == this)
        return;
    if (proxy && proxy->m_scene != m_scene)
        return;
    for (ZuGraphicsItem* p = proxy; p; p = p->m_focusProxy)
        if (p == this)
            return;
    if (m_focusProxy)
        m_focusProxy->m_focusProxyUsers.removeOne(&m_focusProxy);
    m_focusProxy = proxy;
    if (proxy)
        proxy->m_focusProxyUsers.append(&m_focusProxy);
}

ZuString ZuGraphicsItem::fullName() const
{
    if (!m_parent)
        return m_name;
    return m_parent->fullName() + ZuString(".") + m_name;
}

// ---- properties --------------------------------------------------------------------------------------------

const ZuPropertyTable* ZuGraphicsItem::registerProperties()
{
    static ItemPropertyTable* table = new ItemPropertyTable();
    return &table->table;
}

const ZuPropertyTable* ZuGraphicsItem::classPropertyTable() const
{
    return registerProperties();
}

void ZuGraphicsItem::setProperty(const ZuString& name, const ZuVariant& value)
{
    ZuPropertyTable::setProperty(classPropertyTable(), m_dynamicProperties, this, name, value);
}

ZuVariant ZuGraphicsItem::property(const ZuString& name)
{
    return ZuPropertyTable::property(classPropertyTable(), m_dynamicProperties, this, name);
}

bool ZuGraphicsItem::hasProperty(const ZuString& name)
{
    return ZuPropertyTable::hasProperty(classPropertyTable(), m_dynamicProperties, name);
}

// ---- listeners, anchors, animations ------------------------------------------------------------------------

void ZuGraphicsItem::addChangeListener(ZuItemChangeListener* listener)
{
    if (listener)
        listener->watchItem(this);
}

void ZuGraphicsItem::removeChangeListener(ZuItemChangeListener* listener)
{
    if (listener)
        listener->unwatchItem(this);
}

void ZuGraphicsItem::attachChangeListener(ZuItemChangeListener* listener)
{
    listener->onWatchStart(this);
    m_changeListeners.append(listener);
}

void ZuGraphicsItem::detachChangeListener(ZuItemChangeListener* listener)
{
    listener->onWatchEnd(this);
    m_changeListeners.removeOne(listener);
}

void ZuGraphicsItem::notifyListeners(uint32_t mask, const ZuVariant& newValue, const ZuVariant& oldValue)
{
    if (m_changeListeners.isEmpty())
        return;
    const ZuSharedVector<ZuItemChangeListener*> listeners = m_changeListeners;
    for (ZuItemChangeListener* listener : listeners.constVector())
        if ((listener->watchMask() & mask) && m_changeListeners.contains(listener))
            listener->onItemChange(mask, this, newValue, oldValue);
}

ZuAnchors* ZuGraphicsItem::anchors()
{
    if (!m_anchors)
        m_anchors = new ZuAnchors(this);
    return m_anchors;
}

void ZuGraphicsItem::dropAnchors()
{
    ZuAnchors* anchors = m_anchors;
    m_anchors = nullptr;
    if (anchors)
    {
        anchors->unwatchAll();
        delete anchors;
    }
}

void ZuGraphicsItem::bindAnimation(ZuAbstractAnimation* animation)
{
    if (animation)
        animation->setTargetItem(this);
}

void ZuGraphicsItem::attachAnimation(ZuAbstractAnimation* animation)
{
    animation->setTargetObject(static_cast<ZuRttiObject*>(this));
    if (!m_animations.contains(animation))
        m_animations.append(animation);
}

void ZuGraphicsItem::detachAnimation(ZuAbstractAnimation* animation)
{
    animation->targetDestroyed(this);
    m_animations.removeOne(animation);
}

void ZuGraphicsItem::stopAnimations()
{
    while (!m_animations.isEmpty())
    {
        ZuAbstractAnimation* animation = m_animations.at(m_animations.count() - 1);
        ZuGuardedPtr<ZuAbstractAnimation> alive(animation);
        animation->stop();
        if (alive && m_animations.contains(animation))
            animation->detachTarget();
        m_animations.removeOne(animation);
    }
}

// ---- hooks -------------------------------------------------------------------------------------------------

void ZuGraphicsItem::draw(ZuPainter*) {}

ZuVariant ZuGraphicsItem::beforeChange(int, const ZuVariant& newValue)
{
    return newValue;
}

void ZuGraphicsItem::afterChange(int code, const ZuVariant& newValue, const ZuVariant& oldValue)
{
    if (m_scene)
        m_scene->notifyItemChanged(this, code, newValue, oldValue);
}

// ---- listener and registry ---------------------------------------------------------------------------------

void ZuItemChangeListener::watchItem(ZuGraphicsItem* item)
{
    if (!item)
        return;
    item->attachChangeListener(this);
    m_watchedItems.append(item);
}

void ZuItemChangeListener::unwatchItem(ZuGraphicsItem* item)
{
    if (!item)
        return;
    item->detachChangeListener(this);
    m_watchedItems.removeOne(item);
}

void ZuItemChangeListener::unwatchAll()
{
    while (!m_watchedItems.isEmpty())
        unwatchItem(m_watchedItems.at(m_watchedItems.count() - 1));
}

ZuItemRegistry* ZuItemRegistry::instance()
{
    return ZuSingleton<ZuItemRegistry>::instance();
}

void ZuItemRegistry::add(ZuGraphicsItem* item)
{
    m_items[item->serial()] = item;
}

void ZuItemRegistry::remove(ZuGraphicsItem* item)
{
    m_items.remove(item->serial());
}

ZuGraphicsItem* ZuItemRegistry::find(uint32_t serial) const
{
    return m_items.value(serial, nullptr);
}
