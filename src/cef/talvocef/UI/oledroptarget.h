// Drops into off-screen container windows. A windowless browser has no window to register as a drop target,
// so its container registers an OleDropTarget: the system's drag calls become CEF drag-target events through
// the container's DragEventsDelegate, the dropped data becomes a CefDragData (text, link, HTML fragment, files)
// and every call is answered with the drag operation CEF last reported. UI thread only (OLE calls the target
// there, inside the message loop of the thread that registered it).
#pragma once

#include "include/cef_browser.h"

#include <ole2.h>
#include <windows.h>

#include <string>

class DragEventsDelegate
{
public:
    virtual DragOperationsMask onDragEnter(CefRefPtr<CefDragData> dragData, CefMouseEvent event,
                                                           DragOperationsMask allowed) = 0;
    virtual DragOperationsMask onDragOver(CefMouseEvent event,
                                                          DragOperationsMask allowed) = 0;
    virtual void onDragLeave() = 0;
    virtual DragOperationsMask onDrop(CefMouseEvent event,
                                                      DragOperationsMask allowed) = 0;
    virtual ~DragEventsDelegate() = default;
};

// OLE drop effects and CEF drag operations: copy, move and link map onto each other, other bits are dropped.
int dropEffectToDragOperation(DWORD effect);
DWORD dragOperationToDropEffect(int operation);

// The fragment and the base URL of "HTML Format" clipboard text (UTF-8). The fragment lies between the
// StartFragment and EndFragment markers, or else between the header's StartFragment:/EndFragment: offsets;
// positions that fall outside the text or before each other give an empty fragment.
struct CFHtml
{
    std::string fragment;
    std::string baseUrl;
};
CFHtml CFHtmlExtract(const std::string& text);

class OleDropTarget : public IDropTarget
{
public:
    OleDropTarget(DragEventsDelegate* delegate, HWND window) : m_delegate(delegate), m_window(window) {}
    OleDropTarget(const OleDropTarget&) = delete;
    OleDropTarget& operator=(const OleDropTarget&) = delete;

    // The container is going away: later calls answer E_UNEXPECTED.
    void clearDelegate() { m_delegate = nullptr; }

    static CefRefPtr<CefDragData> DataObjectToDragData(IDataObject* dataObject);

    // IUnknown (plain counts: only the UI thread uses the object)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override;
    // IDropTarget
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* dataObject, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* dataObject, DWORD keyState, POINTL point, DWORD* effect) override;

private:
    virtual ~OleDropTarget() = default;
    CefMouseEvent eventAt(DWORD keyState, POINTL point) const;

    ULONG m_refs = 1;
    DragEventsDelegate* m_delegate;
    HWND m_window;
};
