#ifndef ZUGRAPHICSSCENE_H
#define ZUGRAPHICSSCENE_H

// ZuGraphicsScene: owner of a forest of items. It gives every item of its trees a scene pointer, keeps the
// top-level items (in descending stacking order once sorted), the scene index for hit testing, 15 tracked
// item slots (hover, focus, grabbers, press target...), the active-item stack, the scene event handler, its
// views and scene listeners, and the repaint queue:
//
//   item change -> invalidate(rect) / scheduleItemRepaint(item) -> 16 ms timer -> flushUpdates
//                                                                  -> every view's queueUpdate(rects)
//
// All requests within 16 ms are delivered in one flush; a rectangle covering the whole scene collapses the
// batch into one scene rectangle. Painting walks the items with accumulated opacity, clips and an offscreen
// layer for translucent or disabled items. GUI thread.

#include "zugeometry.h"
#include "zugraphicssceneindex.h"
#include "zurtti.h"
#include "zusharedvector.h"
#include "zusignalreceiver.h"
#include "zutreeobject.h"
#include "zuvariant.h"

#include <cstdint>

class ZuGraphicsItem;
class ZuGraphicsView;
class ZuPainter;
class ZuSceneEvent;
class ZuSceneEventHandler;
class ZuTimer;
class ZuGraphicsScene;

// Watches scenes: 0 an item is about to be added, 1 added, 2 about to be removed, 3 removed, 4 became
// top-level, 5 stopped being top-level. The callback of a code runs first, then onSceneNotify.
class ZuSceneListener
{
public:
    using Callback = void (*)(ZuGraphicsScene* scene, ZuGraphicsItem* item);
    virtual ~ZuSceneListener() = default;
    virtual void onWatchStart(ZuGraphicsScene*) {}
    virtual void onWatchEnd(ZuGraphicsScene*) {}
    virtual void onSceneNotify(int, ZuGraphicsScene*, ZuGraphicsItem*) {}
    void setCallback(int code, Callback callback) { m_callbacks[code] = callback; }
    void notify(int code, ZuGraphicsScene* scene, ZuGraphicsItem* item);
    void watchScene(ZuGraphicsScene* scene);
    void unwatchScene(ZuGraphicsScene* scene);
    void unwatchAll();

private:
    Callback m_callbacks[13] = {};
    ZuSharedVector<ZuGraphicsScene*> m_watchedScenes;
};

class ZuGraphicsScene : public ZuTreeObject, public ZuSignalReceiver, public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuGraphicsScene)

