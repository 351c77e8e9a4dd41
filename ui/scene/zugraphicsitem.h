#ifndef ZUGRAPHICSITEM_H
#define ZUGRAPHICSITEM_H

// ZuGraphicsItem: the node of the retained-mode scene tree.
//
//   scene ── top-level item ── child ── grandchild        position: the item's origin in its parent
//                         └─── child                      localRect: the item's rectangle, own coordinates
//
// An item belongs to at most one scene and one parent; it is top-level exactly when it has a scene and no
// parent, and owns its children (deleting an item deletes its subtree, last child first). Geometry is in
// doubles compared with a tolerance of 1e-12. The item caches its absolute transform, the union of its
// children's rectangles, its depth and its children's paint order; each cache has a dirty bit, and dirty
// marking stops at the first item already marked, so a burst of changes costs one walk. Changes reach the
// item's listeners (a mask) and its own beforeChange/afterChange hooks (a change code). Repaint requests are
// coalesced until the scene's next flush. GUI thread.

#include "zurtti.h"
#include "zusharedvector.h"
#include "zustring.h"
#include "zutransform.h"
#include "zuvariant.h"
#include "zumap.h"

#include <cstdint>
#include <functional>

class ZuAbstractAnimation;
class ZuAnchors;
class ZuGraphicsScene;
class ZuItemChangeListener;
class ZuItemEventHandler;
class ZuPainter;
class ZuPropertyTable;
class ZuRegion;
class ZuSceneEvent;

class ZuGraphicsItem : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuGraphicsItem)

