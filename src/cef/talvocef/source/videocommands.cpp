// "talvo.video.": publishing and subscribing video, the cameras and the publishing users, placing and clipping a
// user's video, top areas, the camera, the video configuration, the stream manager's settings, plug-in
// configuration, clarity and recording. Every command forwards to the client.
#include "clientcommandrows.h"
#include "statuslayouts.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

ParamSpec UI(const char* n)
{
    return {n, Param::UIntAsInt};
}

const StatusList kCameras = {nullptr, "listcount", "cameralist", Result::String, true};
// A status other than 0 answers `ret` alone.
const StatusList kPublishers = {nullptr, "listcount", "publishlist", Result::UIntFromDouble, false};

CefRefPtr<CefV8Value> cameras(CefRefPtr<CefListValue> list)
{
    return buildStatusList(kCameras, list);
}
bool camerasFit(CefRefPtr<CefListValue> list)
{
    return statusListFits(kCameras, list);
}

CefRefPtr<CefV8Value> publishers(CefRefPtr<CefListValue> list)
{
    return buildStatusList(kPublishers, list);
}
bool publishersFit(CefRefPtr<CefListValue> list)
{
    return statusListFits(kPublishers, list);
}

const Row kRows[] = {
    plain(3100),                                                                       // startpublicvideo
    Row{3101, {}, Layout::Custom, {}, nullptr, cameras, nullptr, camerasFit},          // getcameralist
    plain(3102, {U("uid"), I("x"), I("y"), I("width"), I("height"), I("zorder")}),      // setvideopos
    Row{3103, {}, Layout::Custom, {}, nullptr, publishers, nullptr, publishersFit},     // getpublishusers
    plain(3104, {U("uid")}),                                                           // startsubscribevideo
    plain(3105, {U("uid")}),                                                           // stopsubscribevideo
    plain(3106),                                                                       // stoppublishvideo
    plain(3107, {UI("ratio"), UI("fps"), UI("coderate")}),                             // setvideoconfig
    plain(3108, {I("cameraindex")}),                                                   // setcameranumber
    plain(3109, {I("templateid")}),                                                    // connectvideo
    plain(3110, {S("filename")}),                                                      // startvideorecord
    plain(3111),                                                                       // stopvideorecord
    plain(3112, {U("uid"), D("clipx"), D("clipy"), D("clipwidth"), D("clipheight")}),  // setvideoclip
    plain(3113, {I("keyid"), I("x"), I("y"), I("width"), I("height")}),                // settoparea
    plain(3114, {I("keyid")}),                                                         // removetoparea
    plain(3115, {S("config")}),                                                        // setpluginconfigstring
    plain(3116, {I("type"), S("config")}),                                             // setpluginconfigstringex
    plain(3117, {U("sceneid")}),                                                       // setstreammgrsceneid
    plain(3118, {B("isforce")}),                                                       // setforceuseanchorstream
    plain(3119, {S("keyname")}),                                     // setstreammgrvideopublishsetting
    plain(3120, {I("pair"), I("line")}),                             // switchclarirylevel
    plain(3121),                                                     // querystreamlineinfo
    plain(3122, {I("key"), I("value")}),                             // setpluginconfig
    plain(3123, {}, {mS("version", 1)}),                             // getvideosdkversion
    plain(3124, {I("mode")}),                                        // setvideooutputmode
    plain(3125, {S("anchorkey")}),                                   // setstreammgrconfig
};
} // namespace

extern const Family kVideoCommands = {kRows, std::size(kRows)};
} // namespace clientcommands
