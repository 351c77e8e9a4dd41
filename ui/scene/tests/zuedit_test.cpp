// The edit widgets, their validaters and the edit handler, driven by framework events through a frame
// window's view (no native window): keys, typed characters, mouse selection, the clipboard, scrolling and
// the caret's blink phases. Widths are fixed (7 px a narrow unit, 14 a wide one) so positions are exact.

#include "../../foundation/tests/zupaintfixture.h"
#include "zufixedformat.h"

#include "zuapplication.h"
#include "zuclipboardwindow.h"
#include "zudocumentvalidater.h"
#include "zuediteventlistener.h"
#include "zueventsignaldispatch.h"
#include "zuframewindow.h"
#include "zugraphicsedittext.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zuinputfocuspainter.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zupainter.h"
#include "zusimpleedit.h"
#include "zusimpleediteventhandler.h"
#include "zutextdocument.h"
#include "zutextlayoutengine.h"
#include "zutimer.h"
#include "zuwidgetevents.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using zutest::FixedFormat;

std::wstring ws(const ZuString& s)
{
    return std::wstring(s.data() ? s.data() : L"", s.length());
}

// Shift and Ctrl as the thread's keyboard state shows them, which is where the key events read them.
void setModifiers(bool shift, bool ctrl)
{
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
    state[VK_MENU] = state[VK_LMENU] = 0;
    SetKeyboardState(state);
}

class EditEvents : public ZuSignalReceiver
{
public:
    void onEdit(ZuRttiObject*, ZuEvent* e)
    {
        if (auto* edit = zuCast<ZuTextEditEvent>(e))
            kinds.push_back(edit->changeKind());
    }
    std::vector<int> kinds;
};

// A line edit of 202 x 23 at (20, 40) in a frame window that is never shown, its text measured by
// FixedFormat, with the focus.
struct EditFixture
{
    explicit EditFixture(const wchar_t* text = L"", int widthLimit = 0)
    {
        edit = new ZuLineEdit(&frame);
        edit->setPosition(20, 40);
        edit->setSize(202, 23);
        doc()->setCharFormat(0, new FixedFormat);
        if (widthLimit > 0)
            doc()->addValidater(new ZuNumWidthDocValidater(doc(), widthLimit));
        doc()->insertText(text);
        edit->eventSignals()->connect(ZuTextEditEvent::staticRttiClass(), &events, &EditEvents::onEdit);
        edit->takeFocus();
        events.kinds.clear();
    }
    ~EditFixture() { setModifiers(false, false); }

    ZuTextDocument* doc() const { return edit->document(); }
    void select(int anchor, int pos)
    {
        doc()->anchorCursor()->setPosition(anchor);
        doc()->positionCursor()->setPosition(pos);
    }
    void key(int vk, bool shift = false, bool ctrl = false)
    {
        setModifiers(shift, ctrl);
        ZuKeyDownEvent event;
        event.setVirtualKey(vk);
        frame.view()->sendEvent(&event);
        setModifiers(false, false);
    }
    void type(const std::wstring& units)
    {
        for (wchar_t c : units)
        {
            ZuCharEvent event;
            event.setCharacter(c);
            frame.view()->sendEvent(&event);
        }
    }
    // x and y in the text item's own coordinates.
    template <class Event> void mouse(double x, bool shift = false)
    {
        setModifiers(shift, false);
        const ZuRealPoint p = edit->editTextItem()->mapPointToScene(ZuRealPoint(x, 5));
        Event event;
        event.setButton(ZuMouseEvent::LeftButton);
        event.setViewPoint(frame.view()->mapFromScene(ZuIntPoint(roundToInt(p.x), roundToInt(p.y))));
        frame.view()->sendEvent(&event);
        setModifiers(false, false);
    }
    void click(double x, bool shift = false)
    {
        mouse<ZuMouseDownEvent>(x, shift);
        mouse<ZuMouseUpEvent>(x, shift);
    }
    int pos() const { return edit->cursorPosition(); }
    int anchor() const { return edit->anchorPosition(); }
    std::wstring text() const { return ws(edit->text()); }

