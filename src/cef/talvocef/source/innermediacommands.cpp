// The inner media and IPC commands: the interprocess link, a channel's videos, subscribing to and stopping a
// user's video and audio, switching streams, placing and clipping video, a channel's default user, logging in
// to and out of a channel, the direct window and application, a user's sound, a local video file, an RTMP
// stream, and the test data stream. The client does the work: most forward at once; the link and the test
// data are subscriptions whose request is queued.
#include "clientcommandrows.h"
#include "innercommands.h"
#include "jsbridge.h"
#include "msghandlerregistry.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace clientcommands
{
namespace
{
using namespace rowkit;

ParamSpec UI(const char* n)
{
    return {n, Param::UIntAsInt};
}

const Row kRows[] = {
    plain(51, {U("cid")}),                                                          // getvideolist
    plain(52, {U("uid"), U("cid")}),                                                // startsubscribevideo
    plain(53, {U("uid"), U("cid")}),                                                // stopsubscribevideo
    plain(54, {U("uid"), U("cid")}),                                                // startplayaudio
    plain(55, {U("uid"), U("cid")}),                                                // stopplayaudio
    plain(56, {U("uid"), U("srccid"), U("descid"), UI("action"), UI("sceneid")}),   // switchstream
    plain(57, {U("uid"), I("x"), I("y"), I("width"), I("height"), I("zorder")}),    // setvideopos
    plain(58, {U("uid"), D("clipx"), D("clipy"), D("clipwidth"), D("clipheight")}), // setvideoclip
    plain(59, {U("cid")}),                                                          // getdefaultuid
    plain(60, {U("cid"), U("uid")}),                                                // loginchannel
    plain(61, {U("cid"), U("uid")}),                                                // logoutchannel
    plain(62, {UI("action")}),                                                      // showdirectwindow
    plain(63, {U("uid"), UI("action")}),                                            // opensoundbyuid
    plain(64, {S("filename"), I("sceneid")}),                                       // sendlocalvideofile
    plain(70),                                                                      // closedirectapp
    plain(71, {S("rtmpurl"), UI("action"), UI("sceneid")}),                         // rtmpstream
};
} // namespace

extern const Family kInnerMediaCommands = {kRows, std::size(kRows)};
} // namespace clientcommands

namespace innercommands
{
namespace
{
// Stores the page's callbacks under the command's own id and records its listener; true when this context
// was not yet listening (only then is the request sent).
bool subscribeContext(const commandutil::Call& call, int& contextId)
{
    JsCallbackRecord* record = new JsCallbackRecord{call.command, call.onCallbackDo, call.onCallbackFailure};
    contextId = JsBridge::getInstance()->addCallback(call.id, call.context, record);
    const int browserId = browserIdOf(call.context);
    CefRefPtr<JsEventListenerRegistry> listeners = MsgHandlerRegistry::getInstance()->getEventListeners();
    const std::vector<JsEventListener> before = listeners->listeners(call.id);
    const bool known = std::any_of(before.begin(), before.end(), [&](const JsEventListener& l) {
        return l.browserId == browserId && l.contextId == contextId;
    });
    listeners->add(call.id, browserId, contextId);
    return !known;
}

// "talvo.inner.startipc": the link's request runs on a thread of its own; a page that is already listening
// asks nothing more.
void startIpc(commandutil::Call& call)
{
    int contextId = 0;
    const bool fresh = subscribeContext(call, contextId);
    if (!fresh)
    {
        *call.result = commandutil::makeResult(call.context, -1);
        return;
    }
    std::unique_ptr<MsgHandlerArgs> args(new MsgHandlerArgs);
    const int status = MsgHandlerRegistry::getInstance()->post(50, commandutil::kClientCommand, args.get(), 2, 0);
    if (status == 0)
        args.release(); // the queued task owns it now
    *call.result = commandutil::makeResult(call.context, status);
}

// "talvo.inner.gettestdata1": the request is queued for the workers; its replies reach the page's callbacks.
void getTestData(commandutil::Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    if (!call.onCallbackDo && !call.onCallbackFailure)
    {
        *call.result = commandutil::makeResult(call.context, -1, "need right callback");
        return;
    }
    int contextId = 0;
    const bool fresh = subscribeContext(call, contextId);
    if (!fresh)
    {
        *call.result = commandutil::makeResult(call.context, -1);
        return;
    }
    std::unique_ptr<MsgHandlerArgs> args(new MsgHandlerArgs);
    args->args = CefListValue::Create();
    args->args->SetInt(0, 2001);
    args->args->SetInt(1, contextId);
    args->args->SetInt(2, browserIdOf(call.context));
    args->args->SetInt(3, member(call, "packetcount")->GetIntValue());
    args->args->SetInt(4, member(call, "interval")->GetIntValue());
    CefRefPtr<CefV8Value> object = commandutil::makeObject(call.context);
    // A refused request answers an object without members; the record stays with us and is freed here.
    if (MsgHandlerRegistry::getInstance()->post(2001, commandutil::kClientCommand, args.get(), 0, 0) == 0)
    {
        args.release();
        object->SetValue("ret", CefV8Value::CreateInt(0), V8_PROPERTY_ATTRIBUTE_NONE);
    }
    *call.result = object;
}
} // namespace

Bodies mediaBodies()
{
    return {{50, startIpc}, {2001, getTestData}};
}
} // namespace innercommands
