/*
 * Answers which items lie at a point or in a rectangle, and supplies the stacking and paint orders
 * used for that and for drawing. The base index walks the item trees from the top-level list and
 * prunes hidden and clipped branches. The linear index keeps a flat item list and, once it is long
 * enough, answers point queries from a grid built on demand. Additions, removals and item changes
 * only mark the grid stale. Both routes share the point intersector, whose point has to be set
 * before it is used.
 */
#include "zugraphicssceneindex.h"

#include "zugraphicsitem.h"
#include "zugraphicsscene.h"

#include <algorithm>
#include <cmath>

ZU_IMPLEMENT_ABSTRACT_CLASS(ZuGraphicsSceneIndex, ZuRttiObject, 'GSIX')
ZU_IMPLEMENT_CLASS(ZuGraphicsSceneLinearIndex, ZuGraphicsSceneIndex, 'SLIX')

namespace
{

// Used for z-orders, so that rounding noise does not decide the stacking. Zero matches only zero.
bool relativeFuzzyEqual(double a, double b)
{
    return std::fabs(a - b) <= std::min(std::fabs(a), std::fabs(b)) * 1e-12;
}

// An item covering more grid cells than this is tested on every query instead.
constexpr int kMaxCellsPerItem = 64;

} // namespace

// ---- intersectors ------------------------------------------------------------------------------------------

bool ZuPointIntersector::intersects(ZuGraphicsItem* item, const ZuRealRect& rect, int, const ZuTransform*)
{
    // The bounding rectangle is a cheap first filter. The exact test maps the point into the
    // item's own coordinates, so a corner of the bounds of a rotated item does not count as a hit.
    if (!item->sceneRect().intersects(rect))
        return false;
    const ZuRealPoint local = item->absoluteTransform().inverted().map(point);
    return item->localRect().contains(local);
}

bool ZuRectIntersector::intersects(ZuGraphicsItem* item, const ZuRealRect& query, int mode, const ZuTransform*)
{
    if (mode == 0 || mode == 2)
        return !fuzzyEqualRects(query, item->localRect()) && query.contains(item->sceneRect());
    // Every mode other than 0 and 2 accepts a partial overlap.
    return query.intersects(item->sceneRect());
}

// ---- base index --------------------------------------------------------------------------------------------

ZuGraphicsSceneIndex::ZuGraphicsSceneIndex(ZuGraphicsScene* scene)
    : m_scene(scene), m_pointIntersector(new ZuPointIntersector()), m_rectIntersector(new ZuRectIntersector())
{
}

ZuGraphicsSceneIndex::~ZuGraphicsSceneIndex()
{
    // Only the helpers are released. Items must be taken out with clear() beforehand, as the scene
    // does, because the derived index is already gone at this point.
    delete m_pointIntersector;
    delete m_rectIntersector;
}

// Collects depth first with the topmost item first: children come before their parent, and the
// last child before the first. This is the reverse of the order in which they are painted.
template <class Intersector>
void ZuGraphicsSceneIndex::walk(ZuItemList& out, Intersector* intersector, const ZuRealRect& rect, int mode)
{
    struct Collector
    {
        ZuItemList& out;
        Intersector* intersector;
        const ZuRealRect& rect;
        int mode;
        void collect(ZuGraphicsItem* item)
        {
            // A hidden item hides its whole subtree, so its children are not tested either.
            if (!item->isVisible())
                return;
            const bool matched = intersector->intersects(item, rect, mode, nullptr);
            if (!item->children().isEmpty())
            {
                // Children of a clipping item cannot be seen outside it, so a miss on the parent
                // rules them out. Without clipping they are tested even when the parent misses.
                if (item->testItemFlag(ZuGraphicsItem::ItemClipsChildren) && !matched)
                    return;
                item->sortChildrenIfNeeded();
                const ZuItemList& children = item->children();
                for (int i = children.count() - 1; i >= 0; --i)
                    collect(children.at(i));
            }
            if (matched)
                out.append(item);
        }
    } collector{out, intersector, rect, mode};
    ZuItemList tops;
    topLevelItems(tops, rect, 1);
    for (ZuGraphicsItem* item : tops.constVector())
        collector.collect(item);
}

