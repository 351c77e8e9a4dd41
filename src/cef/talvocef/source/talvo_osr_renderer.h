// Local painting of off-screen frames in the host's own windows (pages whose id is outside 1..100000).
//
// OsrRendererGDI keeps the view in a 32-bit top-down DIB section in a memory DC: a view frame of the same size
// copies only its dirty rectangles into it, a new size re-creates it and copies the whole frame; a pop-up frame
// is clipped into the view. Render() copies the rectangles the last frame changed onto the window.
// UI thread only (CEF calls OnPaint there).
#pragma once

#include "include/cef_client.h"

#include <windows.h>

#include <vector>

// Copies a pop-up frame of popupWidth x popupHeight pixels into a view of viewWidth x viewHeight at the pop-up
// rectangle, cutting off what lies outside the view (rows of both images are packed, 4 bytes a pixel).
void clipPopupInto(uint8_t* view, int viewWidth, int viewHeight, const CefRect& popup, const uint8_t* source,
                   int popupWidth, int popupHeight);

class OsrRendererGDI
{
public:
    OsrRendererGDI() = default;
    ~OsrRendererGDI();
    OsrRendererGDI(const OsrRendererGDI&) = delete;
    OsrRendererGDI& operator=(const OsrRendererGDI&) = delete;

    void setWindow(HWND window) { m_window = window; }
    HWND window() const { return m_window; }
    void setTransparent(bool transparent) { m_transparent = transparent; }
    // The colour the container's background brush takes (ARGB).
    cef_color_t backgroundColor() const { return 0xFFFFFFFF; }

    void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
                 const RectList& dirtyRects, const void* buffer, int width, int height);
    void Render();
    void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show);
    void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect);
    void ClearPopupRects() { m_popup = CefRect(); }

    const CefRect& popupRect() const { return m_popup; }
    int viewWidth() const { return m_viewWidth; }
    int viewHeight() const { return m_viewHeight; }
    const uint8_t* bits() const { return m_bits; }
    HDC memoryDC() const { return m_memoryDC; }
    const std::vector<CefRect>& rectsToDraw() const { return m_rectsToDraw; }

private:
    void releaseView();
    bool createView();

    HWND m_window = nullptr;
    HDC m_memoryDC = nullptr;
    HBITMAP m_viewBitmap = nullptr;
    HANDLE m_section = nullptr;
    uint8_t* m_bits = nullptr;
    HGDIOBJ m_previousBitmap = nullptr;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    CefRect m_popup;
    bool m_transparent = false;
    std::vector<CefRect> m_rectsToDraw;
};
