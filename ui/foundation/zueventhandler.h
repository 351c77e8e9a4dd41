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

class ZuSceneEventHandler : public ZuEventHandler
{
    ZU_DECLARE_CLASS(ZuSceneEventHandler)

public:
    using Callback = void (*)(ZuGraphicsScene* owner, ZuEvent* event);

    explicit ZuSceneEventHandler(ZuGraphicsScene* owner = nullptr) : m_owner(owner) {}
    ~ZuSceneEventHandler() override;

    ZuGraphicsScene* owner() const { return m_owner; }
    void setOwner(ZuGraphicsScene* owner) { m_owner = owner; }
    void setEventCallback(const ZuRttiClass* eventClass, Callback callback);
    bool dispatchToCallback(ZuEvent* event);
    bool deliver(ZuEvent* event);

private:
    ZuGraphicsScene* m_owner;
    ZuSharedMap<const ZuRttiClass*, Callback> m_callbacks;
};

class ZuViewEventHandler : public ZuEventHandler
{
    ZU_DECLARE_CLASS(ZuViewEventHandler)

public:
    using Callback = void (*)(ZuGraphicsView* owner, ZuEvent* event);

    explicit ZuViewEventHandler(ZuGraphicsView* owner = nullptr) : m_owner(owner) {}
    ~ZuViewEventHandler() override;

    ZuGraphicsView* owner() const { return m_owner; }
    void setEventCallback(const ZuRttiClass* eventClass, Callback callback);
    bool dispatchToCallback(ZuEvent* event);
    bool deliver(ZuEvent* event);

private:
    ZuGraphicsView* m_owner;
    ZuSharedMap<const ZuRttiClass*, Callback> m_callbacks;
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
