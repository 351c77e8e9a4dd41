#ifndef ZUGRAPHICSEDITTEXT_H
#define ZUGRAPHICSEDITTEXT_H

// ZuGraphicsEditText: the item that owns an edit's ZuTextDocument and ZuTextLayoutEngine and draws, in this
// order, the text, the caret (through the process's one caret painter) and the selection tint over the text.
// The text offset moves everything it draws: x is the horizontal scroll that keeps the caret in view, y moves
// the text down (the inset). The item clips itself, so scrolled text is cut at its edges.
//
// Owning thread: the GUI thread. The document and the engine die with the item.

#include "zugraphicsitem.h"

class ZuTextDocument;
class ZuTextLayoutEngine;

class ZuGraphicsEditText : public ZuGraphicsItem
{
    ZU_DECLARE_CLASS(ZuGraphicsEditText)

public:
    explicit ZuGraphicsEditText(ZuGraphicsItem* parent = nullptr);
    ~ZuGraphicsEditText() override;

    ZuTextDocument* document() const { return m_document; }
    ZuTextLayoutEngine* layoutEngine() const { return m_engine; }
    // The offset in whole pixels (halves rounded up).
    ZuIntPoint textOffset() const;
    void setOffsetX(double x);
    void setInset(double y);

    void draw(ZuPainter* painter) override;

protected:
    void afterChange(int code, const ZuVariant& newValue, const ZuVariant& oldValue) override;

private:
    ZuTextDocument* m_document;
    ZuTextLayoutEngine* m_engine;
    ZuRealPoint m_offset;
};

#endif // ZUGRAPHICSEDITTEXT_H
