/*
 * Checks a wide-character text document through its public calls: inserting and removing units,
 * moving its cursors, and letting attached validaters refuse changes. Text goes in through the
 * document, which offers the units to its validaters; the tests then compare return values, the
 * resulting text and what the validaters recorded or counted. Positions and lengths count wchar_t
 * units, so a surrogate pair takes two, and the pair cases show which calls treat it as one
 * character. A validater knows just the changes offered to it after it was added, so the order of
 * adding and inserting matters. No state passes from one test to another.
 */
#include "zudocumentvalidater.h"
#include "zutextdocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The length is passed explicitly, so the result does not depend on finding a terminating null.
ZuString str(const std::wstring& s)
{
    return ZuString(s.c_str(), static_cast<int>(s.size()));
}

std::wstring textOf(const ZuTextDocument& doc)
{
    // The string is held in a local because the next line reads through its data pointer.
    const ZuString t = doc.text();
    return std::wstring(t.data(), t.length());
}

// Refuses a given code unit in a phase and records every call it gets.
class RecordingValidater : public ZuDocumentValidater
{
public:
    // The last argument is the unit to refuse. L'*' is special for removals, where it refuses
    // every unit; for insertions it matches just itself.
    RecordingValidater(ZuTextDocument* doc, int operations, int phases, wchar_t refused)
        : ZuDocumentValidater(doc), m_refused(refused)
    {
        // The base class starts disabled, as the last test checks, so a recorder has to switch
        // itself on.
        setEnabled(true);
        setOperations(operations);
        // Before is cleared first so that a recorder meant for After alone is not also asked ahead
        // of the change.
        clearPhases(Before);
        setPhases(phases);
    }
    bool onInsert(wchar_t c, int index) override
    {
        // The call is logged before the verdict, so refused units appear in the list too. An entry
        // is sign, unit and index: a offered at 0 gives "+a0".
        calls.push_back(L"+" + std::wstring(1, c) + std::to_wstring(index));
        return c != m_refused;
    }
    bool onRemove(wchar_t c, int index) override
    {
        calls.push_back(L"-" + std::wstring(1, c) + std::to_wstring(index));
        return c != m_refused && m_refused != L'*';
    }
    std::vector<std::wstring> calls;

private:
    wchar_t m_refused;
};

} // namespace

TEST(TextDocument, ConstructedWithOneRunOneFormatEachAndCursorsAtZero)
{
    ZuTextDocument doc;
    EXPECT_EQ(doc.length(), 0);
    EXPECT_EQ(doc.runCount(), 1);
    EXPECT_EQ(doc.runAt(0), 0);
    EXPECT_NE(doc.charFormatAt(0), nullptr);
    // The document starts with one character format, so index 1 is already out of range and gives
    // null instead of a default.
    EXPECT_EQ(doc.charFormatAt(1), nullptr);
    EXPECT_NE(doc.textFormatAt(0), nullptr);
    EXPECT_FALSE(doc.textFormatAt(0)->wrap());
    EXPECT_EQ(doc.positionCursor()->document(), &doc);
    EXPECT_EQ(doc.anchorCursor()->position(), 0);
    EXPECT_EQ(doc.limit(), 65536);
    EXPECT_TRUE(doc.isInstanceOfNamed(L"ZuTextDocument"));
    EXPECT_EQ(ZuTextDocument::staticRttiClass()->classId(), static_cast<int32_t>('TDNT'));
    EXPECT_EQ(ZuTextCursor::staticRttiClass()->classId(), static_cast<int32_t>('ZTCR'));
    EXPECT_EQ(ZuCharFormat::staticRttiClass()->classId(), static_cast<int32_t>('CFMT'));
    EXPECT_EQ(ZuTextFormat::staticRttiClass()->classId(), static_cast<int32_t>('TFAT'));
}

