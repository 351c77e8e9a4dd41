// Video frames on their way to pages. A sender registers a frame (its 32-bit pixels, size, and a release it
// wants called once) and gets an opaque handle; the video event carries the handle, never an address. Each image
// value a page receives holds the frame; so does the event until every listening page has had it. The frame is
// released exactly once, when the last of them lets go. Handles nobody registered, or whose frame is gone, are
// refused: the event reads nothing through them.
#pragma once

#include "include/cef_v8.h"
#include "include/cef_values.h"

#include <cstdint>
#include <functional>

namespace videoframes
{
struct Frame
{
    void* pixels = nullptr; // width x height 32-bit pixels, which stay where they are
    int width = 0;
    int height = 0;
    uint32_t uid = 0;
    // The frame's YUV description, as the client's frame record gives it.
    int yDataPerRow = 0;
    int uDataPerRow = 0;
    int vDataPerRow = 0;
    int yuvWidth = 0;
    int yuvHeight = 0;
    std::function<void()> release; // runs once, on whichever thread lets go last
};

// The event id of "talvo.event.video.onplay".
const int kPlayEvent = 5101;

// Registers the frame, held once for its event; its handle (above 0), or 0 when refused: no pixels, no release,
// a size of 0 or below or beyond 2 GiB of pixels, or pixels that a registered frame already shows. A refused
// frame stays the caller's.
int add(Frame frame);
// Lets go of the event's hold (see fire).
void drop(int handle);
// Fires the video event with `list` (its handle at the place the event's form reads it) to the listening pages
// and lets go of the event's hold once every delivery has run; false when nobody listens (the frame is then
// released at once).
bool fire(int handle, CefRefPtr<CefListValue> list);

// For the conversion: the frame of the handle, false when the handle is unknown.
bool find(int handle, Frame& frame);
// An image over the frame's pixels (width x height, at most the frame's own) that holds the frame until the
// page drops it; null for an unknown handle or outside a page context.
CefRefPtr<CefV8Value> image(int handle, int width, int height);
// How many frames are held (for tests and benchmarks).
size_t held();
} // namespace videoframes
