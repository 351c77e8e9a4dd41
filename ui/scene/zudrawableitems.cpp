#include "zudrawableitems.h"

#include "zupainter.h"

ZU_IMPLEMENT_CLASS(ZuGraphicsSimpleTextItem, ZuGraphicsItem, 'GSTM')
ZU_IMPLEMENT_CLASS(ZuGraphicsPixmapItem, ZuGraphicsItem, 'GPPM')
ZU_IMPLEMENT_CLASS(ZuGraphicsMarginsPixmapItem, ZuGraphicsItem, 'GMPP')
ZU_IMPLEMENT_CLASS(ZuGraphicsRectItem, ZuGraphicsItem, 'GRTM')

ZU_REGISTER_CLASS(ZuGraphicsSimpleTextItem)
ZU_REGISTER_CLASS(ZuGraphicsPixmapItem)
ZU_REGISTER_CLASS(ZuGraphicsMarginsPixmapItem)
ZU_REGISTER_CLASS(ZuGraphicsRectItem)

// ---- text --------------------------------------------------------------------------------------------------

ZuGraphicsSimpleTextItem::ZuGraphicsSimpleTextItem(ZuGraphicsItem* parent, ZuGraphicsScene* scene)
    : ZuGraphicsItem(parent, scene)
{
}

void ZuGraphicsSimpleTextItem::fitToText()
{
    // Measured with the very font that draws the text, so the item is the size of what it paints.
    setLocalRect(m_font.boundingRect(m_text));
}

void ZuGraphicsSimpleTextItem::setText(const ZuString& text)
{
    m_text = text;
    fitToText();
}

void ZuGraphicsSimpleTextItem::setFont(const ZuFont& font)
{
    m_font = font;
    fitToText();
}

void ZuGraphicsSimpleTextItem::setPixelSize(int size)
{
    m_font.setPixelSize(static_cast<double>(size));
    fitToText();
}

void ZuGraphicsSimpleTextItem::setColor(const ZuColor& color)
{
    m_font.setColor(color);
    invalidate();
}

void ZuGraphicsSimpleTextItem::draw(ZuPainter* painter)
{
    painter->drawText(localRect(), m_text, m_font);
}

// ---- pixmap ------------------------------------------------------------------------------------------------

ZuGraphicsPixmapItem::ZuGraphicsPixmapItem(ZuGraphicsItem* parent, ZuGraphicsScene* scene)
    : ZuGraphicsItem(parent, scene)
{
}

void ZuGraphicsPixmapItem::setImage(const ZuImage& image)
{
    m_image = image;
    const ZuIntSize size = image.size();
    setLocalRect(ZuRealRect(0, 0, size.width, size.height));
    invalidate();
}

void ZuGraphicsPixmapItem::draw(ZuPainter* painter)
{
    if (m_image.isNull())
        return;
    const ZuRealRect r = localRect();
    painter->drawImage(roundToInt(r.x), roundToInt(r.y), roundToInt(r.width), roundToInt(r.height), m_image);
}

// ---- nine-grid ---------------------------------------------------------------------------------------------

ZuGraphicsMarginsPixmapItem::ZuGraphicsMarginsPixmapItem(ZuGraphicsItem* parent) : ZuGraphicsItem(parent) {}

void ZuGraphicsMarginsPixmapItem::setImage(const ZuImage& image)
{
    m_image = image;
    m_clearData = nullptr; // a new picture may reuse the old one's memory
    const ZuIntSize size = image.size();
    resize(size.width, size.height);
}

void ZuGraphicsMarginsPixmapItem::setImageUrl(const ZuUrl& url)
{
    setImage(ZuImage::load(url));
}

void ZuGraphicsMarginsPixmapItem::setMargins(const ZuIntRect& margins)
{
    m_margins = margins;
    invalidate();
}

void ZuGraphicsMarginsPixmapItem::draw(ZuPainter* painter)
{
    const ZuRealRect r = localRect();
    if (m_image.isNull() || r.width <= 0 || r.height <= 0)
        return;
    const ZuIntSize imageSize = m_image.size();
    const int l = m_margins.left, t = m_margins.top, rr = m_margins.right, b = m_margins.bottom;
    auto drawWhole = [&] {
        painter->drawImage(roundToInt(r.x), roundToInt(r.y), roundToInt(r.width), roundToInt(r.height), m_image);
    };
    if (l == 0 && t == 0 && rr == 0 && b == 0)
        return drawWhole();
    ZuIntRect target = r.toIntRect();
    if (target.width() == imageSize.width && target.height() == imageSize.height)
        return drawWhole();
    painter->drawBorderImage(target, m_image, m_margins);
    if (!m_drawCenter)
        return;
    target.left += l;
    target.top += t;
    target.right -= rr;
    target.bottom -= b;
    ZuIntRect source(l, t, imageSize.width - rr - 1, imageSize.height - b - 1);
    if (target.width() != source.width() && rr > 0 && source.width() > 1)
        --source.right;
    if (target.height() != source.height() && b > 0 && source.height() > 1)
        --source.bottom;
    // A clear centre changes nothing when drawn, but stretching it over a large item is the most expensive
    // part of painting a window (a drop shadow's centre spans the whole window, and its scaling is not
    // limited by the clip).
    if (!centerIsClear(source))
        painter->drawImageRect(target, m_image, source);
}

bool ZuGraphicsMarginsPixmapItem::centerIsClear(const ZuIntRect& source)
{
    const void* data = m_image.data();
    const int frame = m_image.activeFrame();
    if (data != m_clearData || frame != m_clearFrame || source != m_clearSource)
    {
        m_clearData = data;
        m_clearFrame = frame;
        m_clearSource = source;
        m_clear = m_image.isClearIn(source);
    }
    return m_clear;
}

// ---- rectangle ---------------------------------------------------------------------------------------------

ZuGraphicsRectItem::ZuGraphicsRectItem(ZuGraphicsItem* parent, ZuGraphicsScene* scene) : ZuGraphicsItem(parent, scene)
{
}

void ZuGraphicsRectItem::draw(ZuPainter* painter)
{
    painter->fillRect(localRect(), m_color);
}
