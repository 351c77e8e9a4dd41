#ifndef ZUDRAWABLEITEMS_H
#define ZUDRAWABLEITEMS_H

// The items that put pixels on the screen. The scene paints each through draw() with a painter whose
// transform already maps item coordinates.
//
//   ZuGraphicsSimpleTextItem     one run of text, sized to the text as measured with the font that draws it
//   ZuGraphicsPixmapItem         one image, sized to the image
//   ZuGraphicsMarginsPixmapItem  one image as a nine-grid: corners fixed, edges tiled, centre stretched
//   ZuGraphicsRectItem           a filled rectangle
//
// GUI thread.

#include "zucolor.h"
#include "zufont.h"
#include "zugraphicsitem.h"
#include "zuimage.h"
#include "zuurl.h"

class ZuGraphicsSimpleTextItem : public ZuGraphicsItem
{
    ZU_DECLARE_CLASS(ZuGraphicsSimpleTextItem)

public:
    explicit ZuGraphicsSimpleTextItem(ZuGraphicsItem* parent = nullptr, ZuGraphicsScene* scene = nullptr);

    const ZuString& text() const { return m_text; }
    void setText(const ZuString& text);
    const ZuFont& font() const { return m_font; }
    void setFont(const ZuFont& font);
    void setPixelSize(int size);
    void setColor(const ZuColor& color);
    void fitToText();
    void draw(ZuPainter* painter) override;

private:
    ZuString m_text;
    ZuFont m_font;
};

class ZuGraphicsPixmapItem : public ZuGraphicsItem
{
    ZU_DECLARE_CLASS(ZuGraphicsPixmapItem)

public:
    explicit ZuGraphicsPixmapItem(ZuGraphicsItem* parent = nullptr, ZuGraphicsScene* scene = nullptr);
    void setImage(const ZuImage& image);
    const ZuImage& image() const { return m_image; }
    void draw(ZuPainter* painter) override;

private:
    ZuImage m_image;
};

class ZuGraphicsMarginsPixmapItem : public ZuGraphicsItem
{
    ZU_DECLARE_CLASS(ZuGraphicsMarginsPixmapItem)

public:
    explicit ZuGraphicsMarginsPixmapItem(ZuGraphicsItem* parent = nullptr);
    void setImage(const ZuImage& image);
    void setImageUrl(const ZuUrl& url);
    // Left, top, right, bottom in the rectangle's four fields.
    void setMargins(const ZuIntRect& margins);
    const ZuIntRect& margins() const { return m_margins; }
    void setDrawCenter(bool on) { m_drawCenter = on; }
    bool drawCenter() const { return m_drawCenter; }
    const ZuImage& image() const { return m_image; }
    void draw(ZuPainter* painter) override;

private:
    bool centerIsClear(const ZuIntRect& source);

    ZuIntRect m_margins{0, 0, 0, 0};
    ZuImage m_image;
    bool m_drawCenter = true;
    // Whether the centre part of the picture is fully transparent, for the picture data, frame and part below.
    const void* m_clearData = nullptr;
    int m_clearFrame = -1;
    ZuIntRect m_clearSource;
    bool m_clear = false;
};

class ZuGraphicsRectItem : public ZuGraphicsItem
{
    ZU_DECLARE_CLASS(ZuGraphicsRectItem)

public:
    explicit ZuGraphicsRectItem(ZuGraphicsItem* parent = nullptr, ZuGraphicsScene* scene = nullptr);
    const ZuColor& color() const { return m_color; }
    // The colour has no setter in the framework; subclasses and tests pick theirs.
    void draw(ZuPainter* painter) override;

protected:
    ZuColor m_color{255, 255, 255, 255};
};

#endif // ZUDRAWABLEITEMS_H
