// zupainter_bench: one frame is a 600 x 450 window's worth of drawing: a drop-shadow nine-grid, panel and
// title fills, an edit and a button skin (nine-grid and stretched centre), eight images and nine texts in
// Chinese and Latin, after clearing the surface. The frame is painted into a backing store through
// ZuPainter, and the same drawing is done with plain GDI+ flat calls (fonts, brushes and pens made once per
// frame) on an identical surface; both run alternately in one process and must give the same pixels. A
// third figure paints the plain frame through a graphics made on the device context, and a breakdown shows
// where a painter frame's time goes. Figures are milliseconds per full repaint.
//
// Goals: the painter within 1.2x of plain GDI+, and a full repaint under 16 ms.

#include "zubackingstore.h"
#include "zufont.h"
#include "zugdiplus.h"
#include "zuimage.h"
#include "zupainter.h"

#include "talvotest/benchclock.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace
{
const int kWidth = 600;
const int kHeight = 450;

// Filled once in main and then read by both sides, so loading and decoding files stays out of the
// timed frames.
struct Images
{
    ZuImage shadow, head, minimum, close, edit, button, checked, unchecked, btnNormal, btnHover, notice;
};

struct Text
{
    const wchar_t* text;
    ZuRealRect rect;
    // Pixel height. The plain side has fonts for 13 and 14 only and draws anything that is not 13
    // with the larger one, so another size here needs another font in paintPlain.
    int size;
    ZuColor color;
};

const Text kTexts[] = {
    {L"Talvo 8 \u5b89\u88c5\u5411\u5bfc  Setup", ZuRealRect(44, 19, 300, 20), 14, ZuColor(255, 255, 255)},
    {L"\u5b89\u88c5\u8def\u5f84 Install path", ZuRealRect(40, 76, 400, 20), 14, ZuColor(51, 51, 51)},
    {L"C:\\Program Files\\Talvo\\Talvo 8", ZuRealRect(50, 108, 400, 20), 14, ZuColor(51, 51, 51)},
    {L"\u6d4f\u89c8...", ZuRealRect(488, 108, 60, 20), 14, ZuColor(51, 51, 51)},
    {L"\u5f00\u673a\u81ea\u52a8\u542f\u52a8 Start with Windows", ZuRealRect(64, 152, 300, 18), 13,
     ZuColor(51, 51, 51)},
    {L"\u521b\u5efa\u684c\u9762\u5feb\u6377\u65b9\u5f0f Desktop shortcut", ZuRealRect(64, 180, 300, 18), 13,
     ZuColor(51, 51, 51)},
    {L"\u8bf7\u5173\u95ed\u6b63\u5728\u8fd0\u884c\u7684 Talvo \u540e\u7ee7\u7eed\u3002",
     ZuRealRect(98, 302, 400, 40), 13, ZuColor(51, 51, 51)},
    {L"\u7acb\u5373\u5b89\u88c5", ZuRealRect(420, 387, 80, 18), 14, ZuColor(255, 255, 255)},
    {L"\u53d6\u6d88", ZuRealRect(520, 387, 60, 18), 14, ZuColor(255, 255, 255)},
};

struct Fill
{
    ZuRealRect rect;
    ZuColor color;
};

// The position in this table decides when a fill is drawn: entries 0 and 1 go right after the
// shadow, the others after all skins. The fourth is the filled part of the bar above it, 65% of
// 520, so 338 pixels wide.
const Fill kFills[] = {
    {ZuRealRect(8, 8, kWidth - 16, kHeight - 16), ZuColor(250, 250, 250)},
    {ZuRealRect(8, 8, kWidth - 16, 40), ZuColor(45, 140, 240)},
    {ZuRealRect(40, 262, kWidth - 80, 8), ZuColor(232, 232, 232)},
    {ZuRealRect(40, 262, (kWidth - 80) * 0.65, 8), ZuColor(45, 140, 240)},
    {ZuRealRect(40, 290, kWidth - 80, 60), ZuColor(255, 244, 214, 230)},
};

struct Skin
{
    // A pointer to member, because the table is a constant made before any image is loaded;
    // images.*s.image picks the picture at drawing time.
    ZuImage Images::*image;
    // Right and bottom name the last pixel inside, so 40 to 459 covers 420 pixels.
    ZuIntRect target;
    int margin;
    // False for the shadow, whose middle the panel fill covers.
    bool centre;
};

const Skin kSkins[] = {
    {&Images::shadow, ZuIntRect(0, 0, kWidth - 1, kHeight - 1), 12, false},
    {&Images::edit, ZuIntRect(40, 100, 459, 131), 6, true},
    {&Images::button, ZuIntRect(470, 100, 549, 131), 6, true},
};

struct Picture
{
    ZuImage Images::*image;
    int x, y, w, h;
};

const Picture kPictures[] = {
    {&Images::head, 20, 20, 16, 16},        {&Images::minimum, 536, 16, 28, 24},
    {&Images::close, 564, 16, 28, 24},      {&Images::checked, 40, 152, 16, 16},
    {&Images::unchecked, 40, 180, 16, 16},  {&Images::notice, 54, 304, 32, 32},
    {&Images::btnNormal, 408, 380, 80, 30}, {&Images::btnHover, 500, 380, 80, 30},
};

/// Nine-grid pieces of a skin, as (target, source) pairs of x, y, width, height: the painter's own algorithm
/// written out for the plain GDI+ side.
struct Piece
{
    // One width and height serve both target and source, so a piece is copied at its own size and
    // never stretched.
    int tx, ty, sx, sy, w, h;
};

// t is the target, W and H are the bitmap's size and m is the margin kept on all four sides.
void ninePieces(const ZuIntRect& t, int W, int H, int m, std::vector<Piece>& out)
{
    // Size of the bitmap's middle part, which is also the step of the loops below. The bitmap must
    // be larger than two margins each way, or the step would not be positive and the loops would
    // not end.
    const int e = W - 2 * m;
    const int q = H - 2 * m;
    // The four corners. A piece at t.right - m + 1 that is m wide ends exactly on t.right, as that
    // edge is inclusive.
    out.push_back({t.left, t.top, 0, 0, m, m});
    out.push_back({t.right - m + 1, t.top, W - m, 0, m, m});
    out.push_back({t.left, t.bottom - m + 1, 0, H - m, m, m});
    out.push_back({t.right - m + 1, t.bottom - m + 1, W - m, H - m, m, m});
    const int cw = t.width() - 2 * m;
    // Repeats the top and bottom strips across the gap between the corners and cuts the last one
    // to fit. For the edit skin, 420 wide with margin 6, the gap is 408; a bitmap 106 wide would
    // give steps of 94, so pieces at 0, 94, 188, 282 and 376, the last only 32 wide.
    for (int x = 0; x < cw; x += e)
    {
        const int w = std::min(e, cw - x);
        out.push_back({t.left + m + x, t.top, m, 0, w, m});
        out.push_back({t.left + m + x, t.bottom - m + 1, m, H - m, w, m});
    }
    // Left and right strips the same way downwards. The centre gets no piece; callers draw it if
    // the skin asks for it.
    const int ch = t.height() - 2 * m;
    for (int y = 0; y < ch; y += q)
    {
        const int h = std::min(q, ch - y);
        out.push_back({t.left, t.top + m + y, 0, m, m, h});
        out.push_back({t.right - m + 1, t.top + m + y, W - m, m, m, h});
    }
}

void paintSkins(ZuPainter& p, const Images& images)
{
    for (const Skin& s : kSkins)
    {
        const ZuImage& image = images.*s.image;
        p.drawBorderImage(s.target, image, ZuIntRect(s.margin, s.margin, s.margin, s.margin));
        if (s.centre)
        {
            const ZuIntSize size = image.size();
            // Stretches the middle of the bitmap over the middle of the target. Both rectangles
            // have inclusive edges, hence the extra - 1 on the source: a width of 20 with margin 6
            // covers columns 6 to 13.
            p.drawImageRect(
                ZuIntRect(s.target.left + s.margin, s.target.top + s.margin, s.target.right - s.margin,
                          s.target.bottom - s.margin),
                image, ZuIntRect(s.margin, s.margin, size.width - s.margin - 1, size.height - s.margin - 1));
        }
        // Recognises the shadow by its address in the table, which works only while s is a
        // reference and not a copy. The panel and title have to be filled here, over the shadow
        // and before the edit and the button are drawn on top of them.
        if (&s == &kSkins[0])
        {
            p.fillRect(kFills[0].rect, kFills[0].color);
            p.fillRect(kFills[1].rect, kFills[1].color);
        }
    }
}

void paintFills(ZuPainter& p)
{
    // Starts at 2 because paintSkins has drawn the first two.
    for (size_t i = 2; i < sizeof(kFills) / sizeof(kFills[0]); ++i)
        p.fillRect(kFills[i].rect, kFills[i].color);
    p.drawLine(ZuIntPoint(40, 220), ZuIntPoint(kWidth - 41, 220), ZuColor(220, 220, 220));
    // An outline one less than the fill in each direction: starting at x 40 with width 519, its
    // right line falls on 559, the last column of the 520-pixel bar.
    p.drawRect(ZuRealRect(40, 262, kWidth - 81, 7), ZuColor(200, 200, 200));
}

void paintImages(ZuPainter& p, const Images& images)
{
    for (const Picture& pic : kPictures)
        p.drawImage(pic.x, pic.y, pic.w, pic.h, images.*pic.image);
}

void paintTexts(ZuPainter& p)
{
    // One font object is changed from text to text. Its family stays at the default, while
    // paintPlain asks for SimSun by name; if the two differ, so will the pixels of the texts.
    ZuFont font;
    for (const Text& t : kTexts)
    {
        font.setPixelSize(t.size);
        font.setColor(t.color);
        p.drawText(t.rect, ZuString(t.text), font);
    }
}

// Later steps paint over earlier ones, so paintPlain has to keep this order for the frames to
// match. A drawing added to one side has to be added to the other as well.
void paintFramework(ZuPainter& p, const Images& images)
{
    paintSkins(p, images);
    paintFills(p);
    paintImages(p, images);
    paintTexts(p);
}

/// The same frame with GDI+ calls made directly on the graphics object.
void paintPlain(GpGraphics* g, const Images& images)
{
    // Reused for all skins, so its memory is kept from one to the next. Computing the pieces is
    // part of the timed plain frame, just as the painter has to work out its own.
    std::vector<Piece> pieces;
    for (const Skin& s : kSkins)
    {
        const ZuImage& image = images.*s.image;
        const ZuIntSize size = image.size();
        pieces.clear();
        ninePieces(s.target, size.width, size.height, s.margin, pieces);
        for (const Piece& piece : pieces)
            GdipDrawImageRectRectI(g, image.bitmap(), piece.tx, piece.ty, piece.w, piece.h, piece.sx,
                                   piece.sy, piece.w, piece.h, UnitPixel, nullptr, nullptr, nullptr);
        // Takes widths and heights where the painter takes edges: for the edit, 420 - 12 = 408
        // pixels, the same area as 46 to 453.
        if (s.centre)
            GdipDrawImageRectRectI(g, image.bitmap(), s.target.left + s.margin, s.target.top + s.margin,
                                   s.target.width() - 2 * s.margin, s.target.height() - 2 * s.margin,
                                   s.margin, s.margin, size.width - 2 * s.margin, size.height - 2 * s.margin,
                                   UnitPixel, nullptr, nullptr, nullptr);
        if (&s == &kSkins[0])
            for (int i = 0; i < 2; ++i)
            {
                // Made and deleted inside the frame, so the cost of the brush counts in the plain
                // figure.
                GpSolidFill* brush = nullptr;
                GdipCreateSolidFill(kFills[i].color.toArgb(), &brush);
                GdipFillRectangle(g, brush, kFills[i].rect.x, kFills[i].rect.y, kFills[i].rect.width,
                                  kFills[i].rect.height);
                GdipDeleteBrush(brush);
            }
    }
    for (size_t i = 2; i < sizeof(kFills) / sizeof(kFills[0]); ++i)
    {
        GpSolidFill* brush = nullptr;
        GdipCreateSolidFill(kFills[i].color.toArgb(), &brush);
        GdipFillRectangle(g, brush, kFills[i].rect.x, kFills[i].rect.y, kFills[i].rect.width,
                          kFills[i].rect.height);
        GdipDeleteBrush(brush);
    }
    // One pen for the separator line and the bar's outline; only its colour changes between them.
    GpPen* pen = nullptr;
    GdipCreatePen1(ZuColor(220, 220, 220).toArgb(), 1.0f, UnitWorld, &pen);
    GdipDrawLineI(g, pen, 40, 220, kWidth - 41, 220);
    GdipSetPenColor(pen, ZuColor(200, 200, 200).toArgb());
    GdipDrawRectangle(g, pen, 40, 262, kWidth - 81, 7);
    GdipDeletePen(pen);
    for (const Picture& pic : kPictures)
        GdipDrawImageRectI(g, (images.*pic.image).bitmap(), pic.x, pic.y, pic.w, pic.h);

    // The family and both fonts are created anew in every frame, so their cost is in the time
    // measured.
    GpFontFamily* family = nullptr;
    GdipCreateFontFamilyFromName(L"SimSun", nullptr, &family);
    GpFont* font13 = nullptr;
    GpFont* font14 = nullptr;
    GdipCreateFont(family, 13.0f, 0, UnitPixel, &font13);
    GdipCreateFont(family, 14.0f, 0, UnitPixel, &font14);
    GpStringFormat* generic = nullptr;
    GpStringFormat* format = nullptr;
    GdipStringFormatGetGenericDefault(&generic);
    // The generic format is shared by the whole process, so flags are set on a copy, and only the
    // copy is deleted below.
    GdipCloneStringFormat(generic, &format);
    GdipSetStringFormatFlags(format, 0x800);
    GpSolidFill* brush = nullptr;
    // The first colour is irrelevant, as the loop sets one before each text.
    GdipCreateSolidFill(0, &brush);
    for (const Text& t : kTexts)
    {
        // A copy, so that the alpha set on it does not alter the table, which the painter reads
        // too.
        ZuColor c = t.color;
        c.setAlpha(254);
        GdipSetSolidFillColor(brush, c.toArgb());
        const RectF layout(t.rect.x, t.rect.y, t.rect.width, t.rect.height);
        GdipDrawString(g, t.text, -1, t.size == 13 ? font13 : font14, &layout, format, brush);
    }
    GdipDeleteBrush(brush);
    GdipDeleteStringFormat(format);
    GdipDeleteFont(font13);
    GdipDeleteFont(font14);
    GdipDeleteFontFamily(family);
}

// Needs at least one value, as an empty vector would divide zero by zero.
double mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / static_cast<double>(v.size());
}
} // namespace

