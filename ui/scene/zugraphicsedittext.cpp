#include "zugraphicsedittext.h"

#include "zucolor.h"
#include "zuinputfocuspainter.h"
#include "zupainter.h"
#include "zutextdocument.h"
#include "zutextlayoutengine.h"

ZU_IMPLEMENT_CLASS(ZuGraphicsEditText, ZuGraphicsItem, 'GETT')
ZU_REGISTER_CLASS(ZuGraphicsEditText)

ZuGraphicsEditText::ZuGraphicsEditText(ZuGraphicsItem* parent)
    : ZuGraphicsItem(parent), m_document(new ZuTextDocument), m_engine(new ZuTextLayoutEngine)
{
    setName(ZuString("graphicsEditText"));
    setItemFlags(ItemClipsSelf, true);
}

ZuGraphicsEditText::~ZuGraphicsEditText()
{
    delete m_engine;
    delete m_document;
}

ZuIntPoint ZuGraphicsEditText::textOffset() const
{
    return ZuIntPoint(roundToInt(m_offset.x), roundToInt(m_offset.y));
}

void ZuGraphicsEditText::setOffsetX(double x)
{
    if (m_offset.x == x)
        return;
    m_offset.x = x;
    invalidate();
}

void ZuGraphicsEditText::setInset(double y)
{
    if (m_offset.y == y)
        return;
    m_offset.y = y;
    invalidate();
}

void ZuGraphicsEditText::draw(ZuPainter* painter)
{
    const ZuRealRect box = localRect();
    const ZuIntPoint offset = textOffset();
    const ZuRealPoint shift(offset.x, offset.y);

    ZuSharedVector<ZuRealRect> rects;
    ZuSharedVector<ZuString> texts;
    ZuSharedVector<ZuCharFormat*> formats;
    if (m_engine->layout(m_document, box, rects, texts, formats))
    {
        for (int i = 0; i < rects.count(); ++i)
            if (ZuCharFormat* format = formats.at(i))
                format->drawText(painter, rects.at(i).translatedBy(shift), texts.at(i));
    }

    ZuRealPoint top, bottom;
    if (m_engine->caretRect(m_document, box, top, bottom))
    {
        if (ZuInputFocusPainter* caret = ZuInputFocusPainter::instance())
            caret->drawCaret(painter, this, top + shift, bottom + shift, ZuColor(0, 0, 0, 255));
    }

    ZuSharedVector<ZuRealRect> selection;
    if (m_engine->selectionRects(m_document, box, selection))
    {
        for (int i = 0; i < selection.count(); ++i)
            painter->fillRect(selection.at(i).translatedBy(shift), ZuColor(0, 0, 151, 64));
    }
}

void ZuGraphicsEditText::afterChange(int code, const ZuVariant& newValue, const ZuVariant& oldValue)
{
    if (code == ChangeGeometry)
    {
        const ZuTextFormat* format = m_document->textFormatAt(0);
        if (format && format->wrap() && newValue.toRealRect().width != oldValue.toRealRect().width)
            m_engine->invalidate(1);
    }
    ZuGraphicsItem::afterChange(code, newValue, oldValue);
}
