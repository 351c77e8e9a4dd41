#include "zubackingstore.h"

#include "zugdiplus_p.h"
#include "zuregion.h"
#include "zutransform.h"

#include <algorithm>
#include <cstring>

namespace
{
CombineMode combineMode(int operation)
{
    switch (operation)
    {
    case ZuBackingStore::ClipIntersect:
        return CombineModeIntersect;
    case ZuBackingStore::ClipUnite:
        return CombineModeUnion;
    default:
        return CombineModeReplace;
    }
}

/// Text in opaque colours is drawn with alpha 254 (the framework's text never reaches full opacity).
ARGB textArgb(const ZuColor& color)
{
    ZuColor c = color;
    if (c.alpha() == 255)
        c.setAlpha(254);
    return c.toArgb();
}
} // namespace

ZuBackingStore::ZuBackingStore() : m_dc(CreateCompatibleDC(nullptr)) {}

ZuBackingStore::~ZuBackingStore()
{
    dropGraphics();
    m_saveStack.clear();
    if (m_previous)
        SelectObject(m_dc, m_previous); // destroyed between begin and end
    if (m_dib)
        DeleteObject(m_dib);
    if (m_dc)
        DeleteDC(m_dc);
}

Gdiplus::GpGraphics* ZuBackingStore::graphics() const
{
    // A graphics object of an earlier GDI+ run is gone with that run.
    return m_graphics && m_generation == zuGdiplusGeneration() ? m_graphics : nullptr;
}

void ZuBackingStore::dropGraphics()
{
    if (GpGraphics* g = graphics())
        GdipDeleteGraphics(g);
    if (m_dibBitmap && m_generation == zuGdiplusGeneration())
        GdipDisposeImage(m_dibBitmap);
    m_graphics = nullptr;
    m_dibBitmap = nullptr;
    m_generation = 0;
}

void ZuBackingStore::adoptGraphics(GpGraphics* graphics)
{
    m_graphics = graphics;
    m_generation = graphics ? zuGdiplusGeneration() : 0;
    zuApplyRenderSettings(graphics);
}

void ZuBackingStore::resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    dropGraphics(); // it draws into the old DIB's pixels
    if (m_dib)
    {
        if (m_previous)
        {
            // The DIB may still be selected (resize between begin and end); put the old object back first.
            SelectObject(m_dc, m_previous);
            m_previous = nullptr;
        }
        DeleteObject(m_dib);
    }
    m_dib = nullptr;
    m_bits = nullptr;
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof(BITMAPV5HEADER); // 124
    header.bV5Width = width;
    header.bV5Height = height; // positive: bottom-up rows
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_RGB;
    void* bits = nullptr;
    if (width > 0 && height > 0)
        m_dib =
            CreateDIBSection(m_dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = m_dib ? static_cast<uint32_t*>(bits) : nullptr;
    m_width = width;
    m_height = height;
}

void ZuBackingStore::begin()
{
    m_saveStack.clear();
    if (!m_dib)
        return;
    m_previous = SelectObject(m_dc, m_dib);
    if (graphics() || !zuGdiplusRunning())
        return;
    dropGraphics(); // one of an earlier GDI+ run is gone with it
    // Bottom-up rows: the first row of the picture is the last one in memory.
    const INT stride = m_width * 4;
    BYTE* firstRow = reinterpret_cast<BYTE*>(m_bits) + static_cast<size_t>(m_height - 1) * stride;
    GpBitmap* bitmap = nullptr;
    GpGraphics* g = nullptr;
    if (GdipCreateBitmapFromScan0(m_width, m_height, -stride, PixelFormat32bppPARGB, firstRow, &bitmap) != Ok)
        return;
    if (GdipGetImageGraphicsContext(bitmap, &g) != Ok)
    {
        GdipDisposeImage(bitmap);
        return;
    }
    adoptGraphics(g);
    m_dibBitmap = bitmap;
    clearPixels(0, 0, m_width, m_height); // a new graphics has no clip: the whole surface
}

void ZuBackingStore::clearPixels(int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    if (!m_bits || left >= right || top >= bottom)
        return;
    for (int y = top; y < bottom; ++y)
        memset(m_bits + static_cast<size_t>(m_height - 1 - y) * m_width + left, 0,
               static_cast<size_t>(right - left) * 4);
}