    ZuApplication app; // publishes the theme's skins
    ZuFrameWindow frame;
    ZuLineEdit* edit = nullptr;
    EditEvents events;
};

const wchar_t* const kPair = L"\xD83D\xDE00"; // one character outside the basic plane
const int VK_A = 0x41, VK_C = 0x43, VK_V = 0x56, VK_X = 0x58;

TEST(EditWidget, BuiltWithItsSkinTextItemListenerAndHandler)
{
    ZuApplication app;
    ZuLineEdit edit;
    EXPECT_EQ(ZuLineEdit::staticRttiClass()->classId(), static_cast<int32_t>('LEIT'));
    EXPECT_EQ(ZuSimpleEdit::staticRttiClass()->classId(), static_cast<int32_t>('SEIT'));
    EXPECT_EQ(ZuGraphicsEditText::staticRttiClass()->classId(), static_cast<int32_t>('GETT'));
    EXPECT_EQ(ZuEditEventListener::staticRttiClass()->classId(), static_cast<int32_t>('EELR'));
    EXPECT_EQ(ZuSimpleEditEventHandler::staticRttiClass()->classId(), static_cast<int32_t>('SEER'));
    EXPECT_EQ(ZuInputFocusPainter::staticRttiClass()->classId(), static_cast<int32_t>('IFPR'));
    EXPECT_TRUE(zuIsKindOf<ZuSimpleEdit>(&edit));
    EXPECT_EQ(edit.name(), ZuString("SimpleEdit"));
    EXPECT_EQ(edit.localRect(), ZuRealRect(0, 0, 102, 23));
    EXPECT_EQ(edit.focusPolicy(), 11);
    EXPECT_TRUE(zuIsKindOf<ZuSimpleEditEventHandler>(edit.eventHandler()));
    ASSERT_NE(edit.eventSignals(), nullptr);
    EXPECT_FALSE(edit.background()->existingLayer(0)->image().isNull());
    EXPECT_FALSE(edit.background()->existingLayer(3)->image().isNull());

    ZuGraphicsEditText* text = edit.editTextItem();
    EXPECT_EQ(text->name(), ZuString("text"));
    EXPECT_EQ(text->rectInParent(), ZuRealRect(2, 2, 98, 19));
    EXPECT_EQ(text->layoutEngine()->seedRect(), ZuRealRect(0, 0, 98, 19));
    EXPECT_TRUE(text->testItemFlag(ZuGraphicsItem::ItemClipsSelf));
    ASSERT_EQ(edit.document()->validaterCount(), 1);
    auto* listener = zuCast<ZuEditEventListener>(edit.document()->validaterAt(0));
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->edit(), &edit);
    EXPECT_TRUE(listener->takesPart(ZuDocumentValidater::Insertions, ZuDocumentValidater::After));
    EXPECT_TRUE(listener->takesPart(ZuDocumentValidater::Removals, ZuDocumentValidater::After));
    EXPECT_FALSE(listener->takesPart(ZuDocumentValidater::Insertions, ZuDocumentValidater::Before));
    text->setInset(4);
    text->setOffsetX(-7.5);
    EXPECT_EQ(text->textOffset(), ZuIntPoint(-7, 4)); // halves up
}

// One event per code unit, also for a pair, a selection typed over, a clear and a paste.
TEST(EditWidget, OneTextEditEventPerCodeUnit)
{
    EditFixture f(L"abcdef");
    f.select(6, 6);
    f.type(L"x");
    EXPECT_EQ(f.events.kinds, (std::vector<int>{1}));
    f.events.kinds.clear();
    f.select(1, 4);
    f.type(L"y");
    EXPECT_EQ(f.text(), L"ay" L"efx");
    EXPECT_EQ(f.events.kinds, (std::vector<int>{1, 2, 2, 2}));
    f.events.kinds.clear();
    f.type(kPair);
    EXPECT_EQ(f.events.kinds, (std::vector<int>{1, 1}));
    f.events.kinds.clear();
    f.doc()->clear();
    EXPECT_EQ(f.events.kinds, std::vector<int>(7, 2));
}

