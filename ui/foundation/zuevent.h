#ifndef ZUEVENT_H
#define ZUEVENT_H

#include "zuguardedptr.h"
#include "zurtti.h"

#include <cstddef>
#include <cstdint>

class ZuGraphicsItem;
class ZuGraphicsScene;
class ZuGraphicsView;
class ZuMouseEvent;

// Base of every event. An event's class record is its type: handlers and signal dispatch route by it. Events
// are built on the stack of the code that raises them and delivered synchronously; a handler consumes one by
// setting its accepted bit, and every delivery step stops once it is set. Copying an event copies its flags.
// GUI thread.
class ZuEvent : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuEvent)

public:
    enum Flag : uint16_t
    {
        Accepted = 0x1,
        // The event travels from its target to the target's descendants instead of its ancestors.
        Downwards = 0x2
    };

    ZuEvent() = default;
    ZuEvent(const ZuEvent&) = default;
    ZuEvent& operator=(const ZuEvent&) = default;

    // The event's type for all routing (the same record as rttiClass).
    virtual const ZuRttiClass* eventClass() const;
    // Whether the event's class is record or derives from it (every mouse event, say).
    bool isA(const ZuRttiClass* record) const;

    bool isAccepted() const { return (m_flags & Accepted) != 0; }
    void setAccepted(bool accepted) { setFlag(Accepted, accepted); }
    void accept() { setAccepted(true); }
    void ignore() { setAccepted(false); }
    bool isDownwards() const { return (m_flags & Downwards) != 0; }
    void setDownwards(bool downwards) { setFlag(Downwards, downwards); }
    uint16_t flags() const { return m_flags; }

private:
    void setFlag(Flag flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

    uint16_t m_flags = 0;
};

// Base of the events that travel through a scene: the item the event is for, the item whose handler accepted
// it and the view it arrived at (all guarded: they read null when that object dies during delivery), and how
// far above or below its target the event currently is. Items and views are set by the scene side; the
// setters take any item or view class.
class ZuSceneEvent : public ZuEvent
{
    ZU_DECLARE_CLASS(ZuSceneEvent)

public:
    ZuSceneEvent() = default;
    ZuSceneEvent(const ZuSceneEvent&) = default;
    ZuSceneEvent& operator=(const ZuSceneEvent&) = default;

    ZuGraphicsItem* target() const { return m_target.get(); }
    template <class Item> void setTarget(Item* item) { m_target.reset(item); }
    void setTarget(std::nullptr_t) { m_target.reset(); }
    ZuGraphicsItem* acceptedBy() const { return m_acceptedBy.get(); }
    template <class Item> void setAcceptedBy(Item* item) { m_acceptedBy.reset(item); }
    void setAcceptedBy(std::nullptr_t) { m_acceptedBy.reset(); }
    ZuGraphicsView* view() const { return m_view.get(); }
    template <class View> void setView(View* view) { m_view.reset(view); }
    void setView(std::nullptr_t) { m_view.reset(); }

    // Fills the view-dependent coordinates from the view coordinates (nothing here).
    virtual void mapFromView(ZuGraphicsView* view);
    // Fills the item-local coordinates (nothing here).
    virtual void mapToItem(ZuGraphicsItem* item);
    // The receiver of the event in scene, by the event's target rule (here: the target field).
    virtual ZuGraphicsItem* targetItem(ZuGraphicsScene* scene);
    // mapFromView, then targetItem in the view's scene.
    virtual ZuGraphicsItem* resolveTarget(ZuGraphicsView* view);
    // Whether item may receive the event (always here).
    virtual bool acceptsItem(ZuGraphicsItem* item);

    int32_t bubbleDepth() const { return m_bubbleDepth; }
    void setBubbleDepth(int32_t depth) { m_bubbleDepth = depth; }
    int32_t tunnelDepth() const { return m_tunnelDepth; }
    void setTunnelDepth(int32_t depth) { m_tunnelDepth = depth; }

private:
    ZuGuardedPtr<ZuGraphicsItem> m_target;
    ZuGuardedPtr<ZuGraphicsItem> m_acceptedBy;
    ZuGuardedPtr<ZuGraphicsView> m_view;
    int32_t m_bubbleDepth = 0;
    int32_t m_tunnelDepth = 0;
};

// Raised at the scene once for every acceptance of another scene event.
class ZuEventAcceptedEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuEventAcceptedEvent)

public:
    ZuEventAcceptedEvent() = default;
    explicit ZuEventAcceptedEvent(ZuSceneEvent* acceptedEvent) : m_acceptedEvent(acceptedEvent) {}

    ZuSceneEvent* acceptedEvent() const { return m_acceptedEvent; }
    bool acceptsItem(ZuGraphicsItem* item) override;

private:
    ZuSceneEvent* m_acceptedEvent = nullptr;
};

// Asks the views to recompute the hovered items after the handling of a mouse event (the release).
class ZuUpdateHoverEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuUpdateHoverEvent)

public:
    ZuUpdateHoverEvent() = default;
    explicit ZuUpdateHoverEvent(ZuMouseEvent* mouseEvent) : m_mouseEvent(mouseEvent) {}

    ZuMouseEvent* mouseEvent() const { return m_mouseEvent; }
    void setMouseEvent(ZuMouseEvent* mouseEvent) { m_mouseEvent = mouseEvent; }

private:
    ZuMouseEvent* m_mouseEvent = nullptr;
};

#endif // ZUEVENT_H