bool ZuBackingStore::plainTarget(int* dx, int* dy) const
{
    GpGraphics* g = graphics();
    if (!g || !m_dibBitmap)
        return false;
    BOOL infinite = FALSE;
    GpRegion* clip = nullptr;
    if (GdipCreateRegion(&clip) != Ok)
        return false;
    if (GdipGetClip(g, clip) != Ok || GdipIsInfiniteRegion(clip, g, &infinite) != Ok)
        infinite = FALSE;
    GdipDeleteRegion(clip);
    if (!infinite)
        return false;
    GpMatrix* matrix = nullptr;
    if (GdipCreateMatrix(&matrix) != Ok)
        return false;
    REAL m[6] = {};
    const bool ok = GdipGetWorldTransform(g, matrix) == Ok && GdipGetMatrixElements(matrix, m) == Ok;
    GdipDeleteMatrix(matrix);
    if (!ok || m[0] != 1.0f || m[1] != 0.0f || m[2] != 0.0f || m[3] != 1.0f ||
        m[4] != static_cast<int>(m[4]) || m[5] != static_cast<int>(m[5]))
        return false;
    *dx = static_cast<int>(m[4]);
    *dy = static_cast<int>(m[5]);
    return true;
}

void ZuBackingStore::end()
{
    if (m_previous)
        SelectObject(m_dc, m_previous);
    m_previous = nullptr;
}

void ZuBackingStore::eraseRect(const ZuIntRect& rect, bool erase)
{
    GpGraphics* g = graphics();
    if (!erase || !g)
        return;
    // Clearing pixels needs no blending: without clip or scaling the DIB is written directly, which is the
    // same as the fill below and much cheaper than GDI+ touching every pixel.
    int dx = 0;
    int dy = 0;
    const bool plain = plainTarget(&dx, &dy);
    if (rect.isEmpty())
    {
        if (plain)
            clearPixels(0, 0, m_width, m_height);
        else
            GdipGraphicsClear(g, 0);
        return;
    }
    if (plain)
    {
        clearPixels(rect.left + dx, rect.top + dy, rect.right + 1 + dx, rect.bottom + 1 + dy);
        return;
    }
    CompositingMode previous = CompositingModeSourceOver;
    GdipGetCompositingMode(g, &previous);
    GdipSetCompositingMode(g, CompositingModeSourceCopy);
    GpSolidFill* brush = nullptr;
    if (GdipCreateSolidFill(0, &brush) == Ok)
    {
        GdipFillRectangleI(g, brush, rect.left, rect.top, rect.width(), rect.height());
        GdipDeleteBrush(brush);
    }
    GdipSetCompositingMode(g, previous);
}

void ZuBackingStore::fillRect(const ZuRealRect& rect, const ZuColor& color)
{
    GpGraphics* g = graphics();
    GpSolidFill* brush = nullptr;
    if (!g || GdipCreateSolidFill(color.toArgb(), &brush) != Ok)
        return;
    GdipFillRectangle(g, brush, static_cast<REAL>(rect.x), static_cast<REAL>(rect.y),
                      static_cast<REAL>(rect.width), static_cast<REAL>(rect.height));
    GdipDeleteBrush(brush);
}

void ZuBackingStore::drawRect(const ZuRealRect& rect, const ZuColor& color)
{
    GpGraphics* g = graphics();
    GpPen* pen = nullptr;
    if (!g || GdipCreatePen1(color.toArgb(), 1.0f, UnitWorld, &pen) != Ok)
        return;
    GdipDrawRectangle(g, pen, static_cast<REAL>(rect.x), static_cast<REAL>(rect.y),
                      static_cast<REAL>(rect.width), static_cast<REAL>(rect.height));
    GdipDeletePen(pen);
}

void ZuBackingStore::drawLine(const ZuIntPoint& from, const ZuIntPoint& to, const ZuColor& color)
{
    GpGraphics* g = graphics();
    GpPen* pen = nullptr;
    if (!g || GdipCreatePen1(color.toArgb(), 1.0f, UnitWorld, &pen) != Ok)
        return;
    GdipDrawLineI(g, pen, from.x, from.y, to.x, to.y);
    GdipDeletePen(pen);
}