// The installer's path edit: 120 width units, a narrow character 1, a wide one 2, a pair 2 in all.
TEST(EditWidget, WidthLimitRefusesTypingAndPasting)
{
    struct Row
    {
        const char* what;
        std::wstring start;
        std::wstring typed;   // typed one unit at a time
        std::wstring pasted;  // pasted with Ctrl+V afterwards, when not empty
        std::wstring expected;
    };
    const std::wstring narrow119(119, L'a'), narrow120(120, L'a'), wide60(60, L'\x4E2D'), wide59(59, L'\x4E2D');
    const Row rows[] = {
        {"120 narrow fit, the 121st is refused", narrow119, L"bc", L"", narrow119 + L"b"},
        {"60 wide fit, the 61st is refused", wide59, L"\x6587\x6587", L"", wide59 + L"\x6587"},
        {"a wide one does not fit in the last unit", narrow119, L"\x4E2D" L"z", L"", narrow119 + L"z"},
        {"a pair does not fit in the last unit", narrow119, kPair, L"", narrow119},
        {"a paste skips what does not fit and keeps what does", std::wstring(117, L'a'), L"", L"\x4E2D" L"b\x6587" L"cd",
         std::wstring(117, L'a') + L"\x4E2D" L"b"},
        {"a mixed paste into a nearly full edit", narrow119, L"", L"\x4E2D" L"b", narrow119 + L"b"},
        {"full: nothing goes in", narrow120, L"q", L"qq", narrow120},
    };
    for (const Row& row : rows)
    {
        EditFixture f(L"", 120);
        f.doc()->insertText(ZuString(row.start.c_str(), int(row.start.size())));
        f.doc()->positionCursor()->moveToEnd();
        f.doc()->anchorCursor()->moveToEnd();
        f.events.kinds.clear();
        f.type(row.typed);
        if (!row.pasted.empty())
        {
            setClipboardText(ZuString(row.pasted.c_str(), int(row.pasted.size())), false);
            f.key(VK_V, false, true);
        }
        EXPECT_EQ(f.text(), row.expected) << row.what;
        EXPECT_EQ(f.pos(), int(row.expected.size())) << row.what;
        if (row.expected == row.start)
        {
            // A refused pair may go in halfway and come out again: no change in all.
            int balance = 0;
            for (int kind : f.events.kinds)
                balance += kind == ZuTextEditEvent::Inserted ? 1 : -1;
            EXPECT_EQ(balance, 0) << row.what << ": a refused character changes nothing";
            if (row.typed.size() == 1)
            {
                EXPECT_TRUE(f.events.kinds.empty()) << row.what << ": a refused character sends no event";
            }
        }
    }
    // Deleting a wide character gives back 2 units: two narrow ones fit again.
    EditFixture f(L"", 120);
    f.doc()->insertText(ZuString((std::wstring(118, L'a') + L"\x4E2D").c_str()));
    f.select(119, 119);
    f.type(L"\bxyz");
    EXPECT_EQ(f.text(), std::wstring(118, L'a') + L"xy");
}

