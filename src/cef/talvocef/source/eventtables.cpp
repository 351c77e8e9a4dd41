// The objects of the inner events and their late reply, and of the microphone and audio events: flat layouts,
// every item at a fixed index, members in the order they are set.
#include "eventfields.h"

#include <map>

namespace eventconv
{
namespace
{
const Field kStreamStatus[] = {EV_FIELD("uid", UInt, 'd', 0), EV_FIELD("cid", UInt, 'd', 1),
                               EV_FIELD("status", Int, 'i', 2)};
// The uids of the videos on show: i1 (signed) of them from item 2 on, although `cid` (item 0) is set last.
const Field kVideoUid[] = {EV_FIELD(nullptr, UInt, 'd', kNext)};
const Field kVideoList[] = {EV_CURSOR(2), EV_LIST("uidlist", Array, 'i', 1, false, true, kVideoUid),
                            EV_FIELD("uidcount", Int, 'i', 1), EV_FIELD("cid", UInt, 'd', 0)};
const Field kStatus[] = {EV_FIELD("status", Int, 'i', 0)};
const Field kDefaultUid[] = {EV_FIELD("uid", Double, 'd', 0), EV_FIELD("cid", Double, 'd', 1)};
const Field kChannelStatus[] = {EV_FIELD("cid", Double, 'd', 0), EV_FIELD("status", Int, 'i', 1)};
const Field kMenuCommand[] = {EV_FIELD("menuid", Int, 'i', 0)};
const Field kClose[] = {EV_FIELD("message", Int, 'i', 0)};
const Field kSize[] = {EV_FIELD("width", Int, 'i', 0), EV_FIELD("height", Int, 'i', 1)};
const Field kTestData[] = {EV_CONST("ret", 0), EV_FIELD("data", String, 's', 0),
                           EV_FIELD("info", String, 's', 1)};
const Field kTestDataFailed[] = {EV_FIELD("ret", Int, 'i', 0), EV_FIELD("errorstr", String, 's', 1)};

const Field kUid[] = {EV_FIELD("uid", UInt, 'd', 0)};
const Field kUserMove[] = {EV_FIELD("uid", UInt, 'd', 0), EV_FIELD("afteruid", UInt, 'd', 1)};
const Field kRet[] = {EV_FIELD("ret", Int, 'i', 0)};
const Field kModeChanged[] = {EV_FIELD("curmode", UInt, 'd', 0), EV_FIELD("reserve", UInt, 'd', 1)};
const Field kAdminUid[] = {EV_FIELD("adminuid", UInt, 'd', 0)};
const Field kTimeChanged[] = {EV_FIELD("adminuid", UInt, 'd', 0), EV_FIELD("uid", UInt, 'd', 1),
                              EV_FIELD("seconds", UInt, 'd', 2)};
const Field kSpeaking[] = {EV_FIELD("uid", UInt, 'd', 0), EV_FIELD("isspeaking", Bool, 'b', 1)};
const Field kRecordError[] = {EV_FIELD("errorcode", Int, 'i', 0)};
const Field kRecordFinished[] = {EV_FIELD("result", Int, 'i', 0), EV_FIELD("filename", String, 's', 1)};
const Field kMediaFileResult[] = {EV_FIELD("result", Int, 'i', 0), EV_FIELD("filepath", String, 's', 1)};
const Field kEnable[] = {EV_FIELD("enable", Bool, 'b', 0)};
const Field kVolume[] = {EV_FIELD("volume", Double, 'd', 0)};
const Field kTalking[] = {EV_FIELD("istalking", Bool, 'b', 0)};
const Field kMute[] = {EV_FIELD("mute", Bool, 'b', 0)};

// The answers to the HTTP requests that pages hand to the client.
const Field kHttpRequestResult[] = {EV_FIELD("cookie", UInt, 'd', 0), EV_FIELD("response", String, 's', 1),
                                    EV_FIELD("success", Bool, 'b', 2)};
const Field kHttpDownloadResult[] = {EV_FIELD("type", String, 's', 0), EV_FIELD("url", String, 's', 1),
                                     EV_FIELD("cachedfile", String, 's', 2),
                                     EV_FIELD("successful", Bool, 'b', 3)};
} // namespace

void addBuiltInLayouts(std::map<int, Layout>& layouts)
{
    layouts[101] = layoutOf(kStreamStatus);
    layouts[102] = layoutOf(kVideoList);
    layouts[103] = layoutOf(kStatus);
    layouts[104] = layoutOf(kDefaultUid);
    layouts[105] = layouts[106] = layoutOf(kChannelStatus);
    layouts[1000] = layoutOf(kMenuCommand);
    layouts[1001] = layoutOf(kClose);
    layouts[1002] = layoutOf(kSize);
    layouts[2001] = layoutOf(kTestData);
    layouts[-2001] = layoutOf(kTestDataFailed); // the reply's failure form
    for (int id : {5000, 5001, 5004, 5005})
        layouts[id] = layoutOf(kUid);
    layouts[5002] = layoutOf(kUserMove);
    layouts[5003] = layouts[5007] = layoutOf(kRet);
    layouts[5006] = layoutOf(kModeChanged);
    for (int id : {5008, 5009, 5010, 5011, 5014})
        layouts[id] = layoutOf(kAdminUid);
    layouts[5012] = layoutOf(kTimeChanged);
    layouts[5013] = layoutOf(kSpeaking);
    layouts[5030] = layoutOf(kRecordError);
    layouts[5031] = layoutOf(kRecordFinished);
    layouts[5032] = layoutOf(kMediaFileResult);
    layouts[5033] = layouts[5034] = layoutOf(kEnable);
    layouts[5035] = layouts[5036] = layoutOf(kVolume);
    layouts[5037] = layoutOf(kTalking);
    layouts[5038] = layoutOf(kMute);
    layouts[5401] = layoutOf(kHttpRequestResult);
    layouts[5430] = layoutOf(kHttpDownloadResult);
}
} // namespace eventconv
