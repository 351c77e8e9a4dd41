#ifndef ZUPAINTER_H
#define ZUPAINTER_H

// ZuPainter: what items draw with. Made on the stack for one paint pass over a surface (a window's backing
// store or a bitmap surface) and destroyed after it; every call goes to the same-named operation of the
// surface. It keeps no pen, brush, font or opacity of its own.
//
// drawBorderImage is a nine-grid without the centre: the margins cut the image into corners, edges and a
// centre; corners are drawn unscaled, edges are tiled at their natural size, the centre is left alone.
//
//    +---+-------+---+      a = left, b = top, d = right, c = bottom margin
//    | a |  top  | d |  b   corners unscaled; top/bottom tiles e = W - a - d wide,
//    +---+-------+---+      left/right tiles q = H - b - c high; a last partial tile fills the rest
//    |lft|       |rgt|
//    +---+-------+---+
//    |   | bottom|   |  c
//    +---+-------+---+
//
// Owning thread: the GUI thread.

#include "zubackingstore.h"
#include "zutreeobject.h"

class ZuPainter : public ZuTreeObject
{
public:
    explicit ZuPainter(ZuBackingStore* surface);
    ~ZuPainter() override;

    ZuBackingStore* surface() const { return m_surface; }

    void fillRect(const ZuRealRect& rect, const ZuColor& color) { m_surface->fillRect(rect, color); }
    void drawRect(const ZuRealRect& rect, const ZuColor& color) { m_surface->drawRect(rect, color); }
    void drawLine(const ZuIntPoint& from, const ZuIntPoint& to, const ZuColor& color)
    {
        m_surface->drawLine(from, to, color);
    }
    void drawImage(int x, int y, int width, int height, const ZuImage& image)
    {
        m_surface->drawImage(x, y, width, height, image);
    }
    void drawImageRect(const ZuIntRect& target, const ZuImage& image, const ZuIntRect& source)
    {
        m_surface->drawImageRect(target, image, source);
    }
    void drawBorderImage(const ZuIntRect& target, const ZuImage& image, const ZuIntRect& margins)
    {
        m_surface->drawBorderImage(target, image, margins);
    }
    void drawText(const ZuRealRect& rect, const ZuString& text, const ZuFont& font)
    {
        m_surface->drawText(rect, text, font);
    }
    void save() { m_surface->save(); }
    void restore() { m_surface->restore(); }
    void setTransform(const ZuTransform& transform) { m_surface->setTransform(transform); }
    void setClipRect(const ZuIntRect& rect, int operation) { m_surface->setClipRect(rect, operation); }
    void setClipRegion(const ZuRegion& region, int operation) { m_surface->setClipRegion(region, operation); }

private:
    ZuBackingStore* m_surface;
};

#endif // ZUPAINTER_H
