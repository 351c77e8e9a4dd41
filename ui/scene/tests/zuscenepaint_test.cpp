// Painting a scene into a bitmap, the repaint queue and the view, and the frame ticker of animated skins.

#include "../../foundation/tests/zupaintfixture.h"

#include "../../foundation/tests/zutestpump.h"

#include "zubytearray.h"
#include "zudebugstream.h"
#include "zudefaulthandlers.h"
#include "zudrawableitems.h"
#include "zuframeticker.h"
#include "zuanimation.h"
#include "zutickcount.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zuimagecache.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zupainter.h"
#include "zupaintevents.h"
#include "zutimer.h"
#include "zuwidgetitem.h"
#include "zuwinevents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

ZuImage fixtureImage(const char* name)
{
    return ZuImage::load(ZuUrl(zutest::fixture(name).c_str()));
}

// The four-frame fixture (delays 100, 200, 300 and 400 ms) with every delay set to 0.
ZuImage gifWithoutDelays()
{
    std::ifstream in(zutest::fixture("images/anim4.gif").c_str() + 2, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int patched = 0;
    for (size_t i = 0; i + 5 < bytes.size(); ++i)
        if (bytes[i] == '\x21' && bytes[i + 1] == '\xF9' && bytes[i + 2] == '\x04')
        {
            bytes[i + 4] = bytes[i + 5] = 0;
            ++patched;
        }
    EXPECT_EQ(patched, 4);
    return ZuImageCache::instance()->take(ZuString("zero-delay.gif"), ZuByteArray(bytes.data(), int(bytes.size())));
}

struct CountingFrame : ZuGraphicsFrameItem
{
    int frames = 0;
    void nextAnimationFrame() override
    {
        ++frames;
        ZuGraphicsFrameItem::nextAnimationFrame();
    }
};

// A rectangle item of a chosen colour that counts its draws; `spill` paints that far beyond its rectangle.
struct Swatch : ZuGraphicsRectItem
{
    Swatch(ZuGraphicsItem* parent, ZuGraphicsScene* scene, const ZuRealRect& geometry, const ZuColor& color)
        : ZuGraphicsRectItem(parent, scene)
    {
        m_color = color;
        setGeometry(geometry);
    }
    void draw(ZuPainter* painter) override
    {
        ++draws;
        if (spill)
        {
            const ZuRealRect r = localRect();
            painter->fillRect(ZuRealRect(-spill, -spill, r.width + 2 * spill, r.height + 2 * spill), m_color);
        }
        else
            ZuGraphicsRectItem::draw(painter);
    }
    int draws = 0;
    double spill = 0;
};

const ZuColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 255, 0), kYellow(255, 255, 0), kMagenta(255, 0, 255),
    kBlack(0, 0, 0);

// Premultiplied ARGB from straight channels in 0..1.
uint32_t argb(double a, double r, double g, double b)
{
    auto c = [](double v) { return static_cast<uint32_t>(v * 255.0 + 0.5); };
    return c(a) << 24 | c(r * a) << 16 | c(g * a) << 8 | c(b * a);
}

