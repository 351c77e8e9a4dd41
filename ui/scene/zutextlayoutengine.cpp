#include "zutextlayoutengine.h"

#include "zutextdocument.h"

#include <cmath>

ZU_IMPLEMENT_CLASS(ZuTextLayoutEngine, ZuRttiObject, 'TLEE')
ZU_REGISTER_CLASS(ZuTextLayoutEngine)

namespace {
ZuString unitsOf(const ZuTextDocument* document, int from, int to)
{
    ZuString text;
    for (int i = from; i < to; ++i)
        text.append(document->charAt(i));
    return text;
}

ZuCharFormat* runFormat(const ZuTextDocument* document, int run)
{
    return document->charFormatAt(document->runFormatIndex(run));
}
} // namespace

bool ZuTextLayoutEngine::invalidate(int bits)
{
    m_status &= ~bits;
    return true;
}

bool ZuTextLayoutEngine::layout(const ZuTextDocument* document, const ZuRealRect& box,
                                ZuSharedVector<ZuRealRect>& rects, ZuSharedVector<ZuString>& texts,
                                ZuSharedVector<ZuCharFormat*>& formats) const
{
    if (!document || document->length() == 0)
        return true;
    double x = box.x;
    double y = box.y;
    bool produced = false;
    for (int run = 0; run < document->runCount(); ++run)
    {
        ZuCharFormat* format = runFormat(document, run);
        if (!format)
            continue;
        const ZuString text = unitsOf(document, document->runStart(run), document->runEnd(run));
        const ZuRealSize size = format->measure(text);
        rects.append(ZuRealRect(x, y, size.width, size.height));
        texts.append(text);
        formats.append(format);
        produced = true;
        x += size.width;
        if (box.width < x)
        {
            y += size.height;
            x = box.x;
        }
    }
    return produced;
}

bool ZuTextLayoutEngine::cursorRect(const ZuTextDocument* document, const ZuRealRect& box,
                                    const ZuTextCursor* cursor, ZuRealPoint& top, ZuRealPoint& bottom) const
{
    top = ZuRealPoint(roundToInt(box.x), roundToInt(box.y));
    bottom = ZuRealPoint(roundToInt(box.x), roundToInt(box.y + box.height));
    const int length = document ? document->length() : 0;
    int position = cursor ? cursor->position() : 0;
    if (position > length)
        position = length;
    if (length == 0 || position <= 0)
    {
        top.x += 1;
        bottom.x += 1;
        return true;
    }
    double x = box.x;
    double y = box.y;
    for (int run = 0; run < document->runCount(); ++run)
    {
        const int start = document->runStart(run);
        const int end = std::min(document->runEnd(run), position);
        ZuCharFormat* format = runFormat(document, run);
        const ZuRealSize size = format ? format->measure(unitsOf(document, start, end)) : ZuRealSize();
        const double nx = x + size.width;
        if (end == position)
        {
            top = ZuRealPoint(nx, y);
            bottom = ZuRealPoint(nx, y + size.height);
            break;
        }
        x = nx;
        if (box.width < nx)
        {
            y += size.height;
            x = box.x;
        }
    }
    const double shift = position == length ? 3 : 2;
    top.x -= shift;
    bottom.x -= shift;
    return true;
}

bool ZuTextLayoutEngine::caretRect(const ZuTextDocument* document, const ZuRealRect& box, ZuRealPoint& top,
                                   ZuRealPoint& bottom) const
{
    return cursorRect(document, box, document ? document->positionCursor() : nullptr, top, bottom);
}

bool ZuTextLayoutEngine::selectionRects(const ZuTextDocument* document, const ZuRealRect& box,
                                        ZuSharedVector<ZuRealRect>& rects) const
{
    if (!document)
        return false;
    const ZuTextCursor* position = document->positionCursor();
    const ZuTextCursor* anchor = document->anchorCursor();
    if (position->position() == anchor->position())
        return false;
    ZuRealPoint pTop, pBottom, aTop, aBottom;
    cursorRect(document, box, position, pTop, pBottom);
    cursorRect(document, box, anchor, aTop, aBottom);
    // Equal tops: the anchor's caret counts as the left one.
    const bool anchorLeft = aTop.x <= pTop.x;
    const ZuRealPoint& leftTop = anchorLeft ? aTop : pTop;
    const ZuRealPoint& rightTop = anchorLeft ? pTop : aTop;
    const ZuRealPoint& rightBottom = anchorLeft ? pBottom : aBottom;
    rects.append(ZuRealRect(leftTop.x, leftTop.y, rightTop.x - leftTop.x + 1, rightBottom.y - rightTop.y + 1));
    return true;
}

int ZuTextLayoutEngine::hitTest(const ZuTextDocument* document, const ZuRealRect& box, double x) const
{
    if (!document)
        return 0;
    double runX = box.x;
    for (int run = 0; run < document->runCount(); ++run)
    {
        ZuCharFormat* format = runFormat(document, run);
        const int start = document->runStart(run);
        const int end = document->runEnd(run);
        ZuString prefix;
        double width = 0;
        for (int j = start; j < end;)
        {
            // A surrogate pair is one character: measured whole, and the caret never lands inside it.
            const int units = document->charLengthAt(j);
            for (int k = 0; k < units; ++k)
                prefix.append(document->charAt(j + k));
            width = format ? format->measure(prefix).width : 0;
            if (runX + width - 1 >= x)
                return j;
            j += units;
        }
        runX += width;
    }
    return document->length();
}

bool ZuTextLayoutEngine::boundingRect(const ZuTextDocument* document, const ZuRealRect& box,
                                      ZuRealRect& rect) const
{
    rect = m_seed;
    ZuSharedVector<ZuRealRect> rects;
    ZuSharedVector<ZuString> texts;
    ZuSharedVector<ZuCharFormat*> formats;
    layout(document, box, rects, texts, formats);
    if (rects.isEmpty())
        return false;
    for (const ZuRealRect& r : rects.constVector())
        rect.unite(r);
    return true;
}
