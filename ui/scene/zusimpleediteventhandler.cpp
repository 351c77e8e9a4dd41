#include "zusimpleediteventhandler.h"

#include "zuclipboardwindow.h"
#include "zugraphicsedittext.h"
#include "zuguardedptr.h"
#include "zuinputfocuspainter.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zusimpleedit.h"
#include "zutextdocument.h"
#include "zutextlayoutengine.h"

#include <algorithm>

ZU_IMPLEMENT_CLASS(ZuSimpleEditEventHandler, ZuWidgetEventHandler, 'SEER')
ZU_REGISTER_CLASS(ZuSimpleEditEventHandler)

namespace
{
enum Key
{
    KeyEnd = 0x23,
    KeyHome = 0x24,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    KeyDelete = 0x2E
};

// A single-line edit takes a pasted text up to its first line break, as single-line edits do: a path copied
// with its line end, or several lines, would otherwise put CR and LF into the line.
ZuString firstLine(const ZuString& text)
{
    for (int i = 0; i < text.length(); ++i)
        if (text.at(i) == L'\r' || text.at(i) == L'\n')
            return text.left(i);
    return text;
}
} // namespace

ZuSimpleEditEventHandler::ZuSimpleEditEventHandler(ZuSimpleEdit* edit, ZuGraphicsFrameItem* frame)
    : ZuWidgetEventHandler(edit, frame), m_edit(edit)
{
}

ZuString ZuSimpleEditEventHandler::selectedText() const
{
    return m_edit ? m_edit->selectedText() : ZuString(L"");
}

void ZuSimpleEditEventHandler::deleteSelection()
{
    if (!m_edit)
        return;
    ZuTextDocument* doc = m_edit->document();
    ZuTextCursor* pos = doc->positionCursor();
    ZuTextCursor* anchor = doc->anchorCursor();
    if (pos->position() == anchor->position())
        return;
    const int start = std::min(pos->position(), anchor->position());
    // From the end down to the start, a whole character at a time; a character a validater keeps stays.
    for (int i = std::min(std::max(pos->position(), anchor->position()), doc->length()); i > start;)
    {
        const int width = doc->charLengthBefore(i);
        doc->removeCharBefore(i);
        i -= width;
    }
    pos->setPosition(start);
    anchor->setPosition(pos->position());
}

void ZuSimpleEditEventHandler::refresh()
{
    if (!m_edit)
        return;
    m_edit->invalidate();
    if (ZuInputFocusPainter* caret = ZuInputFocusPainter::instance())
        caret->setBlinking(true);
    ensureCursorVisible();
}

void ZuSimpleEditEventHandler::ensureCursorVisible()
{
    if (!m_edit)
        return;
    ZuGraphicsEditText* text = m_edit->editTextItem();
    ZuTextDocument* doc = text->document();
    ZuRealPoint top, bottom;
    if (!text->layoutEngine()->caretRect(doc, text->localRect(), top, bottom))
        return;
    const double ox = text->textOffset().x;
    const double c = roundToInt(text->mapPointToParent(top).x);
    const double left = text->x();
    const double width = text->width();
    double offset = ox;
    if (ox + c <= left)
        offset = c < left + width ? 0 : left - c + std::min(c, width / 2) + 1;
    else if (ox + c >= left + width)
        offset = left + width - c - 1;
    if (doc->positionCursor()->position() == 0)
        offset = 0;
    text->setOffsetX(offset);
}

// ---- keys ------------------------------------------------------------------------------------------------