// Whether every channel is within `tolerance` of the expected one.
bool within(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Compares every pixel of the canvas with expected(x, y); reports the first few that differ.
void expectPixels(const zutest::Canvas& canvas, int width, int height,
                  const std::function<uint32_t(int, int)>& expected)
{
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!within(canvas.at(x, y), expected(x, y)) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << canvas.at(x, y) << " expected "
                              << expected(x, y);
    EXPECT_EQ(wrong, 0);
}

std::vector<ZuIntRect> g_invalidated;
void recordInvalidate(ZuGraphicsView*, const ZuIntRect& rect)
{
    g_invalidated.push_back(rect);
}

std::vector<std::wstring> g_debugLines;
void recordDebug(const wchar_t* text)
{
    g_debugLines.push_back(text);
}

// A scene with the default handlers and a view of width x height whose invalidations are recorded.
struct ViewedScene
{
    ViewedScene(int width, int height) : view(&scene, nullptr, nullptr)
    {
        scene.setEventHandler(new ZuDefaultSceneEventHandler(&scene));
        view.setEventHandler(new ZuDefaultViewEventHandler(&view));
        view.setVisibleSceneRect(ZuRealRect(0, 0, width, height));
        view.setViewportRect(ZuRealRect(0, 0, width, height));
        view.setInvalidateHook(&recordInvalidate);
        g_invalidated.clear();
    }
    void moveTo(int x, int y)
    {
        ZuMouseMoveEvent move;
        move.setViewPoint(ZuIntPoint(x, y));
        view.sendEvent(&move);
    }
    // Delivers the repaints of the set-up and paints them, as the window would: nothing is pending after.
    void settle()
    {
        scene.flushUpdates();
        const ZuRealRect visible = view.visibleSceneRect();
        zutest::Canvas scratch(int(visible.width), int(visible.height));
        paint(scratch, ZuRealRect());
        g_invalidated.clear();
    }
    void paint(zutest::Canvas& canvas, const ZuRealRect& exposed)
    {
        ZuPainter painter(&canvas.store);
        ZuPaintEvent event;
        event.setPainter(&painter);
        event.setExposedRect(exposed);
        view.sendEvent(&event);
        EXPECT_TRUE(event.isAccepted());
    }

    ZuGraphicsScene scene;
    ZuGraphicsView view;
};

} // namespace

TEST(ZuFrameTicker, AnimatesTheShownImageAtItsFrameDelays)
{
    ZuFrameTicker* ticker = ZuFrameTicker::instance();
    ZuImage gif = fixtureImage("images/anim4.gif");
    ASSERT_EQ(gif.frameCount(), 4);
    gif.setActiveFrame(0);
    {
        ZuGraphicsFrameItem frame;
        frame.setLayerImage(0, gif);
        EXPECT_TRUE(ticker->isScheduled(&frame));
        EXPECT_EQ(ticker->remaining(&frame), 100);
        EXPECT_EQ(ticker->currentInterval(), 100);
        ticker->tick();
        EXPECT_EQ(gif.activeFrame(), 1); // the layer shares the image: it shows the new frame
        EXPECT_EQ(ticker->remaining(&frame), 200);
        EXPECT_EQ(ticker->currentInterval(), 200);
        if (ticker->timer()->isActive())
        {
            EXPECT_EQ(ticker->timer()->interval(), 200);
        }

        // A still focus image stops the animation while focused, also when hovered; pressed wins over focus.
        frame.setLayerImage(3, fixtureImage("images/grid30.png"));
        frame.setLayerImage(1, gif);
        frame.setHoverState(true);
        EXPECT_TRUE(ticker->isScheduled(&frame));
        frame.setFocusState(true);
        EXPECT_FALSE(ticker->isScheduled(&frame));
        EXPECT_EQ(frame.currentImage().data(), frame.layer(3)->image().data());
        frame.setLayerImage(2, gif);
        frame.setPressedState(true);
        EXPECT_TRUE(ticker->isScheduled(&frame));
        frame.setPressedState(false);
        EXPECT_FALSE(ticker->isScheduled(&frame));
    }
    ticker->tick();
    EXPECT_EQ(ticker->currentInterval(), 2147483647); // no animated item is left
}

namespace
{
uint64_t g_now = 1000;
uint64_t testClock()
{
    return g_now;
}
} // namespace

