// Video frames reaching pages: as image values of their own size over their own pixels (no copy), held by every
// page that keeps them and released exactly once when the last lets go; in both forms of the event; and never
// through a handle nobody registered.
#include "commandutil.h"
#include "fakev8/fakev8.h"
#include "hostglobals.h"
#include "include/cef_testing.h"
#include "jsbridge.h"
#include "msghandlerregistry.h"
#include "pageorigin.h"
#include "videoframes.h"
#include "windowmgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// A frame of the test: pixels whose value tells their place, and a count of its releases.
struct TestFrame
{
    // `pixels` is built from the constructor's own parameters, and the cast to `size_t` comes
    // before the multiplication, so the product isn't computed in `int`.
    TestFrame(int w, int h) : width(w), height(h), pixels(size_t(w) * h)
    {
        // The top byte is 0xFF throughout and the lower three vary with the place: k = 0 gives
        // 0xFF000000, k = 1 gives 0xFF9E3779. A read at a wrong offset therefore shows up as a
        // wrong value.
        for (size_t k = 0; k < pixels.size(); ++k)
            pixels[k] = 0xFF000000u | uint32_t(k * 2654435761u >> 8);
    }
    // Registers the pixels without copying them and returns the handle, or 0 when refused. The
    // frame points into this object and its release writes to it, so the object must stay in place
    // until the release has run.
    int add(uint32_t uid = 7)
    {
        videoframes::Frame f;
        f.pixels = pixels.data();
        f.width = width;
        f.height = height;
        f.uid = uid;
        f.yDataPerRow = width;
        f.uDataPerRow = f.vDataPerRow = width / 2;
        f.yuvWidth = width;
        f.yuvHeight = height;
        f.release = [this] { ++released; };
        return videoframes::add(std::move(f));
    }
    // The byte the page reads at (x, y), channel c, as the image shows the pixel's bytes in memory order.
    int byteAt(int x, int y, int c) const
    {
        // Channel 0 is the lowest byte, which comes first in memory on a little-endian machine.
        // For 0xFF9E3779 the channels read 0x79, 0x37, 0x9E, 0xFF.
        return int((pixels[size_t(y) * width + x] >> (8 * c)) & 0xFF);
    }
    int width, height;
    std::vector<uint32_t> pixels;
    int released = 0;
};

// Gives each test two pages of one browser, with the bridge installed in both. Script and
// collection run on the renderer thread while the test body waits for them on its own.
class Frames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_exitFlag = false;
        // The id must be that of the browser created below.
        pageorigin::setBrowserOrigins(7, {L"http://127.0.0.1"});
        fakev8::onRenderer([&] {
            browser = new fakev8::Browser(7);
            for (auto& page : pages)
            {
                page = fakev8::page(browser.get());
                JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, page.get());
            }
        });
    }
    // The locals of a test body are destroyed before this runs, so a test has to see its frames
    // released itself; a release from here would write to a dead `TestFrame`.
    void TearDown() override
    {
        fakev8::onRenderer([&] {
            for (auto& page : pages)
            {
                JsBridge::getInstance()->onContextReleased(page.get());
                page = nullptr;
            }
            CefTestCollectGarbage();
        });
        MsgHandlerRegistry::getInstance()->clear(true);
    }
    // Runs page script in page `p` on the renderer thread; its value as text.
    std::string eval(int p, const std::string& code)
    {
        // Gives "threw " and the message on an exception, the text of a string, or a dump of a
        // value that has no text. An empty string stays empty.
        std::string out;
        fakev8::onRenderer([&] {
            CefRefPtr<CefV8Value> value;
            CefRefPtr<CefV8Exception> exception;
            if (!pages[p]->Eval(code, value, exception))
                out = "threw " + (exception ? exception->GetMessage().ToString() : std::string());
            else
                out = value ? value->GetStringValue().ToString() : "";
            if (out.empty() && value && !value->IsString())
                out = fakev8::dump(value);
        });
        return out;
    }
    // The page keeps every object its callback gets in `got`.
    void subscribe(int p)
    {
        // `got` is a global of the page, so later `eval` calls see it, and it keeps the images
        // alive until it is cleared.
        eval(p, "var got = []; dataRequest({command: 'talvo.event.video.onplay', onCallbackDo: function(e) { got.push(e); }});");
    }
    // Listeners run on the renderer thread; the flush makes sure they are done before the test
    // looks at `got`.
    void fire(CefRefPtr<CefListValue> list, int handle)
    {
        videoframes::fire(handle, list);
        ASSERT_TRUE(CefTestFlushThread(TID_RENDERER));
    }
    // The short form of the event: one item, with size and uid left to the frame.
    static CefRefPtr<CefListValue> handleOnly(int handle)
    {
        CefRefPtr<CefListValue> list = CefListValue::Create();
        list->SetInt(0, handle);
        return list;
    }
    void collect()
    {
        fakev8::onRenderer([] { CefTestCollectGarbage(); });
    }

    CefRefPtr<fakev8::Browser> browser;
    CefRefPtr<CefV8Context> pages[2];
};
} // namespace

