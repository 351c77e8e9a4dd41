#include "zubitmapsurface.h"
#include "zupaintfixture.h"
#include "zupainter.h"
#include "zuregion.h"
#include "zutransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using zutest::alphaOf;
using zutest::Canvas;

namespace
{
const uint32_t kRed = 0xFFFF0000;
const uint32_t kBlue = 0xFF0000FF;

ZuImage grid()
{
    // 30 x 30, every pixel its own colour: red 8x + 4, green 8y + 4, blue 0x80, opaque.
    const ZuImage image = ZuImage::load(ZuUrl(zutest::fixture("images/grid30.png").c_str()));
    EXPECT_FALSE(image.isNull());
    return image;
}

uint32_t gridPixel(int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>(8 * x + 4) << 16 | static_cast<uint32_t>(8 * y + 4) << 8 |
           0x80u;
}

/// The rectangle of pixels whose alpha is not 0; (0, 0, -1, -1) when there is none.
ZuIntRect inkBox(const Canvas& c, int width, int height)
{
    ZuIntRect box(width, height, -1, -1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (alphaOf(c.at(x, y)))
                box = ZuIntRect(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                                std::max(box.bottom, y));
    return box.isValid() ? box : ZuIntRect();
}

TEST(ZuPainterTest, FillsAndStrokesRectanglesAndLines)
{
    Canvas c(40, 30);
    ZuPainter painter(&c.store);
    painter.fillRect(ZuRealRect(2, 3, 5, 4), ZuColor(255, 0, 0));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(c.at(x, y), (x >= 2 && x < 7 && y >= 3 && y < 7) ? kRed : 0u) << x << "," << y;

    painter.drawRect(ZuRealRect(20, 10, 6, 4), ZuColor(0, 0, 255));
    // A one-pixel outline: corners and edges set, inside and outside untouched.
    for (auto [x, y] :
         std::vector<std::pair<int, int>>{{20, 10}, {26, 10}, {20, 14}, {26, 14}, {23, 10}, {20, 12}})
        EXPECT_EQ(c.at(x, y), kBlue) << x << "," << y;
    for (auto [x, y] :
         std::vector<std::pair<int, int>>{{23, 12}, {21, 11}, {25, 13}, {19, 10}, {27, 12}, {23, 15}})
        EXPECT_EQ(c.at(x, y), 0u) << x << "," << y;

    painter.drawLine(ZuIntPoint(2, 20), ZuIntPoint(12, 20), ZuColor(0, 255, 0));
    EXPECT_EQ(c.at(2, 20), 0xFF00FF00u);
    EXPECT_EQ(c.at(7, 20), 0xFF00FF00u);
    EXPECT_EQ(c.at(7, 21), 0u);
    EXPECT_EQ(c.at(7, 19), 0u);
}

TEST(ZuPainterTest, UnscaledImageIsExact)
{
    Canvas c(40, 40);
    ZuPainter painter(&c.store);
    const ZuImage image = grid();
    ASSERT_EQ(image.size(), ZuIntSize(30, 30));
    painter.drawImage(5, 7, 30, 30, image);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(c.at(5 + x, 7 + y), gridPixel(x, y)) << x << "," << y;
    EXPECT_EQ(c.at(4, 7), 0u);
    EXPECT_EQ(c.at(35, 36), 0u);

    // A part of the image, unscaled, lands exactly too.
    Canvas part(20, 20);
    ZuPainter(&part.store).drawImageRect(ZuIntRect(2, 3, 9, 7), image, ZuIntRect(20, 25, 27, 29));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(part.at(2 + x, 3 + y), gridPixel(20 + x, 25 + y)) << x << "," << y;
}

TEST(ZuPainterTest, NineGridKeepsItsCornersExactAtEverySize)
{
    const ZuImage image = grid();
    const int m = 12;
    for (auto [w, h] : std::vector<std::pair<int, int>>{{100, 50}, {30, 30}, {31, 47}, {64, 25}, {200, 120}})
    {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Canvas c(w + 6, h + 6);
        ZuPainter painter(&c.store);
        const ZuIntRect target = ZuIntRect::fromXYWH(3, 3, w, h);
        painter.drawBorderImage(target, image, ZuIntRect(m, m, m, m));
        for (int y = 0; y < m; ++y)
            for (int x = 0; x < m; ++x)
            {
                ASSERT_EQ(c.at(3 + x, 3 + y), gridPixel(x, y));
                ASSERT_EQ(c.at(3 + w - m + x, 3 + y), gridPixel(30 - m + x, y));
                ASSERT_EQ(c.at(3 + x, 3 + h - m + y), gridPixel(x, 30 - m + y));
                ASSERT_EQ(c.at(3 + w - m + x, 3 + h - m + y), gridPixel(30 - m + x, 30 - m + y));
            }
        // Edges repeat the source's middle column and row at their natural size; the centre stays empty.
        const int e = 30 - 2 * m;
        for (int x = m; x < w - m; ++x)
        {
            ASSERT_EQ(c.at(3 + x, 3), gridPixel(m + (x - m) % e, 0)) << x;
            ASSERT_EQ(c.at(3 + x, 3 + h - 1), gridPixel(m + (x - m) % e, 29)) << x;
        }
        for (int y = m; y < h - m; ++y)
        {
            ASSERT_EQ(c.at(3, 3 + y), gridPixel(0, m + (y - m) % e)) << y;
            ASSERT_EQ(c.at(3 + w - 1, 3 + y), gridPixel(29, m + (y - m) % e)) << y;
        }
        for (int y = m; y < h - m; ++y)
            for (int x = m; x < w - m; ++x)
                ASSERT_EQ(c.at(3 + x, 3 + y), 0u) << x << "," << y;
        EXPECT_EQ(c.at(2, 2), 0u);
        EXPECT_EQ(c.at(3 + w, 3 + h), 0u);
    }

    Canvas none(40, 40);
    ZuPainter(&none.store).drawBorderImage(ZuIntRect(0, 0, 39, 39), image, ZuIntRect(0, 0, 0, 0));
    EXPECT_FALSE(inkBox(none, 40, 40).isValid()); // all margins 0 draw nothing
}

TEST(ZuPainterTest, StretchedImagesCoverTheirWholeTargetWhereverTheyLie)
{
    // A stretched part (a skin's centre between its unscaled edges) and a stretched whole image reach every
    // edge of their target, at every place on the surface: no column or row is lost to rounding, so a
    // button's stretched body meets its left cap. Outside the target nothing is drawn.
    const ZuImage image = grid();
    struct Row
    {
        const char* what;
        ZuIntRect source; // (0, 0, -1, -1): the whole image
        int width, height;
    };
    const Row rows[] = {
        {"a centre 6 wide stretched to 60 (a prompt button's body)", ZuIntRect(12, 0, 17, 29), 60, 30},
        {"a centre stretched both ways", ZuIntRect(10, 10, 19, 19), 53, 41},
        {"a centre shrunk", ZuIntRect(0, 0, 29, 29), 17, 12},
        {"the whole image", ZuIntRect(), 45, 47},
    };
    const int kPlaces = 100;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Canvas c(kPlaces + row.width + 4, 2 * kPlaces + row.height + 4);
        ZuPainter painter(&c.store);
        for (int place = 0; place < kPlaces; ++place)
        {
            // Along a diagonal, so no target overlaps another and each lies at a new x and y.
            const ZuIntRect target = ZuIntRect::fromXYWH(2 + place, 2 + 2 * place, row.width, row.height);
            c.store.eraseRect(ZuIntRect(), true);
            if (row.source.isValid())
                painter.drawImageRect(target, image, row.source);
            else
                painter.drawImage(target.left, target.top, row.width, row.height, image);
            ASSERT_EQ(inkBox(c, kPlaces + row.width + 4, 2 * kPlaces + row.height + 4), target) << "at " << place;
            // A whole image's last row and column blend with what lies beyond the image; a part inside the
            // image is opaque up to its edges.
            if (!row.source.isValid())
                continue;
            for (int x = target.left; x <= target.right; ++x)
                for (int y : {target.top, target.top + row.height / 2, target.bottom})
                    ASSERT_EQ(alphaOf(c.at(x, y)), 255) << "at " << place << ": " << x << "," << y;
            for (int y = target.top; y <= target.bottom; ++y)
                for (int x : {target.left, target.right})
                    ASSERT_EQ(alphaOf(c.at(x, y)), 255) << "at " << place << ": " << x << "," << y;
        }
    }
}

TEST(ZuPainterTest, NineGridUnderAClipDrawsWhatItDrawsWhole)
{
    // Tiles outside the clip are left out: inside the clip the pixels are those of the whole drawing, also
    // under a translation, and with the clip cutting through tiles.
    const ZuImage image = grid();
    const ZuIntRect target = ZuIntRect::fromXYWH(0, 0, 100, 70);
    Canvas whole(110, 80);
    ZuPainter(&whole.store).drawBorderImage(target, image, ZuIntRect(12, 12, 12, 12));
    const ZuIntRect clip = ZuIntRect::fromXYWH(37, 2, 20, 60); // device coordinates
    Canvas clipped(110, 80);
    ZuPainter painter(&clipped.store);
    painter.setClipRect(clip, ZuBackingStore::ClipReplace);
    painter.setTransform(ZuTransform::fromTranslate(5, 4));
    painter.drawBorderImage(target, image, ZuIntRect(12, 12, 12, 12));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 110; ++x)
        {
            const bool inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
            const uint32_t expected = inside && x >= 5 && y >= 4 ? whole.at(x - 5, y - 4) : 0u;
            ASSERT_EQ(clipped.at(x, y), expected) << x << "," << y;
        }
}

