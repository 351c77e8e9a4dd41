#ifndef ZUEVENTSIGNALDISPATCH_H
#define ZUEVENTSIGNALDISPATCH_H

#include "zumap.h"
#include "zurtti.h"
#include "zusignal.h"

class ZuEvent;

// Event class -> signal of (sender, event): how a widget hands its events to the handlers its window
// connected per event class. Dispatch looks at the event's exact class only (a ZuMouseDownEvent does not
// reach the handlers of ZuMouseEvent) and runs every slot of that class, whether or not one accepts the
// event. Owns its signals. GUI thread.
class ZuEventSignalDispatch : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuEventSignalDispatch)

public:
    ZuEventSignalDispatch() = default;
    ~ZuEventSignalDispatch() override;
    ZuEventSignalDispatch(const ZuEventSignalDispatch&) = delete;
    ZuEventSignalDispatch& operator=(const ZuEventSignalDispatch&) = delete;

    // Connects receiver->member to the signal of eventClass (made on first use).
    template <class R, class C>
    void connect(const ZuRttiClass* eventClass, R* receiver, void (C::*member)(ZuRttiObject*, ZuEvent*))
    {
        signalFor(eventClass)->connect(receiver, member);
    }
    // Emits the signal of the event's class with (sender, event); the event's accepted bit afterwards, false
    // when the class has no signal.
    bool dispatch(ZuRttiObject* sender, ZuEvent* event);

    // The signal of eventClass, null when none was connected.
    ZuSignal* signalOf(const ZuRttiClass* eventClass) const { return m_signals.value(eventClass, nullptr); }

private:
    ZuSignal* signalFor(const ZuRttiClass* eventClass);

    ZuSharedMap<const ZuRttiClass*, ZuSignal*> m_signals;
};

#endif // ZUEVENTSIGNALDISPATCH_H
