#ifndef ZUSIMPLEEDIT_H
#define ZUSIMPLEEDIT_H

// ZuSimpleEdit: the skinned edit box - a widget whose background shows the edit skins (normal, hover,
// pressed, focus, disabled; nine-grid margins 6) around a ZuGraphicsEditText child named "text" that fills
// it 2 pixels in. Every code unit inserted or removed reaches the windows as one ZuTextEditEvent through
// eventSignals (the document's ZuEditEventListener sends it). Keys, mouse, clipboard and caret are the
// ZuSimpleEditEventHandler's.
//
//   +------------------ edit (102 x 23) -----+
//   | +-- text item (x 2, y 2) ------------+ |
//   | | text drawn at textOffset           | |
//   | +------------------------------------+ |
//   +----------------------------------------+
//
// ZuLineEdit: the single-line edit the setup programs create; the same as ZuSimpleEdit.
//
// The text is written through the document (insertText, clear); what others read - the text, the caret and
// the selection - has accessors here. GUI thread.

#include "zuwidgetitem.h"

class ZuGraphicsEditText;
class ZuTextDocument;

class ZuSimpleEdit : public ZuWidgetItem
{
    ZU_DECLARE_CLASS(ZuSimpleEdit)

public:
    explicit ZuSimpleEdit(ZuGraphicsItem* parent = nullptr);

    ZuGraphicsEditText* editTextItem() const { return m_text; }
    ZuTextDocument* document() const;
    ZuString text() const;
    // The caret, the other end of the selection, and the selection as [start, end) in code units.
    int cursorPosition() const;
    int anchorPosition() const;
    int selectionStart() const;
    int selectionEnd() const;
    bool hasSelection() const { return selectionStart() != selectionEnd(); }
    ZuString selectedText() const;

private:
    ZuGraphicsEditText* m_text;
};

class ZuLineEdit : public ZuSimpleEdit
{
    ZU_DECLARE_CLASS(ZuLineEdit)

public:
    explicit ZuLineEdit(ZuGraphicsItem* parent = nullptr) : ZuSimpleEdit(parent) {}
};

#endif // ZUSIMPLEEDIT_H