TEST(ZuPainterTest, OpacityBlends)
{
    Canvas c(10, 10);
    ZuPainter painter(&c.store);
    painter.fillRect(ZuRealRect(0, 0, 10, 10), ZuColor(255, 0, 0, 128));
    EXPECT_EQ(c.at(5, 5), 0x80800000u); // premultiplied, over transparent

    ZuBitmapSurface layer(10, 10);
    EXPECT_EQ(layer.opacity(), 1.0);
    ZuPainter(&layer).fillRect(ZuRealRect(0, 0, 10, 10), ZuColor(0, 0, 255));
    Canvas out(20, 20);
    ZuPainter target(&out.store);
    target.setTransform(ZuTransform::fromTranslate(5, 6));
    layer.setOpacity(0.5);
    layer.drawWithOpacity(&target);
    const uint32_t p = out.at(7, 9);
    EXPECT_NEAR(alphaOf(p), 127, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 127, 1);
    EXPECT_EQ(p & 0x00FFFF00u, 0u);
    EXPECT_EQ(out.at(4, 9), 0u); // placed by the painter's transform
    EXPECT_EQ(out.at(15, 9), 0u);

    // A translucent layer over an opaque background blends with it.
    Canvas bg(10, 10);
    ZuPainter back(&bg.store);
    back.fillRect(ZuRealRect(0, 0, 10, 10), ZuColor(255, 0, 0));
    layer.drawWithOpacity(&back);
    const uint32_t mixed = bg.at(3, 3);
    EXPECT_EQ(alphaOf(mixed), 255);
    EXPECT_NEAR(static_cast<int>(mixed >> 16 & 0xFF), 128, 2);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 127, 2);
}