// Keys and typed characters from a start state (text, anchor, pos) to an end state.
TEST(EditHandler, KeyAndCharacterTable)
{
    enum Mod
    {
        None = 0,
        Shift = 1,
        Ctrl = 2,
        CtrlShift = 3
    };
    struct Step
    {
        int vk;   // a key, or 0 for the characters
        int mods;
        const wchar_t* chars = nullptr;
    };
    struct Row
    {
        const char* what;
        const wchar_t* text;
        int anchor, pos;
        std::vector<Step> steps;
        const wchar_t* expected;
        int expectedAnchor, expectedPos;
    };
    const std::wstring pairText = std::wstring(L"a") + kPair + L"b";
    const Row rows[] = {
        {"shift+right three times selects three", L"abcdefg", 2, 2,
         {{VK_RIGHT, Shift}, {VK_RIGHT, Shift}, {VK_RIGHT, Shift}}, L"abcdefg", 2, 5},
        {"right without shift goes to the selection's end", L"abcdefg", 2, 5, {{VK_RIGHT, None}}, L"abcdefg", 5, 5},
        {"right with a reversed selection goes to its end", L"abcdefg", 5, 2, {{VK_RIGHT, None}}, L"abcdefg", 5, 5},
        {"left without shift goes to the selection's start", L"abcdefg", 2, 5, {{VK_LEFT, None}}, L"abcdefg", 2, 2},
        {"shift+left shrinks the selection", L"abcdefg", 2, 5, {{VK_LEFT, Shift}}, L"abcdefg", 2, 4},
        {"left at 0 stays", L"abc", 0, 0, {{VK_LEFT, None}}, L"abc", 0, 0},
        {"home", L"abc def", 5, 5, {{VK_HOME, None}}, L"abc def", 0, 0},
        {"end", L"abc def", 1, 1, {{VK_END, None}}, L"abc def", 7, 7},
        {"shift+home selects to the start", L"abc def", 5, 5, {{VK_HOME, Shift}}, L"abc def", 5, 0},
        {"shift+end selects to the end", L"abc def", 2, 2, {{VK_END, Shift}}, L"abc def", 2, 7},
        {"ctrl+left from the middle of a word goes to its start", L"ab  cd ef", 8, 8, {{VK_LEFT, Ctrl}},
         L"ab  cd ef", 7, 7},
        {"ctrl+left twice", L"ab  cd ef", 8, 8, {{VK_LEFT, Ctrl}, {VK_LEFT, Ctrl}}, L"ab  cd ef", 4, 4},
        {"ctrl+right goes to the next word", L"ab  cd ef", 0, 0, {{VK_RIGHT, Ctrl}}, L"ab  cd ef", 4, 4},
        {"ctrl+shift+right selects a word", L"ab  cd ef", 4, 4, {{VK_RIGHT, CtrlShift}}, L"ab  cd ef", 4, 7},
        {"ctrl+a selects all, caret at the end", L"abc", 1, 1, {{VK_A, Ctrl}}, L"abc", 0, 3},
        {"up and down leave a single line alone", L"abc", 2, 2, {{VK_UP, None}, {VK_DOWN, None}}, L"abc", 2, 2},
        {"delete at the caret", L"abc", 1, 1, {{VK_DELETE, None}}, L"ac", 1, 1},
        {"delete at the end does nothing", L"abc", 3, 3, {{VK_DELETE, None}}, L"abc", 3, 3},
        {"delete takes the selection", L"abcdef", 4, 1, {{VK_DELETE, None}}, L"aef", 1, 1},
        {"backspace", L"abc", 2, 2, {{0, None, L"\b"}}, L"ac", 1, 1},
        {"backspace at 0 does nothing", L"abc", 0, 0, {{0, None, L"\b"}}, L"abc", 0, 0},
        {"backspace takes the selection", L"abcdef", 1, 4, {{0, None, L"\b"}}, L"aef", 1, 1},
        {"typing replaces the selection", L"abcdef", 1, 4, {{0, None, L"X"}}, L"aXef", 2, 2},
        {"typing replaces a reversed selection", L"abcdef", 4, 1, {{0, None, L"X"}}, L"aXef", 2, 2},
        {"tab and enter are ignored, escape is typed", L"", 0, 0, {{0, None, L"\t\r\x1b"}}, L"\x1b", 1, 1},
        {"Chinese", L"ab", 1, 1, {{0, None, L"\x4E2D\x6587"}}, L"a\x4E2D\x6587" L"b", 3, 3},
        // Surrogate pairs: the caret steps over a pair, deletions take it whole, a typed pair goes in whole.
        {"right steps over a pair", pairText.c_str(), 1, 1, {{VK_RIGHT, None}}, pairText.c_str(), 3, 3},
        {"shift+left selects a whole pair", pairText.c_str(), 3, 3, {{VK_LEFT, Shift}}, pairText.c_str(), 3, 1},
        {"delete before a pair takes the pair", pairText.c_str(), 1, 1, {{VK_DELETE, None}}, L"ab", 1, 1},
        {"backspace after a pair takes the pair", pairText.c_str(), 3, 3, {{0, None, L"\b"}}, L"ab", 1, 1},
        {"a typed pair goes in whole", L"ab", 1, 1, {{0, None, kPair}}, pairText.c_str(), 3, 3},
        {"a high unit without its low unit is dropped", L"ab", 1, 1, {{0, None, L"\xD83D" L"c"}}, L"acb", 2, 2},
        {"a lone low unit is dropped", L"ab", 1, 1, {{0, None, L"\xDE00"}}, L"ab", 1, 1},
    };
    for (const Row& row : rows)
    {
        EditFixture f(row.text);
        f.select(row.anchor, row.pos);
        for (const Step& step : row.steps)
        {
            if (step.vk)
                f.key(step.vk, step.mods & Shift, step.mods & Ctrl);
            else
                f.type(step.chars);
        }
        EXPECT_EQ(f.text(), row.expected) << row.what;
        EXPECT_EQ(f.anchor(), row.expectedAnchor) << row.what;
        EXPECT_EQ(f.pos(), row.expectedPos) << row.what;
    }
}

