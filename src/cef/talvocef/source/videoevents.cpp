// The objects of the video events; "talvo.event.video.onplay" hands the page a frame as an image value over
// the frame's own pixels (videoframes.h). Its list comes in two forms: one item, the frame's handle, with the
// frame telling its uid and size; or nine, with uid, length, size and bit count in items 0 and 2-5, the handle
// in item 7 and the RGB mode in item 8, the frame telling its YUV description. An unknown handle gives an
// empty object.
#include "eventfields.h"
#include "videoframes.h"

namespace eventconv
{
namespace
{
const Field kStreamStatus[] = {EV_CONST("ret", 0), EV_FIELD("uid", UInt, 'd', 0), EV_FIELD("status", Int, 'i', 1)};
const Field kStatus[] = {EV_CONST("ret", 0), EV_FIELD("status", Int, 'i', 0)};
const Field kSubscribeStatus[] = {EV_CONST("ret", 0), EV_FIELD("status", Int, 'i', 0), EV_FIELD("uid", UInt, 'd', 1)};
const Field kRecordProgress[] = {EV_CONST("ret", 0), EV_FIELD("secs", Double, 'd', 0), EV_FIELD("bytes", Double, 'd', 1)};
const Field kVideoSize[] = {EV_CONST("ret", 0), EV_FIELD("uid", Double, 'd', 0), EV_FIELD("width", Int, 'i', 1),
                            EV_FIELD("height", Int, 'i', 2)};
const Field kAnchorConfig[] = {EV_CONST("ret", 0), EV_FIELD("configs", String, 's', 0)};
const Field kStreamInfo[] = {EV_CONST("ret", 0), EV_FIELD("levels", String, 's', 0)};

const int kColorType = 261;

void setInt(CefRefPtr<CefV8Value> target, const char* name, int value)
{
    target->SetValue(name, CefV8Value::CreateInt(value), V8_PROPERTY_ATTRIBUTE_NONE);
}

void convertPlay(CefRefPtr<CefListValue> args, CefRefPtr<CefV8Value> target)
{
    const bool oneItem = args->GetSize() == 1;
    const int handle = args->GetInt(oneItem ? 0 : 7);
    videoframes::Frame frame;
    if (!videoframes::find(handle, frame))
        return;
    setInt(target, "ret", 0);
    if (oneItem)
    {
        target->SetValue("uid", CefV8Value::CreateUInt(frame.uid), V8_PROPERTY_ATTRIBUTE_NONE);
        setInt(target, "length", frame.width * frame.height * 4);
        setInt(target, "width", frame.width);
        setInt(target, "height", frame.height);
        setInt(target, "bitcount", 32);
        if (CefRefPtr<CefV8Value> image = videoframes::image(handle, frame.width, frame.height))
            target->SetValue("imagedata", image, V8_PROPERTY_ATTRIBUTE_NONE);
        setInt(target, "colortype", kColorType);
        return;
    }
    target->SetValue("uid", CefV8Value::CreateUInt(doubleToUInt32(args->GetDouble(0))), V8_PROPERTY_ATTRIBUTE_NONE);
    setInt(target, "length", args->GetInt(2));
    setInt(target, "width", args->GetInt(3));
    setInt(target, "height", args->GetInt(4));
    setInt(target, "bitcount", args->GetInt(5));
    if (CefRefPtr<CefV8Value> image = videoframes::image(handle, args->GetInt(3), args->GetInt(4)))
        target->SetValue("imagedata", image, V8_PROPERTY_ATTRIBUTE_NONE);
    setInt(target, "colortype", kColorType);
    setInt(target, "rgbmode", args->GetInt(8));
    setInt(target, "ydataperrow", frame.yDataPerRow);
    setInt(target, "udataperrow", frame.uDataPerRow);
    setInt(target, "vdataperrow", frame.vDataPerRow);
    setInt(target, "yuvwidth", frame.yuvWidth);
    setInt(target, "yuvheight", frame.yuvHeight);
}
} // namespace

void addVideoEvents(std::map<int, Layout>& layouts, std::map<int, Converter>& converters)
{
    layouts[5100] = layoutOf(kStreamStatus);
    converters[videoframes::kPlayEvent] = convertPlay;
    layouts[5102] = layouts[5103] = layouts[5105] = layoutOf(kStatus);
    layouts[5104] = layoutOf(kSubscribeStatus);
    layouts[5106] = layoutOf(kRecordProgress);
    layouts[5107] = layoutOf(kVideoSize);
    layouts[5108] = layoutOf(kAnchorConfig);
    layouts[5109] = layoutOf(kStreamInfo);
}
} // namespace eventconv
