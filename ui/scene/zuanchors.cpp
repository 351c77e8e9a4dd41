#include "zuanchors.h"

#include "zudebugstream.h"

#include <algorithm>
#include <cmath>

namespace
{

enum Counter
{
    Horizontal = 0,
    Vertical = 1,
    Fill = 2,
    CenterIn = 3
};

bool relativeFuzzyEqual(double a, double b)
{
    return std::fabs(a - b) <= std::min(std::fabs(a), std::fabs(b)) * 1e-12;
}

} // namespace

ZuAnchors::ZuAnchors(ZuGraphicsItem* item) : m_item(item)
{
    setWatchMask(ZuGraphicsItem::WatchGeometry | ZuGraphicsItem::WatchDestroyed | ZuGraphicsItem::WatchPosition,
                  true);
    watchItem(item);
}

ZuAnchors::~ZuAnchors()
{
    unwatchAll();
}

int ZuAnchors::indexOf(uint32_t edge)
{
    switch (edge)
    {
    case AnchorLeft: return 0;
    case AnchorRight: return 1;
    case AnchorTop: return 2;
    case AnchorBottom: return 3;
    case AnchorVCenter: return 4;
    case AnchorHCenter: return 5;
    default: return 6;
    }
}

double ZuAnchors::halfWidthUp(ZuGraphicsItem* item)
{
    const double w = item->localRect().width;
    return (static_cast<int64_t>(w) % 2 == 0) ? w / 2 : (w + 1) / 2;
}

double ZuAnchors::halfHeightUp(ZuGraphicsItem* item)
{
    const double h = item->localRect().height;
    return (static_cast<int64_t>(h) % 2 == 0) ? h / 2 : (h + 1) / 2;
}

void ZuAnchors::refuse(const char* message) const
{
    ZuDebugStream() << m_item->name() << message << "\n";
}

bool ZuAnchors::isAllowedTarget(ZuGraphicsItem* target) const
{
    return target && target != m_item && (target == m_item->parent() || target->parent() == m_item->parent());
}

void ZuAnchors::addDependency(ZuGraphicsItem* target, uint32_t edge)
{
    if (edge)
        m_usedEdges |= edge;
    if (m_dependencies.contains(target))
        ++m_dependencies[target];
    else
    {
        m_dependencies[target] = 1;
        if (target != m_item)
            watchItem(target);
    }
}

void ZuAnchors::dropDependency(ZuGraphicsItem* target, uint32_t edge)
{
    if (edge)
        m_usedEdges &= ~edge;
    if (!target || !m_dependencies.contains(target))
        return;
    if (m_dependencies.value(target) <= 1)
    {
        m_dependencies.remove(target);
        if (target != m_item)
            unwatchItem(target);
    }
    else
        --m_dependencies[target];
}

void ZuAnchors::setAnchorLine(uint32_t edge, const ZuAnchorLine& line)
{
    const int index = indexOf(edge);
    if (m_lines[index] == line)
        return;
    const bool horizontal = (edge & kHorizontalEdges) != 0;
    if (!line.item)
        return refuse("Cannot anchor to a null item.");
    if (horizontal && (line.edge & kVerticalEdges))
        return refuse("Cannot anchor a horizontal edge to a vertical edge.");
    if (!horizontal && (line.edge & kHorizontalEdges))
        return refuse("Cannot anchor a vertical edge to a horizontal edge.");
    if (line.item != m_item && line.item != m_item->parent() && line.item->parent() != m_item->parent())
        return refuse("Cannot anchor to an item that isn't a parent or sibling.");
    if (line.item == m_item)
        return refuse("Cannot anchor item to self.");
    const uint32_t used = m_usedEdges | edge;
    if (horizontal && (used & kHorizontalEdges) == kHorizontalEdges)
        return refuse("Cannot specify left, right, and hcenter anchors.");
    if (!horizontal)
    {
        if ((used & (AnchorTop | AnchorBottom | AnchorVCenter)) == (AnchorTop | AnchorBottom | AnchorVCenter))
            return refuse("Cannot specify top, bottom, and vcenter anchors.");
        if ((used & AnchorBaseline) && (used & (AnchorTop | AnchorBottom | AnchorVCenter)))
            return refuse("Baseline anchor cannot be used in conjunction with top, bottom, or vcenter anchors.");
    }
    if (m_lines[index].item)
        dropDependency(m_lines[index].item, edge);
    m_lines[index] = line;
    addDependency(line.item, edge);
    if (horizontal)
        layoutHorizontal();
    else
        layoutVertical();
}