void ZuSimpleEditEventHandler::keyDown(ZuEvent* event)
{
    auto* key = zuCast<ZuKeyEvent>(event);
    if (!key || !m_edit)
        return;
    ZuTextDocument* doc = m_edit->document();
    ZuTextCursor* pos = doc->positionCursor();
    ZuTextCursor* anchor = doc->anchorCursor();
    const int oldPos = pos->position();
    const int oldAnchor = anchor->position();
    const int oldLength = doc->length();
    const bool selection = oldPos != oldAnchor;
    const bool shift = key->isShiftDown();
    bool moved = false;
    // The clipboard may wait for another program holding it, and timers run meanwhile: one of them may have
    // deleted the edit, and this handler with it.
    const ZuGuardedPtr<ZuSimpleEdit> alive(m_edit);
    const auto gone = [&] { return !alive || alive->eventHandler() != this; };
    // Copy and cut take the selection, or the whole text when nothing is selected; true when that text is on
    // the clipboard (nothing to copy counts as done).
    auto copySelectionOrAll = [&]()
    {
        const ZuString text = selection ? selectedText() : doc->text();
        return text.isEmpty() || setClipboardText(text, false);
    };

    if (key->isControlDown())
    {
        switch (key->virtualKey())
        {
        case KeyLeft:
            moved = true;
            pos->wordLeft(1);
            break;
        case KeyRight:
            moved = true;
            pos->wordRight(1);
            break;
        case 0x41:
        case 0x61: // select all; the selection stays
            pos->moveToEnd();
            anchor->moveToStart();
            break;
        case 0x43:
        case 0x63:
            copySelectionOrAll();
            if (gone())
                return;
            break;
        case 0x56:
        case 0x76:
        {
            moved = true;
            const ZuString text = firstLine(clipboardText(false));
            if (gone())
                return;
            if (!text.isEmpty())
            {
                deleteSelection();
                const int at = pos->position();
                pos->setPosition(at + doc->insertTextAt(text, at));
            }
            break;
        }
        case 0x58:
        case 0x78:
        {
            // A text that could not be put on the clipboard stays in the edit, selected as it was: a cut never
            // loses it. Nor does it take out what never reached the clipboard: a timer run while the clipboard was
            // awaited may have changed the text or the selection, and then the cut was only a copy.
            const ZuString before = doc->text();
            const bool copied = copySelectionOrAll();
            if (gone())
                return;
            if (!copied || !(doc->text() == before) || pos->position() != oldPos || anchor->position() != oldAnchor)
                break;
            moved = true;
            if (selection)
            {
                deleteSelection();
                pos->setPosition(std::min(oldPos, oldAnchor));
            }
            else
            {
                doc->clear();
                pos->setPosition(0);
            }
            break;
        }
        default:
            break;
        }
    }
    else
    {
        switch (key->virtualKey())
        {
        case KeyEnd:
            moved = true;
            pos->moveToEnd();
            break;
        case KeyHome:
            moved = true;
            pos->moveToStart();
            break;
        case KeyLeft:
            moved = true;
            if (!selection || shift)
                pos->moveLeft(1);
            else
                pos->setPosition(std::min(oldPos, oldAnchor));
            break;
        case KeyUp:
            moved = true;
            pos->lineUp(1);
            break;
        case KeyRight:
            moved = true;
            if (!selection || shift)
                pos->moveRight(1);
            else
                pos->setPosition(std::max(oldPos, oldAnchor));
            break;
        case KeyDown:
            moved = true;
            pos->lineDown(1);
            break;
        case KeyDelete:
            if (!selection)
            {
                if (oldPos < doc->length())
                    doc->removeCharAt(oldPos);
            }
            else
            {
                deleteSelection();
            }
            break;
        default:
            break;
        }
    }

    if (!shift && moved)
        anchor->setPosition(pos->position());
    m_edit->editTextItem()->layoutEngine()->invalidate(1);
    // A deletion at the caret moves neither cursor but changes what is shown.
    if (pos->position() == oldPos && anchor->position() == oldAnchor && doc->length() == oldLength)
        return;
    refresh();
}

bool ZuSimpleEditEventHandler::typeText(const ZuString& text)
{
    ZuTextDocument* doc = m_edit->document();
    ZuTextCursor* pos = doc->positionCursor();
    ZuTextCursor* anchor = doc->anchorCursor();
    const int at = pos->position();
    const int accepted = doc->insertTextAt(text, at);
    if (accepted == 0)
        return false;
    if (at < anchor->position())
    {
        // The old selection now lies behind the new character.
        anchor->setPosition(anchor->position() + accepted);
        pos->setPosition(at + accepted);
        deleteSelection();
    }
    else
    {
        deleteSelection();
        pos->setPosition(pos->position() + accepted);
    }
    anchor->setPosition(pos->position());
    return true;
}

