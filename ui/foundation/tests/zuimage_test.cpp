/*
 * Checks how pictures are loaded, shared and drawn: handles to the same URL point at one
 * reference-counted copy, which the cache also holds. The pictures come from fixture files, from
 * the built-in theme or from bytes a test registers under a dll URL, and drawing is judged by
 * reading single pixels back from a canvas. The cache is one shared instance, so what one test
 * loads may still be there for the next. The last test stops GDI+ and starts it again, since
 * decoding needs it running.
 */
#include "zudebugstream.h"
#include "zuimage.h"
#include "zuimagecache.h"
#include "zupaintfixture.h"
#include "zupainter.h"
#include "zuresourcelib.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
ZuUrl fixtureUrl(const char* name)
{
    return ZuUrl(zutest::fixture(name).c_str());
}

// Binary mode matters on Windows, where text mode would turn CR LF into LF and stop at a Ctrl-Z
// byte. A file that can't be opened gives an empty string, not an error.
std::string fileBytes(const char* name)
{
    std::ifstream in(zutest::fixture(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Publishes bytes as "dll:///imagetest/<name>".
void publish(const char* name, const std::string& bytes)
{
    // Owns the characters names[0] points at, so it has to be a named variable that lives through
    // the registration.
    const std::string full = std::string("imagetest/") + name;
    const char* names[] = {full.c_str()};
    const int sizes[] = {static_cast<int>(bytes.size())};
    ZuResourceMappingDLL::registerTable(1, names, reinterpret_cast<const unsigned char*>(bytes.data()),
                                        sizes);
}

TEST(ZuImageTest, SharesOneDecodedCopyPerUrl)
{
    const ZuImage a = ZuImage::load(fixtureUrl("images/grid30.png"));
    const ZuImage b = ZuImage::load(fixtureUrl("images/grid30.png"));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.data(), b.data());
    EXPECT_EQ(a.data()->refCount(), 3); // two handles and the cache
    {
        ZuImage c = a;
        EXPECT_EQ(a.data()->refCount(), 4);
        // Assigning an empty handle gives the reference back at once, before c leaves its scope:
        // the count falls from 4 to 3 here.
        c = ZuImage();
        EXPECT_EQ(a.data()->refCount(), 3);
    }
    EXPECT_EQ(a.size(), ZuIntSize(30, 30));
    EXPECT_EQ(a.frameCount(), 1);
    EXPECT_EQ(a.activeFrameDelay(), 0);
    // The key is the composed URL.
    EXPECT_TRUE(a.data()->key() == ZuUrl(zutest::fixture("images/grid30.png").c_str()).toString());

    // The theme is there without registration.
    const ZuImage shadow = ZuImage::load(ZuUrl("zugui:shadow.png"));
    EXPECT_EQ(shadow.size(), ZuIntSize(30, 30));
    // Its part under the window is clear; its outer ring is not (it takes the mouse for the resize border).
    EXPECT_TRUE(shadow.isClearIn(ZuIntRect(12, 12, 17, 17)));
    EXPECT_TRUE(shadow.isClearIn(ZuIntRect(8, 8, 21, 21)) == false); // the rounded corners show shadow
    // The same height passes once the corners are left out: columns 13 to 16 are clear from row 8
    // down to row 21.
    EXPECT_TRUE(shadow.isClearIn(ZuIntRect(13, 8, 16, 21)));
    EXPECT_FALSE(shadow.isClearIn(ZuIntRect(0, 0, 0, 0)));
    EXPECT_FALSE(a.isClearIn(ZuIntRect(0, 0, 0, 0)));   // opaque
    // The edges are inclusive: a picture 30 wide has columns 0 to 29, so a right edge of 30 is
    // already outside.
    EXPECT_FALSE(a.isClearIn(ZuIntRect(25, 25, 30, 30))); // leaves the picture
    EXPECT_FALSE(ZuImage().isClearIn(ZuIntRect(0, 0, 0, 0)));
}

TEST(ZuImageTest, MissingAndUndecodableResources)
{
    const ZuImage missing = ZuImage::load(ZuUrl("zugui:no_such.png"));
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.size(), ZuIntSize(0, 0));
    EXPECT_EQ(missing.frameCount(), 0);
    // A URL with no resource behind it leaves no entry, unlike the undecodable picture below,
    // whose failure is kept.
    EXPECT_FALSE(ZuImageCache::instance()->contains(ZuUrl("zugui:no_such.png").toString()));

    publish("bad.png", "this is not a picture");
    const ZuUrl bad("dll:///imagetest/bad.png");
    EXPECT_TRUE(ZuImage::load(bad).isNull());
    EXPECT_TRUE(ZuImageCache::instance()->contains(bad.toString())); // remembered as undecodable
    publish("bad.png", fileBytes("images/grid30.png"));
    EXPECT_TRUE(ZuImage::load(bad).isNull()); // not read again
}

TEST(ZuImageTest, CacheDecodesFilesByName)
{
    ZuImageCache* cache = ZuImageCache::instance();
    const std::string path = zutest::fixture("images/anim4.gif");
    const ZuString key(path.c_str());
    const ZuImage gif = cache->takeFile(key);
    ASSERT_FALSE(gif.isNull());
    EXPECT_EQ(gif.size(), ZuIntSize(6, 4));
    EXPECT_EQ(gif.frameCount(), 4);
    EXPECT_EQ(cache->takeFile(key).data(), gif.data());
    // By file name the rule differs from a missing URL: a file that isn't there is remembered as a
    // failure.
    const ZuString absent((path + ".absent").c_str());
    EXPECT_TRUE(cache->takeFile(absent).isNull());
    EXPECT_TRUE(cache->contains(absent));
}

TEST(ZuImageTest, AnimatedFrames)
{
    ZuImage gif = ZuImage::load(fixtureUrl("images/anim4.gif"));
    ASSERT_FALSE(gif.isNull());
    EXPECT_EQ(gif.frameCount(), 4);
    EXPECT_EQ(gif.activeFrame(), 0);
    EXPECT_EQ(gif.activeFrameDelay(), 100); // 10 hundredths of a second
    // The index wraps round the frame count instead of failing: 5 % 4 selects frame 1.
    gif.setActiveFrame(5);
    EXPECT_EQ(gif.activeFrame(), 1);
    EXPECT_EQ(gif.activeFrameDelay(), 200);
    gif.setActiveFrame(3);
    EXPECT_EQ(gif.activeFrameDelay(), 400);

    // The selected frame is the one drawn: frame 3 is yellow.
    zutest::Canvas c(6, 4);
    ZuPainter(&c.store).drawImage(0, 0, 6, 4, gif);
    EXPECT_EQ(c.at(2, 2), 0xFFFFFF00u);

    ZuImage png = ZuImage::load(fixtureUrl("images/grid30.png"));
    png.setActiveFrame(3); // a single frame: nothing happens
    EXPECT_EQ(png.activeFrame(), 0);
}

TEST(ZuImageTest, ClearedCacheKeepsHeldImagesDrawable)
{
    const ZuImage held = ZuImage::load(fixtureUrl("images/grid30.png"));
    // Comparing this address with the reloaded copy means something only because held keeps the
    // old data alive; freed memory could be handed out again at the same address.
    const ZuImageData* before = held.data();
    ZuImageCache::instance()->clear();
    EXPECT_FALSE(held.isNull());
    EXPECT_EQ(held.data()->refCount(), 1);
    zutest::Canvas c(30, 30);
    ZuPainter(&c.store).drawImage(0, 0, 30, 30, held);
    EXPECT_EQ(c.at(0, 0), 0xFF040480u);
    const ZuImage again = ZuImage::load(fixtureUrl("images/grid30.png"));
    EXPECT_NE(again.data(), before); // a new copy
    EXPECT_FALSE(again.isNull());
}

TEST(ZuImageTest, NoBitmapOutlivesGdiplus)
{
    const ZuImage held = ZuImage::load(fixtureUrl("images/anim4.gif"));
    ASSERT_FALSE(held.isNull());
    zuGdiplusShutdown();
    EXPECT_TRUE(held.isNull());
    EXPECT_EQ(held.size(), ZuIntSize(0, 0));
    // Without GDI+ nothing is decoded, and such a load is not remembered.
    EXPECT_TRUE(ZuImage::load(fixtureUrl("images/grid30.png")).isNull());
    ASSERT_TRUE(zuGdiplusStartup());
    // Loading the URL that just failed shows that the failure left no entry behind.
    EXPECT_FALSE(ZuImage::load(fixtureUrl("images/grid30.png")).isNull());
    EXPECT_FALSE(ZuImage::load(fixtureUrl("images/anim4.gif")).isNull());
}
} // namespace