TEST(EditHandler, CopyCutAndPasteThroughTheClipboard)
{
    struct Row
    {
        const char* what;
        const wchar_t* text;
        int anchor, pos;
        int vk;
        const wchar_t* clipboardBefore;
        const wchar_t* expected;
        int expectedPos;
        const wchar_t* clipboardAfter;
    };
    const Row rows[] = {
        {"copy the selection", L"abcdef", 1, 4, VK_C, L"old", L"abcdef", 4, L"bcd"},
        {"copy without a selection copies the whole text", L"abcdef", 2, 2, VK_C, L"old", L"abcdef", 2, L"abcdef"},
        {"copy of an empty edit leaves the clipboard", L"", 0, 0, VK_C, L"old", L"", 0, L"old"},
        {"cut the selection", L"abcdef", 4, 1, VK_X, L"old", L"aef", 1, L"bcd"},
        {"cut without a selection empties the edit", L"abcdef", 3, 3, VK_X, L"old", L"", 0, L"abcdef"},
        {"paste at the caret", L"abcdef", 2, 2, VK_V, L"XY", L"abXYcdef", 4, L"XY"},
        {"paste over the selection", L"abcdef", 1, 5, VK_V, L"\x4E2D\x6587", L"a\x4E2D\x6587" L"f", 3,
         L"\x4E2D\x6587"},
        {"paste of a pair", L"ab", 1, 1, VK_V, kPair, L"a\xD83D\xDE00" L"b", 3, kPair},
        {"paste takes the first line only", L"ab", 1, 1, VK_V, L"C:\\x\r\nD:\\y", L"aC:\\xb", 5,
         L"C:\\x\r\nD:\\y"},
        {"paste of an empty clipboard keeps the selection's text", L"abc", 0, 3, VK_V, L"", L"abc", 3, L""},
    };
    for (const Row& row : rows)
    {
        EditFixture f(row.text);
        f.select(row.anchor, row.pos);
        setClipboardText(ZuString(row.clipboardBefore), false);
        f.key(row.vk, false, true);
        EXPECT_EQ(f.text(), row.expected) << row.what;
        EXPECT_EQ(f.pos(), row.expectedPos) << row.what;
        EXPECT_EQ(ws(clipboardText(false)), row.clipboardAfter) << row.what;
    }
}

