/*
 * Checks font defaults, family lookup and text measuring on top of GDI+. boundingRect measures a
 * text alone, while measureText also takes a width to wrap at and returns whole-pixel widths. The
 * defaults and the GDI+ session are shared by the whole process, so a test that changes them puts
 * them back. Sizes depend on the installed fonts, hence limits and comparisons in place of exact
 * figures.
 */
#include "zufont.h"
#include "zugdiplus_p.h"
#include "zupaintfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
TEST(ZuFontTest, DefaultFontIsCopiedAtCreation)
{
    const ZuFont before;
    EXPECT_TRUE(before.family() == L"SimSun");
    EXPECT_EQ(before.style(), ZuFont::Regular);
    EXPECT_EQ(before.pixelSize(), 14.0);
    EXPECT_EQ(before.color(), ZuColor(0, 0, 0, 255));

    ZuFont::setDefaultPixelSize(12);
    ZuFont::setDefaultFamily(ZuString(L"Microsoft YaHei"));
    const ZuFont after;
    const ZuFont named(ZuString(L"Courier New"));
    EXPECT_EQ(after.pixelSize(), 12.0);
    EXPECT_TRUE(after.family() == L"Microsoft YaHei");
    EXPECT_EQ(named.pixelSize(), 12.0);
    EXPECT_TRUE(named.family() == L"Courier New");
    EXPECT_EQ(before.pixelSize(), 14.0); // fonts made earlier keep their values
    // A font copies the defaults when it is made, so leaving 12 and the other family here would
    // reach fonts in later tests.
    ZuFont::setDefaultPixelSize(14);
    ZuFont::setDefaultFamily(ZuString(L"SimSun"));
}

TEST(ZuFontTest, AvailableFamilies)
{
    for (const wchar_t* family : {L"SimSun", L"Microsoft YaHei"})
        EXPECT_TRUE(ZuFont(ZuString(family)).isAvailable()) << testing::PrintToString(std::wstring(family));
    const ZuFont missing{ZuString(L"No Such Family 123")};
    EXPECT_FALSE(missing.isAvailable());
}

// An unknown family is measured in the face it is drawn in, the generic sans-serif one, not as nothing.
TEST(ZuFontTest, AnUnknownFamilyMeasuresInTheFallbackFace)
{
    GpFontFamily* generic = nullptr;
    ASSERT_EQ(GdipGetGenericFontFamilySansSerif(&generic), Ok);
    WCHAR name[LF_FACESIZE] = {};
    ASSERT_EQ(GdipGetFamilyName(generic, name, 0), Ok);
    GdipDeleteFontFamily(generic);
    const ZuFont fallback{ZuString(name)};
    const ZuFont missing{ZuString(L"No Such Family 123")};
    const ZuString text(L"Install path");
    EXPECT_GT(missing.boundingRect(text).width, 0);
    EXPECT_EQ(missing.boundingRect(text), fallback.boundingRect(text));
    EXPECT_EQ(missing.measureText(text, 40), fallback.measureText(text, 40));
    // The text fits into 400 pixels but has to break at 40, so the narrow result is taller.
    EXPECT_GT(missing.measureText(text, 40).height, missing.measureText(text, 400).height);
}

TEST(ZuFontTest, MeasuresChineseAndLatinText)
{
    ZuFont font{ZuString(L"SimSun")};
    font.setPixelSize(14);
    struct Row
    {
        const wchar_t* text;
        double minWidth;
    };
    // The limits leave slack: four characters at 14 pixels are nominally 56 wide, and 48 is asked
    // for.
    const Row rows[] = {
        {L"\u5b89\u88c5\u8def\u5f84", 4 * 12.0}, // four full-width characters
        {L"Install path", 50.0},
        {L"\u5b89\u88c5 Talvo", 40.0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.text)));
        const ZuRealRect box = font.boundingRect(ZuString(row.text));
        EXPECT_GE(box.width, row.minWidth);
        EXPECT_GE(box.height, 14.0);
        const ZuRealRect measured = font.measureText(ZuString(row.text), 1000);
        EXPECT_EQ(measured.x, 0);
        EXPECT_EQ(measured.y, 0);
        EXPECT_EQ(measured.width, std::ceil(measured.width)); // rounded up to whole pixels
        EXPECT_GE(measured.width, box.width - 1);
    }
    EXPECT_EQ(font.measureText(ZuString(L""), 100).width, 0);
    // Trailing blanks count.
    EXPECT_GT(font.boundingRect(ZuString(L"abc   ")).width, font.boundingRect(ZuString(L"abc")).width);
    // A long text wraps at the given width.
    const ZuString longText(L"a long line of words that cannot fit into one hundred pixels");
    const ZuRealRect oneLine = font.measureText(longText, 10000);
    const ZuRealRect wrapped = font.measureText(longText, 100);
    // One and a half lines lies between one line and two, so passing means that at least one break
    // took place.
    EXPECT_GT(wrapped.height, oneLine.height * 1.5);
    EXPECT_LE(wrapped.width, 100);
}

TEST(ZuFontTest, NothingIsMeasuredWithoutGdiplus)
{
    // Without GDI+ a font reports itself unavailable and measures as a null rectangle instead of
    // failing. The session must be started again before the test ends, since the other
    // measurements need it.
    zuGdiplusShutdown();
    const ZuFont font;
    EXPECT_FALSE(font.isAvailable());
    EXPECT_EQ(font.boundingRect(ZuString(L"abc")), ZuRealRect());
    ASSERT_TRUE(zuGdiplusStartup());
    EXPECT_GT(font.boundingRect(ZuString(L"abc")).width, 0);
}
} // namespace