// The hover layer fades in over 150 ms and out over 380 ms; leaving in mid-fade stops the running fade and
// starts the new one from its own fixed start value.
TEST(ZuGraphicsFrameItem, ASecondStateChangeRestartsTheFade)
{
    const ZuTickSource old = zuSetTickSource(&testClock);
    ZuAnimationDriver* driver = ZuAnimationDriver::instance();
    driver->onStartTimer();
    ZuGraphicsFrameItem frame;
    frame.setLayerImage(0, ZuImage::load(ZuUrl("zugui:button_normal.png")));
    frame.setLayerImage(1, ZuImage::load(ZuUrl("zugui:button_hover.png")));
    ZuGraphicsItem* hover = frame.layer(1);
    ASSERT_FALSE(hover->isVisible());
    frame.setHoverState(true);
    EXPECT_TRUE(hover->isVisible());
    EXPECT_DOUBLE_EQ(hover->opacity(), 0.0);
    driver->onStartTimer();
    g_now += 75;
    driver->tick();
    const double midway = hover->opacity();
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    frame.setHoverState(false);
    EXPECT_DOUBLE_EQ(hover->opacity(), 1.0); // the fade out starts from 1, not from where the fade in was
    driver->onStartTimer();
    EXPECT_EQ(driver->runningCount(), 1);
    g_now += 379;
    driver->tick();
    EXPECT_GT(hover->opacity(), 0.0);
    g_now += 1;
    driver->tick();
    EXPECT_DOUBLE_EQ(hover->opacity(), 0.0);
    EXPECT_TRUE(hover->isVisible()); // stays shown at opacity 0
    EXPECT_EQ(driver->runningCount(), 0);
    driver->onStartTimer();
    zuSetTickSource(old);
}

TEST(ZuFrameTicker, FramesWithoutDelayAdvanceOneRoundAndAreNotScheduled)
{
    const ZuImage gif = gifWithoutDelays();
    ASSERT_EQ(gif.frameCount(), 4);
    CountingFrame frame;
    frame.setLayerImage(0, gif);
    EXPECT_EQ(frame.frames, 4);
    EXPECT_EQ(gif.activeFrame(), 0);
    EXPECT_FALSE(ZuFrameTicker::instance()->isScheduled(&frame));
}

// Overlapping items: opacity multiplies down the tree, a clipping parent cuts its child, an item without
// content is not drawn itself, and a disabled item goes through an offscreen layer of its own size.
TEST(ZuScenePainting, OpacityClippingAndOffscreenLayersPixelByPixel)
{
    ZuGraphicsScene scene;
    new Swatch(nullptr, &scene, ZuRealRect(0, 0, 20, 20), kRed);
    Swatch* translucent = new Swatch(nullptr, &scene, ZuRealRect(10, 0, 20, 20), kBlue);
    translucent->setOpacity(0.5);
    translucent->setZOrder(1);
    Swatch* child = new Swatch(translucent, nullptr, ZuRealRect(10, 10, 10, 10), kGreen);
    child->setOpacity(0.5); // 0.25 on the scene
    Swatch* clipper = new Swatch(nullptr, &scene, ZuRealRect(30, 0, 10, 10), kBlack);
    clipper->setItemFlags(ZuGraphicsItem::ItemClipsChildren | ZuGraphicsItem::ItemHasNoContent, true);
    clipper->setZOrder(2);
    new Swatch(clipper, nullptr, ZuRealRect(2, 0, 20, 20), kYellow);
    Swatch* disabled = new Swatch(nullptr, &scene, ZuRealRect(40, 10, 10, 10), kMagenta);
    disabled->spill = 5; // drawn directly it would cover 35..54 x 5..24
    disabled->setEnabled(false);
    disabled->setZOrder(3);

    zutest::Canvas canvas(55, 25);
    {
        ZuPainter painter(&canvas.store);
        scene.drawItems(&painter, nullptr, ZuRealRect(0, 0, 55, 25));
    }
    const uint32_t red = argb(1, 1, 0, 0), blueHalf = argb(0.5, 0, 0, 1);
    const uint32_t redUnderBlue = argb(1, 0.5, 0, 0.5);
    // Green at 0.25 over blue at 0.5: alpha 0.625, green 0.25, blue 0.375 (premultiplied).
    const uint32_t greenOverBlue = 0x9Fu << 24 | 0x00u << 16 | 0x40u << 8 | 0x60u;
    expectPixels(canvas, 55, 25,
                 [&](int x, int y) -> uint32_t
                 {
                     if (y >= 20)
                         return 0;
                     if (x < 10)
                         return red;
                     if (x < 20)
                         return redUnderBlue;
                     if (x < 30)
                         return y >= 10 ? greenOverBlue : blueHalf;
                     if (x < 40)
                         return y < 10 && x >= 32 ? argb(1, 1, 1, 0) : 0; // clipped child; no parent content
                     if (x < 50)
                         return y >= 10 ? argb(1, 1, 0, 1) : 0; // the layer cut the spill
                     return 0;
                 });
    EXPECT_EQ(clipper->draws, 0);
    EXPECT_EQ(disabled->draws, 1);
}

