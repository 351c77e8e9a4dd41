#ifndef ZUSIGNAL_H
#define ZUSIGNAL_H

#include "zulist.h"
#include "zusignalreceiver.h"

#include <type_traits>

class ZuRttiObject;
class ZuEvent;

// One connection of a signal: a receiver (through its ZuReceiverGuard, holding one reference) and an invoker
// that calls the receiver's target with the signal's arguments, or does nothing once the receiver is gone.
class ZuSlot
{
public:
    using Invoker = void (*)(const ZuSlot* slot, ZuRttiObject* sender, ZuEvent* event);

    virtual ~ZuSlot();
    virtual ZuSlot* clone() const = 0;
    // A new slot with the same target bound to another receiver.
    virtual ZuSlot* rebind(ZuSignalReceiver* receiver) const = 0;
    virtual bool equals(const ZuSlot* other) const = 0;

    // The receiver, null once it is destroyed.
    ZuSignalReceiver* receiver() const { return m_guard ? m_guard->receiver() : nullptr; }
    bool isDead() const { return receiver() == nullptr; }
    void invoke(ZuRttiObject* sender, ZuEvent* event) const { m_invoker(this, sender, event); }
    Invoker invoker() const { return m_invoker; }

protected:
    ZuSlot(ZuSignalReceiver* receiver, Invoker invoker);
    ZuSlot(const ZuSlot& other);
    ZuSlot& operator=(const ZuSlot&) = delete;

    ZuReceiverGuard* m_guard;
    Invoker m_invoker;
};

// A slot calling a member function of a receiver class R (derived from ZuSignalReceiver), either without
// arguments or with (sender, event).
template <class R, class M> class ZuMemberSlot : public ZuSlot
{
    static_assert(std::is_base_of_v<ZuSignalReceiver, R>, "receivers derive from ZuSignalReceiver");
    static_assert(std::is_same_v<M, void (R::*)()> || std::is_same_v<M, void (R::*)(ZuRttiObject*, ZuEvent*)>,
                  "a slot takes no arguments or (sender, event)");

public:
    ZuMemberSlot(R* receiver, M member) : ZuSlot(receiver, &ZuMemberSlot::call), m_member(member) {}

    ZuSlot* clone() const override { return new ZuMemberSlot(*this); }
    ZuSlot* rebind(ZuSignalReceiver* receiver) const override
    {
        return new ZuMemberSlot(static_cast<R*>(receiver), m_member);
    }
    bool equals(const ZuSlot* other) const override
    {
        // The invoker is per receiver class and signature, so equal invokers mean the same slot type.
        if (other->receiver() != receiver() || other->invoker() != m_invoker)
            return false;
        return static_cast<const ZuMemberSlot*>(other)->m_member == m_member;
    }

private:
    static void call(const ZuSlot* slot, ZuRttiObject* sender, ZuEvent* event)
    {
        const ZuMemberSlot* self = static_cast<const ZuMemberSlot*>(slot);
        ZuSignalReceiver* receiver = self->receiver();
        if (!receiver)
            return;
        R* target = static_cast<R*>(receiver);
        if constexpr (std::is_same_v<M, void (R::*)()>)
            (target->*(self->m_member))();
        else
            (target->*(self->m_member))(sender, event);
    }

    M m_member;
};

// An owning holder of one slot in a signal's list: copying clones the slot, destroying deletes it.
class ZuSlotHolder
{
public:
    explicit ZuSlotHolder(ZuSlot* slot) : m_slot(slot) {}
    ZuSlotHolder(const ZuSlotHolder& other) : m_slot(other.m_slot ? other.m_slot->clone() : nullptr) {}
    ZuSlotHolder(ZuSlotHolder&& other) noexcept : m_slot(other.m_slot) { other.m_slot = nullptr; }
    ZuSlotHolder& operator=(const ZuSlotHolder&) = delete;
    ~ZuSlotHolder() { delete m_slot; }

    ZuSlot* slot() const { return m_slot; }
    bool operator==(const ZuSlotHolder& other) const { return m_slot == other.m_slot; }

private:
    ZuSlot* m_slot;
};

// A list of slots emitted in order. Emission runs over a counted snapshot of the (copy-on-write) list, so a
// slot may connect or disconnect slots, destroy receivers or even the signal's owner while the signal is
// being emitted: the emission goes on over the unchanged snapshot, slots of receivers destroyed meanwhile are
// skipped, and slots connected meanwhile run from the next emission on. Slots of dead receivers are dropped
// at every connection and emission. Copying a signal shares its list. GUI thread.
class ZuSignal
{
public:
    ZuSignal() = default;
    ZuSignal(const ZuSignal&) = default;
    ZuSignal& operator=(const ZuSignal&) = default;
    virtual ~ZuSignal();

    // Appends a slot calling receiver->member (connecting the same pair twice makes two slots).
    template <class R, class C> void connect(R* receiver, void (C::*member)())
    {
        static_assert(std::is_base_of_v<C, R>, "the member belongs to the receiver's class");
        connectSlot(ZuMemberSlot<R, void (R::*)()>(receiver, member));
    }
    template <class R, class C> void connect(R* receiver, void (C::*member)(ZuRttiObject*, ZuEvent*))
    {
        static_assert(std::is_base_of_v<C, R>, "the member belongs to the receiver's class");
        connectSlot(ZuMemberSlot<R, void (R::*)(ZuRttiObject*, ZuEvent*)>(receiver, member));
    }
    // Appends a clone of slot.
    void connectSlot(const ZuSlot& slot);

    void emit();
    void emit2(ZuRttiObject* sender, ZuEvent* event);

    // Erases every slot whose receiver is gone.
    void removeDeadSlots();
    // Erases every slot of receiver, and every slot whose receiver is gone.
    void disconnectReceiver(ZuSignalReceiver* receiver);
    void disconnectAll();

    int slotCount() const { return m_slots.count(); }
    // The list block (for checks of sharing).
    const void* slotBlock() const { return m_slots.block(); }

private:
    ZuSharedList<ZuSlotHolder> m_slots;
};

#endif // ZUSIGNAL_H
