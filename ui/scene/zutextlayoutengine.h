#ifndef ZUTEXTLAYOUTENGINE_H
#define ZUTEXTLAYOUTENGINE_H

// ZuTextLayoutEngine: the geometry of a ZuTextDocument in one box (the edit text item's local rect): where
// each format run is drawn, the caret line of a cursor, the selection rectangle and the code unit under an
// x position. Nothing is kept between calls: every operation measures the text again through the runs'
// char formats, so what is measured is what is drawn. A run is never broken; when a run ends past the box's
// right edge the next run starts a new line. A surrogate pair is measured and hit whole.
//
// Owning thread: the GUI thread.

#include "zugeometry.h"
#include "zurtti.h"
#include "zusharedvector.h"
#include "zustring.h"

class ZuCharFormat;
class ZuTextCursor;
class ZuTextDocument;

class ZuTextLayoutEngine : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuTextLayoutEngine)

public:
    ZuTextLayoutEngine() = default;
    ~ZuTextLayoutEngine() override = default;

    const ZuRealRect& seedRect() const { return m_seed; }
    void setSeedRect(const ZuRealRect& rect) { m_seed = rect; }
    int statusBits() const { return m_status; }

    // Clears the given status bits; true.
    virtual bool invalidate(int bits);
    // Appends the selection rectangle; false when the selection is empty.
    virtual bool selectionRects(const ZuTextDocument* document, const ZuRealRect& box,
                                ZuSharedVector<ZuRealRect>& rects) const;
    // cursorRect for the document's position cursor.
    virtual bool caretRect(const ZuTextDocument* document, const ZuRealRect& box, ZuRealPoint& top,
                           ZuRealPoint& bottom) const;
    // One rect, text and format per run; true when at least one rect was produced (not for an empty text).
    virtual bool layout(const ZuTextDocument* document, const ZuRealRect& box, ZuSharedVector<ZuRealRect>& rects,
                        ZuSharedVector<ZuString>& texts, ZuSharedVector<ZuCharFormat*>& formats) const;
    // The code-unit index for an x position: the caret goes before the character under x.
    virtual int hitTest(const ZuTextDocument* document, const ZuRealRect& box, double x) const;
    // The seed rect united with every run rect; false when layout produced nothing.
    virtual bool boundingRect(const ZuTextDocument* document, const ZuRealRect& box, ZuRealRect& rect) const;
    // The caret line of a cursor as its top and bottom points; true.
    virtual bool cursorRect(const ZuTextDocument* document, const ZuRealRect& box, const ZuTextCursor* cursor,
                            ZuRealPoint& top, ZuRealPoint& bottom) const;

private:
    ZuRealRect m_seed;
    int m_status = 0;
};

#endif // ZUTEXTLAYOUTENGINE_H