TEST(TextDocument, InsertAtPositionsAndBadIndexes)
{
    ZuTextDocument doc;
    EXPECT_EQ(doc.insertText(L"ace"), 3);
    EXPECT_TRUE(doc.insertAt(L'b', 1));
    EXPECT_TRUE(doc.insertAt(L'd', 3));
    // Index -1 means append: the text is "abcde" here and f lands at 5. Other negative indexes are
    // refused, as -2 shows below.
    EXPECT_TRUE(doc.insertAt(L'f', -1));
    // Six units are in the text, so 7 lies beyond even the end position.
    EXPECT_FALSE(doc.insertAt(L'x', 7));
    EXPECT_FALSE(doc.insertAt(L'x', -2));
    EXPECT_EQ(textOf(doc), L"abcdef");
    EXPECT_EQ(doc.insertTextAt(L"XY", 2), 2);
    EXPECT_EQ(textOf(doc), L"abXYcdef");
    EXPECT_TRUE(doc.removeAt(0));
    EXPECT_FALSE(doc.removeAt(doc.length()));
    // Removal has no counterpart to the appending -1: it does not mean the last unit.
    EXPECT_FALSE(doc.removeAt(-1));
    EXPECT_EQ(textOf(doc), L"bXYcdef");
    EXPECT_EQ(doc.runCount(), 1);
    // Removing the very first unit must not shift the start of the run away from 0.
    EXPECT_EQ(doc.runStart(0), 0);
}

TEST(TextDocument, LimitIsCheckedBeforeTheInsertionSoOneMoreUnitFits)
{
    ZuTextDocument doc;
    EXPECT_EQ(doc.insertText(ZuString(std::wstring(65536, L'a').c_str(), 65536)), 65536);
    // The length equals the limit of 65536 but does not exceed it, so this unit still goes in. At
    // 65537 an append and an insertion at the front are both refused.
    EXPECT_TRUE(doc.appendChar(L'b'));
    EXPECT_EQ(doc.length(), 65537);
    EXPECT_FALSE(doc.appendChar(L'c'));
    EXPECT_FALSE(doc.insertAt(L'c', 0));
    EXPECT_EQ(doc.length(), 65537);
}

TEST(TextDocument, ValidatersInOrderBeforeRefusesAfterOnlyReports)
{
    ZuTextDocument doc;
    auto* before = new RecordingValidater(&doc, ZuDocumentValidater::Insertions, ZuDocumentValidater::Before, L'x');
    auto* after = new RecordingValidater(&doc, ZuDocumentValidater::Insertions | ZuDocumentValidater::Removals,
                                         ZuDocumentValidater::After, L'y');
    auto* disabled = new RecordingValidater(&doc, 3, 3, 0);
    // This has to follow construction, because the recorder's constructor enables it.
    disabled->setEnabled(false);
    EXPECT_TRUE(doc.addValidater(before));
    doc.addValidater(after);
    doc.addValidater(disabled);

    // x refused before the change: not inserted, the after-validater never hears of it.
    EXPECT_EQ(doc.insertText(L"axbyc"), 3);
    // Four units are in the text although the call returned 3: y was refused after it had gone in,
    // so it stays but is not counted.
    EXPECT_EQ(textOf(doc), L"abyc");
    // The refused x uses up no index, so b is offered at 1 again.
    EXPECT_EQ(before->calls, (std::vector<std::wstring>{L"+a0", L"+x1", L"+b1", L"+y2", L"+c3"}));
    EXPECT_EQ(after->calls, (std::vector<std::wstring>{L"+a0", L"+b1", L"+y2", L"+c3"}));
    // y refused after the change: the result is false but y stays.
    EXPECT_FALSE(doc.insertAt(L'y', 0));
    EXPECT_EQ(textOf(doc), L"yabyc");
    EXPECT_TRUE(disabled->calls.empty());
    // Removals reach only the validater that handles them.
    EXPECT_TRUE(doc.removeAt(1));
    EXPECT_EQ(after->calls.back(), L"-a1");
    // Five offers came from "axbyc" and one from the y inserted at 0; the removal adds none.
    EXPECT_EQ(before->calls.size(), 6u);
}

