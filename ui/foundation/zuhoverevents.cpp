/*
 * Gives the four hover event classes their class records, each naming its base, and registers all
 * of them.
 */
#include "zuhoverevents.h"

ZU_IMPLEMENT_CLASS(ZuHoverEvent, ZuSceneEvent, 0)
ZU_IMPLEMENT_CLASS(ZuHoverEnterEvent, ZuHoverEvent, 0)
ZU_IMPLEMENT_CLASS(ZuHoverLeaveEvent, ZuHoverEvent, 0)
ZU_IMPLEMENT_CLASS(ZuHoverGainEvent, ZuHoverEvent, 0)

ZU_REGISTER_CLASS(ZuHoverEvent)
ZU_REGISTER_CLASS(ZuHoverEnterEvent)
ZU_REGISTER_CLASS(ZuHoverLeaveEvent)
ZU_REGISTER_CLASS(ZuHoverGainEvent)
