// The DirectDraw renderer of pages painted in the host's own windows (render mode "dx"): the view lives in an
// off-screen surface (video memory, else system memory), each frame is copied into it (only the dirty
// rectangles when the size is unchanged) and the whole surface is blitted onto the primary surface, clipped to
// the window. DirectDraw is loaded at run time from "ddraw.dll". UI thread only.
#pragma once

#include "include/cef_client.h"

#include <windows.h>

#include <ddraw.h>

#include <string>
#include <vector>

class OsrRendererDX
{
public:
    OsrRendererDX() = default;
    ~OsrRendererDX();
    OsrRendererDX(const OsrRendererDX&) = delete;
    OsrRendererDX& operator=(const OsrRendererDX&) = delete;

    bool setWindow(HWND window);
    HWND window() const { return m_window; }
    bool initDirectDraw();
    bool buildDirectDraw();
    bool setupOffScreenSurface(int width, int height);
    void ajustDisplay();

    void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects, const void* buffer,
                 int width, int height);
    void Render();
    void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show);
    void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect);
    void ClearPopupRects() { m_popup = CefRect(); }
    void setTransparent(bool transparent) { m_transparent = transparent; }

    const CefRect& popupRect() const { return m_popup; }
    int viewWidth() const { return m_viewWidth; }
    int viewHeight() const { return m_viewHeight; }
    // Whether the off-screen surface lives in system memory (no video memory for it).
    bool inSystemMemory() const { return m_systemMemory; }
    bool hasOffScreenSurface() const { return m_lpDDSOffScreen != nullptr; }
    // The view as the off-screen surface holds it (rows packed, 4 bytes a pixel); false without a surface.
    bool readView(std::vector<uint32_t>& pixels);

    // The log name of a DirectDraw result ("UNKNOWN" for any other value).
    static const char* errorName(HRESULT hr);

private:
    void releaseSurfaces();
    HRESULT lockOffScreen();

    HWND m_window = nullptr;
    HMODULE m_library = nullptr;
    IDirectDraw7* m_lpDD = nullptr;
    IDirectDrawSurface7* m_lpDDSPrimary = nullptr;
    IDirectDrawClipper* m_clipper = nullptr;
    IDirectDrawSurface7* m_lpDDSOffScreen = nullptr;
    DDSURFACEDESC2 m_ddsd2 = {};
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    // The size of the off-screen surface, which frames are copied within.
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    CefRect m_popup;
    bool m_transparent = false;
    bool m_systemMemory = false;
};
