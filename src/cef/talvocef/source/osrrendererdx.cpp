/*
 * Copies painted page frames into a DirectDraw off-screen surface and blits that surface onto the
 * screen. `setWindow` comes first, since it builds the objects that `OnPaint` fills and `Render`
 * shows. `m_ddsd2` is shared: `setupOffScreenSurface` uses it as the creation request, then each
 * lock refills it with the pixel pointer and pitch for the copy loops. The view size is set by the
 * first view frame; until then pop-up frames, `Render` and `readView` do nothing. A lost surface
 * or a changed screen size leads from the lock into `ajustDisplay`, which rebuilds the surfaces.
 */
#include "osrrendererdx.h"

#include "logline.h"

#include <algorithm>
#include <cstring>

namespace
{
#define DX_LOG(method) TALVO_LOG("DX")

// The function is looked up by name at run time, so nothing checks this signature against the
// library; the calling convention and the parameters must match exactly.
typedef HRESULT(WINAPI* DirectDrawCreateExFn)(GUID*, LPVOID*, REFIID, IUnknown*);

// Takes the pointer by reference so that the caller's own copy becomes null: releasing twice does
// no harm, and the other methods can test a member for null to learn whether the object exists.
template <class T> void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}
} // namespace

const char* OsrRendererDX::errorName(HRESULT hr)
{
    switch (hr)
    {
    case DDERR_OUTOFMEMORY: return "DDERR_OUTOFMEMORY";
    case DDERR_INVALIDPARAMS: return "DDERR_INVALIDPARAMS";
    case DDERR_INCOMPATIBLEPRIMARY: return "DDERR_INCOMPATIBLEPRIMARY";
    case DDERR_INVALIDCAPS: return "DDERR_INVALIDCAPS";
    case DDERR_INVALIDOBJECT: return "DDERR_INVALIDOBJECT";
    case DDERR_INVALIDPIXELFORMAT: return "DDERR_INVALIDPIXELFORMAT";
    case DDERR_NOALPHAHW: return "DDERR_NOALPHAHW";
    case DDERR_NOCOOPERATIVELEVELSET: return "DDERR_NOCOOPERATIVELEVELSET";
    case DDERR_NOEXCLUSIVEMODE: return "DDERR_NOEXCLUSIVEMODE";
    case DDERR_NOFLIPHW: return "DDERR_NOFLIPHW";
    case DDERR_NOOVERLAYHW: return "DDERR_NOOVERLAYHW";
    case DDERR_NOZBUFFERHW: return "DDERR_NOZBUFFERHW";
    case DDERR_OUTOFVIDEOMEMORY: return "DDERR_OUTOFVIDEOMEMORY";
    case DDERR_NODIRECTDRAWHW: return "DDERR_NODIRECTDRAWHW";
    case DDERR_PRIMARYSURFACEALREADYEXISTS: return "DDERR_PRIMARYSURFACEALREADYEXISTS";
    case DDERR_NOEMULATION: return "DDERR_NOEMULATION";
    case DDERR_UNSUPPORTEDMODE: return "DDERR_UNSUPPORTEDMODE";
    case DDERR_NOMIPMAPHW: return "DDERR_NOMIPMAPHW";
    default: return "UNKNOWN";
    }
}

// The order matters: the surfaces and clipper go before the DirectDraw object that made them, and
// the library goes last because the code behind each Release lives in it.
OsrRendererDX::~OsrRendererDX()
{
    releaseSurfaces();
    release(m_lpDD);
    if (m_library)
        FreeLibrary(m_library);
}

// Leaves `m_lpDD` and the view size alone. Both the clipper and the primary surface must go,
// because `buildDirectDraw` does nothing while the two exist.
void OsrRendererDX::releaseSurfaces()
{
    release(m_lpDDSOffScreen);
    release(m_clipper);
    release(m_lpDDSPrimary);
    m_surfaceWidth = m_surfaceHeight = 0;
}

bool OsrRendererDX::setWindow(HWND window)
{
    m_window = window;
    if (!initDirectDraw())
        return false;
    // A new window takes a new clipper and primary surface.
    releaseSurfaces();
    // With no view size, nothing is drawn into the new window until its first view frame, which
    // then counts as a size change and is copied whole.
    m_viewWidth = m_viewHeight = 0;
    return buildDirectDraw();
}

