#include "zuevent.h"

ZU_IMPLEMENT_CLASS(ZuEvent, ZuRttiObject, 0)
ZU_IMPLEMENT_CLASS(ZuSceneEvent, ZuEvent, 0)
ZU_IMPLEMENT_CLASS(ZuEventAcceptedEvent, ZuSceneEvent, 0)
ZU_IMPLEMENT_CLASS(ZuUpdateHoverEvent, ZuSceneEvent, 0)

ZU_REGISTER_CLASS(ZuSceneEvent)
ZU_REGISTER_CLASS(ZuEventAcceptedEvent)
ZU_REGISTER_CLASS(ZuUpdateHoverEvent)

const ZuRttiClass* ZuEvent::eventClass() const
{
    return rttiClass();
}

bool ZuEvent::isA(const ZuRttiClass* record) const
{
    const ZuRttiClass* own = eventClass();
    return own && own->derivesFrom(record);
}
