#include "zudragevents.h"

ZU_IMPLEMENT_CLASS(ZuSceneDragEvent, ZuSceneEvent, 0)
ZU_IMPLEMENT_CLASS(ZuDragStartEvent, ZuSceneDragEvent, 0)
ZU_IMPLEMENT_CLASS(ZuDragEndEvent, ZuSceneDragEvent, 0)
ZU_IMPLEMENT_CLASS(ZuDragMoveEvent, ZuSceneDragEvent, 0)

ZU_REGISTER_CLASS(ZuSceneDragEvent)
ZU_REGISTER_CLASS(ZuDragStartEvent)
ZU_REGISTER_CLASS(ZuDragEndEvent)
ZU_REGISTER_CLASS(ZuDragMoveEvent)