int main()
{
    // Has to come before any image is loaded or surface made, since those use GDI+ objects.
    if (!zuGdiplusStartup())
    {
        std::printf("zupainter_bench: GDI+ did not start\n");
        return 1;
    }
    {
        // The block around these objects ends before zuGdiplusShutdown, so images and stores are
        // destroyed while GDI+ is still running.
        Images images;
        images.shadow = ZuImage::load(ZuUrl("zugui:shadow.png"));
        images.head = ZuImage::load(ZuUrl("zugui:head.png"));
        images.minimum = ZuImage::load(ZuUrl("zugui:min_hover.png"));
        images.close = ZuImage::load(ZuUrl("zugui:close_hover.png"));
        images.edit = ZuImage::load(ZuUrl("zugui:edit_focus.png"));
        images.button = ZuImage::load(ZuUrl("zugui:button_normal.png"));
        images.checked = ZuImage::load(ZuUrl("zugui:checkbox_selected_normal.png"));
        images.unchecked = ZuImage::load(ZuUrl("zugui:checkbox_default_hover.png"));
        images.btnNormal = ZuImage::load(ZuUrl("zugui:btn_4word_normal.png"));
        images.btnHover = ZuImage::load(ZuUrl("zugui:btn_4word_hover.png"));
        images.notice = ZuImage::load(ZuUrl("zugui:icon_notice.png"));

        ZuBackingStore framework;
        framework.resize(kWidth, kHeight);
        ZuBackingStore plain; // its DIB and graphics, used through the flat API only
        plain.resize(kWidth, kHeight);

        // The same plain calls on a graphics made on the window's device context, the way a program without
        // the framework would start; GDI+ then goes through the device context on every call.
        ZuBackingStore dcStore;
        dcStore.resize(kWidth, kHeight);
        dcStore.begin();
        GpGraphics* dcGraphics = nullptr;
        GdipCreateFromHDC(dcStore.memoryDC(), &dcGraphics);
        // A graphics made from a device context starts with GDI+'s defaults, and paintPlain sets
        // no modes, so they are chosen here, once and outside the timing.
        GdipSetCompositingQuality(dcGraphics, CompositingQualityHighSpeed);
        GdipSetInterpolationMode(dcGraphics, InterpolationModeLowQuality);
        GdipSetTextRenderingHint(dcGraphics, TextRenderingHintAntiAliasGridFit);
        std::vector<double> dcMs;
        for (int i = 0; i < 10; ++i)
        {
            const double t0 = talvotest::benchMs();
            GdipGraphicsClear(dcGraphics, 0);
            paintPlain(dcGraphics, images);
            // GDI may hold calls back in a batch. Flushing before the clock is read charges them
            // to this frame and not to the next.
            GdiFlush();
            dcMs.push_back(talvotest::benchMs() - t0);
        }
        // Released before end(), while the device context it draws on is still in use.
        GdipDeleteGraphics(dcGraphics);
        dcStore.end();

        const int kFrames = 120;
        std::vector<double> frameworkMs;
        std::vector<double> plainMs;
        // Runs 125 times; rounds -5 to -1 fill caches and are not recorded, which leaves 120
        // samples per side.
        for (int i = -5; i < kFrames; ++i) // five warm-up frames each
        {
            double t0 = talvotest::benchMs();
            framework.begin();
            framework.eraseRect(ZuIntRect(), true);
            {
                // The inner block destroys the painter before end() is called, and whatever its
                // destructor does is counted in the frame.
                ZuPainter painter(&framework);
                paintFramework(painter, images);
            }
            framework.end();
            GdiFlush();
            // Ends the painter's time and starts the plain one, so nothing between the two frames
            // goes uncounted.
            double t1 = talvotest::benchMs();
            plain.begin();
            GpGraphics* g = plain.graphics();
            GdipGraphicsClear(g, 0);
            paintPlain(g, images);
            plain.end();
            GdiFlush();
            double t2 = talvotest::benchMs();
            if (i >= 0)
            {
                frameworkMs.push_back(t1 - t0);
                plainMs.push_back(t2 - t1);
            }
        }
        // The two frames must be the same picture for the comparison to mean anything.
        int differing = 0;
        // Each unequal pixel adds 1, up to 270000. Both stores still hold their last frame here,
        // so the check has to run before the loops below draw on them again.
        for (int i = 0; i < kWidth * kHeight; ++i)
            differing += framework.pixels()[i] != plain.pixels()[i];

        // Where a ZuPainter frame's time goes (the skins include the panel and title fills).
        struct Section
        {
            const char* name;
            std::vector<double> ms;
        };
        // The order has to match the lap calls below, and the first entry has to stay the clear,
        // as the ratio without clearing subtracts its median.
        Section sections[] = {{"clear", {}},
                              {"skins and the two large fills", {}},
                              {"small fills and lines", {}},
                              {"images", {}},
                              {"texts", {}}};
        // Separate frames for the breakdown, because the extra flushes and clock reads would
        // otherwise burden the main figures.
        for (int i = 0; i < 20; ++i)
        {
            framework.begin();
            ZuPainter painter(&framework);
            double t = talvotest::benchMs();
            // Closes one section and opens the next at the same instant: starting at 10.0, laps at
            // 10.4 and 12.0 record 0.4 and 1.6. The flush makes a section pay for its own batched
            // drawing.
            auto lap = [&](Section& section)
            {
                GdiFlush();
                const double t1 = talvotest::benchMs();
                section.ms.push_back(t1 - t);
                t = t1;
            };
            framework.eraseRect(ZuIntRect(), true);
            lap(sections[0]);
            paintSkins(painter, images);
            lap(sections[1]);
            paintFills(painter);
            lap(sections[2]);
            paintImages(painter, images);
            lap(sections[3]);
            paintTexts(painter);
            lap(sections[4]);
            framework.end();
        }

        // The plain side clears with GdipGraphicsClear, which Wine's GDI+ does pixel by pixel.
        std::vector<double> plainClearMs;
        plain.begin();
        for (int i = 0; i < 20; ++i)
        {
            const double t0 = talvotest::benchMs();
            GdipGraphicsClear(plain.graphics(), 0);
            GdiFlush();
            plainClearMs.push_back(talvotest::benchMs() - t0);
        }
        plain.end();

        // Medians are compared because a few frames disturbed by other programs barely move them;
        // the mean and the worst frame printed beside them show such disturbances.
        const double fw = talvotest::median(frameworkMs);
        const double pl = talvotest::median(plainMs);
        std::printf("full repaint of a 600x450 window (%d frames, milliseconds per frame)\n", kFrames);
        std::printf("  ZuPainter   median %7.3f  mean %7.3f  worst %7.3f\n", fw, mean(frameworkMs),
                    *std::max_element(frameworkMs.begin(), frameworkMs.end()));
        std::printf("  plain GDI+  median %7.3f  mean %7.3f  worst %7.3f\n", pl, mean(plainMs),
                    *std::max_element(plainMs.begin(), plainMs.end()));
        std::printf("  plain GDI+ through the device context (10 frames)  median %7.3f\n", talvotest::median(dcMs));
        // Below 1 the painter is the faster one: 5.5 ms against 5.0 ms gives 1.10 and meets the
        // goal.
        std::printf("  ratio ZuPainter / plain GDI+ (medians): %.2f (goal <= 1.20)\n", fw / pl);
        std::printf("  full repaint under 16 ms: %s\n", fw < 16.0 ? "yes" : "no");
        std::printf("  pixels that differ between the two frames: %d\n", differing);
        // Takes each side's own clearing time off before dividing. With 6 ms and 1 ms of clearing
        // against 7 ms and 3 ms, the ratio goes from 0.86 to 5 / 4 = 1.25, so a slow clear on the
        // plain side can hide a slower painter.
        std::printf("  of the plain frame, GdipGraphicsClear takes %.3f; without it the ratio is %.2f\n",
                    talvotest::median(plainClearMs), (fw - talvotest::median(sections[0].ms)) / (pl - talvotest::median(plainClearMs)));
        std::printf("one ZuPainter frame by part (20 frames, median milliseconds)\n");
        for (const Section& section : sections)
            std::printf("  %-32s %7.3f\n", section.name, talvotest::median(section.ms));
    }
    zuGdiplusShutdown();
    // Missed goals and differing pixels are only printed; the exit code is 1 solely when GDI+ does
    // not start.
    return 0;
}
