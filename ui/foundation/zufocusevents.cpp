#include "zufocusevents.h"

ZU_IMPLEMENT_CLASS(ZuFocusEvent, ZuSceneEvent, 0)
ZU_IMPLEMENT_CLASS(ZuFocusInEvent, ZuFocusEvent, 0)
ZU_IMPLEMENT_CLASS(ZuFocusOutEvent, ZuFocusEvent, 0)
ZU_IMPLEMENT_CLASS(ZuFocusGainEvent, ZuFocusEvent, 0)

ZU_REGISTER_CLASS(ZuFocusEvent)
ZU_REGISTER_CLASS(ZuFocusInEvent)
ZU_REGISTER_CLASS(ZuFocusOutEvent)
ZU_REGISTER_CLASS(ZuFocusGainEvent)