void ZuAnchors::setMargin(uint32_t edge, double value)
{
    const int index = indexOf(edge);
    if (m_margins[index] == value)
        return;
    m_margins[index] = value;
    if ((edge == AnchorHCenter || edge == AnchorVCenter) && m_centerIn)
        layoutCenterIn();
    else if (edge != AnchorHCenter && edge != AnchorVCenter && m_fill)
        layoutFill();
    else if (edge & kHorizontalEdges)
        layoutHorizontal();
    else
        layoutVertical();
}

void ZuAnchors::setMargins(double m)
{
    if (m == m_commonMargin)
        return;
    const double previous = m_commonMargin;
    const uint32_t order[] = {AnchorRight, AnchorLeft, AnchorTop, AnchorBottom};
    for (uint32_t edge : order)
    {
        const double current = m_margins[indexOf(edge)];
        if (current == 0 || current == previous)
            setMargin(edge, m);
    }
    m_commonMargin = m;
}

void ZuAnchors::setFill(ZuGraphicsItem* target)
{
    if (target == m_fill)
        return;
    if (!target)
    {
        dropDependency(m_fill, 0);
        m_fill = nullptr;
        return;
    }
    if (!isAllowedTarget(target))
        return refuse("Cannot anchor to an item that isn't a parent or sibling.");
    if (m_fill)
        dropDependency(m_fill, 0);
    m_fill = target;
    addDependency(target, 0);
    layoutFill();
}

void ZuAnchors::setCenterIn(ZuGraphicsItem* target)
{
    if (target == m_centerIn)
        return;
    if (!target)
    {
        dropDependency(m_centerIn, 0);
        m_centerIn = nullptr;
        return;
    }
    if (!isAllowedTarget(target))
        return refuse("Cannot anchor to an item that isn't a parent or sibling.");
    if (m_centerIn)
        dropDependency(m_centerIn, 0);
    m_centerIn = target;
    addDependency(target, 0);
    layoutCenterIn();
}

bool ZuAnchors::enter(int counter, const char* loopMessage)
{
    if (m_recursion[counter] >= 2)
    {
        refuse(loopMessage);
        return false;
    }
    ++m_recursion[counter];
    return true;
}

bool ZuAnchors::lineValue(const ZuAnchorLine& line, double* value) const
{
    ZuGraphicsItem* target = line.item;
    if (!target)
        return false;
    const ZuRealRect r = target->localRect();
    double v = 0;
    switch (line.edge)
    {
    case AnchorLeft: case AnchorTop: v = 0; break;
    case AnchorRight: v = r.width; break;
    case AnchorBottom: v = r.height; break;
    case AnchorHCenter: v = halfWidthUp(target); break;
    case AnchorVCenter: v = halfHeightUp(target); break;
    case AnchorBaseline: v = target->baselineOffset(); break;
    default: return false;
    }
    // A line on the parent is in the parent's own coordinates; a sibling's in the common parent's.
    if (target != m_item->parent())
        v += (line.edge & kHorizontalEdges) ? target->x() : target->y();
    *value = v;
    return true;
}

bool ZuAnchors::distance(const ZuAnchorLine& a, double marginA, const ZuAnchorLine& b, double marginB,
                         double* out) const
{
    double va = 0, vb = 0;
    if (!lineValue(a, &va) || !lineValue(b, &vb))
        return false;
    *out = (vb + marginB) - (va + marginA);
    return true;
}

void ZuAnchors::layoutHorizontal()
{
    if (m_fill || m_centerIn)
        return;
    if (!enter(Horizontal, "Possible anchor loop detected on horizontal anchor."))
        return;
    const ZuAnchorLine& left = m_lines[0];
    const ZuAnchorLine& right = m_lines[1];
    const ZuAnchorLine& center = m_lines[5];
    double v = 0, d = 0;
    if (left.item)
    {
        if (right.item && distance(left, m_margins[0], right, -m_margins[1], &d))
            m_item->setWidth(d);
        else if (!right.item && center.item && distance(left, m_margins[0], center, m_margins[5], &d))
            m_item->setWidth(2 * d);
        if (lineValue(left, &v))
            m_item->setX(v + m_margins[0]);
    }
    else if (right.item)
    {
        if (center.item && distance(center, m_margins[5], right, -m_margins[1], &d))
            m_item->setWidth(2 * d);
        if (lineValue(right, &v))
            m_item->setX(v - m_item->width() - m_margins[1]);
    }
    else if (center.item && lineValue(center, &v))
        m_item->setX(v - halfWidthUp(m_item) + m_margins[5]);
    leave(Horizontal);
}