namespace
{
// How far a stretched draw widens its target on every side, in pixels: far more than single-precision
// rounding, far less than half a pixel (so no target pixel is added).
const REAL kStretchOverscan = 1.0f / 16;

// Draws source (x, y, width, height) of the image stretched into the target. GDI+ as Wine implements it maps
// each target pixel back to a source point in single precision and leaves the pixel out when that point falls
// a rounding error outside the source rectangle, so a stretched part loses its first or last column (or row)
// at some places on the surface: a skin's stretched centre then shows a gap beside its unscaled edge.
// Widening the source and the target by the same fraction of a pixel keeps every target pixel's source point
// where it was and inside the rectangle.
void drawStretched(GpGraphics* g, GpImage* bitmap, const ZuIntRect& target, int sx, int sy, int sw, int sh)
{
    const REAL tw = static_cast<REAL>(target.width());
    const REAL th = static_cast<REAL>(target.height());
    const REAL ex = kStretchOverscan * static_cast<REAL>(sw) / tw;
    const REAL ey = kStretchOverscan * static_cast<REAL>(sh) / th;
    GdipDrawImageRectRect(g, bitmap, static_cast<REAL>(target.left) - kStretchOverscan,
                          static_cast<REAL>(target.top) - kStretchOverscan, tw + 2 * kStretchOverscan,
                          th + 2 * kStretchOverscan, static_cast<REAL>(sx) - ex, static_cast<REAL>(sy) - ey,
                          static_cast<REAL>(sw) + 2 * ex, static_cast<REAL>(sh) + 2 * ey, UnitPixel, nullptr,
                          nullptr, nullptr);
}
} // namespace

void ZuBackingStore::drawImage(int x, int y, int width, int height, const ZuImage& image)
{
    GpGraphics* g = graphics();
    if (!g || image.isNull())
        return;
    const ZuIntSize size = image.size();
    if (width > 0 && height > 0 && (width != size.width || height != size.height))
        return drawStretched(g, image.bitmap(), ZuIntRect::fromXYWH(x, y, width, height), 0, 0, size.width,
                             size.height);
    GdipDrawImageRectI(g, image.bitmap(), x, y, width, height);
}

void ZuBackingStore::drawImageRect(const ZuIntRect& target, const ZuImage& image, const ZuIntRect& source)
{
    GpGraphics* g = graphics();
    if (!g || image.isNull())
        return;
    if (target.width() > 0 && target.height() > 0 && source.width() > 0 && source.height() > 0 &&
        (target.width() != source.width() || target.height() != source.height()))
        return drawStretched(g, image.bitmap(), target, source.left, source.top, source.width(), source.height());
    GdipDrawImageRectRectI(g, image.bitmap(), target.left, target.top, target.width(), target.height(),
                           source.left, source.top, source.width(), source.height(), UnitPixel, nullptr,
                           nullptr, nullptr);
}