// Mouse: a press puts the caret before the character under the pointer; a drag selects; Shift extends; a
// press at the caret keeps the selection; a double click selects all.
TEST(EditHandler, MouseSelection)
{
    EditFixture f(L"abcdefgh"); // characters 7 px wide from x 0 of the text item
    f.select(0, 0);
    f.click(20); // on "c"
    EXPECT_EQ(f.pos(), 2);
    EXPECT_EQ(f.anchor(), 2);
    f.mouse<ZuMouseDownEvent>(8);
    f.mouse<ZuMouseMoveEvent>(30);
    EXPECT_TRUE(zuCast<ZuSimpleEditEventHandler>(f.edit->eventHandler())->isSelecting());
    f.mouse<ZuMouseMoveEvent>(40);
    f.mouse<ZuMouseUpEvent>(40);
    EXPECT_EQ(f.anchor(), 1);
    EXPECT_EQ(f.pos(), 5);
    EXPECT_EQ(ws(f.edit->selectedText()), L"bcde");
    f.mouse<ZuMouseMoveEvent>(50); // not pressed: no change
    EXPECT_EQ(f.pos(), 5);

    f.click(35); // exactly at the caret: the selection stays
    EXPECT_EQ(f.anchor(), 1);
    EXPECT_EQ(f.pos(), 5);
    f.click(50, true); // Shift extends
    EXPECT_EQ(f.anchor(), 1);
    EXPECT_EQ(f.pos(), 7);
    f.click(3); // elsewhere: caret moves, selection gone
    EXPECT_EQ(f.anchor(), 0);
    EXPECT_EQ(f.pos(), 0);
    f.click(190); // right of the text: the end
    EXPECT_EQ(f.pos(), 8);

    // The window sends press, release, double click, press, release: the second press keeps the selection.
    f.click(10);
    f.mouse<ZuMouseDbClickEvent>(10);
    f.click(10);
    EXPECT_EQ(f.anchor(), 0);
    EXPECT_EQ(f.pos(), 8);
    f.click(10); // a later press is a plain press again
    EXPECT_EQ(f.pos(), 1);
}

TEST(EditHandler, TheCaretIsKeptInViewByScrolling)
{
    EditFixture f(std::wstring(40, L'a').c_str()); // 280 px of text in a 198 px text item
    ZuGraphicsEditText* text = f.edit->editTextItem();
    EXPECT_EQ(text->width(), 198);
    f.select(0, 0);
    f.key(VK_END);
    // The caret (at 280 - 3 = 277 in the item, 279 in the edit) lands just inside the right edge.
    EXPECT_EQ(text->textOffset().x, 2 + 198 - 279 - 1);
    f.key(VK_LEFT); // still visible: no scroll
    EXPECT_EQ(text->textOffset().x, -80);
    f.key(VK_HOME);
    EXPECT_EQ(text->textOffset().x, 0);
    f.key(VK_END);
    for (int i = 0; i < 30; ++i)
        f.key(VK_LEFT);
    // Caret at 10: 70 - 2 = 68 in the item, 70 in the edit; drawn at -10, left of the box: back to 0.
    EXPECT_EQ(text->textOffset().x, 0);

    // A press on scrolled text hits through the offset: x 100 in the item is x 180 of the text, on unit 25.
    f.key(VK_END);
    ASSERT_EQ(text->textOffset().x, -80);
    f.click(100);
    EXPECT_EQ(f.pos(), 25);
    EXPECT_EQ(text->textOffset().x, -80);
}

// Every change of what is shown repaints the edit, a deletion at the caret too (neither cursor moves).
TEST(EditHandler, ChangesRepaintTheEdit)
{
    EditFixture f(L"abc");
    f.select(1, 1);
    ZuGraphicsScene* scene = f.frame.frameScene();
    auto repaintAfter = [&](auto action) {
        scene->flushUpdates();
        EXPECT_FALSE(f.edit->testState(ZuGraphicsItem::StateRepaintQueued));
        action();
        return f.edit->testState(ZuGraphicsItem::StateRepaintQueued);
    };
    EXPECT_TRUE(repaintAfter([&] { f.key(VK_DELETE); }));
    EXPECT_EQ(f.text(), L"ac");
    EXPECT_TRUE(repaintAfter([&] { f.type(L"x"); }));
    EXPECT_TRUE(repaintAfter([&] { f.key(VK_HOME); }));
    EXPECT_FALSE(repaintAfter([&] { f.key(VK_HOME); })); // nothing changed
    f.select(3, 3);
    EXPECT_FALSE(repaintAfter([&] { f.key(VK_DELETE); })); // at the end: nothing to delete
}