// A hover change repaints the two items it concerns and nothing else: one flush gives one invalidation of
// their rectangles, and painting that exposed rectangle draws only what lies in it.
TEST(ZuScenePainting, AHoverChangeRepaintsOnlyTheDirtyArea)
{
    ViewedScene s(100, 40);
    Swatch* a = new Swatch(nullptr, &s.scene, ZuRealRect(0, 0, 20, 20), kRed);
    Swatch* b = new Swatch(nullptr, &s.scene, ZuRealRect(50, 0, 20, 20), kBlue);
    Swatch* strip = new Swatch(nullptr, &s.scene, ZuRealRect(0, 25, 100, 10), kGreen);
    for (Swatch* item : {a, b, strip})
    {
        item->setEventHandler(new ZuDefaultItemEventHandler(item));
        item->setItemFlags(ZuGraphicsItem::ItemAcceptsHover, true);
    }
    strip->setItemFlags(ZuGraphicsItem::ItemAcceptsHover, false);
    s.settle();

    s.moveTo(5, 5);
    EXPECT_EQ(s.scene.hoverItem(), a);
    EXPECT_TRUE(s.scene.isUpdatePending());
    s.scene.flushUpdates();
    ASSERT_EQ(g_invalidated.size(), 1u);
    EXPECT_EQ(g_invalidated[0], ZuIntRect(0, 0, 19, 19));

    s.moveTo(55, 5); // a leaves, b enters: one flush for both
    s.scene.flushUpdates();
    ASSERT_EQ(g_invalidated.size(), 2u);
    EXPECT_EQ(g_invalidated[1], ZuIntRect(0, 0, 69, 19)); // the pending rectangle unites both
    EXPECT_EQ(s.view.pendingUpdateRect(), ZuIntRect(0, 0, 69, 19));

    zutest::Canvas canvas(100, 40);
    {
        ZuPainter painter(&canvas.store);
        painter.fillRect(ZuRealRect(0, 0, 100, 40), kBlack);
    }
    for (Swatch* item : {a, b, strip})
        item->draws = 0;
    s.paint(canvas, ZuRealRect::fromIntRect(s.view.pendingUpdateRect()));
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    EXPECT_EQ(strip->draws, 0);
    EXPECT_TRUE(s.view.pendingUpdateRect().isNull());
    expectPixels(canvas, 100, 40,
                 [&](int x, int y) -> uint32_t
                 {
                     if (y < 20 && x < 20)
                         return argb(1, 1, 0, 0);
                     if (y < 20 && x >= 50 && x < 70)
                         return argb(1, 0, 0, 1);
                     return argb(1, 0, 0, 0); // untouched, or outside every item inside the exposed rectangle
                 });
}

