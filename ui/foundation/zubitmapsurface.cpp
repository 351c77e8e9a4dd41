/*
 * Keeps the pixels in a GDI+ bitmap of its own and uses the base class only for size, save stack
 * and graphics object. resize() makes the bitmap, begin() puts a fresh graphics object on it for
 * the inherited drawing calls, and end() drops that object while the pixels stay for
 * drawWithOpacity(). The bitmap carries the GDI+ generation that made it, and handles of an
 * earlier generation are neither used nor disposed.
 */
#include "zubitmapsurface.h"

#include "zugdiplus_p.h"
#include "zupainter.h"

ZuBitmapSurface::ZuBitmapSurface(int width, int height)
{
    m_opacity = 1.0;
    ZuBitmapSurface::resize(width, height);
    ZuBitmapSurface::begin();
    if (GpGraphics* g = graphics())
        GdipGraphicsClear(g, 0);
}

ZuBitmapSurface::~ZuBitmapSurface()
{
    // The graphics object draws on m_bitmap, so it goes before the bitmap is disposed.
    dropGraphics();
    if (m_bitmap && m_bitmapGeneration == zuGdiplusGeneration())
        GdipDisposeImage(m_bitmap);
    m_bitmap = nullptr;
}

void ZuBitmapSurface::resize(int width, int height)
{
    dropGraphics();
    if (m_bitmap && m_bitmapGeneration == zuGdiplusGeneration())
        GdipDisposeImage(m_bitmap);
    m_bitmap = nullptr;
    m_bitmapGeneration = 0;
    m_width = width;
    m_height = height;
    GpBitmap* bitmap = nullptr;
    if (width > 0 && height > 0 && zuGdiplusRunning() &&
        GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &bitmap) == Ok)
    {
        m_bitmap = bitmap;
        m_bitmapGeneration = zuGdiplusGeneration();
    }
}

void ZuBitmapSurface::begin()
{
    m_saveStack.clear();
    dropGraphics();
    GpGraphics* g = nullptr;
    if (m_bitmap && m_bitmapGeneration == zuGdiplusGeneration() &&
        GdipGetImageGraphicsContext(m_bitmap, &g) == Ok)
        adoptGraphics(g);
}

void ZuBitmapSurface::end()
{
    dropGraphics();
}

void ZuBitmapSurface::drawWithOpacity(ZuPainter* painter) const
{
    if (!painter || !painter->surface() || !m_bitmap || m_bitmapGeneration != zuGdiplusGeneration())
        return;
    GpGraphics* g = painter->surface()->graphics();
    if (!g)
        return;
    GpImageAttributes* attributes = nullptr;
    if (GdipCreateImageAttributes(&attributes) != Ok)
        return;
    ColorMatrix matrix = {};
    for (int i = 0; i < 5; ++i)
        matrix.m[i][i] = 1.0f;
    // Row 3, column 3 scales alpha and the other diagonal entries keep colour unchanged: with
    // opacity 0.5 a pixel of alpha 200 is drawn with 100.
    matrix.m[3][3] = static_cast<REAL>(m_opacity);
    GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix, nullptr,
                                      ColorMatrixFlagsDefault);
    GdipDrawImageRectRectI(g, m_bitmap, 0, 0, m_width, m_height, 0, 0, m_width, m_height, UnitPixel,
                           attributes, nullptr, nullptr);
    GdipDisposeImageAttributes(attributes);
}
