#include "zusignal.h"

ZuSlot::ZuSlot(ZuSignalReceiver* receiver, Invoker invoker)
    : m_guard(receiver ? receiver->receiverGuard() : nullptr), m_invoker(invoker)
{
    if (m_guard)
        m_guard->addRef();
}

ZuSlot::ZuSlot(const ZuSlot& other) : m_guard(other.m_guard), m_invoker(other.m_invoker)
{
    if (m_guard)
        m_guard->addRef();
}

ZuSlot::~ZuSlot()
{
    if (m_guard)
        m_guard->release();
}

ZuSignal::~ZuSignal()
{
    disconnectAll();
}

void ZuSignal::connectSlot(const ZuSlot& slot)
{
    removeDeadSlots();
    m_slots.list().append(ZuSlotHolder(slot.clone()));
}

void ZuSignal::emit()
{
    emit2(nullptr, nullptr);
}

void ZuSignal::emit2(ZuRttiObject* sender, ZuEvent* event)
{
    removeDeadSlots();
    // The snapshot holds a reference to the list block: whatever the slots do to this signal (or to its
    // owner, which may destroy it) makes the signal copy its list first, and the walk below never touches
    // this object again.
    const ZuSharedList<ZuSlotHolder> snapshot(m_slots);
    for (auto it = snapshot.constBegin(); it != snapshot.constEnd(); ++it)
        it->slot()->invoke(sender, event);
}

namespace
{

template <class Pred> void eraseSlots(ZuSharedList<ZuSlotHolder>& slots, Pred doomed)
{
    bool any = false;
    for (auto it = slots.constBegin(); it != slots.constEnd() && !any; ++it)
        any = doomed(it->slot());
    if (!any)
        return;
    ZuList<ZuSlotHolder>& list = slots.list();
    for (auto it = list.begin(); it != list.end();)
    {
        if (doomed(it->slot()))
            it = list.erase(it);
        else
            ++it;
    }
}

} // namespace

void ZuSignal::removeDeadSlots()
{
    eraseSlots(m_slots, [](const ZuSlot* slot) { return slot->isDead(); });
}

void ZuSignal::disconnectReceiver(ZuSignalReceiver* receiver)
{
    eraseSlots(m_slots,
               [receiver](const ZuSlot* slot) { return slot->isDead() || slot->receiver() == receiver; });
}

void ZuSignal::disconnectAll()
{
    m_slots.clear();
}