TEST(TextDocument, ClearWithARefusingValidaterStillEmptiesAndMovesCursorsToZero)
{
    ZuTextDocument doc;
    doc.insertText(L"abc");
    // Both cursors start away from 0, otherwise the checks after clearing would prove nothing.
    doc.positionCursor()->setPosition(2);
    doc.anchorCursor()->setPosition(3);
    auto* refuser = new RecordingValidater(&doc, ZuDocumentValidater::Removals, ZuDocumentValidater::Before, L'*');
    doc.addValidater(refuser);
    doc.clear();
    EXPECT_EQ(doc.length(), 0);
    EXPECT_EQ(doc.positionCursor()->position(), 0);
    EXPECT_EQ(doc.anchorCursor()->position(), 0);
    // Every unit was offered, from the last down to 0.
    EXPECT_EQ(refuser->calls, (std::vector<std::wstring>{L"-c2", L"-b1", L"-a0"}));
}

TEST(TextCursor, MovesTable)
{
    enum Op { SetPos, Left, Right, WordLeft, WordRight, LineStart, LineEnd, LineUp, LineDown, Start, End };
    struct Row
    {
        const wchar_t* text;
        int from;
        Op op;
        // A step count for moves and the target index for SetPos; the line-edge, Start and End
        // moves take no count. A negative count reverses Left: 3 with -2 gives 5.
        int n;
        int expected;
    } rows[] = {
        {L"abcdef", 0, SetPos, -5, 0},
        {L"abcdef", 0, SetPos, 9, 6},
        {L"abcdef", 3, Left, 5, 0},
        {L"abcdef", 3, Right, 5, 6},
        {L"abcdef", 3, Left, -2, 5},
        {L"ab  cd", 6, WordLeft, 1, 4},
        {L"ab  cd", 6, WordLeft, 2, 0},
        {L"ab  cd", 0, WordRight, 1, 4},
        {L"ab  cd", 4, WordRight, 1, 6},
        {L"ab\tcd\nef", 8, WordLeft, 2, 3},
        {L"ab\ncdef", 6, LineUp, 1, 3},     // the first line is shorter than the column
        {L"ab\ncdef", 5, LineStart, 0, 3},
        {L"ab\ncdef", 1, LineEnd, 0, 2},
        {L"ab\ncdef", 1, LineDown, 1, 6},   // keeps the distance to the line's end
        {L"abcd\nef", 1, LineDown, 1, 4},   // a shorter line below: back on the first line's end
        {L"abcdef", 4, LineUp, 1, 4},       // no line feed: unchanged
        {L"abcdef", 4, LineDown, 1, 4},
        {L"abcdef", 4, Start, 0, 0},
        {L"abcdef", 2, End, 0, 6},
    };
    for (const Row& row : rows)
    {
        // A new document for each row keeps the text and cursor of one row out of the next.
        ZuTextDocument doc;
        doc.insertText(row.text);
        ZuTextCursor* c = doc.positionCursor();
        c->setPosition(row.from);
        switch (row.op)
        {
        case SetPos: c->setPosition(row.n); break;
        case Left: c->moveLeft(row.n); break;
        case Right: c->moveRight(row.n); break;
        case WordLeft: c->wordLeft(row.n); break;
        case WordRight: c->wordRight(row.n); break;
        case LineStart: c->lineStart(); break;
        case LineEnd: c->lineEnd(); break;
        // The column is added to the previous line's start and not cut to its length: in
        // "ab\ncdef" position 6 is column 3, and 0 + 3 gives 3, back on the second line's start.
        case LineUp: c->lineUp(row.n); break;
        // The distance to the line's end is kept, not the column. In "ab\ncdef" position 1 is one
        // before the end at 2, so it goes to one before 7, which is 6. In "abcd\nef" the distance
        // is 3, and 7 - 3 gives 4.
        case LineDown: c->lineDown(row.n); break;
        case Start: c->moveToStart(); break;
        case End: c->moveToEnd(); break;
        }
        EXPECT_EQ(c->position(), row.expected) << "text " << row.text << " from " << row.from << " op " << row.op;
    }
}