void ZuGraphicsSceneIndex::itemsInRect(ZuItemList& out, const ZuRealRect& rect, int mode, int order, const ZuTransform*)
{
    // The reversal for order 0 turns the whole list, including entries that were in it before the
    // call.
    m_rectIntersector->rect = rect;
    walk(out, m_rectIntersector, rect, mode);
    zuReverseItemList(out, order != 0);
}

void ZuGraphicsSceneIndex::itemsAtPoint(ZuItemList& out, const ZuRealPoint& point, int mode, int order,
                                        const ZuTransform*)
{
    // The walk passes only a 1 by 1 rectangle for the coarse filter; the exact point travels in
    // the intersector.
    m_pointIntersector->point = point;
    walk(out, m_pointIntersector, ZuRealRect(point.x, point.y, 1, 1), mode);
    zuReverseItemList(out, order != 0);
}

void ZuGraphicsSceneIndex::estimateItemsAtPoint(ZuItemList& out, const ZuRealPoint& point, int order)
{
    estimateItemsInRect(out, ZuRealRect(point.x, point.y, 1, 1), order);
}

void ZuGraphicsSceneIndex::topLevelItems(ZuItemList& out, const ZuRealRect&, int order)
{
    if (!m_scene)
        return;
    // Sorting happens here on demand, so callers get a current order after additions. The
    // rectangle does not filter, and the list is replaced rather than extended.
    m_scene->sortTopLevelIfNeeded();
    out = m_scene->topLevelItems();
    zuReverseItemList(out, order == 1);
}

void ZuGraphicsSceneIndex::clear()
{
    // A separate list is needed because removeItem changes the one that the index holds.
    ZuItemList all;
    estimateItems(all, 1);
    for (ZuGraphicsItem* item : all.constVector())
        removeItem(item);
}

void ZuGraphicsSceneIndex::itemDestroyed(ZuGraphicsItem* item)
{
    removeItem(item);
}

void ZuGraphicsSceneIndex::itemChanged(ZuGraphicsItem*, int, const ZuVariant&, const ZuVariant&) {}

// ---- linear index ------------------------------------------------------------------------------------------

ZuGraphicsSceneLinearIndex::ZuGraphicsSceneLinearIndex(ZuGraphicsScene* scene) : ZuGraphicsSceneIndex(scene) {}

void ZuGraphicsSceneLinearIndex::estimateItems(ZuItemList& out, int order)
{
    out = m_items;
    // Order 1 puts the topmost item first; any other value puts it last.
    zuSortItemsInPaintOrder(out, order == 1);
}

void ZuGraphicsSceneLinearIndex::estimateItemsInRect(ZuItemList& out, const ZuRealRect&, int order)
{
    // The estimate may name too many items but misses none: it returns the full list, whatever the
    // rectangle.
    estimateItems(out, order);
}

void ZuGraphicsSceneLinearIndex::addItem(ZuGraphicsItem* item)
{
    if (!item)
        return;
    m_items.append(item);
    // The grid is rebuilt at the next point query that needs it, so adding a thousand items in a
    // row costs one build.
    m_gridValid = false;
}

void ZuGraphicsSceneLinearIndex::removeItem(ZuGraphicsItem* item)
{
    if (!item)
        return;
    m_items.removeOne(item);
    m_gridValid = false;
}

void ZuGraphicsSceneLinearIndex::itemChanged(ZuGraphicsItem*, int, const ZuVariant&, const ZuVariant&)
{
    // Any change counts, whatever its code, since the cells hold positions taken at build time.
    m_gridValid = false;
}

