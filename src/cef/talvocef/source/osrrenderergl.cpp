/*
 * Keeps a page's image in one texture and draws it as a quad. `OnPaint` uploads frames, creating
 * the texture through `Initialize` on first use, and `Render` draws what was last uploaded. The
 * view size starts at 0, which stops `Render` and makes the first view frame allocate the
 * texture's storage; partial updates and pop-ups then write into that storage.
 */
#include "osrrenderergl.h"

#include <GL/glext.h>

#include <algorithm>

namespace
{
// Texture coordinate (u, v), then position (x, y, z): the whole viewport, the image's first row at the top.
const GLfloat kQuad[] = {0, 1, -1, -1, 0, 1, 1, 1, -1, 0, 1, 0, 1, 1, 0, 0, 0, -1, 1, 0};
} // namespace

OsrRendererGL::~OsrRendererGL()
{
    release();
}

// Without a current context no GL call can be made, so only the fields are reset. Clearing the
// view size makes the next view frame allocate storage for the new texture.
void OsrRendererGL::release()
{
    if (m_texture && wglGetCurrentContext())
        glDeleteTextures(1, &m_texture);
    m_texture = 0;
    m_initialized = false;
    m_viewWidth = m_viewHeight = 0;
}

void OsrRendererGL::Initialize()
{
    if (m_initialized)
        return;
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    // Red, green and blue are taken from bits 16, 8 and 0: 0xFFFFFFFF gives 255 / 255 = 1.0 for
    // each, which is white. Alpha is fixed at 1.
    glClearColor(((m_background >> 16) & 0xFF) / 255.0f, ((m_background >> 8) & 0xFF) / 255.0f,
                 (m_background & 0xFF) / 255.0f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // The default minifying filter expects mipmaps, which are not made here, and the texture would
    // count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    m_initialized = true;
}

void OsrRendererGL::OnPaint(CefRefPtr<CefBrowser>, PaintElementType type, const RectList& dirtyRects,
                            const void* buffer, int width, int height)
{
    if (!m_initialized)
        Initialize();
    if (m_transparent)
        glEnable(GL_BLEND);
    if (type == PET_VIEW)
    {
        glBindTexture(GL_TEXTURE_2D, m_texture);
        int oldWidth = m_viewWidth, oldHeight = m_viewHeight;
        m_viewWidth = width;
        m_viewHeight = height;
        // Tells GL how long a full row of the frame is, so that a narrower rectangle can be read
        // out of it. It is set for each view frame because a pop-up changes it.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, m_viewWidth);
        bool whole = dirtyRects.size() == 1 && dirtyRects[0] == CefRect(0, 0, m_viewWidth, m_viewHeight);
        if (oldWidth != m_viewWidth || oldHeight != m_viewHeight || whole)
        {
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_viewWidth, m_viewHeight, 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
        }
        else
            for (const CefRect& r : dirtyRects)
            {
                // A rectangle reaching outside the view would read past the frame.
                int x = std::max(r.x, 0), y = std::max(r.y, 0);
                int w = std::min(r.x + r.width, m_viewWidth) - x, h = std::min(r.y + r.height, m_viewHeight) - y;
                if (w <= 0 || h <= 0)
                    continue;
                // `buffer` still points at the frame's start; the skips find the rectangle. For x
                // 10, y 2 in a frame 100 wide, reading starts at pixel 2 * 100 + 10 = 210.
                glPixelStorei(GL_UNPACK_SKIP_PIXELS, x);
                glPixelStorei(GL_UNPACK_SKIP_ROWS, y);
                glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
            }
    }
    else if (type == PET_POPUP && m_popup.width > 0 && m_popup.height > 0)
    {
        int x0 = std::max(m_popup.x, 0), y0 = std::max(m_popup.y, 0);
        int sx = x0 - m_popup.x, sy = y0 - m_popup.y;
        // Clips to both the pop-up's image and the view. A pop-up at y -4 and 50 high gives y0 0,
        // sy 4 and at most 46 rows.
        int cw = std::min(width - sx, m_viewWidth - x0), ch = std::min(height - sy, m_viewHeight - y0);
        if (cw > 0 && ch > 0)
        {
            glBindTexture(GL_TEXTURE_2D, m_texture);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, sx);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, sy);
            glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, cw, ch, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
        }
    }
    if (m_transparent)
        glDisable(GL_BLEND);
}

void OsrRendererGL::Render()
{
    if (m_viewWidth == 0 || m_viewHeight == 0)
        return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With both matrices at identity, the quad's corners at -1 and 1 fill exactly this viewport.
    glViewport(0, 0, m_viewWidth, m_viewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (m_transparent)
    {
        // This blend takes the colour as already multiplied by its alpha, so the source is added
        // unscaled.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // Stride 0 means tightly packed: five floats a vertex, in the order `kQuad` lists them.
    glInterleavedArrays(GL_T2F_V3F, 0, kQuad);
    glDrawArrays(GL_QUADS, 0, 4);
    glDisable(GL_TEXTURE_2D);
    if (m_transparent)
        glDisable(GL_BLEND);
}

void OsrRendererGL::OnPopupShow(CefRefPtr<CefBrowser>, bool show)
{
    if (!show)
        ClearPopupRects();
}

// Empty rectangles leave the last usable one in place.
void OsrRendererGL::OnPopupSize(CefRefPtr<CefBrowser>, const CefRect& rect)
{
    if (rect.width > 0 && rect.height > 0)
        m_popup = rect;
}