// U+1F600 as its surrogate pair: cursors never stop inside it, deletions take both units.
TEST(TextCursor, SurrogatePairIsNeverSplitByAMove)
{
    ZuTextDocument doc;
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    doc.insertText(L"a\xD83D\xDE00" L"b");
    ZuTextCursor* c = doc.positionCursor();
    struct Row
    {
        int from;
        int left;
        int right;
        int expected;
    } rows[] = {
        {1, 0, 1, 3}, // over the pair
        {3, 1, 0, 1},
        {4, 2, 0, 1},
        {0, 0, 3, 4},
        {2, 0, 0, 1}, // setPosition into the pair lands before it
    };
    for (const Row& row : rows)
    {
        // The cursor is shared by all rows, so each starts by placing it; the left move then runs
        // before the right one. From 4, two steps left pass b to 3 and the pair to 1.
        c->setPosition(row.from);
        c->moveLeft(row.left);
        c->moveRight(row.right);
        EXPECT_EQ(c->position(), row.expected) << row.from << " " << row.left << " " << row.right;
    }
    // A two-line text: a line move whose column falls inside a pair lands before the pair.
    ZuTextDocument lines;
    lines.insertText(L"abc\n\xD83D\xDE00" L"x");
    lines.positionCursor()->setPosition(1);
    // Position 1 is two before the first line's end, and two before the text's end at 7 is 5,
    // between the halves of the pair, so the cursor settles on 4.
    lines.positionCursor()->lineDown(1);
    EXPECT_EQ(lines.positionCursor()->position(), 4);
}

TEST(TextDocument, DeletingACharacterTakesTheWholeSurrogatePair)
{
    ZuTextDocument doc;
    doc.insertText(L"a\xD83D\xDE00" L"b");
    // The result counts removed units, not characters, so a pair gives 2.
    EXPECT_EQ(doc.removeCharBefore(3), 2);
    EXPECT_EQ(textOf(doc), L"ab");
    doc.insertTextAt(L"\xD83D\xDE00", 1);
    EXPECT_EQ(doc.removeCharAt(1), 2);
    EXPECT_EQ(textOf(doc), L"ab");
    EXPECT_EQ(doc.removeCharBefore(1), 1);
    EXPECT_EQ(doc.removeCharAt(0), 1);
    EXPECT_EQ(doc.length(), 0);
    EXPECT_EQ(doc.removeCharBefore(0), 0);
    // A lone surrogate is a character of its own.
    doc.insertText(L"\xDE00\xD83D");
    // Low before high is not a pair, so one unit goes here and the other remains for the next
    // call.
    EXPECT_EQ(doc.removeCharAt(0), 1);
    EXPECT_EQ(doc.removeCharBefore(1), 1);

    // A validater refusing the high unit's removal: the pair stays whole.
    ZuTextDocument guarded;
    guarded.insertText(L"\xD83D\xDE00");
    guarded.addValidater(
        new RecordingValidater(&guarded, ZuDocumentValidater::Removals, ZuDocumentValidater::Before, 0xD83D));
    // A result of 0 has to mean that nothing changed; losing one half would leave a lone surrogate
    // in the text.
    EXPECT_EQ(guarded.removeCharAt(0), 0);
    EXPECT_EQ(textOf(guarded), L"\xD83D\xDE00");
}