TEST(EditCaret, BlinkPhasesAndFocus)
{
    EditFixture f(L"ab");
    ZuInputFocusPainter* caret = ZuInputFocusPainter::instance();
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->edit(), f.edit);
    EXPECT_TRUE(caret->timer()->isActive());
    EXPECT_EQ(caret->timer()->interval(), 600);

    caret->setBlinking(false);
    caret->setBlinking(true);
    ZuGraphicsEditText* item = f.edit->editTextItem();
    auto draw = [&](ZuGraphicsItem* target) {
        zutest::Canvas canvas(20, 30);
        ZuPainter painter(&canvas.store);
        caret->drawCaret(&painter, target, ZuRealPoint(5, 2), ZuRealPoint(5, 20), ZuColor(0, 0, 0, 255));
        return zutest::alphaOf(canvas.at(5, 10)) == 255;
    };
    // Armed: the next paint shows it, the one after (no tick between) does not.
    EXPECT_TRUE(draw(item));
    EXPECT_FALSE(draw(item));
    caret->onBlink(); // a tick: this paint is the hidden phase
    EXPECT_FALSE(draw(item));
    caret->onBlink();
    EXPECT_TRUE(draw(item));
    // A key restarts the cycle in the shown phase.
    f.key(VK_END);
    EXPECT_TRUE(draw(item));
    // Another edit's text is never given the caret, and does not use up the armed paint.
    ZuLineEdit other(&f.frame);
    caret->onBlink();
    EXPECT_FALSE(draw(other.editTextItem()));
    EXPECT_EQ(caret->armed(), 600);

    // Focus moves to the other edit, then away: the timer stops and no caret is drawn.
    other.takeFocus();
    EXPECT_EQ(caret->edit(), &other);
    // A late detach of the edit that lost the caret leaves the other's caret alone.
    caret->detach(f.edit);
    EXPECT_EQ(caret->edit(), &other);
    EXPECT_TRUE(caret->timer()->isActive());
    f.frame.frameScene()->setFocusItem(nullptr, 0);
    EXPECT_EQ(caret->edit(), nullptr);
    EXPECT_FALSE(caret->timer()->isActive());
    EXPECT_FALSE(draw(item));
}

// An empty edit with the focus draws only its caret, 1 pixel right of the text item's left edge plus the
// offset, over the text item's height.
TEST(EditPaint, EmptyFocusedEditDrawsOnlyTheCaret)
{
    ZuApplication app;
    ZuGraphicsScene scene;
    ZuLineEdit* edit = new ZuLineEdit();
    scene.addItem(edit);
    edit->background()->setVisible(false); // the skin aside, only what the text item draws
    edit->editTextItem()->setInset(4);
    edit->takeFocus();
    ZuInputFocusPainter::instance()->setBlinking(false);
    ZuInputFocusPainter::instance()->setBlinking(true);
    zutest::Canvas canvas(102, 23);
    {
        ZuPainter painter(&canvas.store);
        scene.drawItems(&painter, nullptr, ZuRealRect(0, 0, 102, 23));
    }
    // The text item is at (2, 2), 98 x 19; its caret at x 1, from y 0 + 4 to 19 + 4 (cut at the item's edge).
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 102; ++x)
        {
            const bool caret = x == 3 && y >= 6 && y <= 20;
            EXPECT_EQ(zutest::alphaOf(canvas.at(x, y)) == 255, caret) << x << "," << y;
            if (HasFailure())
                return;
        }

    // With text and a selection: the text is drawn and the selection tinted.
    edit->document()->insertText(ZuString(L"WWW"));
    edit->document()->anchorCursor()->setPosition(0);
    edit->document()->positionCursor()->moveToEnd();
    ZuInputFocusPainter::instance()->setBlinking(false);
    zutest::Canvas second(102, 23);
    {
        ZuPainter painter(&second.store);
        scene.drawItems(&painter, nullptr, ZuRealRect(0, 0, 102, 23));
    }
    int tinted = 0;
    for (int x = 3; x < 20; ++x)
        tinted += zutest::alphaOf(second.at(x, 8)) > 0;
    EXPECT_GT(tinted, 10);
}

} // namespace
