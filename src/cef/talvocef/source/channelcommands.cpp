// "talvo.channel." and "talvo.chat.": the current channel and sub-channel, a channel's information, the channel
// tree, a channel's sub-channels and users, joining and leaving, the channel style and the join's user data,
// user counts and lists that arrive later as events; public chat and the extra images of chat messages. Every
// command forwards to the client.
#include "clientcommandrows.h"
#include "statuslayouts.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

Row channelInfo(int id, std::vector<ParamSpec> params)
{
    return Row{id,
               std::move(params),
               Layout::StatusRecord,
               {mUD("longid", 1), mUD("shortid", 2), mS("name", 3), mUD("usercount", 4), mUD("totalusercount", 5),
                mI("channeltype", 6), mUD("channelpoints", 7)},
               nullptr};
}

const StatusList kSubChannels = {nullptr, "subcount", "subarray", Result::UIntFromDouble, true};
const StatusList kChannelUsers = {"totalusercount", "listcount", "userlist", Result::UIntFromDouble, true};

CefRefPtr<CefV8Value> subChannels(CefRefPtr<CefListValue> list)
{
    return buildStatusList(kSubChannels, list);
}
bool subChannelsFit(CefRefPtr<CefListValue> list)
{
    return statusListFits(kSubChannels, list);
}

CefRefPtr<CefV8Value> channelUsers(CefRefPtr<CefListValue> list)
{
    return buildStatusList(kChannelUsers, list);
}
bool channelUsersFit(CefRefPtr<CefListValue> list)
{
    return statusListFits(kChannelUsers, list);
}

Row custom(int id, std::vector<ParamSpec> params, ResultBuilder build, ResultFits fits)
{
    return Row{id, std::move(params), Layout::Custom, {}, nullptr, build, nullptr, fits};
}

const Row kRows[] = {
    channelInfo(3300, {}),               // getcurrentchannelinfo
    channelInfo(3301, {}),               // getcurrentsubchannelinfo
    channelInfo(3302, {I("channelid")}), // getchannelinfobyid: the id travels as an int here
    Row{3303, {}, Layout::StatusRecord, {mUD("root", 1), mUD("parent", 2), mI("subcount", 3), mUD("current", 4)},
        nullptr},                                             // getchanneltreeinfo
    custom(3304, {U("channelid")}, subChannels, subChannelsFit),               // getchanneltreelistbyid
    custom(3305, {U("channelid"), I("index")}, channelUsers, channelUsersFit), // getchanneluserlistbyid
    plain(3306, {U("channelstyle"), U("channelid"), U("subchannelid"), U("displayid"), S("userdata")}), // joinchannel
    plain(3307, {B("force")}),                         // leavechannel
    plain(3308, {}, {mI("style", 1)}),                 // getchannelstyle
    plain(3309, {}, {mS("userdata", 1)}),              // getuserdataofjoininfo
    plain(3310, {U("cid")}),                           // asyngetusercount
    plain(3311, {U("cid"), I("index")}),               // asyngetuserlist
    plain(3312, {U("cid"), U("scrollbar_uid"), {"scollbar_pos", Param::UIntAsInt}, I("capacity_cnt"),
                 I("firstexpand"), I("locateuser")}), // asynrequestuserlist
    plain(3330, {S("msg")}),                           // publicchat
    plain(3331, {U("uid"), S("msg")}),                 // publicchatto
    plain(3332, {S("url")}),                           // addmessageextraimage
    plain(3333, {S("comalias"), I("type"), I("priority"), S("key"), S("url"), S("tooltip"), B("iscache")}),
    plain(3334, {S("comalias"), I("type")}),           // removemessageextraimage
};
} // namespace

extern const Family kChannelCommands = {kRows, std::size(kRows)};
} // namespace clientcommands