TEST_F(Frames, AFrameReachesThePageAsAnImageOfItsSizeOverItsOwnPixels)
{
    for (auto size : {std::pair<int, int>{640, 480}, std::pair<int, int>{1920, 1080}})
    {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        TestFrame frame(size.first, size.second);
        // This uid is above the largest signed 32-bit value, 2147483647, so it would turn negative
        // if it were passed on as an `int`.
        const int handle = frame.add(4000000000u);
        ASSERT_GT(handle, 0);
        subscribe(0);
        fire(handleOnly(handle), handle);
        ASSERT_EQ(eval(0, "String(got.length)"), "1");
        const std::string w = std::to_string(size.first), h = std::to_string(size.second);
        EXPECT_EQ(eval(0, "var e = got[0]; [e.ret, e.uid, e.length, e.width, e.height, e.bitcount, e.colortype].join()"),
                  "0,4000000000," + std::to_string(size.first * size.second * 4) + "," + w + "," + h + ",32,261");
        EXPECT_EQ(eval(0, "var i = got[0].imagedata; [i.width, i.height, i.data.length].join()"),
                  w + "," + h + "," + std::to_string(size.first * size.second * 4));
        // Pixels at the corners and inside, byte by byte.
        for (auto at : {std::pair<int, int>{0, 0}, std::pair<int, int>{size.first - 1, size.second - 1},
                        std::pair<int, int>{17, 3}})
        {
            // Four bytes a pixel, row by row: (17, 3) in the 640-wide frame is (3 * 640 + 17) * 4
            // = 7748.
            const int k = (at.second * size.first + at.first) * 4;
            std::string want;
            for (int c = 0; c < 4; ++c)
                want += (c ? "," : "") + std::to_string(frame.byteAt(at.first, at.second, c));
            EXPECT_EQ(eval(0, "var d = got[0].imagedata.data; [d[" + std::to_string(k) + "], d[" + std::to_string(k + 1) +
                                  "], d[" + std::to_string(k + 2) + "], d[" + std::to_string(k + 3) + "]].join()"),
                      want);
        }
        // Changed after delivery. The lowest byte, 0x04, is the first one the page reads.
        frame.pixels[0] = 0x01020304;
        EXPECT_EQ(eval(0, "String(got[0].imagedata.data[0])"), "4") << "the page sees the frame itself, not a copy";

        collect();
        EXPECT_EQ(frame.released, 0) << "the page still holds the image";
        // `e`, `i` and `d` were declared by the scripts above and are page globals too; any of
        // them left set would keep the frame from being collected.
        eval(0, "got = null; e = null; i = null; d = null;");
        collect();
        EXPECT_EQ(frame.released, 1);
        collect();
        EXPECT_EQ(frame.released, 1) << "released once";
        EXPECT_EQ(videoframes::held(), 0u);
    }
}

TEST_F(Frames, TheNineItemFormTakesItsSizeFromTheListAndItsPlanesFromTheFrame)
{
    TestFrame frame(64, 32);
    const int handle = frame.add();
    subscribe(0);
    auto list = [&](int w, int h) {
        CefRefPtr<CefListValue> l = CefListValue::Create();
        // -1 comes out as 4294967295, the same 32 bits read as unsigned.
        l->SetDouble(0, -1);
        l->SetInt(1, 99); // not read
        l->SetInt(2, w * h * 4);
        l->SetInt(3, w);
        l->SetInt(4, h);
        l->SetInt(5, 32);
        l->SetInt(6, 99); // not read
        l->SetInt(7, handle);
        l->SetInt(8, 2);
        return l;
    };
    // 32 by 32 needs 1024 of the frame's 2048 pixels, so the list's size is used, with a length of
    // 4096. The row and plane sizes (64, 32, 32, 64, 32) still come from the frame.
    fire(list(32, 32), handle);
    EXPECT_EQ(eval(0, "var e = got[0]; [e.ret, e.uid, e.length, e.width, e.height, e.bitcount, e.colortype, e.rgbmode, "
                      "e.ydataperrow, e.udataperrow, e.vdataperrow, e.yuvwidth, e.yuvheight, e.imagedata.width, "
                      "e.imagedata.height].join()"),
              "0,4294967295,4096,32,32,32,261,2,64,32,32,64,32,32,32");
    EXPECT_EQ(eval(0, "Object.keys(got[0]).join()"),
              "ret,uid,length,width,height,bitcount,imagedata,colortype,rgbmode,ydataperrow,udataperrow,vdataperrow,"
              "yuvwidth,yuvheight");

    // A size the frame's pixels cannot fill shows the frame's own size, never memory past it.
    const int again = frame.add(); // still registered: the same pixels are refused
    EXPECT_EQ(again, 0);
    eval(0, "got = [];");
    TestFrame small(8, 8);
    const int smallHandle = small.add();
    CefRefPtr<CefListValue> big = list(4096, 4096);
    // `list` fills in the first frame's handle, so it is replaced here.
    big->SetInt(7, smallHandle);
    fire(big, smallHandle);
    // The event's own width repeats the list's 4096, but the image falls back to 8 by 8, which is
    // 256 bytes.
    EXPECT_EQ(eval(0, "var i = got[0].imagedata; [got[0].width, i.width, i.height, i.data.length].join()"), "4096,8,8,256");

    eval(0, "got = null; e = null; i = null;");
    collect();
    // One release, so the refused second `add` left none of its own behind.
    EXPECT_EQ(frame.released, 1);
    EXPECT_EQ(small.released, 1);
}