// May be called repeatedly: an existing object is kept. After a failed creation the library is
// freed too, so the next call starts again from loading.
bool OsrRendererDX::initDirectDraw()
{
    if (m_lpDD)
        return true;
    if (!m_library)
        m_library = LoadLibraryW(L"ddraw.dll");
    if (!m_library)
    {
        DX_LOG("initDirectDraw") << "LoadLibrary Ddraw.dll failure";
        return false;
    }
    auto create = reinterpret_cast<DirectDrawCreateExFn>(
        reinterpret_cast<void*>(GetProcAddress(m_library, "DirectDrawCreateEx")));
    if (!create)
        return false;
    // A null device means the active display driver, and IDirectDraw7 is the one interface this
    // function accepts.
    HRESULT hr = create(nullptr, reinterpret_cast<void**>(&m_lpDD), IID_IDirectDraw7, nullptr);
    if (SUCCEEDED(hr) && m_lpDD)
        return true;
    DX_LOG("initDirectDraw") << "DirectDrawCreateEx failure hr =" << errorName(hr);
    m_lpDD = nullptr;
    FreeLibrary(m_library);
    m_library = nullptr;
    return false;
}

// Needs the window and the DirectDraw object. To force a rebuild, call `releaseSurfaces` first, as
// `setWindow` and `ajustDisplay` do.
bool OsrRendererDX::buildDirectDraw()
{
    if (!m_window || !m_lpDD)
        return false;
    if (m_lpDDSPrimary && m_clipper)
        return true;
    // DirectDraw refuses to create surfaces before a cooperative level is set; the normal level is
    // that of an ordinary windowed program.
    HRESULT hr = m_lpDD->SetCooperativeLevel(m_window, DDSCL_NORMAL);
    if (FAILED(hr))
    {
        DX_LOG("buildDirectDraw") << "SetCooperativeLevel failure hr =" << errorName(hr);
        return false;
    }
    release(m_clipper);
    hr = m_lpDD->CreateClipper(0, &m_clipper, nullptr);
    if (FAILED(hr))
    {
        DX_LOG("buildDirectDraw") << "CreateClipper failure hr =" << errorName(hr);
        return false;
    }
    // The clipper follows the window's visible region, so a blit onto the primary surface does not
    // draw over windows lying on top of it.
    hr = m_clipper->SetHWnd(0, m_window);
    if (FAILED(hr))
    {
        DX_LOG("buildDirectDraw") << "SetHWnd failure hr =" << errorName(hr);
        return false;
    }
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    // No size is requested: a primary surface takes its size and format from the display mode.
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    release(m_lpDDSPrimary);
    hr = m_lpDD->CreateSurface(&desc, &m_lpDDSPrimary, nullptr);
    if (FAILED(hr))
    {
        DX_LOG("buildDirectDraw") << "CreateSurface failure hr =" << errorName(hr);
        return false;
    }
    hr = m_lpDDSPrimary->SetClipper(m_clipper);
    if (FAILED(hr))
    {
        DX_LOG("buildDirectDraw") << "SetClipper failure hr =" << errorName(hr);
        return false;
    }
    // A small trial surface, replaced when the first view frame of another size arrives. It has
    // the display's pixel format, so its pitch shows whether a pixel takes 4 bytes: 33 pixels need
    // at least 132 bytes a row, while at 16 bits they fill 66, and a pitch of 68 would be refused.
    if (!setupOffScreenSurface(33, 33))
        return false;
    DDSURFACEDESC2 off = {};
    off.dwSize = sizeof(off);
    if (FAILED(m_lpDDSOffScreen->GetSurfaceDesc(&off)) || off.lPitch < (LONG)(4 * off.dwWidth))
        return false; // a display of fewer than 32 bits a pixel
    // `ajustDisplay` compares against this size to notice a change of display mode.
    m_screenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_screenHeight = GetSystemMetrics(SM_CYSCREEN);
    return true;
}

// Replaces the surface without keeping its pixels, so the caller must copy a whole frame
// afterwards. The surface size is recorded only on success; after a failure it stays 0 and the
// next view frame tries again.
bool OsrRendererDX::setupOffScreenSurface(int width, int height)
{
    if (!m_lpDD)
        return false;
    release(m_lpDDSOffScreen);
    m_surfaceWidth = m_surfaceHeight = 0;
    // An earlier lock may have overwritten the description, so it is cleared and its size field
    // set again before it serves as a request.
    memset(&m_ddsd2, 0, sizeof(m_ddsd2));
    m_ddsd2.dwSize = sizeof(m_ddsd2);
    m_ddsd2.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    m_ddsd2.dwWidth = (DWORD)width;
    m_ddsd2.dwHeight = (DWORD)height;
    m_ddsd2.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    HRESULT hr = m_lpDD->CreateSurface(&m_ddsd2, &m_lpDDSOffScreen, nullptr);
    m_systemMemory = false;
    if (FAILED(hr))
    {
        DX_LOG("setupOffScreenSurface")
            << " m_lpDD->CreateSurface(&m_ddsd2, &m_lpDDSOffScreen with DDSCAPS_VIDEOMEMORY, NULL) failure hr ="
            << errorName(hr);
        // Second attempt with the same size, now in system memory; only when this fails too is
        // there no surface.
        m_ddsd2.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        hr = m_lpDD->CreateSurface(&m_ddsd2, &m_lpDDSOffScreen, nullptr);
        if (FAILED(hr))
        {
            DX_LOG("setupOffScreenSurface")
                << " m_lpDD->CreateSurface(&m_ddsd2, &m_lpDDSOffScreen with DDSCAPS_SYSTEMMEMORY, NULL) failure hr ="
                << errorName(hr);
            m_lpDDSOffScreen = nullptr;
            return false;
        }
        m_systemMemory = true;
    }
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    return true;
}

