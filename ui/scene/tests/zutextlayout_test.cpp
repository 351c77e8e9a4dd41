#include "../../foundation/tests/zupaintfixture.h"
#include "zufixedformat.h"

#include "zudocumentvalidater.h"
#include "zutextdocument.h"
#include "zutextlayoutengine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zutest::FixedFormat;

struct Doc
{
    explicit Doc(const wchar_t* text)
    {
        doc.setCharFormat(0, new FixedFormat);
        doc.insertText(text);
    }
    ZuTextDocument doc;
};

const ZuRealRect kBox(10, 5, 100, 20);
const wchar_t* const kPair = L"a\xD83D\xDE00" L"b";

} // namespace

TEST(TextLayout, EmptyDocument)
{
    Doc d(L"");
    ZuTextLayoutEngine engine;
    ZuSharedVector<ZuRealRect> rects;
    ZuSharedVector<ZuString> texts;
    ZuSharedVector<ZuCharFormat*> formats;
    EXPECT_TRUE(engine.layout(&d.doc, kBox, rects, texts, formats));
    EXPECT_TRUE(rects.isEmpty());
    ZuRealPoint top, bottom;
    EXPECT_TRUE(engine.caretRect(&d.doc, kBox, top, bottom));
    EXPECT_EQ(top, ZuRealPoint(11, 5));
    EXPECT_EQ(bottom, ZuRealPoint(11, 25));
    ZuRealRect bounds;
    engine.setSeedRect(ZuRealRect(0, 0, 5, 5));
    EXPECT_FALSE(engine.boundingRect(&d.doc, kBox, bounds));
    EXPECT_EQ(bounds, ZuRealRect(0, 0, 5, 5));
    EXPECT_EQ(engine.hitTest(&d.doc, kBox, 50), 0);
    EXPECT_FALSE(engine.selectionRects(&d.doc, kBox, rects));
}

TEST(TextLayout, CaretTable)
{
    struct Row
    {
        const wchar_t* text;
        int position;
        ZuRealPoint top;
        ZuRealPoint bottom;
    } rows[] = {
        {L"abc", 0, {11, 5}, {11, 25}},     // at 0: one right of the box, whole box height
        {L"abc", 1, {15, 5}, {15, 21}},     // 10 + 7 - 2, as high as the text
        {L"abc", 3, {28, 5}, {28, 21}},     // at the end: 10 + 21 - 3
        {L"\x4E2D\x6587", 1, {22, 5}, {22, 21}},
        {L"\x4E2D\x6587", 2, {35, 5}, {35, 21}},
        {L"a\x4E2D" L"b", 2, {29, 5}, {29, 21}},
        {kPair, 3, {29, 5}, {29, 21}},      // after the pair: 10 + 7 + 14 - 2
        {kPair, 4, {35, 5}, {35, 21}},      // at the end: 10 + 28 - 3
    };
    ZuTextLayoutEngine engine;
    for (const Row& row : rows)
    {
        Doc d(row.text);
        d.doc.positionCursor()->setPosition(row.position);
        ZuRealPoint top, bottom;
        EXPECT_TRUE(engine.caretRect(&d.doc, kBox, top, bottom));
        EXPECT_EQ(top, row.top) << testing::PrintToString(std::wstring(row.text)) << " at " << row.position;
        EXPECT_EQ(bottom, row.bottom) << testing::PrintToString(std::wstring(row.text)) << " at " << row.position;
    }
}

TEST(TextLayout, HitTestTable)
{
    struct Row
    {
        const wchar_t* text;
        double x;
        int expected;
    } rows[] = {
        {L"abc", 0, 0},      // left of the text
        {L"abc", 16, 0},     // 10 + 7 - 1: still on the first character
        {L"abc", 16.5, 1},
        {L"abc", 30, 2},     // on the last pixel of the last character: before it
        {L"abc", 31, 3},     // past it: after it
        {L"abc", 500, 3},    // right of the text
        {L"\x4E2D\x6587", 23, 0},
        {L"\x4E2D\x6587", 24, 1},
        {L"\x4E2D\x6587", 38, 2},
        {L"a\x4E2D" L"b", 18, 1},
        {kPair, 17, 1},      // on the pair: before it, never between its units
        {kPair, 30, 1},
        {kPair, 37, 3},
        {kPair, 38, 4},
        {kPair, 45, 4},
    };
    ZuTextLayoutEngine engine;
    for (const Row& row : rows)
    {
        Doc d(row.text);
        EXPECT_EQ(engine.hitTest(&d.doc, kBox, row.x), row.expected)
            << testing::PrintToString(std::wstring(row.text)) << " x " << row.x;
    }
}

