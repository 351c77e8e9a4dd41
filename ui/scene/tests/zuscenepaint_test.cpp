// Painting a scene into a bitmap, the repaint queue and the view, and the frame ticker of animated skins.

#include "../../foundation/tests/zupaintfixture.h"

#include "zubytearray.h"
#include "zuframeticker.h"
#include "zuimagecache.h"
#include "zutimer.h"
#include "zuwidgetitem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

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
