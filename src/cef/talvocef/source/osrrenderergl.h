// The OpenGL renderer of pages painted in the host's own windows (render mode "gl"): the view is one texture,
// updated from each frame (only the dirty rectangles when the size is unchanged; a pop-up is written into the
// same texture) and drawn as one quad over the whole viewport. The handler owns the context and makes it
// current around every call. UI thread only.
#pragma once

#include "include/cef_client.h"

#include <windows.h>

#include <GL/gl.h>

class OsrRendererGL
{
public:
    OsrRendererGL() = default;
    ~OsrRendererGL();
    OsrRendererGL(const OsrRendererGL&) = delete;
    OsrRendererGL& operator=(const OsrRendererGL&) = delete;

    void Initialize();
    // Deletes the texture (with the context current); the next paint starts afresh.
    void release();
    void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects, const void* buffer,
                 int width, int height);
    void Render();
    void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show);
    void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect);
    void ClearPopupRects() { m_popup = CefRect(); }
    void setTransparent(bool transparent) { m_transparent = transparent; }

    bool initialized() const { return m_initialized; }
    const CefRect& popupRect() const { return m_popup; }
    int viewWidth() const { return m_viewWidth; }
    int viewHeight() const { return m_viewHeight; }

private:
    bool m_initialized = false;
    GLuint m_texture = 0;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    bool m_transparent = false;
    cef_color_t m_background = 0xFFFFFFFF;
    CefRect m_popup;
};