// Does nothing while the screen size is unchanged. After a rebuild the off-screen surface has the
// small trial size, so the next view frame no longer matches it and is copied in full.
void OsrRendererDX::ajustDisplay()
{
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (width == m_screenWidth && height == m_screenHeight)
        return;
    m_screenWidth = width;
    m_screenHeight = height;
    releaseSurfaces();
    if (!buildDirectDraw())
        return;
    // The container is resized so that it is painted again in full, then given back its own place and size:
    // each change of display would otherwise leave it a pixel smaller (and moved to its parent's origin).
    HWND target = GetParent(m_window) ? GetParent(m_window) : m_window;
    RECT place;
    GetWindowRect(target, &place);
    // GetWindowRect answers in screen coordinates but MoveWindow places a child relative to its
    // parent. With the parent's client area at (100, 50), a child at (110, 70) becomes (10, 20).
    if (HWND parent = GetParent(target))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    const int width0 = place.right - place.left, height0 = place.bottom - place.top;
    // Moving a window to the size it already has brings no size change, so it shrinks first
    // without repainting, for example from 800x600 to 799x599, and then grows back with a repaint.
    MoveWindow(target, place.left, place.top, width0 - 1, height0 - 1, FALSE);
    MoveWindow(target, place.left, place.top, width0, height0, TRUE);
    DX_LOG("ajustDisplay") << "ajustDisplay sucessful screenwidth =" << width << " screenheight=" << height;
}

// Needs a non-null surface. After success the pointer and pitch in `m_ddsd2` hold until Unlock. A
// lost surface is restored but the failure is still returned, so the caller skips this frame.
// `ajustDisplay` may have replaced or dropped the surface by then, so don't keep a copy of its
// pointer across this call.
HRESULT OsrRendererDX::lockOffScreen()
{
    HRESULT hr = m_lpDDSOffScreen->Lock(nullptr, &m_ddsd2, DDLOCK_WAIT, nullptr);
    if (hr == DDERR_SURFACELOST)
    {
        m_lpDDSOffScreen->Restore();
        ajustDisplay();
    }
    return hr;
}

