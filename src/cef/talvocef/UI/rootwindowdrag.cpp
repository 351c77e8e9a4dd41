// The off-screen container as its drop target's delegate: drag events go to its browser in logical pixels, and
// each is answered with the operation CEF last reported (none until CEF has answered, so an unanswered drag
// is refused).
#include "coordconvert.h"
#include "logline.h"
#include "rootwindow.h"

namespace
{
CefMouseEvent toLogical(CefMouseEvent event)
{
    event.x = DeviceToLogical(event.x);
    event.y = DeviceToLogical(event.y);
    return event;
}
} // namespace

void RootWindow::registerDropTarget()
{
    if (m_dropTarget || !m_hwnd)
        return;
    m_dropTarget = new OleDropTarget(this, m_hwnd);
    HRESULT hr = RegisterDragDrop(m_hwnd, m_dropTarget);
    if (FAILED(hr))
        TALVO_LOG("RootWindow") << "RegisterDragDrop failed hr=" << (unsigned long)hr << " m_id=" << m_id;
}

void RootWindow::revokeDropTarget()
{
    if (!m_dropTarget)
        return;
    if (m_hwnd)
        RevokeDragDrop(m_hwnd);
    m_dropTarget->clearDelegate();
    m_dropTarget->Release();
    m_dropTarget = nullptr;
}

DragOperationsMask RootWindow::onDragEnter(CefRefPtr<CefDragData> dragData, CefMouseEvent event,
                                           DragOperationsMask allowed)
{
    if (m_browser)
    {
        CefMouseEvent e = toLogical(event);
        m_browser->GetHost()->DragTargetDragEnter(dragData, e, allowed);
        m_browser->GetHost()->DragTargetDragOver(e, allowed);
    }
    return (DragOperationsMask)m_currentDragOperation;
}

DragOperationsMask RootWindow::onDragOver(CefMouseEvent event, DragOperationsMask allowed)
{
    if (m_browser)
        m_browser->GetHost()->DragTargetDragOver(toLogical(event), allowed);
    return (DragOperationsMask)m_currentDragOperation;
}

void RootWindow::onDragLeave()
{
    if (m_browser)
        m_browser->GetHost()->DragTargetDragLeave();
}

DragOperationsMask RootWindow::onDrop(CefMouseEvent event, DragOperationsMask allowed)
{
    if (m_browser)
    {
        CefMouseEvent e = toLogical(event);
        m_browser->GetHost()->DragTargetDragOver(e, allowed);
        m_browser->GetHost()->DragTargetDrop(e);
    }
    return (DragOperationsMask)m_currentDragOperation;
}