void ZuSimpleEditEventHandler::charTyped(ZuEvent* event)
{
    auto* typed = zuCast<ZuCharEvent>(event);
    if (!typed || !m_edit)
        return;
    const wchar_t c = static_cast<wchar_t>(typed->character() & 0xFFFF);
    if (c == 0 || zuIsModifierDown(ZuControlModifier) || zuIsModifierDown(ZuAltModifier) || c == 9 || c == 13)
        return;
    ZuTextDocument* doc = m_edit->document();
    ZuTextCursor* pos = doc->positionCursor();
    ZuTextCursor* anchor = doc->anchorCursor();
    const int oldPos = pos->position();
    const int oldAnchor = anchor->position();

    // A character outside the basic plane arrives as two messages: the high unit waits for its low unit, and
    // the pair goes in whole (or not at all). A high unit not followed by its low unit is dropped.
    const wchar_t high = m_pendingHigh;
    m_pendingHigh = 0;
    if (zuIsHighSurrogate(c))
    {
        m_pendingHigh = c;
        return;
    }

    if (c == 8)
    {
        if (oldPos != oldAnchor)
        {
            deleteSelection();
        }
        else if (oldPos >= 1)
        {
            const int removed = doc->removeCharBefore(oldPos);
            pos->setPosition(oldPos - removed);
            anchor->setPosition(pos->position());
        }
    }
    else if (zuIsLowSurrogate(c))
    {
        if (high)
        {
            const wchar_t pair[2] = {high, c};
            typeText(ZuString(pair, 2));
        }
    }
    else
    {
        typeText(ZuString(c));
    }

    if (pos->position() == oldPos && anchor->position() == oldAnchor)
        return;
    m_edit->editTextItem()->layoutEngine()->invalidate(1);
    refresh();
}

// ---- mouse and focus ---------------------------------------------------------------------------------------

int ZuSimpleEditEventHandler::hitTest(ZuEvent* event)
{
    auto* mouse = zuCast<ZuMouseEvent>(event);
    ZuGraphicsEditText* text = m_edit->editTextItem();
    if (!mouse)
        return m_edit->cursorPosition();
    mouse->mapToItem(text);
    const double x = mouse->itemPoint().x - text->textOffset().x;
    return text->layoutEngine()->hitTest(text->document(), text->localRect(), x);
}

void ZuSimpleEditEventHandler::mouseDown(ZuEvent* event)
{
    ZuWidgetEventHandler::mouseDown(event);
    if (!m_edit)
        return;
    m_selecting = true;
    // The press that follows a double click (the window sends both) keeps the selection it made.
    if (m_afterDoubleClick)
    {
        m_afterDoubleClick = false;
        return;
    }
    ZuTextDocument* doc = m_edit->document();
    const int i = hitTest(event);
    if (i == doc->positionCursor()->position())
        return;
    doc->positionCursor()->setPosition(i);
    if (!zuIsModifierDown(ZuShiftModifier))
        doc->anchorCursor()->setPosition(doc->positionCursor()->position());
    m_edit->editTextItem()->layoutEngine()->invalidate(1);
    refresh();
}

void ZuSimpleEditEventHandler::mouseMove(ZuEvent* event)
{
    if (!m_selecting || !m_edit)
        return;
    ZuTextDocument* doc = m_edit->document();
    const int i = hitTest(event);
    if (i == doc->positionCursor()->position())
        return;
    doc->positionCursor()->setPosition(i);
    refresh();
}

void ZuSimpleEditEventHandler::mouseUp(ZuEvent* event)
{
    ZuWidgetEventHandler::mouseUp(event);
    m_selecting = false;
    m_afterDoubleClick = false;
}

void ZuSimpleEditEventHandler::mouseDoubleClick(ZuEvent*)
{
    if (!m_edit)
        return;
    ZuTextDocument* doc = m_edit->document();
    doc->positionCursor()->moveToEnd();
    doc->anchorCursor()->moveToStart();
    m_afterDoubleClick = true;
    refresh();
}

void ZuSimpleEditEventHandler::mouseClicked(ZuEvent*)
{
    if (ZuInputFocusPainter* caret = ZuInputFocusPainter::instance())
        caret->setBlinking(true);
    ensureCursorVisible();
}

void ZuSimpleEditEventHandler::focusIn(ZuEvent* event)
{
    ZuWidgetEventHandler::focusIn(event);
    if (ZuInputFocusPainter* caret = ZuInputFocusPainter::instance())
        caret->attach(m_edit);
}

void ZuSimpleEditEventHandler::focusOut(ZuEvent* event)
{
    ZuWidgetEventHandler::focusOut(event);
    m_pendingHigh = 0;
    if (ZuInputFocusPainter* caret = ZuInputFocusPainter::instance())
        caret->detach(m_edit);
}
