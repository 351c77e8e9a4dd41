/*
 * Implements and registers the window-message event classes, naming for each the direct base its
 * declaration gives, and defines the resize event's main constructor.
 */
#include "zuwinevents.h"

ZU_IMPLEMENT_CLASS(ZuWinEventBase, ZuSceneEvent, 0)
ZU_IMPLEMENT_CLASS(ZuResizeEvent, ZuWinEventBase, 0)
ZU_IMPLEMENT_CLASS(ZuMoveEvent, ZuWinEventBase, 0)
ZU_IMPLEMENT_CLASS(ZuWinOnShowEvent, ZuWinEventBase, 0)
ZU_IMPLEMENT_CLASS(ZuWinEvent, ZuWinEventBase, 0)
ZU_IMPLEMENT_CLASS(ZuNcHitTestEvent, ZuWinEvent, 0)
ZU_IMPLEMENT_CLASS(ZuWinCommandEventBase, ZuWinEventBase, 0)
ZU_IMPLEMENT_CLASS(ZuWinCommandEvent, ZuWinCommandEventBase, 0)
ZU_IMPLEMENT_CLASS(ZuWinSysCommandEvent, ZuWinCommandEventBase, 0)
ZU_IMPLEMENT_CLASS(ZuWindowEvent, ZuWinEventBase, 0)
ZU_IMPLEMENT_CLASS(ZuMouseNcToClientEvent, ZuSceneEvent, 0)

ZU_REGISTER_CLASS(ZuWinEventBase)
ZU_REGISTER_CLASS(ZuResizeEvent)
ZU_REGISTER_CLASS(ZuMoveEvent)
ZU_REGISTER_CLASS(ZuWinOnShowEvent)
ZU_REGISTER_CLASS(ZuWinEvent)
ZU_REGISTER_CLASS(ZuNcHitTestEvent)
ZU_REGISTER_CLASS(ZuWinCommandEventBase)
ZU_REGISTER_CLASS(ZuWinCommandEvent)
ZU_REGISTER_CLASS(ZuWinSysCommandEvent)
ZU_REGISTER_CLASS(ZuWindowEvent)
ZU_REGISTER_CLASS(ZuMouseNcToClientEvent)

ZuResizeEvent::ZuResizeEvent(int32_t sizeType, const ZuRealSize& windowSize, const ZuRealSize& clientSize)
    : m_sizeType(sizeType), m_windowSize(windowSize), m_clientSize(clientSize)
{
    // The default constructor delegates here, so an empty resize event is marked for downward
    // delivery too. The window handle and screen rectangle are not parameters and keep their
    // defaults until their setters run.
    setDownwards(true);
}