void ZuGraphicsSceneLinearIndex::buildGrid()
{
    m_cells.clear();
    m_large.clear();
    const int n = m_items.count();
    std::vector<ZuRealRect> rects(n);
    ZuRealRect bounds;
    bool first = true;
    for (int i = 0; i < n; ++i)
    {
        rects[i] = m_items.at(i)->sceneRect();
        if (rects[i].isEmptyArea())
            continue;
        // The first item with an area starts the bounds, so that the default rectangle does not
        // stretch them.
        bounds = first ? rects[i] : bounds.united(rects[i]);
        first = false;
    }
    m_gridBounds = bounds;
    // Aims at about two items per cell: 800 items give a side of 20 and 400 cells. The side stays
    // between 1 and 256, which also covers an empty list.
    const int side = std::clamp(static_cast<int>(std::sqrt(n / 2.0)), 1, 256);
    m_columns = m_rows = side;
    // A cell size of 1 stands in for an extent of zero, because the size is used as a divisor.
    m_cellWidth = bounds.width > 0 ? bounds.width / side : 1;
    m_cellHeight = bounds.height > 0 ? bounds.height / side : 1;
    m_cells.assign(static_cast<size_t>(side) * side, {});
    for (int i = 0; i < n; ++i)
    {
        const ZuRealRect& r = rects[i];
        if (r.isEmptyArea())
            continue; // no point lies inside an item without area
        // An item is entered in each cell it touches. A right edge on the border of the bounds
        // would give an index one too high: with bounds 100 wide and 10 columns, an item from 95
        // to 100 yields columns 9 and 10, and the clamp turns 10 into 9.
        const int c0 = std::clamp(static_cast<int>((r.x - bounds.x) / m_cellWidth), 0, side - 1);
        const int c1 = std::clamp(static_cast<int>((r.x + r.width - bounds.x) / m_cellWidth), 0, side - 1);
        const int r0 = std::clamp(static_cast<int>((r.y - bounds.y) / m_cellHeight), 0, side - 1);
        const int r1 = std::clamp(static_cast<int>((r.y + r.height - bounds.y) / m_cellHeight), 0, side - 1);
        // An item over 8 by 8 cells is still entered in them; one over 9 by 8 cells goes to
        // m_large.
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerItem)
        {
            m_large.push_back(m_items.at(i));
            continue;
        }
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col)
                m_cells[static_cast<size_t>(row) * side + col].push_back(m_items.at(i));
    }
    m_gridValid = true;
}

// Repeats for a single item the pruning that the walk does on its way down: every ancestor must be
// visible, and each clipping one must contain the point. The intersector has to hold that same
// point already.
bool ZuGraphicsSceneLinearIndex::passesAncestors(ZuGraphicsItem* item, const ZuRealPoint& point)
{
    const ZuRealRect cell(point.x, point.y, 1, 1);
    for (ZuGraphicsItem* p = item->parent(); p; p = p->parent())
    {
        if (!p->isVisible())
            return false;
        if (p->testItemFlag(ZuGraphicsItem::ItemClipsChildren) && !m_pointIntersector->intersects(p, cell, 1, nullptr))
            return false;
    }
    return true;
}

void ZuGraphicsSceneLinearIndex::itemsAtPoint(ZuItemList& out, const ZuRealPoint& point, int mode, int order,
                                              const ZuTransform* t)
{
    // For few items the plain walk is used and no grid is built.
    if (m_items.count() < kGridThreshold)
    {
        ZuGraphicsSceneIndex::itemsAtPoint(out, point, mode, order, t);
        return;
    }
    if (!m_gridValid)
        buildGrid();
    m_pointIntersector->point = point;
    const ZuRealRect cell(point.x, point.y, 1, 1);
    ZuItemList found;
    auto test = [&](ZuGraphicsItem* item) {
        if (item->isVisible() && m_pointIntersector->intersects(item, cell, mode, nullptr) &&
            passesAncestors(item, point))
            found.append(item);
    };
    // Large items are in no cell, so they are tested at every query, even for points outside the
    // grid.
    for (ZuGraphicsItem* item : m_large)
        test(item);
    const double cx = (point.x - m_gridBounds.x) / m_cellWidth;
    const double cy = (point.y - m_gridBounds.y) / m_cellHeight;
    // One extra cell beyond the right and bottom edges is let in, and the clamp maps it to the
    // last one. A point exactly on the edge is thus still tested, and the exact test settles the
    // result.
    if (cx >= 0 && cy >= 0 && cx < m_columns + 1 && cy < m_rows + 1)
    {
        const int col = std::min(static_cast<int>(cx), m_columns - 1);
        const int row = std::min(static_cast<int>(cy), m_rows - 1);
        for (ZuGraphicsItem* item : m_cells[static_cast<size_t>(row) * m_columns + col])
            test(item);
    }
    // Topmost first, as the walk lists them.
    zuSortItemsInPaintOrder(found, true);
    zuReverseItemList(found, order != 0);
    for (ZuGraphicsItem* item : found.constVector())
        out.append(item);
}