public:
    enum Tracked
    {
        HoverItem = 0,
        FocusItem = 1,
        PreviousFocusItem = 2,
        KeyGrabber = 4,
        TabChainStart = 5,
        FrameWindowItem = 6,
        MouseGrabber = 7,
        PressTarget = 8,
        DraggedItem = 10,
        TrackedCount = 15
    };
    enum SceneFlag : uint32_t
    {
        TopLevelUnsorted = 1u << 1,
        KeepFocusOnEmptyPress = 1u << 2,
        HasFocusItem = 1u << 3,
        ItemsAtPointCached = 1u << 4,
        LeaveOnPop = 1u << 5,
        OwnsTopLevelItems = 1u << 6,
        WholeSceneDirty = 1u << 7
    };
    enum FocusReason
    {
        MousePressReason = 0,
        TabReason = 1,
        BacktabReason = 2,
        OtherReason = 7
    };

    explicit ZuGraphicsScene(ZuTreeObject* receiver = nullptr);
    ~ZuGraphicsScene() override;

    // ---- items
    void addItem(ZuGraphicsItem* item);
    void removeItem(ZuGraphicsItem* item);
    void removeItemIfMine(ZuGraphicsItem* item);
    const ZuItemList& topLevelItems() const { return m_topLevelItems; }
    void addTopLevel(ZuGraphicsItem* item);
    void removeTopLevel(ZuGraphicsItem* item);
    void sortTopLevelIfNeeded();
    ZuRealRect sceneRect();
    ZuItemList itemsAtPoint(const ZuIntPoint& point);
    ZuGraphicsSceneIndex* index() const { return m_index; }

    // ---- drawing
    void drawItems(ZuPainter* painter, const ZuTransform* viewTransform, const ZuRealRect& exposed);
    void drawItem(ZuGraphicsItem* item, ZuPainter* painter, const ZuTransform* viewTransform,
                  const ZuRealRect& exposed, double opacity, bool enabledChain);

    // ---- repaint
    void invalidate(const ZuRealRect& rect);
    void scheduleItemRepaint(ZuGraphicsItem* item);
    void flushUpdates();
    bool isUpdatePending() const;
    const ZuSharedVector<ZuRealRect>& pendingRects() const { return m_updateRects; }

    // ---- focus and tracked items
    virtual void setFocusItem(ZuGraphicsItem* item, int reason);
    virtual void focusByReason(int reason);
    virtual void clearFocus();
    virtual bool moveFocus(bool forward);
    ZuGraphicsItem* focusItem() const { return m_tracked[FocusItem]; }
    ZuGraphicsItem* hoverItem() const { return m_tracked[HoverItem]; }
    ZuGraphicsItem* keyGrabberItem() const { return m_tracked[KeyGrabber]; }
    ZuGraphicsItem* trackedItem(int index) const;
    void setTrackedItem(int index, ZuGraphicsItem* item);
    int forgetItem(ZuGraphicsItem* item);

    // ---- active stack
    void pushActiveItem(ZuGraphicsItem* item, bool leaveOnPop);
    int removeFromActiveStack(ZuGraphicsItem* item);
    void popActiveItem();
    ZuGraphicsItem* activeItem() const;
    ZuGraphicsItem* lastPoppedItem() const { return m_lastPopped; }

    // ---- events
    bool sendSceneEvent(ZuSceneEvent* event);
    bool sendSceneEventTo(ZuGraphicsItem* target, ZuSceneEvent* event);
    ZuSceneEventHandler* eventHandler() const { return m_eventHandler; }
    void setEventHandler(ZuSceneEventHandler* handler);
    void notifyItemChanged(ZuGraphicsItem* item, int code, const ZuVariant& newValue, const ZuVariant& oldValue);

    // ---- flags, views, listeners
    uint32_t sceneFlags() const { return m_flags; }
    void setSceneFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    const ZuSharedVector<ZuGraphicsView*>& views() const { return m_views; }
    void attachView(ZuGraphicsView* view);
    void detachView(ZuGraphicsView* view);
    void addSceneListener(ZuSceneListener* listener);
    void attachListener(ZuSceneListener* listener) { m_listeners.append(listener); }
    void detachListener(ZuSceneListener* listener) { m_listeners.removeOne(listener); }

protected:
    virtual void onSceneChanged(const ZuSharedVector<ZuRealRect>&) {}

private:
    void setFocus(ZuGraphicsItem* item, int reason);
    void notifyListeners(int code, ZuGraphicsItem* item);
    void drawItemContent(ZuGraphicsItem* item, ZuPainter* painter, const ZuTransform* viewTransform,
                         const ZuTransform& t, const ZuRealRect& exposed, double opacity, bool drawSelf,
                         bool enabledChain);

    ZuGraphicsSceneIndex* m_index;
    ZuItemList m_topLevelItems;
    int32_t m_nextTopLevelIndex = 0;
    ZuSharedVector<ZuGraphicsView*> m_views;
    ZuSceneEventHandler* m_eventHandler = nullptr;
    ZuGraphicsItem* m_tracked[TrackedCount] = {};
    uint32_t m_flags = TopLevelUnsorted;
    ZuTimer* m_updateTimer;
    ZuSharedVector<ZuSceneListener*> m_listeners;
    ZuRealPoint m_cachedPoint;
    ZuItemList m_cachedItemsAtPoint;
    ZuItemList m_activeStack;
    ZuGraphicsItem* m_lastPopped = nullptr;
    ZuSharedVector<ZuRealRect> m_updateRects;
    ZuItemList m_fullRepaintItems;
};

#endif // ZUGRAPHICSSCENE_H
