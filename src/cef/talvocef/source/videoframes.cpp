#include "videoframes.h"

#include "msghandlerregistry.h"

#include "include/cef_task.h"

#include <climits>
#include <map>
#include <mutex>
#include <random>

namespace videoframes
{
namespace
{
struct Entry
{
    Frame frame;
    int holds = 1; // the event's, then one per image
};

std::mutex g_lock;
std::map<int, Entry>& frames()
{
    static std::map<int, Entry>* table = new std::map<int, Entry>;
    return *table;
}
std::map<void*, int>& byPixels()
{
    static std::map<void*, int>* table = new std::map<void*, int>;
    return *table;
}
uint32_t g_next = [] {
    std::random_device seed;
    return static_cast<uint32_t>(seed());
}();

// Lets go of one hold; the frame's release runs (outside the lock) when it was the last.
void letGo(int handle)
{
    std::function<void()> release;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = frames().find(handle);
        if (it == frames().end() || --it->second.holds > 0)
            return;
        release = std::move(it->second.frame.release);
        byPixels().erase(it->second.frame.pixels);
        frames().erase(it);
    }
    release();
}

// What the script engine calls when it drops an image value.
void releaseImage(void* pixels)
{
    int handle = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = byPixels().find(pixels);
        if (it == byPixels().end())
            return;
        handle = it->second;
    }
    letGo(handle);
}
} // namespace

int add(Frame frame)
{
    if (!frame.pixels || !frame.release || frame.width <= 0 || frame.height <= 0 ||
        static_cast<int64_t>(frame.width) * frame.height > INT_MAX / 4)
        return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    if (byPixels().count(frame.pixels))
        return 0;
    int handle = 0;
    do
        handle = static_cast<int>(g_next++ & 0x7fffffff);
    while (handle == 0 || frames().count(handle));
    byPixels()[frame.pixels] = handle;
    frames()[handle] = Entry{std::move(frame), 1};
    return handle;
}

void drop(int handle)
{
    letGo(handle);
}

bool fire(int handle, CefRefPtr<CefListValue> list)
{
    const bool listening = MsgHandlerRegistry::getInstance()->getEventListeners()->fire(kPlayEvent, 0, list);
    // Deliveries run on the renderer thread in the order they were posted: a task posted after them runs once
    // every page has had the event.
    if (!listening || !CefPostTask(TID_RENDERER, CefCreateClosureTask([handle] { drop(handle); })))
        drop(handle);
    return listening;
}

bool find(int handle, Frame& frame)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = frames().find(handle);
    if (it == frames().end())
        return false;
    frame.pixels = it->second.frame.pixels;
    frame.width = it->second.frame.width;
    frame.height = it->second.frame.height;
    frame.uid = it->second.frame.uid;
    frame.yDataPerRow = it->second.frame.yDataPerRow;
    frame.uDataPerRow = it->second.frame.uDataPerRow;
    frame.vDataPerRow = it->second.frame.vDataPerRow;
    frame.yuvWidth = it->second.frame.yuvWidth;
    frame.yuvHeight = it->second.frame.yuvHeight;
    return true;
}

CefRefPtr<CefV8Value> image(int handle, int width, int height)
{
    void* pixels = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = frames().find(handle);
        if (it == frames().end())
            return nullptr;
        const Frame& f = it->second.frame;
        // A size the frame's pixels cannot fill would let the page read past them: the frame's own size then.
        if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > static_cast<int64_t>(f.width) * f.height)
        {
            width = f.width;
            height = f.height;
        }
        pixels = f.pixels;
        ++it->second.holds;
    }
    CefRefPtr<CefV8Value> value = cef_create_image_data(pixels, releaseImage, width, height);
    if (!value)
        letGo(handle);
    return value;
}

size_t held()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return frames().size();
}
} // namespace videoframes