// ---- comparators and sorts ---------------------------------------------------------------------------------

bool zuLessBySiblingIndex(ZuGraphicsItem* a, ZuGraphicsItem* b)
{
    return a->siblingIndex() < b->siblingIndex();
}

bool zuLessByStacking(ZuGraphicsItem* a, ZuGraphicsItem* b)
{
    // Nearly equal z-orders fall back to the sibling index: z 1 with index 5 sorts after z 1 +
    // 1e-13 with index 2.
    if (a->zOrder() < b->zOrder())
        return !relativeFuzzyEqual(a->zOrder(), b->zOrder()) || zuLessBySiblingIndex(a, b);
    if (relativeFuzzyEqual(a->zOrder(), b->zOrder()))
        return zuLessBySiblingIndex(a, b);
    return false;
}

bool zuLessInPaintOrder(ZuGraphicsItem* a, ZuGraphicsItem* b)
{
    if (a == b)
        return false;
    // Both items are raised to the same depth and then together until they share a parent, and
    // those two siblings decide. If A lies below B, a child of A therefore comes before B, however
    // high its own z-order is. The depths have to match the parent links.
    ZuGraphicsItem* x = a;
    ZuGraphicsItem* y = b;
    while (x->treeDepth() > y->treeDepth())
    {
        x = x->parent();
        if (x == b)
            return false; // b is an ancestor of a: the ancestor goes first
    }
    // If a turns up among b's ancestors, a is painted first and b on top of it.
    while (y->treeDepth() > x->treeDepth())
    {
        y = y->parent();
        if (y == a)
            return true;
    }
    // Items from different trees stop at their top-level ancestors, whose parents are both null.
    while (x->parent() != y->parent())
    {
        x = x->parent();
        y = y->parent();
    }
    return zuLessByStacking(x, y);
}

namespace
{

template <class Less> void sortList(ZuItemList& list, bool descending, Less less)
{
    if (list.isEmpty())
        return;
    ZuVector<ZuGraphicsItem*>& v = list.vector();
    // Swapping the arguments, instead of reversing afterwards, keeps equal items in their given
    // order in both directions.
    if (descending)
        std::stable_sort(v.begin(), v.end(), [&](ZuGraphicsItem* a, ZuGraphicsItem* b) { return less(b, a); });
    else
        std::stable_sort(v.begin(), v.end(), less);
}

} // namespace

void zuSortItemsBySiblingIndex(ZuItemList& list, bool descending)
{
    sortList(list, descending, &zuLessBySiblingIndex);
}

void zuSortItemsByStacking(ZuItemList& list, bool descending)
{
    sortList(list, descending, &zuLessByStacking);
}

void zuSortItemsInPaintOrder(ZuItemList& list, bool descending)
{
    sortList(list, descending, &zuLessInPaintOrder);
}

void zuReverseItemList(ZuItemList& list, bool keepOrder)
{
    // Callers pass the wish to keep the list as it is, so false is what reverses it.
    if (keepOrder || list.count() < 2)
        return;
    ZuVector<ZuGraphicsItem*>& v = list.vector();
    std::reverse(v.begin(), v.end());
}

ZuGraphicsItem* zuFindItemOrAncestorWithFlags(ZuGraphicsItem* item, uint32_t bits)
{
    // The search starts with the item itself; null comes back for a null item or when no ancestor
    // matches.
    for (ZuGraphicsItem* p = item; p; p = p->parent())
        if (p->testItemFlag(bits))
            return p;
    return nullptr;
}

ZuGraphicsItem* zuFindItemWithFlags(const ZuItemList& list, uint32_t bits)
{
    // A direct match anywhere in the list wins over ancestors. Only if there is none are the
    // parents of the first entry searched, which is the topmost item in a list ordered that way.
    for (ZuGraphicsItem* item : list.constVector())
        if (item->testItemFlag(bits))
            return item;
    return list.isEmpty() ? nullptr : zuFindItemOrAncestorWithFlags(list.at(0), bits);
}
