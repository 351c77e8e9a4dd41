/*
 * Keeps a copy of the page's pixels and puts the changed parts of it on a window. OnPaint writes a
 * frame into the bitmap and records its rectangles, and Render copies just those from the memory
 * DC to the window. The list holds one frame's rectangles, so Render has to run before the next
 * OnPaint replaces them. A pop-up's rectangle must have arrived through OnPopupSize before its
 * frame, since pop-up pixels are placed by it.
 */
#include "talvo_osr_renderer.h"

#include <algorithm>
#include <cstring>

void clipPopupInto(uint8_t* view, int viewWidth, int viewHeight, const CefRect& popup, const uint8_t* source,
                   int popupWidth, int popupHeight)
{
    if (!view || !source || popup.width <= 0 || popup.height <= 0)
        return;
    const int x0 = std::max(popup.x, 0);
    const int y0 = std::max(popup.y, 0);
    // The part cut off at the left and top is skipped in the source too. With popup.x = -10 and a
    // 100 pixel wide frame, x0 is 0, sx is 10 and at most 90 pixels a row are copied.
    const int sx = x0 - popup.x;
    const int sy = y0 - popup.y;
    const int copyWidth = std::min(popupWidth - sx, viewWidth - x0);
    const int copyHeight = std::min(popupHeight - sy, viewHeight - y0);
    if (copyWidth <= 0 || copyHeight <= 0)
        return;
    for (int r = 0; r < copyHeight; ++r)
        memcpy(view + ((size_t)(y0 + r) * viewWidth + x0) * 4, source + ((size_t)(sy + r) * popupWidth + sx) * 4,
               (size_t)copyWidth * 4);
}

OsrRendererGDI::~OsrRendererGDI()
{
    releaseView();
}

void OsrRendererGDI::releaseView()
{
    if (m_memoryDC)
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the earlier one goes
        // back in before the DC and the bitmap are deleted.
        if (m_previousBitmap)
            SelectObject(m_memoryDC, m_previousBitmap);
        DeleteDC(m_memoryDC);
    }
    if (m_viewBitmap)
        DeleteObject(m_viewBitmap);
    if (m_section)
        CloseHandle(m_section);
    // Null members tell OnPaint that there is no view: a frame of unchanged size then creates one
    // again, and pop-up pixels are not written.
    m_memoryDC = nullptr;
    m_viewBitmap = nullptr;
    m_section = nullptr;
    m_bits = nullptr;
    m_previousBitmap = nullptr;
}

// Takes its size from m_viewWidth and m_viewHeight, which the caller sets first. On failure no
// view is left, the old one included.
bool OsrRendererGDI::createView()
{
    releaseView();
    // 64-bit arithmetic keeps the product from overflowing int; the limit lets the size fit the
    // low DWORD of the mapping call. 1920 x 1080 needs 8294400 bytes.
    const uint64_t bytes = (uint64_t)m_viewWidth * (uint64_t)m_viewHeight * 4;
    if (m_viewWidth <= 0 || m_viewHeight <= 0 || bytes > 0x7FFFFFFF)
        return false;
    m_section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (DWORD)bytes, nullptr);
    if (!m_section)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_viewWidth;
    info.bmiHeader.biHeight = -m_viewHeight; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC windowDC = GetDC(m_window);
    HDC memoryDC = CreateCompatibleDC(windowDC);
    void* bits = nullptr;
    HBITMAP bitmap = memoryDC ? CreateDIBSection(memoryDC, &info, DIB_RGB_COLORS, &bits, m_section, 0) : nullptr;
    // Every road out gives the window's DC back; a failed DIB leaves no memory DC behind.
    ReleaseDC(m_window, windowDC);
    if (!bitmap || !bits)
    {
        if (bitmap)
            DeleteObject(bitmap);
        if (memoryDC)
            DeleteDC(memoryDC);
        CloseHandle(m_section);
        m_section = nullptr;
        return false;
    }
    m_memoryDC = memoryDC;
    m_viewBitmap = bitmap;
    m_bits = static_cast<uint8_t*>(bits);
    m_previousBitmap = SelectObject(m_memoryDC, m_viewBitmap);
    return true;
}

void OsrRendererGDI::OnPaint(CefRefPtr<CefBrowser>, PaintElementType type, const RectList& dirtyRects,
                             const void* buffer, int width, int height)
{
    // Cleared before the checks, so a rejected frame leaves Render nothing to draw.
    m_rectsToDraw.clear();
    const uint8_t* source = static_cast<const uint8_t*>(buffer);
    if (!source || width <= 0 || height <= 0)
        return;
    if (type == PET_VIEW)
    {
        m_rectsToDraw = dirtyRects;
        // The DC is part of the test because the size is stored even when createView fails; the
        // next frame then tries again.
        const bool sameSize = width == m_viewWidth && height == m_viewHeight && m_memoryDC;
        m_viewWidth = width;
        m_viewHeight = height;
        if (sameSize)
        {
            for (const CefRect& r : dirtyRects)
            {
                // Rectangles are clipped to the view: nothing is read or written outside it.
                const int left = std::max(r.x, 0), top = std::max(r.y, 0);
                const int right = std::min(r.x + r.width, width), bottom = std::min(r.y + r.height, height);
                for (int row = top; row < bottom && left < right; ++row)
                {
                    const size_t offset = ((size_t)row * width + left) * 4;
                    memcpy(m_bits + offset, source + offset, (size_t)(right - left) * 4);
                }
            }
        }
        else if (createView())
            memcpy(m_bits, source, (size_t)width * height * 4);
        return;
    }
    // Without a pop-up rectangle, as after a hide, the frame is dropped.
    if (m_popup.width > 0 && m_popup.height > 0)
    {
        m_rectsToDraw.push_back(m_popup);
        if (m_bits)
            clipPopupInto(m_bits, m_viewWidth, m_viewHeight, m_popup, source, width, height);
    }
}

void OsrRendererGDI::Render()
{
    if (!m_window)
        return;
    HDC windowDC = GetDC(m_window);
    if (!windowDC)
        return;
    for (const CefRect& r : m_rectsToDraw)
    {
        SetStretchBltMode(windowDC, HALFTONE);
        StretchBlt(windowDC, r.x, r.y, r.width, r.height, m_memoryDC, r.x, r.y, r.width, r.height, SRCCOPY);
    }
    ReleaseDC(m_window, windowDC);
}

void OsrRendererGDI::OnPopupShow(CefRefPtr<CefBrowser>, bool show)
{
    if (!show)
        ClearPopupRects();
}

void OsrRendererGDI::OnPopupSize(CefRefPtr<CefBrowser>, const CefRect& rect)
{
    // An empty size leaves the previous rectangle in place; hiding the pop-up is what clears it.
    if (rect.width > 0 && rect.height > 0)
        m_popup = rect;
}
