/*
 * Implements and registers four event classes, each macro naming the same direct base as the
 * class's declaration.
 */
#include "zuwidgetevents.h"

ZU_IMPLEMENT_CLASS(ZuWidgetEvent, ZuSceneEvent, 0)
ZU_IMPLEMENT_CLASS(ZuTextEditEvent, ZuWidgetEvent, 0)
ZU_IMPLEMENT_CLASS(ZuMessageBoxEvent, ZuWidgetEvent, 0)
ZU_IMPLEMENT_CLASS(ZuCheckBoxEvent, ZuWidgetEvent, 0)

ZU_REGISTER_CLASS(ZuWidgetEvent)
ZU_REGISTER_CLASS(ZuTextEditEvent)
ZU_REGISTER_CLASS(ZuMessageBoxEvent)
ZU_REGISTER_CLASS(ZuCheckBoxEvent)