// A view frame replaces or patches the stored image; a pop-up frame is written over it. Nothing
// reaches the screen until `Render`.
void OsrRendererDX::OnPaint(CefRefPtr<CefBrowser>, PaintElementType type, const RectList& dirtyRects,
                            const void* buffer, int width, int height)
{
    auto locked = [this] {
        HRESULT hr = lockOffScreen();
        if (FAILED(hr))
            DX_LOG("OnPaint") << "m_lpDDSOffScreen->Lock failure hr =" << errorName(hr);
        return SUCCEEDED(hr) && m_lpDDSOffScreen;
    };
    if (!buffer || width <= 0 || height <= 0)
        return; // nothing to copy from
    const uint8_t* source = static_cast<const uint8_t*>(buffer);
    if (type == PET_VIEW)
    {
        // Must be worked out before the new size is stored.
        bool sizeChanged = width != m_viewWidth || height != m_viewHeight;
        m_viewWidth = width;
        m_viewHeight = height;
        // The surface size is tested as well as the view size: after a rebuild or a failed
        // creation the view may be unchanged while the surface no longer fits it.
        if (sizeChanged || !m_lpDDSOffScreen || m_surfaceWidth != width || m_surfaceHeight != height)
        {
            if (!setupOffScreenSurface(width, height) || !locked())
                return;
            uint8_t* bits = static_cast<uint8_t*>(m_ddsd2.lpSurface);
            // Rows are copied one by one because the surface's pitch may exceed the frame's row.
            // At width 100 and pitch 512, row 2 is read at byte 800 and written at byte 1024.
            for (int y = 0; y < height; ++y)
                memcpy(bits + (size_t)y * m_ddsd2.lPitch, source + (size_t)y * width * 4, (size_t)width * 4);
            m_lpDDSOffScreen->Unlock(nullptr);
        }
        else
        {
            if (!locked())
                return;
            uint8_t* bits = static_cast<uint8_t*>(m_ddsd2.lpSurface);
            for (const CefRect& r : dirtyRects)
            {
                // A rectangle reaching outside the view would read and write past both images.
                int x = std::max(r.x, 0), y0 = std::max(r.y, 0);
                // The width is taken from the clipped edges, so a cut on the left also shortens
                // it: x -5 with width 20 gives x 0 and w 15. A rectangle wholly outside gives zero
                // or less and is skipped.
                int w = std::min(r.x + r.width, width) - x, h = std::min(r.y + r.height, height) - y0;
                if (w <= 0 || h <= 0)
                    continue;
                for (int y = y0; y < y0 + h; ++y)
                    memcpy(bits + (size_t)y * m_ddsd2.lPitch + (size_t)x * 4, source + ((size_t)y * width + x) * 4,
                           (size_t)w * 4);
            }
            m_lpDDSOffScreen->Unlock(nullptr);
        }
    }
    else if (type == PET_POPUP && m_popup.width > 0 && m_popup.height > 0 && m_lpDDSOffScreen)
    {
        // (x0, y0) is where the visible part starts in the view, (sx, sy) where it starts in the
        // pop-up's own image. A pop-up at x -10, 200 wide in an 800 wide view, gives x0 0, sx 10
        // and cw 190.
        int x0 = std::max(m_popup.x, 0), y0 = std::max(m_popup.y, 0);
        int sx = x0 - m_popup.x, sy = y0 - m_popup.y;
        int cw = std::min(width - sx, m_viewWidth - x0), ch = std::min(height - sy, m_viewHeight - y0);
        if (cw <= 0 || ch <= 0 || !locked())
            return;
        uint8_t* bits = static_cast<uint8_t*>(m_ddsd2.lpSurface);
        // Here `width` is the pop-up image's row length, not the view's, so source and destination
        // rows advance by different steps.
        for (int r = 0; r < ch; ++r)
            memcpy(bits + (size_t)(y0 + r) * m_ddsd2.lPitch + (size_t)x0 * 4,
                   source + ((size_t)(sy + r) * width + sx) * 4, (size_t)cw * 4);
        m_lpDDSOffScreen->Unlock(nullptr);
    }
}

void OsrRendererDX::Render()
{
    if (!m_window || !m_lpDDSPrimary || !m_lpDDSOffScreen || m_viewWidth <= 0 || m_viewHeight <= 0)
        return;
    RECT source = {0, 0, m_viewWidth, m_viewHeight};
    RECT dest;
    // The primary surface covers the screen, so the client rectangle is moved to screen
    // coordinates. If its size differs from the view's, the blit stretches the image.
    GetClientRect(m_window, &dest);
    POINT origin = {0, 0};
    ClientToScreen(m_window, &origin);
    OffsetRect(&dest, origin.x, origin.y);
    HRESULT hr = m_lpDDSPrimary->Blt(&dest, m_lpDDSOffScreen, &source, DDBLT_WAIT, nullptr);
    if (FAILED(hr))
    {
        // The failed blit is not repeated; the restored surface is drawn on by the next `Render`.
        if (hr == DDERR_SURFACELOST)
            m_lpDDSPrimary->Restore();
        DX_LOG("Render") << "m_lpDDSPrimary->Blt failure hr =" << errorName(hr);
    }
}

// Hiding only forgets the rectangle, which makes later pop-up frames do nothing; the pop-up's
// pixels stay until view frames cover them. Showing needs no work, as the place comes through
// `OnPopupSize`.
void OsrRendererDX::OnPopupShow(CefRefPtr<CefBrowser>, bool show)
{
    if (!show)
        ClearPopupRects();
}

// An empty rectangle is ignored and the previous one stays in force.
void OsrRendererDX::OnPopupSize(CefRefPtr<CefBrowser>, const CefRect& rect)
{
    if (rect.width > 0 && rect.height > 0)
        m_popup = rect;
}

// `pixels` is left untouched on failure. Rows are copied singly to drop the padding that the pitch
// may add.
bool OsrRendererDX::readView(std::vector<uint32_t>& pixels)
{
    if (!m_lpDDSOffScreen || m_viewWidth <= 0 || m_viewHeight <= 0 || FAILED(lockOffScreen()))
        return false;
    pixels.resize((size_t)m_viewWidth * m_viewHeight);
    const uint8_t* bits = static_cast<const uint8_t*>(m_ddsd2.lpSurface);
    for (int y = 0; y < m_viewHeight; ++y)
        memcpy(&pixels[(size_t)y * m_viewWidth], bits + (size_t)y * m_ddsd2.lPitch, (size_t)m_viewWidth * 4);
    m_lpDDSOffScreen->Unlock(nullptr);
    return true;
}