// Requests within one batch are delivered by one flush; a request for the whole scene collapses the batch
// and is delivered by the timer even when nothing else asked (it used to wait for some other request).
TEST(ZuScenePainting, TheRepaintQueueBatchesAndCollapses)
{
    ViewedScene s(200, 100);
    new Swatch(nullptr, &s.scene, ZuRealRect(0, 0, 200, 100), kRed);
    s.settle();
    s.scene.invalidate(ZuRealRect(10, 10, 5, 5));
    s.scene.invalidate(ZuRealRect(40, 20, 5, 5));
    EXPECT_EQ(s.scene.pendingRects().count(), 2);
    s.scene.flushUpdates();
    ASSERT_EQ(g_invalidated.size(), 1u);
    EXPECT_EQ(g_invalidated[0], ZuIntRect(10, 10, 44, 24));

    s.scene.invalidate(ZuRealRect(10, 10, 5, 5));
    s.scene.invalidate(ZuRealRect(-10, -10, 300, 300));
    s.scene.invalidate(ZuRealRect(40, 20, 5, 5)); // ignored: the whole scene is already coming
    EXPECT_EQ(s.scene.pendingRects().count(), 1);
    s.scene.flushUpdates();
    ASSERT_EQ(g_invalidated.size(), 2u);
    EXPECT_EQ(g_invalidated[1], ZuIntRect(0, 0, 199, 99));

    // The whole scene alone, left to the timer.
    s.settle();
    s.scene.invalidate(ZuRealRect(0, 0, 200, 100));
    EXPECT_TRUE(s.scene.isUpdatePending());
    EXPECT_TRUE(zuPumpUntil([&] { return !s.scene.isUpdatePending(); }));
    ASSERT_EQ(g_invalidated.size(), 1u);
    EXPECT_EQ(g_invalidated[0], ZuIntRect(0, 0, 199, 99));
}

// The view: two flushes before a paint unite their rectangles; a partial paint inside the pending rectangle
// is widened to all of it (with the two debug lines); a full paint draws exactly the view; a resize refits
// the view, keeps the mapping the identity, leaves the hovered items but the outermost and clears focus.
TEST(ZuGraphicsView, PendingRectWideningResizeAndMapping)
{
    ViewedScene s(100, 40);
    Swatch* left = new Swatch(nullptr, &s.scene, ZuRealRect(0, 0, 50, 40), kRed);
    Swatch* right = new Swatch(nullptr, &s.scene, ZuRealRect(50, 0, 50, 40), kBlue);
    s.settle();
    s.scene.invalidate(ZuRealRect(5, 5, 10, 10));
    s.scene.flushUpdates();
    s.scene.invalidate(ZuRealRect(60, 20, 10, 10));
    s.scene.flushUpdates();
    EXPECT_EQ(s.view.pendingUpdateRect(), ZuIntRect(5, 5, 69, 29));

    const ZuDebugStream::DebuggerOutput old = ZuDebugStream::setDebuggerOutput(&recordDebug);
    g_debugLines.clear();
    zutest::Canvas canvas(100, 40);
    left->draws = right->draws = 0;
    s.paint(canvas, ZuRealRect(6, 6, 4, 4)); // a part of the pending rectangle
    ZuDebugStream::setDebuggerOutput(old);
    ASSERT_EQ(g_debugLines.size(), 2u);
    EXPECT_NE(g_debugLines[0].find(L"hi jack"), std::wstring::npos);
    EXPECT_EQ(right->draws, 1); // widened to reach the right item
    EXPECT_TRUE(within(canvas.at(69, 29), argb(1, 0, 0, 1)));
    EXPECT_EQ(canvas.at(70, 29), 0u);
    EXPECT_EQ(canvas.at(4, 4), 0u);

    zutest::Canvas full(100, 40);
    s.paint(full, ZuRealRect());
    expectPixels(full, 100, 40, [](int x, int) { return x < 50 ? argb(1, 1, 0, 0) : argb(1, 0, 0, 1); });

    // Resize.
    Swatch* inner = new Swatch(right, nullptr, ZuRealRect(0, 0, 10, 10), kGreen);
    for (Swatch* item : {right, inner})
        item->setItemFlags(ZuGraphicsItem::ItemAcceptsHover | ZuGraphicsItem::ItemFocusable, true);
    s.moveTo(55, 5);
    EXPECT_EQ(s.scene.hoverItem(), inner);
    s.scene.setFocusItem(inner, ZuGraphicsScene::OtherReason);
    ZuResizeEvent resize(0, ZuRealSize(320, 260), ZuRealSize(300, 200));
    s.view.sendEvent(&resize);
    EXPECT_EQ(s.view.visibleSceneRect(), ZuRealRect(0, 0, 300, 200));
    EXPECT_EQ(s.view.viewportRect(), ZuRealRect(0, 0, 300, 200));
    EXPECT_EQ(s.view.mapToScene(ZuIntPoint(123, 45)), ZuIntPoint(123, 45));
    EXPECT_EQ(s.view.mapRectFromScene(ZuRealRect(1, 2, 3, 4)), ZuRealRect(1, 2, 3, 4));
    auto* handler = static_cast<ZuDefaultViewEventHandler*>(s.view.eventHandler());
    ASSERT_EQ(handler->hoverChain().count(), 1);
    EXPECT_EQ(handler->hoverChain().at(0), right);
    EXPECT_EQ(s.scene.focusItem(), nullptr);
}