TEST(ZuPainterTest, ClipOperations)
{
    struct Row
    {
        int operation;
        bool inFirst, inSecond, inBoth;
    };
    // First clip (0..9, 0..9) replaces; the second (5..14, 5..14) is combined with it by the operation.
    const Row rows[] = {
        {0, false, true, true}, {1, false, true, true}, {2, false, false, true},
        {3, true, true, true},  {7, false, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.operation);
        Canvas c(20, 20);
        ZuPainter painter(&c.store);
        painter.setClipRect(ZuIntRect(0, 0, 9, 9), 0);
        painter.setClipRect(ZuIntRect(5, 5, 14, 14), row.operation);
        painter.fillRect(ZuRealRect(0, 0, 20, 20), ZuColor(255, 0, 0));
        EXPECT_EQ(c.at(2, 2) == kRed, row.inFirst);
        EXPECT_EQ(c.at(12, 12) == kRed, row.inSecond);
        EXPECT_EQ(c.at(7, 7) == kRed, row.inBoth);
        EXPECT_EQ(c.at(17, 2), 0u);
    }

    // Save and restore bring the clip back; a rounded region clips its corners.
    Canvas c(20, 20);
    ZuPainter painter(&c.store);
    painter.save();
    const ZuRegion round(ZuIntRect(0, 0, 19, 19), 10, 10);
    painter.setClipRegion(round, 0);
    painter.fillRect(ZuRealRect(0, 0, 20, 20), ZuColor(255, 0, 0));
    EXPECT_EQ(c.at(0, 0), 0u);
    EXPECT_EQ(c.at(10, 10), kRed);
    painter.restore();
    painter.restore(); // an empty stack does nothing
    painter.fillRect(ZuRealRect(0, 0, 1, 1), ZuColor(0, 0, 255));
    EXPECT_EQ(c.at(0, 0), kBlue);
}

TEST(ZuPainterTest, ChineseAndLatinTextDrawsInsideItsMeasuredBox)
{
    ZuFont font(ZuString(L"SimSun"));
    font.setPixelSize(14);
    for (const wchar_t* text : {L"\u5b89\u88c5\u8def\u5f84", L"Install path", L"\u5b89\u88c5 Talvo 8"})
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
        const ZuRealRect box = font.boundingRect(ZuString(text));
        ASSERT_GT(box.width, 0);
        ASSERT_GT(box.height, 0);
        Canvas c(200, 60);
        ZuPainter(&c.store).drawText(ZuRealRect(20, 15, box.width, box.height), ZuString(text), font);
        const ZuIntRect ink = inkBox(c, 200, 60);
        ASSERT_TRUE(ink.isValid());
        EXPECT_GE(ink.left, 20);
        EXPECT_GE(ink.top, 15);
        EXPECT_LE(ink.right, 20 + static_cast<int>(box.width));
        EXPECT_LE(ink.bottom, 15 + static_cast<int>(box.height));
        EXPECT_GT(ink.width(), box.width / 2); // real glyphs, not one stray mark
    }
}

