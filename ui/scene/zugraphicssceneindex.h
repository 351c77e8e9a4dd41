#ifndef ZUGRAPHICSSCENEINDEX_H
#define ZUGRAPHICSSCENEINDEX_H

// Which items of a scene lie at a point or in a rectangle, topmost first: children before their parent,
// later siblings before earlier ones, higher top-level items before lower ones. Hidden items hide their
// subtree; an item that clips its children and misses hides its subtree too.
//
// The linear index keeps the scene's items in a list. A point query over a large scene does not walk every
// item: the index keeps a grid of the items' scene rectangles, built on the first query after any change
// the scene reports (items added, removed or changed), and tests only the items of the point's cell (plus
// the few items too large for the grid), with the same visibility and clipping rules as the walk. Small
// scenes are walked. Also the stacking comparators and sorts used by items, scene and handlers. GUI thread.

#include "zugeometry.h"
#include "zurtti.h"
#include "zusharedvector.h"
#include "zutransform.h"
#include "zuvariant.h"

#include <cstdint>
#include <vector>

class ZuGraphicsItem;
class ZuGraphicsScene;

using ZuItemList = ZuSharedVector<ZuGraphicsItem*>;

class ZuPointIntersector
{
public:
    virtual ~ZuPointIntersector() = default;
    virtual bool intersects(ZuGraphicsItem* item, const ZuRealRect& rect, int mode, const ZuTransform* transform);
    ZuRealPoint point;
};

class ZuRectIntersector
{
public:
    virtual ~ZuRectIntersector() = default;
    virtual bool intersects(ZuGraphicsItem* item, const ZuRealRect& rect, int mode, const ZuTransform* transform);
    ZuRealRect rect;
};

class ZuGraphicsSceneIndex : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuGraphicsSceneIndex)

public:
    explicit ZuGraphicsSceneIndex(ZuGraphicsScene* scene = nullptr);
    ~ZuGraphicsSceneIndex() override;

    ZuGraphicsScene* scene() const { return m_scene; }
    virtual void itemsInRect(ZuItemList& out, const ZuRealRect& rect, int mode, int order, const ZuTransform* t);
    virtual void itemsAtPoint(ZuItemList& out, const ZuRealPoint& point, int mode, int order, const ZuTransform* t);
    virtual void estimateItems(ZuItemList& out, int order) = 0;
    virtual void estimateItemsInRect(ZuItemList& out, const ZuRealRect& rect, int order) = 0;
    virtual void estimateItemsAtPoint(ZuItemList& out, const ZuRealPoint& point, int order);
    virtual void topLevelItems(ZuItemList& out, const ZuRealRect& rect, int order);
    virtual void clear();
    virtual void addItem(ZuGraphicsItem* item) = 0;
    virtual void removeItem(ZuGraphicsItem* item) = 0;
    virtual void itemDestroyed(ZuGraphicsItem* item);
    virtual void itemChanged(ZuGraphicsItem* item, int code, const ZuVariant& newValue, const ZuVariant& oldValue);

protected:
    // The plain query walk over every top-level item.
    template <class Intersector> void walk(ZuItemList& out, Intersector* intersector, const ZuRealRect& rect, int mode);

    ZuGraphicsScene* m_scene;
    ZuPointIntersector* m_pointIntersector;
    ZuRectIntersector* m_rectIntersector;
};

class ZuGraphicsSceneLinearIndex : public ZuGraphicsSceneIndex
{
    ZU_DECLARE_CLASS(ZuGraphicsSceneLinearIndex)

public:
    explicit ZuGraphicsSceneLinearIndex(ZuGraphicsScene* scene = nullptr);

    void itemsAtPoint(ZuItemList& out, const ZuRealPoint& point, int mode, int order, const ZuTransform* t) override;
    void estimateItems(ZuItemList& out, int order) override;
    void estimateItemsInRect(ZuItemList& out, const ZuRealRect& rect, int order) override;
    void addItem(ZuGraphicsItem* item) override;
    void removeItem(ZuGraphicsItem* item) override;
    void itemChanged(ZuGraphicsItem* item, int code, const ZuVariant& newValue, const ZuVariant& oldValue) override;

    const ZuItemList& items() const { return m_items; }
    // Scenes with fewer items are walked.
    static constexpr int kGridThreshold = 256;
    // Whether the grid is current (for tests of its invalidation).
    bool isGridValid() const { return m_gridValid; }

private:
    void buildGrid();
    bool passesAncestors(ZuGraphicsItem* item, const ZuRealPoint& point);

    ZuItemList m_items;
    bool m_gridValid = false;
    ZuRealRect m_gridBounds;
    int m_columns = 0;
    int m_rows = 0;
    double m_cellWidth = 1;
    double m_cellHeight = 1;
    std::vector<std::vector<ZuGraphicsItem*>> m_cells;
    std::vector<ZuGraphicsItem*> m_large;
};

// Comparators: true when a goes first in ascending (paint) order.
bool zuLessBySiblingIndex(ZuGraphicsItem* a, ZuGraphicsItem* b);
bool zuLessByStacking(ZuGraphicsItem* a, ZuGraphicsItem* b);
bool zuLessInPaintOrder(ZuGraphicsItem* a, ZuGraphicsItem* b);
void zuSortItemsBySiblingIndex(ZuItemList& list, bool descending);
void zuSortItemsByStacking(ZuItemList& list, bool descending);
void zuSortItemsInPaintOrder(ZuItemList& list, bool descending);
inline void zuSortItemsAscending(ZuItemList& list)
{
    zuSortItemsByStacking(list, false);
}
void zuReverseItemList(ZuItemList& list, bool keepOrder);
ZuGraphicsItem* zuFindItemOrAncestorWithFlags(ZuGraphicsItem* item, uint32_t bits);
ZuGraphicsItem* zuFindItemWithFlags(const ZuItemList& list, uint32_t bits);

#endif // ZUGRAPHICSSCENEINDEX_H