TEST(TextLayout, SelectionFromEitherEndCoversCaretToCaret)
{
    ZuTextLayoutEngine engine;
    struct Row
    {
        int anchor;
        int position;
        ZuRealRect rect;
    } rows[] = {
        {0, 3, {11, 5, 18, 17}}, // whole text: 1 px wider than the caret distance, right caret's height
        {3, 0, {11, 5, 18, 17}}, // reversed: the same rect, though the caret at 0 spans the whole box
        {1, 2, {15, 5, 8, 17}},
    };
    for (const Row& row : rows)
    {
        Doc d(L"abc");
        d.doc.anchorCursor()->setPosition(row.anchor);
        d.doc.positionCursor()->setPosition(row.position);
        ZuSharedVector<ZuRealRect> rects;
        ASSERT_TRUE(engine.selectionRects(&d.doc, kBox, rects));
        ASSERT_EQ(rects.count(), 1);
        EXPECT_EQ(rects.at(0), row.rect) << row.anchor << "-" << row.position;
    }
}

TEST(TextLayout, ARunIsNeverBrokenAndBoundsUniteWithTheSeed)
{
    // A text far wider than its box (an over-long word, Latin or Chinese) stays one rect on the first line.
    for (const wchar_t* text : {L"abcdefghijklmnopqrstuvwxyz", L"\x4E2D\x6587\x4E2D\x6587\x4E2D\x6587\x4E2D\x6587",
                                L"install \x5B89\x88C5 path"})
    {
        Doc d(text);
        ZuTextLayoutEngine engine;
        ZuSharedVector<ZuRealRect> rects;
        ZuSharedVector<ZuString> texts;
        ZuSharedVector<ZuCharFormat*> formats;
        const ZuRealRect narrow(10, 5, 50, 20);
        ASSERT_TRUE(engine.layout(&d.doc, narrow, rects, texts, formats));
        ASSERT_EQ(rects.count(), 1);
        EXPECT_EQ(rects.at(0), ZuRealRect(10, 5, d.doc.charFormatAt(0)->measure(d.doc.text()).width, 16));
        EXPECT_TRUE(texts.at(0) == d.doc.text());
        EXPECT_EQ(formats.at(0), d.doc.charFormatAt(0));
        engine.setSeedRect(ZuRealRect(0, 0, 60, 30));
        ZuRealRect bounds;
        ASSERT_TRUE(engine.boundingRect(&d.doc, narrow, bounds));
        EXPECT_EQ(bounds, ZuRealRect(0, 0, 10 + rects.at(0).width, 30));
    }
    ZuTextLayoutEngine engine;
    EXPECT_TRUE(engine.invalidate(1 | 2 | 4));
    EXPECT_EQ(engine.statusBits(), 0);
    EXPECT_EQ(ZuTextLayoutEngine::staticRttiClass()->classId(), static_cast<int32_t>('TLEE'));
}

// The real font that draws the text also measures it: every caret stop of a mixed Latin, Chinese and
// surrogate-pair text hits back to itself, and caret x grows with the position.
TEST(TextLayout, RealFontCaretAndHitTestAgree)
{
    ZuTextDocument doc;
    ASSERT_TRUE(doc.charFormatAt(0)->font().isAvailable());
    doc.insertText(L"Install \x5B89\x88C5\x8DEF\x5F84 path \xD83D\xDE00 C:\\x");
    ZuTextLayoutEngine engine;
    ZuTextCursor* cursor = doc.positionCursor();
    double lastX = -1;
    int stops = 0;
    for (cursor->moveToStart();; cursor->moveRight(1))
    {
        const int i = cursor->position();
        const double prefix = doc.charFormatAt(0)->measure(doc.text().left(i)).width;
        ZuRealPoint top, bottom;
        engine.caretRect(&doc, kBox, top, bottom);
        if (i > 0)
        {
            EXPECT_GT(top.x, lastX) << "at " << i;
            EXPECT_DOUBLE_EQ(top.x, kBox.x + prefix - (i == doc.length() ? 3 : 2)) << "at " << i;
            EXPECT_GT(bottom.y, top.y);
        }
        lastX = top.x;
        if (i == doc.length())
            break;
        EXPECT_EQ(engine.hitTest(&doc, kBox, kBox.x + prefix), i);
        ++stops;
    }
    EXPECT_EQ(stops, doc.length() - 1); // the pair is one stop
}