// Drawable items: text items take the size of their measured text (a colour change keeps it); a nine-grid
// the size of its image draws the image once, unscaled, margins or not; a larger one keeps its corners
// unscaled and, without the centre, leaves the middle empty.
TEST(ZuDrawableItems, TextSizesAndNineGrids)
{
    ZuGraphicsSimpleTextItem text;
    text.setPixelSize(14);
    text.setText(ZuString("Install path"));
    const ZuRealRect measured = text.localRect();
    EXPECT_EQ(measured, text.font().boundingRect(ZuString("Install path")));
    EXPECT_GT(measured.width, 0);
    text.setColor(ZuColor(255, 0, 0));
    EXPECT_EQ(text.localRect(), measured);
    text.setText(ZuString("Install path, longer"));
    EXPECT_GT(text.localRect().width, measured.width);

    const ZuImage image = fixtureImage("images/grid30.png");
    ASSERT_FALSE(image.isNull());
    const ZuIntSize size = image.size();
    zutest::Canvas reference(size.width, size.height);
    ZuPainter(&reference.store).drawImage(0, 0, size.width, size.height, image);

    ZuGraphicsScene scene;
    ZuGraphicsMarginsPixmapItem* same = new ZuGraphicsMarginsPixmapItem();
    scene.addItem(same);
    same->setImage(image);
    same->setMargins(ZuIntRect(7, 7, 7, 7));
    EXPECT_EQ(same->localRect(), ZuRealRect(0, 0, size.width, size.height));
    zutest::Canvas canvas(size.width, size.height);
    {
        ZuPainter painter(&canvas.store);
        scene.drawItems(&painter, nullptr, ZuRealRect(0, 0, size.width, size.height));
    }
    expectPixels(canvas, size.width, size.height, [&](int x, int y) { return reference.at(x, y); });

    same->setGeometry(ZuRealRect(0, 0, 2 * size.width, 2 * size.height));
    same->setDrawCenter(false);
    zutest::Canvas big(2 * size.width, 2 * size.height);
    {
        ZuPainter painter(&big.store);
        scene.drawItems(&painter, nullptr, ZuRealRect(0, 0, 2 * size.width, 2 * size.height));
    }
    const int w = 2 * size.width, h = 2 * size.height;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
        {
            EXPECT_EQ(big.at(x, y), reference.at(x, y));
            EXPECT_EQ(big.at(w - 7 + x, h - 7 + y), reference.at(size.width - 7 + x, size.height - 7 + y));
        }
    for (int y = 7; y < h - 7; y += 5)
        for (int x = 7; x < w - 7; x += 5)
            EXPECT_EQ(big.at(x, y), 0u) << x << "," << y;
}