void ZuAnchors::layoutVertical()
{
    if (m_fill || m_centerIn)
        return;
    if (!enter(Vertical, "Possible anchor loop detected on vertical anchor."))
        return;
    const ZuAnchorLine& top = m_lines[2];
    const ZuAnchorLine& bottom = m_lines[3];
    const ZuAnchorLine& center = m_lines[4];
    const ZuAnchorLine& baseline = m_lines[6];
    double v = 0, d = 0;
    if (top.item)
    {
        if (bottom.item && distance(top, m_margins[2], bottom, -m_margins[3], &d))
            m_item->setHeight(d);
        else if (!bottom.item && center.item && distance(top, m_margins[2], center, m_margins[4], &d))
            m_item->setHeight(2 * d);
        if (lineValue(top, &v))
            m_item->setY(v + m_margins[2]);
    }
    else if (bottom.item)
    {
        if (center.item && distance(center, m_margins[4], bottom, -m_margins[3], &d))
            m_item->setHeight(2 * d);
        if (lineValue(bottom, &v))
            m_item->setY(v - m_item->height() - m_margins[3]);
    }
    else if (center.item)
    {
        if (lineValue(center, &v))
            m_item->setY(v - halfHeightUp(m_item) + m_margins[4]);
    }
    else if (baseline.item && lineValue(baseline, &v))
        m_item->setY(v - m_item->baselineOffset() + m_margins[6]);
    leave(Vertical);
}

void ZuAnchors::layoutFill()
{
    if (!m_fill)
        return;
    if (!enter(Fill, "Possible anchor loop detected on fill."))
        return;
    ZuGraphicsItem* target = m_fill;
    const bool onParent = target == m_item->parent();
    m_item->setPosition(onParent ? m_margins[0] : target->x() + m_margins[0],
                        onParent ? m_margins[2] : target->y() + m_margins[2]);
    const ZuRealRect own = m_item->localRect();
    m_item->setLocalRect(ZuRealRect(own.x, own.y, target->width() - m_margins[0] - m_margins[1],
                                    target->height() - m_margins[2] - m_margins[3]));
    leave(Fill);
}

void ZuAnchors::layoutCenterIn()
{
    if (!m_centerIn || m_fill)
        return;
    if (!enter(CenterIn, "Possible anchor loop detected on centerIn."))
        return;
    ZuGraphicsItem* target = m_centerIn;
    double px = halfWidthUp(target) - halfWidthUp(m_item) + m_margins[5];
    double py = halfHeightUp(target) - halfHeightUp(m_item) + m_margins[4];
    if (target != m_item->parent())
    {
        px += target->x();
        py += target->y();
    }
    m_item->setPosition(px, py);
    leave(CenterIn);
}

void ZuAnchors::relayout(const ZuRealRect& newRect, const ZuRealRect& oldRect)
{
    layoutFill();
    layoutCenterIn();
    if (newRect.x != oldRect.x || newRect.width != oldRect.width)
        layoutHorizontal();
    if (newRect.y != oldRect.y || newRect.height != oldRect.height)
        layoutVertical();
}

void ZuAnchors::onItemChange(uint32_t mask, ZuGraphicsItem* item, const ZuVariant& newValue,
                             const ZuVariant& oldValue)
{
    if (mask & ZuGraphicsItem::WatchGeometry)
    {
        const ZuRealRect n = newValue.getRealRect();
        const ZuRealRect o = oldValue.getRealRect();
        if (item == m_item->parent() && relativeFuzzyEqual(n.width, o.width) && relativeFuzzyEqual(n.height, o.height))
            return;
        relayout(n, o);
    }
    else if ((mask & ZuGraphicsItem::WatchPosition) && item != m_item->parent())
    {
        const ZuRealPoint n = newValue.getRealPoint();
        const ZuRealPoint o = oldValue.getRealPoint();
        relayout(ZuRealRect(n.x, n.y, item->width(), item->height()),
                 ZuRealRect(o.x, o.y, item->width(), item->height()));
    }
}

void ZuAnchors::onWatchEnd(ZuGraphicsItem* item)
{
    if (m_fill == item)
        m_fill = nullptr;
    if (m_centerIn == item)
        m_centerIn = nullptr;
    const uint32_t edges[] = {AnchorLeft, AnchorRight, AnchorTop, AnchorBottom, AnchorVCenter, AnchorHCenter,
                              AnchorBaseline};
    for (int i = 0; i < 7; ++i)
        if (m_lines[i].item == item)
        {
            m_lines[i] = ZuAnchorLine();
            m_usedEdges &= ~edges[i];
        }
    m_dependencies.remove(item);
}