TEST(NumWidthDocValidater, AcceptRefuseTable)
{
    const std::wstring narrow120(120, L'a');
    const std::wstring wide60(60, L'\x4E2D');
    struct Row
    {
        const char* name;
        std::wstring prefill;
        std::wstring insert;
        // Units taken in, not width: 60 wide characters give 60 here but 120 in total.
        int accepted;
        std::wstring text;
        int total;
    } rows[] = {
        {"120 narrow fit", L"", narrow120, 120, narrow120, 120},
        {"121st narrow refused", narrow120, L"b", 0, narrow120, 120},
        {"60 wide fit", L"", wide60, 60, wide60, 120},
        {"wide skipped, narrow after it kept", std::wstring(119, L'a'), L"\x4E2D" L"b", 1,
         std::wstring(119, L'a') + L"b", 120},
        {"255 narrow, 256 wide", std::wstring(117, L'a'), L"\xFF\x100", 2, std::wstring(117, L'a') + L"\xFF\x100", 120},
        {"pair costs 2", L"", L"\xD83D\xDE00", 2, L"\xD83D\xDE00", 2},
        {"pair into 1 free unit: neither half", std::wstring(119, L'a'), L"\xD83D\xDE00", 0,
         std::wstring(119, L'a'), 119},
        {"pair into 2 free units", std::wstring(118, L'a'), L"\xD83D\xDE00", 2,
         std::wstring(118, L'a') + L"\xD83D\xDE00", 120},
    };
    for (const Row& row : rows)
    {
        ZuTextDocument doc;
        auto* width = new ZuNumWidthDocValidater(&doc, 120);
        // Added before the prefill, since the validater counts just what it is offered. With 119
        // in use a wide character would reach 121 and is refused, while the b after it makes
        // exactly 120.
        doc.addValidater(width);
        doc.insertText(str(row.prefill));
        EXPECT_EQ(doc.insertText(str(row.insert)), row.accepted) << row.name;
        EXPECT_EQ(textOf(doc), row.text) << row.name;
        EXPECT_EQ(width->total(), row.total) << row.name;
    }
}

TEST(NumWidthDocValidater, RemovalsGiveBackAndResyncRecounts)
{
    ZuTextDocument doc;
    auto* width = new ZuNumWidthDocValidater(&doc, 120);
    EXPECT_TRUE(width->isEnabled());
    EXPECT_EQ(width->operations(), ZuDocumentValidater::Insertions | ZuDocumentValidater::Removals);
    // It has to answer before the change, because a refusal after it leaves the unit in the text.
    EXPECT_EQ(width->phases(), ZuDocumentValidater::Before);
    doc.addValidater(width);
    doc.insertText(L"a\x4E2D\xD83D\xDE00");
    // 1 for a, 2 for the wide character and 2 for the pair.
    EXPECT_EQ(width->total(), 5);
    doc.removeAt(1);
    EXPECT_EQ(width->total(), 3); // a wide character frees 2
    doc.removeCharAt(1);
    EXPECT_EQ(width->total(), 1);
    // Clearing offers its removals to the validater too, which brings the total back to 0 without
    // a resync.
    doc.clear();
    EXPECT_EQ(width->total(), 0);

    // Added to a filled document it counts nothing until resynced.
    ZuTextDocument late;
    late.insertText(L"ab\x4E2D");
    auto* lateWidth = new ZuNumWidthDocValidater(&late, 4);
    late.addValidater(lateWidth);
    EXPECT_EQ(lateWidth->total(), 0);
    EXPECT_TRUE(lateWidth->resync());
    EXPECT_EQ(lateWidth->total(), 4);
    // The recount gave 1 + 1 + 2 = 4, the whole width allowed, so not even a narrow character
    // fits.
    EXPECT_FALSE(late.appendChar(L'c'));
    // The plain base class has nothing to recount and reports false. Declared after the document
    // it was given, it is destroyed before it.
    ZuDocumentValidater base(&late);
    EXPECT_FALSE(base.resync());
    EXPECT_FALSE(base.isEnabled());
}