public:
    enum ItemFlag : uint32_t
    {
        ItemCaptionArea = 1u << 0,
        ItemFocusable = 1u << 2,
        ItemClipsSelf = 1u << 3,
        ItemClipsChildren = 1u << 4,
        ItemHasNoContent = 1u << 10,
        ItemAcceptsHover = 1u << 16,
        ItemStopsFocusSearch = 1u << 17,
        ItemTabMovesFocus = 1u << 19,
        ItemStopsHitSearch = 1u << 20,
        ItemChildrenInside = 1u << 21,
        ItemIsWidget = 1u << 22
    };
    enum StateBit : uint32_t
    {
        StateAcceptsDrops = 1u << 13,
        StateRepaintQueued = 1u << 14,
        StateOldRectInvalidated = 1u << 15,
        StateFullRepaint = 1u << 16,
        StateDestroying = 1u << 17,
        StateVisible = 1u << 18,
        StateEnabled = 1u << 19,
        StateChildrenRectDirty = 1u << 21,
        StateTransformDirty = 1u << 22,
        StateChildrenUnsorted = 1u << 24,
        StateGeometryChanging = 1u << 25
    };
    static constexpr int kClickButtonsShift = 26;
    static constexpr uint32_t kClickButtonsMask = 0x1Fu << kClickButtonsShift;
    enum Change
    {
        ChangePosition = 0,
        ChangeParent = 4,
        ChangeChildAdded = 5,
        ChangeChildRemoved = 6,
        ChangeFlags = 11,
        ChangeZOrder = 12,
        ChangeGeometry = 14
    };
    enum Watch : uint32_t
    {
        WatchGeometry = 1,
        WatchVisibility = 4,
        WatchDestroyed = 16,
        WatchPosition = 32
    };

    explicit ZuGraphicsItem(ZuGraphicsItem* parent = nullptr, ZuGraphicsScene* scene = nullptr);
    ~ZuGraphicsItem() override;
    ZuGraphicsItem(const ZuGraphicsItem&) = delete;
    ZuGraphicsItem& operator=(const ZuGraphicsItem&) = delete;

    // ---- tree
    ZuGraphicsItem* parent() const { return m_parent; }
    ZuGraphicsScene* scene() const { return m_scene; }
    ZuGraphicsItem* rootItem() const;
    int32_t treeDepth();
    int32_t siblingIndex() const { return m_siblingIndex; }
    const ZuSharedVector<ZuGraphicsItem*>& children() const { return m_children; }
    bool isAncestorOfItem(ZuGraphicsItem* other);
    ZuGraphicsItem* nearestCommonAncestor(ZuGraphicsItem* other);
    void setParent(ZuGraphicsItem* parent);
    void forEachAncestor(const std::function<bool(ZuGraphicsItem*)>& fn) const;
    void forEachDescendant(const std::function<bool(ZuGraphicsItem*)>& fn) const;
    const ZuString& name() const { return m_name; }
    void setName(const ZuString& name) { m_name = name; }
    uint32_t serial() const { return m_serial; }

    // ---- geometry and transforms
    virtual ZuRealRect localRect() const { return m_localRect; }
    virtual ZuRealRect drawRect() const;
    virtual void setDrawRect(const ZuRealRect& rect);
    const ZuRealPoint& position() const { return m_position; }
    double x() const { return m_position.x; }
    double y() const { return m_position.y; }
    double width() const { return m_localRect.width; }
    double height() const { return m_localRect.height; }
    void setPosition(const ZuRealPoint& point);
    void setPosition(double px, double py) { setPosition(ZuRealPoint(px, py)); }
    void setX(double px);
    void setY(double py);
    void setLocalRect(const ZuRealRect& rect);
    void setGeometry(const ZuRealRect& rectInParent);
    void setGeometryXYWH(double px, double py, double w, double h) { setGeometry(ZuRealRect(px, py, w, h)); }
    void setWidth(double w);
    void setHeight(double h);
    void setSize(double w, double h);
    void resize(double w, double h) { setSize(w, h); }
    ZuRealSize size() const { return ZuRealSize(m_localRect.width, m_localRect.height); }
    ZuRealRect rectInParent() const { return m_localRect.translatedBy(m_position); }
    const ZuTransform& transform() const { return m_localTransform; }
    const ZuTransform& absoluteTransform();
    // The local transform's linear part (rotation, scale, shear); the translation stays the position.
    void setTransform(const ZuTransform& transform);
    ZuRealPoint mapPointToParent(const ZuRealPoint& p) const { return m_localTransform.map(p); }
    ZuRealRect mapRectToParent(const ZuRealRect& r) const { return m_localTransform.mapRect(r); }
    ZuRealPoint mapPointToScene(const ZuRealPoint& p) { return absoluteTransform().map(p); }
    ZuRealRect mapRectToScene(const ZuRealRect& r) { return absoluteTransform().mapRect(r); }
    ZuIntPoint mapIntPointFromScene(const ZuIntPoint& p);
    ZuRealRect sceneRect() { return mapRectToScene(localRect()); }
    ZuRealRect childrenRect();
    ZuRealRect sceneRectWithChildren();
    double baselineOffset() const { return m_baselineOffset; }
    void setBaselineOffset(double offset) { m_baselineOffset = offset; }

    // ---- appearance and state
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    bool isVisible() const { return (m_state & StateVisible) != 0; }
    bool isVisibleUpTo(ZuGraphicsItem* stop) const;
    void setVisible(bool on);
    bool isEnabled() const { return (m_state & StateEnabled) != 0; }
    void setEnabled(bool on);
    double zOrder() const { return m_zValue; }
    void setZOrder(double z);
    void sortChildrenIfNeeded();
    const ZuRegion* clipShape() const { return m_clipShape; }
    void setClipShape(const ZuRegion* region);
    void invalidate(const ZuRealRect& rect = ZuRealRect());
    uint32_t state() const { return m_state; }
    bool testState(uint32_t bits) const { return (m_state & bits) != 0; }
    // For the scene's flush and removal, and for an item that accepts drops.
    void setStateBits(uint32_t bits, bool on) { m_state = on ? (m_state | bits) : (m_state & ~bits); }

    uint32_t itemFlags() const { return m_itemFlags; }
    void setItemFlags(uint32_t bits, bool on);
    bool testItemFlag(uint32_t bits) const { return (m_itemFlags & bits) != 0; }
    void setWidgetFlag(bool on) { setItemFlags(ItemIsWidget, on); }
    uint32_t clickButtons() const { return (m_state & kClickButtonsMask) >> kClickButtonsShift; }
    void setClickButtons(uint32_t mask, bool on);

    // ---- events, focus, names
    ZuItemEventHandler* eventHandler() const { return m_eventHandler; }
    void setEventHandler(ZuItemEventHandler* handler);
    bool sendEventToSelf(ZuSceneEvent* event);
    bool hasFocus() const;
    void takeFocus();
    void leaveActiveStack();
    int32_t focusPolicy() const { return m_focusPolicy; }
    void setFocusPolicy(int32_t policy) { m_focusPolicy = policy; }
    ZuGraphicsItem* focusProxy() const { return m_focusProxy; }
    void setFocusProxy(ZuGraphicsItem* proxy);
    virtual ZuString fullName() const;
    virtual ZuGraphicsItem* nextFocusItem() { return this; }
    virtual ZuGraphicsItem* previousFocusItem() { return this; }
    virtual ZuString tipText() const { return m_tipText; }
    virtual ZuString accessibleName() const { return m_accessibleName; }
    virtual ZuString description() const { return m_description; }
    virtual ZuString helpText() const { return m_helpText; }
    void setTipText(const ZuString& text) { m_tipText = text; }
    void setAccessibleName(const ZuString& text) { m_accessibleName = text; }
    void setDescription(const ZuString& text) { m_description = text; }
    void setHelpText(const ZuString& text) { m_helpText = text; }

    // ---- properties (class table first, then the item's own map)
    virtual void setProperty(const ZuString& name, const ZuVariant& value);
    virtual ZuVariant property(const ZuString& name);
    virtual bool hasProperty(const ZuString& name);
    virtual const ZuPropertyTable* classPropertyTable() const;
    static const ZuPropertyTable* registerProperties();

    // ---- listeners, anchors, animations
    void addChangeListener(ZuItemChangeListener* listener);
    void removeChangeListener(ZuItemChangeListener* listener);
    void attachChangeListener(ZuItemChangeListener* listener);
    void detachChangeListener(ZuItemChangeListener* listener);
    int changeListenerCount() const { return m_changeListeners.count(); }
    ZuAnchors* anchors();
    ZuAnchors* existingAnchors() const { return m_anchors; }
    void dropAnchors();
    void bindAnimation(ZuAbstractAnimation* animation);
    void attachAnimation(ZuAbstractAnimation* animation);
    void detachAnimation(ZuAbstractAnimation* animation);
    void stopAnimations();
    int animationCount() const { return m_animations.count(); }
    const ZuSharedVector<ZuAbstractAnimation*>& animations() const { return m_animations; }

    // ---- painting
    virtual void draw(ZuPainter* painter);

    // ---- scene bookkeeping (called by ZuGraphicsScene)
    void setSceneInternal(ZuGraphicsScene* scene) { m_scene = scene; }
    void setSiblingIndexInternal(int32_t index) { m_siblingIndex = index; }
    void scheduleFullRepaint();
    void invalidateBeforeGeometryChange();

