#ifndef ZUBITMAPSURFACE_H
#define ZUBITMAPSURFACE_H

// ZuBitmapSurface: an offscreen premultiplied-ARGB GDI+ bitmap with an opacity, for one translucent item.
//
// The scene makes one of the item's size, the item draws into a painter over it, and drawWithOpacity
// composes it into the window's painter at (0, 0) through the painter's transform, with every pixel's
// alpha multiplied by the opacity. It lives for one draw call. Owning thread: the GUI thread.

#include "zubackingstore.h"

namespace Gdiplus
{
class GpBitmap;
} // namespace Gdiplus

class ZuPainter;

class ZuBitmapSurface : public ZuBackingStore
{
public:
    ZuBitmapSurface(int width, int height);
    ~ZuBitmapSurface() override;

    void resize(int width, int height) override;
    void begin() override;
    void end() override;

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }
    Gdiplus::GpBitmap* bitmap() const { return m_bitmap; }

    /// Draws this surface into the painter's surface at (0, 0), full size, alpha scaled by the opacity.
    void drawWithOpacity(ZuPainter* painter) const;

private:
    double m_opacity = 1.0;
    Gdiplus::GpBitmap* m_bitmap = nullptr;
    uint32_t m_bitmapGeneration = 0;
};

#endif // ZUBITMAPSURFACE_H
