#include "zupositioners.h"

#include "zuanchors.h"
#include "zudebugstream.h"
#include "zugraphicssceneindex.h"

#include <algorithm>

ZU_IMPLEMENT_CLASS(ZuBasePositioner, ZuGraphicsItem, 'GBPR')
ZU_IMPLEMENT_CLASS(ZuColumnPositioner, ZuBasePositioner, 'GCPR')
ZU_IMPLEMENT_CLASS(ZuRowPositioner, ZuBasePositioner, 'GRPR')

ZU_REGISTER_CLASS(ZuBasePositioner)
ZU_REGISTER_CLASS(ZuColumnPositioner)
ZU_REGISTER_CLASS(ZuRowPositioner)

namespace
{

constexpr uint8_t kLayingOut = 0x2;
constexpr uint8_t kAnchorConflict = 0x4;
constexpr uint8_t kApplyWidth = 0x20;
constexpr uint8_t kApplyHeight = 0x40;

bool counts(ZuGraphicsItem* child)
{
    return child->isVisible() && child->width() != 0 && child->height() != 0;
}

} // namespace

ZuBasePositioner::ZuBasePositioner(ZuGraphicsItem* parent, ZuGraphicsScene* scene) : ZuGraphicsItem(parent, scene)
{
    setWatchMask(31, true);
    setItemFlags(ItemHasNoContent, true);
}

ZuBasePositioner::~ZuBasePositioner()
{
    // Children are about to go: stop relaying out and stop watching them first.
    m_positionerFlags |= kLayingOut;
    unwatchAll();
    m_entries.clear();
}

void ZuBasePositioner::setSpacing(double spacing)
{
    m_spacing = spacing;
    relayout();
}

void ZuBasePositioner::setImplicitWidth(double w)
{
    m_implicitWidth = w;
    if (m_positionerFlags & kApplyWidth)
        setWidth(w);
}

void ZuBasePositioner::setImplicitHeight(double h)
{
    m_implicitHeight = h;
    if (m_positionerFlags & kApplyHeight)
        setHeight(h);
}

void ZuBasePositioner::relayout()
{
    if (m_positionerFlags & kLayingOut)
        return;
    m_positionerFlags |= kLayingOut;
    ZuItemList ordered = children();
    zuSortItemsBySiblingIndex(ordered, false);
    const ZuSharedVector<Entry> old = m_entries;
    ZuSharedVector<Entry> fresh;
    for (ZuGraphicsItem* child : ordered.constVector())
    {
        Entry probe;
        probe.child = child;
        const int at = old.indexOf(probe);
        if (at < 0)
        {
            watchItem(child);
            Entry entry;
            entry.child = child;
            entry.forcePlace = true;
            entry.counts = counts(child);
            fresh.append(entry);
            continue;
        }
        Entry entry = old.at(at);
        if (!counts(child))
            entry.counts = false;
        else if (entry.counts)
            entry.forcePlace = false;
        else
            entry.counts = entry.forcePlace = true;
        fresh.append(entry);
    }
    m_entries = fresh;
    const ZuRealSize size = layoutChildren();
    m_positionerFlags &= ~kLayingOut;
    setImplicitHeight(size.height);
    setImplicitWidth(size.width);
}

ZuRealSize ZuBasePositioner::placeAlong(bool vertical)
{
    double cursor = 0;
    double across = 0;
    const ZuSharedVector<Entry> entries = m_entries;
    for (const Entry& entry : entries.constVector())
    {
        ZuGraphicsItem* child = entry.child;
        if (!child || !entry.counts)
            continue;
        if (vertical)
        {
            if (child->y() != cursor)
                child->setY(cursor);
            across = std::max(across, child->width());
            cursor += child->height() + m_spacing;
        }
        else
        {
            if (child->x() != cursor)
                child->setX(cursor);
            across = std::max(across, child->height());
            cursor += child->width() + m_spacing;
        }
    }
    return vertical ? ZuRealSize(across, cursor - m_spacing) : ZuRealSize(cursor - m_spacing, across);
}

void ZuBasePositioner::onItemChange(uint32_t mask, ZuGraphicsItem*, const ZuVariant& newValue,
                                    const ZuVariant& oldValue)
{
    if (mask & ZuGraphicsItem::WatchGeometry)
        onChildGeometry(mask, newValue.toRealRect(), oldValue.toRealRect());
    else if (mask & 2)
        onChildChange2();
    else if (mask & ZuGraphicsItem::WatchVisibility)
        onChildVisibility();
    else if (mask & 8)
        onChildChange8();
    else if (mask & ZuGraphicsItem::WatchDestroyed)
        onChildDestroyed();
}

ZuVariant ZuBasePositioner::beforeChange(int code, const ZuVariant& newValue)
{
    ZuGraphicsItem* child = static_cast<ZuGraphicsItem*>(newValue.getPointer());
    if (code == ChangeChildAdded && child)
        relayout();
    else if (code == ChangeChildRemoved && child)
    {
        Entry probe;
        probe.child = child;
        m_entries.removeOne(probe);
        if (watchedItems().contains(child))
            unwatchItem(child);
        relayout();
    }
    return ZuGraphicsItem::beforeChange(code, newValue);
}

void ZuBasePositioner::checkAnchors(uint32_t edges, const char* message)
{
    for (ZuGraphicsItem* child : children().constVector())
        if (ZuAnchors* anchors = child->existingAnchors())
            if ((anchors->usedEdges() & edges) || anchors->fill() || anchors->centerIn())
                m_positionerFlags |= kAnchorConflict;
    if (m_positionerFlags & kAnchorConflict)
        ZuDebugStream() << name() << message;
}

ZuColumnPositioner::ZuColumnPositioner(ZuGraphicsItem* parent, ZuGraphicsScene* scene)
    : ZuBasePositioner(parent, scene)
{
    m_axis = 2;
}

void ZuColumnPositioner::checkChildAnchors()
{
    checkAnchors(ZuAnchors::kVerticalEdges,
                 "Cannot specify top, bottom, verticalCenter, fill or centerIn anchors for items inside Column");
}

ZuRowPositioner::ZuRowPositioner(ZuGraphicsItem* parent, ZuGraphicsScene* scene) : ZuBasePositioner(parent, scene)
{
    m_axis = 1;
}

void ZuRowPositioner::checkChildAnchors()
{
    checkAnchors(ZuAnchors::kHorizontalEdges,
                 "Cannot specify left, right, horizontalCenter, fill or centerIn anchors for items inside Row");
}