TEST_F(Frames, EveryListeningPageHoldsTheFrameAndItIsReleasedOnceAfterTheLast)
{
    TestFrame frame(16, 16);
    const int handle = frame.add();
    subscribe(0);
    subscribe(1);
    fire(handleOnly(handle), handle);
    EXPECT_EQ(eval(0, "String(got[0].imagedata.width)"), "16");
    EXPECT_EQ(eval(1, "String(got[0].imagedata.width)"), "16");
    eval(0, "got = null;");
    collect();
    EXPECT_EQ(frame.released, 0) << "the second page still holds it";
    // Reads the pixels after the first page let go, when only this page's hold keeps them valid.
    EXPECT_EQ(eval(1, "String(got[0].imagedata.data[0])"), std::to_string(frame.byteAt(0, 0, 0)));
    eval(1, "got = null;");
    collect();
    EXPECT_EQ(frame.released, 1);

    // A page that keeps nothing: the frame goes once the deliveries are over.
    TestFrame passing(16, 16);
    const int second = passing.add();
    // The callback keeps just a number. `got` is null in both pages by now, so a listener from
    // `subscribe` can't keep the image either.
    eval(0, "dataRequest({command: 'talvo.event.video.onplay', onCallbackDo: function(e) { var w = e.imagedata.width; }});");
    fire(handleOnly(second), second);
    collect();
    EXPECT_EQ(passing.released, 1);
}

TEST_F(Frames, WithoutListenersTheFrameIsReleasedOnceTheEventIsOver)
{
    TestFrame frame(16, 16);
    const int handle = frame.add();
    fire(handleOnly(handle), handle);
    // No `collect` is needed here: no page made an image, so the release doesn't wait for the
    // garbage collector.
    EXPECT_EQ(frame.released, 1);
    EXPECT_EQ(videoframes::held(), 0u);
}

TEST_F(Frames, AForgedHandleIsRefused)
{
    TestFrame frame(16, 16);
    const int handle = frame.add();
    subscribe(0);
    // The handles a page or the client might make up: neighbours, 0, negatives, and the frame's address.
    for (int forged : {handle + 1, handle - 1, 0, -1, int(reinterpret_cast<intptr_t>(frame.pixels.data()))})
    {
        // The address cut down to an `int` could happen to equal the real handle, which would not
        // be a forgery.
        if (forged == handle)
            continue;
        // Goes to the listeners directly, so the made-up handle in the list is all they have to
        // find a frame by.
        MsgHandlerRegistry::getInstance()->getEventListeners()->fire(videoframes::kPlayEvent, 0, handleOnly(forged));
        ASSERT_TRUE(CefTestFlushThread(TID_RENDERER));
        // "{}" shows that the event arrived but carried nothing; with no delivery `pop` would give
        // undefined. Popping also leaves `got` empty for the next handle.
        EXPECT_EQ(eval(0, "JSON.stringify(got.pop())"), "{}") << forged;
    }
    EXPECT_EQ(frame.released, 0) << "a refused handle takes nothing from the real frame";
    EXPECT_EQ(videoframes::add(videoframes::Frame{}), 0) << "no pixels, no release";
    // This frame was never fired with its real handle, so dropping it is what releases it.
    videoframes::drop(handle);
    EXPECT_EQ(frame.released, 1);
    videoframes::drop(handle);
    EXPECT_EQ(frame.released, 1) << "a handle whose frame is gone does nothing";
}
