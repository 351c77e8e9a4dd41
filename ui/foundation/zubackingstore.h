#ifndef ZUBACKINGSTORE_H
#define ZUBACKINGSTORE_H

// ZuBackingStore: the retained 32-bit drawing surface of one native window, a memory device context with a
// bottom-up DIB section and one GDI+ graphics object on it, kept across paints.
//
//   paint pass:  eraseRect(dirty) ... begin() -> ZuPainter(store) draws -> end() -> window shows memoryDC()
//
// The graphics object draws straight into the DIB's pixels (a premultiplied-ARGB GDI+ bitmap over them):
// the layered window wants premultiplied alpha, and it spares GDI+ the round trip through a device context
// on every call. It is made lazily by begin() (then cleared to transparent) and keeps its pixels,
// transform and clip from one paint to the next; resize() to another size drops it, so the next begin()
// starts from a transparent surface. Colour and font come with each drawing call; transform and clip live
// in the graphics; saved states live on the save stack. Without a DIB or a graphics object (or without
// GDI+) the drawing calls do nothing.
//
// Owning thread: the GUI thread; a window's store lives as long as its window adapter.

#include "zucolor.h"
#include "zufont.h"
#include "zugeometry.h"
#include "zuimage.h"
#include "zusharedvector.h"
#include "zustring.h"
#include "zuwinhandles.h"

#include <cstdint>

namespace Gdiplus
{
class GpBitmap;
class GpGraphics;
} // namespace Gdiplus

class ZuRegion;
class ZuTransform;

class ZuBackingStore
{
public:
    /// Clip operations: 2 intersects with the current clip, 3 unites with it, anything else replaces it.
    enum ClipOperation
    {
        ClipReplace = 0,
        ClipIntersect = 2,
        ClipUnite = 3,
    };

    ZuBackingStore();
    virtual ~ZuBackingStore();
    ZuBackingStore(const ZuBackingStore&) = delete;
    ZuBackingStore& operator=(const ZuBackingStore&) = delete;

    /// A new DIB of that size (pixels undefined until the next begin clears them); nothing when unchanged.
    virtual void resize(int width, int height);
    /// Selects the DIB; makes, sets up and clears the graphics object when there is none.
    virtual void begin();
    /// Selects the previous object back into the memory device context.
    virtual void end();

    ZuIntSize size() const { return ZuIntSize(m_width, m_height); }
    /// The source of the window's BitBlt or UpdateLayeredWindow.
    ZuDeviceContext memoryDC() const { return m_dc; }
    /// The DIB's pixels: premultiplied BGRA, bottom-up rows of width * 4 bytes; null without a DIB.
    const uint32_t* pixels() const { return m_bits; }
    Gdiplus::GpGraphics* graphics() const;

    /// Clears rect (inclusive) to fully transparent pixels; an empty rect clears everything. Nothing when
    /// erase is false or there is no graphics object yet.
    void eraseRect(const ZuIntRect& rect, bool erase);

    void fillRect(const ZuRealRect& rect, const ZuColor& color);
    void drawRect(const ZuRealRect& rect, const ZuColor& color);
    void drawLine(const ZuIntPoint& from, const ZuIntPoint& to, const ZuColor& color);
    void drawImage(int x, int y, int width, int height, const ZuImage& image);
    void drawImageRect(const ZuIntRect& target, const ZuImage& image, const ZuIntRect& source);
    void drawBorderImage(const ZuIntRect& target, const ZuImage& image, const ZuIntRect& margins);
    void drawText(const ZuRealRect& rect, const ZuString& text, const ZuFont& font);
    void save();
    void restore();
    void setTransform(const ZuTransform& transform);
    void setClipRect(const ZuIntRect& rect, int operation);
    void setClipRegion(const ZuRegion& region, int operation);

protected:
    /// Deletes the graphics object (when it belongs to the running GDI+) and forgets it.
    void dropGraphics();
    /// Makes a graphics object on the device context or image, applies the render settings.
    void adoptGraphics(Gdiplus::GpGraphics* graphics);

    int m_width = 0;
    int m_height = 0;
    ZuDeviceContext m_dc = nullptr;
    ZuBitmapHandle m_dib = nullptr;
    ZuGdiObjectHandle m_previous = nullptr;
    uint32_t* m_bits = nullptr;
    ZuSharedVector<uint32_t> m_saveStack;

private:
    /// Clears the device rectangle (exclusive right and bottom) of the DIB to 0.
    void clearPixels(int left, int top, int right, int bottom);
    /// Whether drawing now lands on the DIB unclipped and unscaled, moved by (dx, dy).
    bool plainTarget(int* dx, int* dy) const;

    Gdiplus::GpGraphics* m_graphics = nullptr;
    Gdiplus::GpBitmap* m_dibBitmap = nullptr; // over m_bits, owned
    uint32_t m_generation = 0;                // the GDI+ run that made m_graphics and m_dibBitmap
};

#endif // ZUBACKINGSTORE_H
