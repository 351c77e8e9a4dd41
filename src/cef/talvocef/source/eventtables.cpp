// The objects of the inner events and their late reply, and of the microphone and audio events: flat layouts,
// every item at a fixed index, members in the order they are set.
#include "eventconversion.h"

#include <map>

namespace eventconv
{
namespace
{
#define F(member, kind, getter, index) {member, Kind::kind, getter, index, 0, false, false, nullptr, 0}

const Field kStreamStatus[] = {F("uid", UInt, 'd', 0), F("cid", UInt, 'd', 1), F("status", Int, 'i', 2)};
// The uids of the videos on show: i1 (signed) of them from item 2 on, although `cid` (item 0) is set last.
const Field kVideoUid[] = {F(nullptr, UInt, 'd', kNext)};
const Field kVideoList[] = {{nullptr, Kind::Cursor, 0, 2, 0, false, false, nullptr, 0},
                            {"uidlist", Kind::Array, 'i', 1, 0, false, true, kVideoUid, 1},
                            F("uidcount", Int, 'i', 1), F("cid", UInt, 'd', 0)};
const Field kStatus[] = {F("status", Int, 'i', 0)};
const Field kDefaultUid[] = {F("uid", Double, 'd', 0), F("cid", Double, 'd', 1)};
const Field kChannelStatus[] = {F("cid", Double, 'd', 0), F("status", Int, 'i', 1)};
const Field kMenuCommand[] = {F("menuid", Int, 'i', 0)};
const Field kClose[] = {F("message", Int, 'i', 0)};
const Field kSize[] = {F("width", Int, 'i', 0), F("height", Int, 'i', 1)};
const Field kTestData[] = {{"ret", Kind::Constant, 'i', 0, 0, false, false, nullptr, 0}, F("data", String, 's', 0),
                           F("info", String, 's', 1)};
const Field kTestDataFailed[] = {F("ret", Int, 'i', 0), F("errorstr", String, 's', 1)};

const Field kUid[] = {F("uid", UInt, 'd', 0)};
const Field kUserMove[] = {F("uid", UInt, 'd', 0), F("afteruid", UInt, 'd', 1)};
const Field kRet[] = {F("ret", Int, 'i', 0)};
const Field kModeChanged[] = {F("curmode", UInt, 'd', 0), F("reserve", UInt, 'd', 1)};
const Field kAdminUid[] = {F("adminuid", UInt, 'd', 0)};
const Field kTimeChanged[] = {F("adminuid", UInt, 'd', 0), F("uid", UInt, 'd', 1), F("seconds", UInt, 'd', 2)};
const Field kSpeaking[] = {F("uid", UInt, 'd', 0), F("isspeaking", Bool, 'b', 1)};
const Field kRecordError[] = {F("errorcode", Int, 'i', 0)};
const Field kRecordFinished[] = {F("result", Int, 'i', 0), F("filename", String, 's', 1)};
const Field kMediaFileResult[] = {F("result", Int, 'i', 0), F("filepath", String, 's', 1)};
const Field kEnable[] = {F("enable", Bool, 'b', 0)};
const Field kVolume[] = {F("volume", Double, 'd', 0)};
const Field kTalking[] = {F("istalking", Bool, 'b', 0)};
const Field kMute[] = {F("mute", Bool, 'b', 0)};

// The answers to the HTTP requests that pages hand to the client.
const Field kHttpRequestResult[] = {F("cookie", UInt, 'd', 0), F("response", String, 's', 1), F("success", Bool, 'b', 2)};
const Field kHttpDownloadResult[] = {F("type", String, 's', 0), F("url", String, 's', 1),
                                     F("cachedfile", String, 's', 2), F("successful", Bool, 'b', 3)};
#undef F

template <size_t N> Layout of(const Field (&fields)[N])
{
    return Layout{fields, (int)N};
}
} // namespace

void addBuiltInLayouts(std::map<int, Layout>& layouts)
{
    layouts[101] = of(kStreamStatus);
    layouts[102] = of(kVideoList);
    layouts[103] = of(kStatus);
    layouts[104] = of(kDefaultUid);
    layouts[105] = layouts[106] = of(kChannelStatus);
    layouts[1000] = of(kMenuCommand);
    layouts[1001] = of(kClose);
    layouts[1002] = of(kSize);
    layouts[2001] = of(kTestData);
    layouts[-2001] = of(kTestDataFailed); // the reply's failure form
    for (int id : {5000, 5001, 5004, 5005})
        layouts[id] = of(kUid);
    layouts[5002] = of(kUserMove);
    layouts[5003] = layouts[5007] = of(kRet);
    layouts[5006] = of(kModeChanged);
    for (int id : {5008, 5009, 5010, 5011, 5014})
        layouts[id] = of(kAdminUid);
    layouts[5012] = of(kTimeChanged);
    layouts[5013] = of(kSpeaking);
    layouts[5030] = of(kRecordError);
    layouts[5031] = of(kRecordFinished);
    layouts[5032] = of(kMediaFileResult);
    layouts[5033] = layouts[5034] = of(kEnable);
    layouts[5035] = layouts[5036] = of(kVolume);
    layouts[5037] = of(kTalking);
    layouts[5038] = of(kMute);
    layouts[5401] = of(kHttpRequestResult);
    layouts[5430] = of(kHttpDownloadResult);
}
} // namespace eventconv