protected:
    virtual ZuVariant beforeChange(int code, const ZuVariant& newValue);
    virtual void afterChange(int code, const ZuVariant& newValue, const ZuVariant& oldValue);
    void notifyListeners(uint32_t mask, const ZuVariant& newValue, const ZuVariant& oldValue);

private:
    void addChild(ZuGraphicsItem* child);
    void removeChild(ZuGraphicsItem* child);
    void markChildRectDirtyUp();
    void markTransformDirtyDown();
    void resetDepthDown();
    void reportGeometry(const ZuRealRect& oldRect);

    uint32_t m_itemFlags = 0;
    uint32_t m_state = StateVisible | StateEnabled | StateChildrenRectDirty | StateTransformDirty;
    uint32_t m_serial;
    ZuRealRect m_localRect;
    ZuRealRect m_childrenRectCache;
    ZuRealRect m_drawRect;
    ZuRegion* m_clipShape = nullptr;
    ZuRealPoint m_position;
    ZuTransform m_localTransform;
    ZuTransform m_absoluteTransformCache;
    int32_t m_treeDepth = -1;
    int32_t m_siblingIndex = -1;
    double m_zValue = 0;
    ZuString m_name;
    ZuItemEventHandler* m_eventHandler = nullptr;
    ZuSharedVector<ZuItemChangeListener*> m_changeListeners;
    ZuAnchors* m_anchors = nullptr;
    double m_baselineOffset = 0;
    int32_t m_focusPolicy = 0;
    ZuGraphicsItem* m_focusProxy = nullptr;
    ZuSharedVector<ZuGraphicsItem**> m_focusProxyUsers;
    double m_opacity = 1.0;
    ZuString m_tipText;
    ZuSharedVector<ZuAbstractAnimation*> m_animations;
    ZuString m_accessibleName;
    ZuString m_description;
    ZuString m_helpText;
    ZuGraphicsScene* m_scene = nullptr;
    ZuGraphicsItem* m_parent = nullptr;
    ZuSharedVector<ZuGraphicsItem*> m_children;
    ZuSharedMap<ZuString, ZuVariant> m_dynamicProperties;
};

// Watches items: geometry (1), visibility (4), destruction (16), position (32). Derived classes call
// unwatchAll in their destructors.
class ZuItemChangeListener
{
public:
    virtual ~ZuItemChangeListener() = default;
    virtual void onItemChange(uint32_t mask, ZuGraphicsItem* item, const ZuVariant& newValue,
                              const ZuVariant& oldValue) = 0;
    virtual void onWatchStart(ZuGraphicsItem*) {}
    virtual void onWatchEnd(ZuGraphicsItem*) {}

    uint32_t watchMask() const { return m_watchMask; }
    void setWatchMask(uint32_t bits, bool on) { m_watchMask = on ? (m_watchMask | bits) : (m_watchMask & ~bits); }
    void watchItem(ZuGraphicsItem* item);
    void unwatchItem(ZuGraphicsItem* item);
    void unwatchAll();
    const ZuSharedVector<ZuGraphicsItem*>& watchedItems() const { return m_watchedItems; }

private:
    uint32_t m_watchMask = 0;
    ZuSharedVector<ZuGraphicsItem*> m_watchedItems;
};

// Serial number -> item, for every live item. Created on first use, destroyed at exit.
class ZuItemRegistry
{
public:
    static ZuItemRegistry* instance();
    void add(ZuGraphicsItem* item);
    void remove(ZuGraphicsItem* item);
    ZuGraphicsItem* find(uint32_t serial) const;

private:
    template <class T> friend class ZuSingleton;
    ZuItemRegistry() = default;
    ~ZuItemRegistry() = default;
    ZuSharedMap<uint32_t, ZuGraphicsItem*> m_items;
};

#endif // ZUGRAPHICSITEM_H
