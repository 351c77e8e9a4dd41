// videoframe_bench: a video frame from its sender to a page's callback as an image value (register the frame,
// fire the event, delivery on the renderer thread, conversion, the callback reading the image, release), for a
// 1920x1080 frame against a 16x16 one. The image wraps the frame's own pixels, so the large frame should cost
// about what the small one does; the cost of copying one 1920x1080 frame is printed beside it for scale.
#include "fakev8/fakev8.h"
#include "include/cef_task.h"
#include "include/cef_testing.h"
#include "talvotest/benchclock.h"
#include "jsbridge.h"
#include "pageorigin.h"
#include "videoframes.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const int kFrames = 300;
const int kRounds = 3;

int g_released = 0;

// Sends kFrames frames of the size, one after another, each delivered before the next; milliseconds.
double deliver(int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * height, 0xFF336699u);
    const double t0 = talvotest::benchMs();
    for (int i = 0; i < kFrames; ++i)
    {
        videoframes::Frame f;
        f.pixels = pixels.data();
        f.width = width;
        f.height = height;
        f.uid = 1;
        f.release = [] { ++g_released; };
        const int handle = videoframes::add(std::move(f));
        CefRefPtr<CefListValue> list = CefListValue::Create();
        list->SetInt(0, handle);
        videoframes::fire(handle, list);
        CefTestFlushThread(TID_RENDERER);
    }
    return talvotest::benchMs() - t0;
}

int seen(CefRefPtr<CefV8Context> page)
{
    int out = -1;
    fakev8::onRenderer([&] {
        CefRefPtr<CefV8Value> v;
        CefRefPtr<CefV8Exception> e;
        if (page->Eval("frames", v, e))
            out = v->GetIntValue();
    });
    return out;
}
} // namespace

int main()
{
    CefRefPtr<CefV8Context> page;
    pageorigin::setBrowserOrigins(1, {L"http://127.0.0.1"});
    fakev8::onRenderer([&] {
        CefRefPtr<fakev8::Browser> browser = new fakev8::Browser(1);
        page = fakev8::page(browser.get(), "http://127.0.0.1/bench.html");
        JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, page);
        CefRefPtr<CefV8Value> out;
        CefRefPtr<CefV8Exception> error;
        // The callback reads the image's size and its last pixel, as a page drawing it would start to.
        page->Eval("var frames = 0; dataRequest({command: 'talvo.event.video.onplay', onCallbackDo: function (e) {"
                   " var d = e.imagedata.data; if (e.imagedata.width === e.width && d[d.length - 4] === 0x99) frames++; }});",
                   out, error);
    });
    deliver(16, 16); // warm up
    const int before = seen(page);
    // Rounds taken in turn, the best of each size: the machine is shared, so one slow round says little.
    double small = 1e300, large = 1e300;
    for (int round = 0; round < kRounds; ++round)
    {
        small = std::min(small, deliver(16, 16));
        large = std::min(large, deliver(1920, 1080));
    }
    const int delivered = seen(page) - before;

    std::vector<uint32_t> from(1920 * 1080, 1), to(1920 * 1080);
    const double c0 = talvotest::benchMs();
    for (int i = 0; i < kFrames; ++i)
    {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        from[i] = to[i + 1];
    }
    const double copy = talvotest::benchMs() - c0;

    fakev8::onRenderer([&] {
        JsBridge::getInstance()->onContextReleased(page);
        page = nullptr;
        CefTestCollectGarbage();
    });
    printf("videoframe_bench: video frames to a page callback as images (best of %d rounds of %d frames, one at a time)\n",
           kRounds, kFrames);
    printf("  16x16 frames:                   %10.0f frames/s\n", kFrames * 1000.0 / small);
    printf("  1920x1080 frames:               %10.0f frames/s\n", kFrames * 1000.0 / large);
    printf("  a 1920x1080 frame costs:        %10.2f x a 16x16 one  (goal: at most 1.2 x, no copy)\n", large / small);
    printf("  copying one 1920x1080 frame:    %10.3f ms (for scale; a delivery takes %.3f ms)\n", copy / kFrames,
           large / kFrames);
    const int sent = 2 * kRounds * kFrames;
    printf("  delivered %d of %d, released %d\n", delivered, sent, g_released - kFrames);
    return delivered == sent && g_released == sent + kFrames ? 0 : 1;
}