// A text item sizes itself to what it draws, for a family that is installed and for one that is not (drawn
// and measured in the fallback face): every drawn pixel lies inside the item's box, and the box is no wider than
// the ink plus the font's side bearings.
TEST(ZuDrawableItems, TextItemsHoldEveryPixelTheyDraw)
{
    for (const wchar_t* family : {L"SimSun", L"No Such Family 123"})
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(family)));
        ZuGraphicsScene scene;
        auto* text = new ZuGraphicsSimpleTextItem();
        scene.addItem(text);
        text->setFont(ZuFont(ZuString(family)));
        text->setPixelSize(16);
        text->setText(ZuString(L"Install path, gjy"));
        text->setPosition(10, 10);
        const ZuRealRect box = text->sceneRect();
        ASSERT_GT(box.width, 40);
        ASSERT_GT(box.height, 8);
        const int w = 300, h = 60;
        zutest::Canvas canvas(w, h);
        {
            ZuPainter painter(&canvas.store);
            scene.drawItems(&painter, nullptr, ZuRealRect(0, 0, w, h));
        }
        int drawn = 0, outside = 0, right = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (zutest::alphaOf(canvas.at(x, y)) == 0)
                    continue;
                ++drawn;
                right = std::max(right, x + 1);
                const bool inside = x >= std::floor(box.x) && x < std::ceil(box.x + box.width) &&
                                    y >= std::floor(box.y) && y < std::ceil(box.y + box.height);
                if (!inside && ++outside <= 5)
                    ADD_FAILURE() << "drawn at " << x << "," << y << " outside " << box.x << "," << box.y << " "
                                  << box.width << "x" << box.height;
            }
        EXPECT_GT(drawn, 50);
        EXPECT_EQ(outside, 0);
        EXPECT_LT(box.x + box.width - right, box.height) << "the box runs far past the ink";
    }
}

// Focus goes nowhere when asked for a hidden or disabled item; deleting the focus item empties every
// tracked slot that holds it; two hit tests at one point between mouse events share the cached answer.
TEST(ZuGraphicsScene, FocusSlotsAndTheHitCache)
{
    ZuGraphicsScene scene;
    ZuGraphicsItem* a = new ZuGraphicsItem(nullptr, &scene);
    ZuGraphicsItem* b = new ZuGraphicsItem(nullptr, &scene);
    for (ZuGraphicsItem* item : {a, b})
    {
        item->setGeometry(ZuRealRect(0, 0, 20, 20));
        item->setItemFlags(ZuGraphicsItem::ItemFocusable, true);
    }
    scene.setFocusItem(a, ZuGraphicsScene::OtherReason);
    EXPECT_EQ(scene.focusItem(), a);
    b->setVisible(false);
    scene.setFocusItem(b, ZuGraphicsScene::OtherReason);
    EXPECT_EQ(scene.focusItem(), nullptr);
    scene.setFocusItem(a, ZuGraphicsScene::OtherReason);
    b->setVisible(true);
    b->setEnabled(false);
    scene.setFocusItem(b, ZuGraphicsScene::OtherReason);
    EXPECT_EQ(scene.focusItem(), nullptr);
    EXPECT_FALSE(scene.sceneFlags() & ZuGraphicsScene::HasFocusItem);

    b->setEnabled(true);
    scene.setFocusItem(b, ZuGraphicsScene::OtherReason);
    scene.setTrackedItem(ZuGraphicsScene::HoverItem, b);
    scene.setTrackedItem(ZuGraphicsScene::PressTarget, b);
    const ZuItemList first = scene.itemsAtPoint(ZuIntPoint(5, 5));
    EXPECT_EQ(scene.itemsAtPoint(ZuIntPoint(5, 5)).constVector().data(), first.constVector().data());
    delete b;
    for (int slot = 0; slot < ZuGraphicsScene::TrackedCount; ++slot)
        EXPECT_NE(scene.trackedItem(slot), b) << slot;
    EXPECT_FALSE(scene.sceneFlags() & ZuGraphicsScene::HasFocusItem);
    const ZuItemList after = scene.itemsAtPoint(ZuIntPoint(5, 5));
    EXPECT_EQ(after.count(), 1);
    EXPECT_EQ(after.at(0), a);
}
