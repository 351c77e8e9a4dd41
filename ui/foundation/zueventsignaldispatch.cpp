#include "zueventsignaldispatch.h"

#include "zuevent.h"

ZU_IMPLEMENT_CLASS(ZuEventSignalDispatch, ZuRttiObject, 'ESDH')
ZU_REGISTER_CLASS(ZuEventSignalDispatch)

ZuEventSignalDispatch::~ZuEventSignalDispatch()
{
    for (auto it = m_signals.constBegin(); it != m_signals.constEnd(); ++it)
        delete it->second;
    m_signals.clear();
}

ZuSignal* ZuEventSignalDispatch::signalFor(const ZuRttiClass* eventClass)
{
    ZuSignal*& signal = m_signals[eventClass];
    if (!signal)
        signal = new ZuSignal();
    return signal;
}

bool ZuEventSignalDispatch::dispatch(ZuRttiObject* sender, ZuEvent* event)
{
    if (!event)
        return false;
    ZuSignal* signal = signalOf(event->eventClass());
    if (!signal)
        return false;
    // A slot may destroy this dispatch (and the signal with it): the emission survives that, and only the
    // event, which belongs to the caller, is read afterwards.
    signal->emit2(sender, event);
    return event->isAccepted();
}
