#ifndef ZUEVENTHANDLER_H
#define ZUEVENTHANDLER_H

// Event handlers and the one delivery order of every event:
//
//   view handler -> scene handler -> target item -> ancestors (bubbling) or descendants (tunnelling)
//
// each stop running its per-class callbacks (looked up by the event's exact class) before its own
// handleEvent, and delivery ends as soon as the event is accepted. An item's handler takes an event that
// travels past its target only when it asks for bubbling (bit 0) or tunnelling (bit 1) events; a disabled
// item's handler (bit 2 clear) does nothing. Every acceptance by an item raises one ZuEventAcceptedEvent at
// that item's scene handler. GUI thread.

#include "zuguardedptr.h"
#include "zumap.h"
#include "zurtti.h"
#include "zusharedvector.h"

#include <cstdint>

class ZuEvent;
class ZuSceneEvent;
class ZuGraphicsItem;
class ZuGraphicsScene;
class ZuGraphicsView;

class ZuEventHandler : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuEventHandler)

public:
    ZuEventHandler() = default;
    ~ZuEventHandler() override = default;
    virtual void handleEvent(ZuEvent* event);
};

// What the scene and view handlers share: the owner handed to their callbacks and one callback per event
// class. Not a class of its own to the framework's type records: those put both handlers below ZuEventHandler.
template <class Owner>
class ZuOwnedEventHandler : public ZuEventHandler
{
public:
    using Callback = void (*)(Owner* owner, ZuEvent* event);

    Owner* owner() const { return m_owner; }
    void setEventCallback(const ZuRttiClass* eventClass, Callback callback) { m_callbacks[eventClass] = callback; }
    /// Runs the callback of the event's exact class; true when it accepted the event.
    bool dispatchToCallback(ZuEvent* event);
    /// The callback, then handleEvent unless the callback accepted the event; true when it is accepted.
    bool deliver(ZuEvent* event);

protected:
    explicit ZuOwnedEventHandler(Owner* owner) : m_owner(owner) {}
    ~ZuOwnedEventHandler() override { m_owner = nullptr; }

    Owner* m_owner;

private:
    ZuSharedMap<const ZuRttiClass*, Callback> m_callbacks;
};

class ZuSceneEventHandler : public ZuOwnedEventHandler<ZuGraphicsScene>
{
    ZU_DECLARE_CLASS(ZuSceneEventHandler)

public:
    explicit ZuSceneEventHandler(ZuGraphicsScene* owner = nullptr) : ZuOwnedEventHandler(owner) {}
    ~ZuSceneEventHandler() override = default;

    void setOwner(ZuGraphicsScene* owner) { m_owner = owner; }
};

class ZuViewEventHandler : public ZuOwnedEventHandler<ZuGraphicsView>
{
    ZU_DECLARE_CLASS(ZuViewEventHandler)

public:
    explicit ZuViewEventHandler(ZuGraphicsView* owner = nullptr) : ZuOwnedEventHandler(owner) {}
    ~ZuViewEventHandler() override = default;
};

class ZuItemEventHandler : public ZuEventHandler
{
    ZU_DECLARE_CLASS(ZuItemEventHandler)

public:
    using Callback = void (*)(ZuGraphicsItem* owner, ZuEvent* event);
    enum Flag : uint16_t
    {
        TakesBubbling = 0x1,
        TakesTunnelling = 0x2,
        Enabled = 0x4
    };

    explicit ZuItemEventHandler(ZuGraphicsItem* owner = nullptr) : m_owner(owner) {}
    ~ZuItemEventHandler() override;

    ZuGraphicsItem* owner() const { return m_owner; }
    void addEventCallback(const ZuRttiClass* eventClass, Callback callback);
    bool dispatchToCallbacks(ZuEvent* event);
    void deliver(ZuEvent* event);
    void setItemEnabled(bool enabled) { setFlag(Enabled, enabled); }
    uint16_t flags() const { return m_flags; }
    void setFlag(Flag flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

private:
    // True while the guarded item lives and still has this handler.
    static bool ownsLiveItem(const ZuGuardedPtr<ZuGraphicsItem>& item, const ZuItemEventHandler* handler);

    ZuGraphicsItem* m_owner;
    ZuSharedMap<const ZuRttiClass*, ZuSharedVector<Callback>> m_callbacks;
    uint16_t m_flags = Enabled;
};

// Stateless; created on first use, destroyed at exit.
class ZuEventPropagator
{
public:
    static ZuEventPropagator* instance();

    void sendEvent(ZuGraphicsView* view, ZuSceneEvent* event);
    void sendToScene(ZuGraphicsScene* scene, ZuSceneEvent* event);
    void sendToItem(ZuGraphicsItem* item, ZuSceneEvent* event);
    void bubble(ZuGraphicsItem* item, ZuSceneEvent* event);
    void tunnel(ZuGraphicsItem* item, ZuSceneEvent* event);

private:
    template <class T> friend class ZuSingleton;
    ZuEventPropagator() = default;
    ~ZuEventPropagator() = default;
    // Delivers to the item's handler when it takes part; true when the event is now accepted (the
    // acceptance is then announced). alive reads false when the handler destroyed the item.
    bool offer(ZuGraphicsItem* item, ZuSceneEvent* event, int32_t depth, uint16_t flag, bool* alive);
};

#endif // ZUEVENTHANDLER_H
