#ifndef ZUSIMPLEEDITEVENTHANDLER_H
#define ZUSIMPLEEDITEVENTHANDLER_H

// ZuSimpleEditEventHandler: the event handler of every ZuSimpleEdit. It turns key presses, typed characters
// and mouse presses into changes of the edit's document and its two cursors (pos, the caret, and anchor, the
// other end of the selection), copies, cuts and pastes through the clipboard, scrolls the text horizontally
// so that the caret stays in view, and starts and stops the caret.
//
// Characters are whole: the caret never stops inside a surrogate pair, Backspace and Delete take a pair
// whole, and a typed pair (two character messages) goes in both or neither.
//
// The edit owns its handler. GUI thread.

#include "zuwidgetitem.h"

class ZuSimpleEdit;

class ZuSimpleEditEventHandler : public ZuWidgetEventHandler
{
    ZU_DECLARE_CLASS(ZuSimpleEditEventHandler)

public:
    explicit ZuSimpleEditEventHandler(ZuSimpleEdit* edit = nullptr, ZuGraphicsFrameItem* frame = nullptr);

    void mouseDown(ZuEvent* event) override;
    void mouseUp(ZuEvent* event) override;
    void mouseMove(ZuEvent* event) override;
    void mouseDoubleClick(ZuEvent* event) override;
    void mouseClicked(ZuEvent* event) override;
    void keyDown(ZuEvent* event) override;
    void charTyped(ZuEvent* event) override;
    void focusIn(ZuEvent* event) override;
    void focusOut(ZuEvent* event) override;
    // Scrolls the text so that the caret is inside the text item.
    virtual void ensureCursorVisible();

    // Removes the selected characters (each through the validaters); the caret and anchor meet at its start.
    void deleteSelection();
    ZuString selectedText() const;
    bool isSelecting() const { return m_selecting; }

private:
    void refresh();
    int hitTest(ZuEvent* event);
    // Inserts text at the caret in place of the selection; false when nothing was accepted.
    bool typeText(const ZuString& text);

    ZuSimpleEdit* m_edit;
    bool m_selecting = false;
    bool m_afterDoubleClick = false;
    wchar_t m_pendingHigh = 0;
};

#endif // ZUSIMPLEEDITEVENTHANDLER_H