void ZuBackingStore::drawBorderImage(const ZuIntRect& target, const ZuImage& image, const ZuIntRect& margins)
{
    if (!graphics() || image.isNull())
        return;
    const ZuIntSize size = image.size();
    const int W = size.width;
    const int H = size.height;
    const int L = target.left;
    const int T = target.top;
    const int R = target.right;
    const int B = target.bottom;
    const int a = margins.left;
    const int b = margins.top;
    const int d = margins.right;
    const int c = margins.bottom;
    const int e = W - d - a; // source centre width
    const int q = H - c - b; // source centre height

    // Pieces outside the clip are not drawn at all: a window's shadow is hundreds of small tiles, and each
    // draw costs GDI+ its set-up whatever the clip leaves of it. The bounds are in the current transform's
    // coordinates (and a bounding box of the clip, so nothing visible is skipped).
    GpRect clip = {0, 0, 0, 0};
    const bool clipKnown = GdipGetClipBoundsI(graphics(), &clip) == Ok;
    // One piece: source (sx, sy, w, h) to a target rectangle of the same size at (tx, ty).
    auto piece = [&](int sx, int sy, int w, int h, int tx, int ty)
    {
        if (clipKnown && (tx >= clip.X + clip.Width || ty >= clip.Y + clip.Height || tx + w <= clip.X ||
                          ty + h <= clip.Y))
            return;
        drawImageRect(ZuIntRect::fromXYWH(tx, ty, w, h), image, ZuIntRect::fromXYWH(sx, sy, w, h));
    };

    if (a >= 1 && b >= 1)
        piece(0, 0, a, b, L, T);
    if (d >= 1 && b >= 1)
        piece(W - d, 0, d, b, R - d + 1, T);
    if (a >= 1 && c >= 1)
        piece(0, H - c, a, c, L, B - c + 1);
    if (d >= 1 && c >= 1)
        piece(W - d, H - c, d, c, R - d + 1, B - c + 1);

    if (e >= 1 && (b >= 1 || c >= 1))
    {
        const int cw = (R - L + 1) - a - d;
        const int n = cw > 0 ? cw / e : 0;
        const int r = cw > 0 ? cw % e : 0;
        auto tile = [&](int x, int w)
        {
            if (b >= 1)
                piece(a, 0, w, b, x, T);
            if (c >= 1)
                piece(a, H - c, w, c, x, B - c + 1);
        };
        for (int k = 0; k < n; ++k)
            tile(L + a + k * e, e);
        if (r > 0)
            tile(L + a + n * e, r);
    }

    if (!(q < 1 || (a < 1 && d < 1)))
    {
        const int ch = (B - T + 1) - b - c;
        const int n = ch > 0 ? ch / q : 0;
        const int r = ch > 0 ? ch % q : 0;
        auto tile = [&](int y, int h)
        {
            if (a >= 1)
                piece(0, b, a, h, L, y);
            if (d >= 1)
                piece(W - d, b, d, h, R - d + 1, y);
        };
        for (int k = 0; k < n; ++k)
            tile(T + b + k * q, q);
        if (r > 0)
            tile(T + b + n * q, r);
    }
}

void ZuBackingStore::drawText(const ZuRealRect& rect, const ZuString& text, const ZuFont& font)
{
    GpGraphics* g = graphics();
    if (!g)
        return;
    GpSolidFill* brush = nullptr;
    GpFont* gpFont = zuCreateGpFont(font.family(), font.pixelSize(), font.style(), true);
    GpStringFormat* format = zuCreateStringFormat(0x800); // measure trailing spaces
    if (gpFont && format && GdipCreateSolidFill(textArgb(font.color()), &brush) == Ok)
    {
        const RectF layout(static_cast<REAL>(rect.x), static_cast<REAL>(rect.y),
                           static_cast<REAL>(rect.width), static_cast<REAL>(rect.height));
        GdipDrawString(g, text.data(), text.length(), gpFont, &layout, format, brush);
    }
    if (brush)
        GdipDeleteBrush(brush);
    if (format)
        GdipDeleteStringFormat(format);
    if (gpFont)
        GdipDeleteFont(gpFont);
}

void ZuBackingStore::save()
{
    GpGraphics* g = graphics();
    GraphicsState state = 0;
    if (g && GdipSaveGraphics(g, &state) == Ok)
        m_saveStack.append(state);
}

void ZuBackingStore::restore()
{
    if (m_saveStack.count() == 0)
        return;
    const GraphicsState state = m_saveStack.at(m_saveStack.count() - 1);
    m_saveStack.removeAt(m_saveStack.count() - 1);
    if (GpGraphics* g = graphics())
        GdipRestoreGraphics(g, state);
}

void ZuBackingStore::setTransform(const ZuTransform& transform)
{
    GpGraphics* g = graphics();
    GpMatrix* matrix = nullptr;
    if (!g || GdipCreateMatrix2(static_cast<REAL>(transform.m11()), static_cast<REAL>(transform.m12()),
                                static_cast<REAL>(transform.m21()), static_cast<REAL>(transform.m22()),
                                static_cast<REAL>(transform.dx()), static_cast<REAL>(transform.dy()),
                                &matrix) != Ok)
        return;
    GdipSetWorldTransform(g, matrix);
    GdipDeleteMatrix(matrix);
}

void ZuBackingStore::setClipRect(const ZuIntRect& rect, int operation)
{
    if (GpGraphics* g = graphics())
        GdipSetClipRectI(g, rect.left, rect.top, rect.width(), rect.height(), combineMode(operation));
}

void ZuBackingStore::setClipRegion(const ZuRegion& region, int operation)
{
    GpGraphics* g = graphics();
    if (g && region.handle())
        GdipSetClipRegion(g, static_cast<GpRegion*>(region.handle()), combineMode(operation));
}