TEST(ZuPainterTest, TextAlphaAndFallbackFamily)
{
    struct Row
    {
        const wchar_t* family;
        ZuColor color;
        int maxAlpha;
    };
    const Row rows[] = {
        {L"SimSun", ZuColor(0, 0, 0, 255), 254}, // opaque text is drawn with 254
        {L"SimSun", ZuColor(0, 0, 0, 128), 128},
        {L"No Such Family 123", ZuColor(0, 0, 0, 255), 254}, // the generic sans-serif draws instead
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.family)));
        ZuFont font{ZuString(row.family)};
        font.setColor(row.color);
        Canvas c(120, 40);
        ZuPainter(&c.store).drawText(ZuRealRect(0, 0, 120, 40), ZuString(L"HHHH \u5b89"), font);
        int maxAlpha = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                maxAlpha = std::max(maxAlpha, alphaOf(c.at(x, y)));
        EXPECT_EQ(maxAlpha, row.maxAlpha);
    }
}

TEST(ZuBackingStoreTest, EraseAndResize)
{
    ZuBackingStore store;
    EXPECT_EQ(store.size(), ZuIntSize(0, 0));
    store.eraseRect(ZuIntRect(), true); // no graphics yet: nothing
    store.resize(8, 6);
    store.begin();
    ZuPainter painter(&store);
    painter.fillRect(ZuRealRect(0, 0, 8, 6), ZuColor(255, 0, 0));
    store.eraseRect(ZuIntRect(3, 2, 3, 2), true);
    int cleared = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            cleared += zutest::pixel(store, x, y) == 0;
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(zutest::pixel(store, 3, 2), 0u);
    store.eraseRect(ZuIntRect(0, 0, 7, 5), false); // not asked to erase
    EXPECT_EQ(zutest::pixel(store, 0, 0), kRed);
    store.end();

    // The erased rectangle follows the painter's transform and stays inside its clip.
    store.begin();
    painter.fillRect(ZuRealRect(0, 0, 8, 6), ZuColor(255, 0, 0));
    painter.save();
    painter.setTransform(ZuTransform::fromTranslate(2, 1));
    store.eraseRect(ZuIntRect(0, 0, 0, 0), true);
    EXPECT_EQ(zutest::pixel(store, 2, 1), 0u);
    EXPECT_EQ(zutest::pixel(store, 0, 0), kRed);
    painter.setClipRect(ZuIntRect(0, 0, 1, 5), 0);
    store.eraseRect(ZuIntRect(0, 0, 3, 3), true); // device (2..5, 1..4), clipped to x 2..3
    EXPECT_EQ(zutest::pixel(store, 3, 2), 0u);
    EXPECT_EQ(zutest::pixel(store, 4, 2), kRed);
    painter.restore();
    store.end();

    store.resize(8, 6); // the same size keeps pixels and graphics
    store.begin();
    EXPECT_EQ(zutest::pixel(store, 0, 0), kRed);
    store.eraseRect(ZuIntRect(5, 5, 4, 4), true); // an empty rectangle clears everything
    EXPECT_EQ(zutest::pixel(store, 0, 0), 0u);
    painter.fillRect(ZuRealRect(0, 0, 8, 6), ZuColor(255, 0, 0));
    store.end();

    store.resize(10, 7); // another size: the next begin starts transparent
    store.begin();
    EXPECT_EQ(store.size(), ZuIntSize(10, 7));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(zutest::pixel(store, x, y), 0u);
    painter.fillRect(ZuRealRect(0, 0, 1, 1), ZuColor(0, 0, 255));
    EXPECT_EQ(zutest::pixel(store, 0, 0), kBlue);
    store.end();
}

TEST(ZuBackingStoreTest, TransformAndSavedStates)
{
    Canvas c(30, 30);
    ZuPainter painter(&c.store);
    painter.save();
    ZuTransform t;
    t.translate(10, 5);
    t.scale(2, 2);
    painter.setTransform(t);
    painter.fillRect(ZuRealRect(0, 0, 2, 2), ZuColor(255, 0, 0));
    EXPECT_EQ(c.at(10, 5), kRed);
    EXPECT_EQ(c.at(13, 8), kRed);
    EXPECT_EQ(c.at(14, 9), 0u);
    painter.restore();
    painter.fillRect(ZuRealRect(0, 0, 1, 1), ZuColor(0, 0, 255));
    EXPECT_EQ(c.at(0, 0), kBlue);
    EXPECT_EQ(c.at(1, 1), 0u);
}
} // namespace
