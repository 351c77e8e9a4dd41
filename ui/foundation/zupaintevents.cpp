#include "zupaintevents.h"

ZU_IMPLEMENT_CLASS(ZuPaintEvent, ZuSceneEvent, 0)
ZU_IMPLEMENT_CLASS(ZuEraseBkgndEvent, ZuSceneEvent, 0)

ZU_REGISTER_CLASS(ZuPaintEvent)
ZU_REGISTER_CLASS(ZuEraseBkgndEvent)
