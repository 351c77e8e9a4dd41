// The objects of the events of a channel shown as a page: its channel tree, channel information and user list
// (counted records read through the cursor, the user entry with its lights the largest of them), scroll
// information, light activity, sending results, role changes, jumps into sub-channels, echo signals, errors,
// user information, channel messages and system messages. Counts are unsigned; arrays are present also when
// empty.
#include "eventfields.h"

namespace eventconv
{
namespace
{
const Field kSubChannel[] = {EV_FIELD("subsid", UInt, 'd', kNext), EV_FIELD("subsidname", String, 's', kNext)};
const Field kChannel[] = {EV_FIELD("sid", UInt, 'd', kNext), EV_FIELD("ishugechannel", Bool, 'b', kNext),
                          EV_FIELD("sidname", String, 's', kNext),
                          EV_LIST("subdataobjarray", ObjectArray, 'd', kNext, true, true, kSubChannel)};
const Field kTree[] = {EV_CONST("ret", 0), EV_FIELD("receptionsid", UInt, 'd', 0),
                       EV_FIELD("receptionsidname", String, 's', 1), EV_CURSOR(2),
                       EV_LIST("dataobjarray", ObjectArray, 'd', kNext, true, true, kChannel)};

const Field kChannelInfoEntry[] = {
    EV_FIELD("sid", UInt, 'd', kNext),           EV_FIELD("pid", UInt, 'd', kNext),
    EV_FIELD("innerusercount", UInt, 'i', kNext), EV_FIELD("sidname", String, 's', kNext),
    EV_FIELD("haspasswd", Bool, 'b', kNext),      EV_FIELD("isalltextdisable", Bool, 'b', kNext),
    EV_FIELD("ispub", Bool, 'b', kNext),          EV_FIELD("ischarge", Bool, 'b', kNext),
    EV_FIELD("style", UInt, 'i', kNext),          EV_FIELD("memberlimit", UInt, 'i', kNext),
    EV_FIELD("type", UInt, 'i', kNext),           EV_FIELD("owneruid", UInt, 'd', kNext),
    EV_FIELD("channeljifen", UInt, 'd', kNext)};
const Field kChannelInfo[] = {EV_CONST("ret", 0), EV_FIELD("totalusercount", UInt, 'i', 0), EV_CURSOR(2),
                              EV_LIST("dataobjarray", ObjectArray, 'i', 1, true, true, kChannelInfoEntry)};

const Field kLight[] = {EV_FIELD("lightid", UInt, 'd', kNext),        EV_FIELD("tipwinwidth", UInt, 'd', kNext),
                        EV_FIELD("tipwinheight", UInt, 'd', kNext),   EV_FIELD("lightdengji", String, 's', kNext),
                        EV_FIELD("lighticonurl", String, 's', kNext), EV_FIELD("lighttooltip", String, 's', kNext)};
const Field kUser[] = {EV_FIELD("uid", UInt, 'd', kNext),
                       EV_FIELD("role", UInt, 'd', kNext),
                       EV_FIELD("gender", UInt, 'd', kNext),
                       EV_FIELD("active", UInt, 'd', kNext),
                       EV_FIELD("roleiconindex", UInt, 'd', kNext),
                       EV_FIELD("jifen", UInt, 'd', kNext),
                       EV_FIELD("statusiconindex", UInt, 'd', kNext),
                       EV_FIELD("isvip", Bool, 'b', kNext),
                       EV_FIELD("vipjifen", UInt, 'd', kNext),
                       EV_FIELD("viplevel", UInt, 'd', kNext),
                       EV_FIELD("isvipchannelredname", Bool, 'b', kNext),
                       EV_FIELD("isvipface", Bool, 'b', kNext),
                       EV_FIELD("vipchanneltop", UInt, 'd', kNext),
                       EV_FIELD("vipliangnumber", UInt, 'd', kNext),
                       EV_FIELD("isvipchannelpurplename", Bool, 'b', kNext),
                       EV_FIELD("isvioletgem", Bool, 'b', kNext),
                       EV_FIELD("isrosegem", Bool, 'b', kNext),
                       EV_FIELD("issupervipname", Bool, 'b', kNext),
                       EV_FIELD("issupervlgem", Bool, 'b', kNext),
                       EV_FIELD("vlgemgrade", UInt, 'd', kNext),
                       EV_FIELD("vlgemtype", UInt, 'd', kNext),
                       EV_FIELD("rosegemgrade", UInt, 'd', kNext),
                       EV_FIELD("rosegemtype", UInt, 'd', kNext),
                       EV_FIELD("brilliantvipgrade", UInt, 'd', kNext),
                       EV_FIELD("pid", UInt, 'd', kNext),
                       EV_FIELD("talvoid", UInt, 'd', kNext),
                       EV_FIELD("isignoretext", Bool, 'b', kNext),
                       EV_FIELD("isignorevoice", Bool, 'b', kNext),
                       EV_FIELD("isvoicedisable", Bool, 'b', kNext),
                       EV_FIELD("istextdisable", Bool, 'b', kNext),
                       EV_FIELD("nickname", String, 's', kNext),
                       EV_FIELD("sign", String, 's', kNext),
                       EV_LIST("lightobjarray", ObjectArray, 'd', kNext, true, true, kLight)};
const Field kUserList[] = {EV_CONST("ret", 0), EV_FIELD("cid", UInt, 'd', 0), EV_CURSOR(2),
                           EV_LIST("dataobjarray", ObjectArray, 'd', 1, true, true, kUser)};
const Field kUserInfo[] = {EV_CONST("ret", 0), EV_LIST("dataobjarray", ObjectArray, 'd', kNext, true, true, kUser)};

const Field kScrollEntry[] = {EV_FIELD("cid", UInt, 'd', kNext), EV_FIELD("usercount", UInt, 'd', kNext),
                              EV_FIELD("uid", UInt, 'd', kNext), EV_FIELD("pos", UInt, 'd', kNext)};
const Field kScrollInfo[] = {EV_CONST("ret", 0), EV_CURSOR(1),
                             EV_LIST("dataobjarray", ObjectArray, 'd', 0, true, true, kScrollEntry)};
const Field kLightActive[] = {EV_FIELD("islightticket", Bool, 'b', 0), EV_FIELD("lightactive", Int, 'i', 1),
                              EV_FIELD("lighturl", String, 's', 2), EV_FIELD("uid", UInt, 'd', 3),
                              EV_FIELD("lightid", UInt, 'd', 4)};
const Field kCode[] = {EV_FIELD("code", Int, 'i', 0)};
const Field kRoleChanged[] = {EV_FIELD("admin", UInt, 'd', 0), EV_FIELD("uid", UInt, 'd', 1),
                              EV_FIELD("oldrole", Int, 'i', 2), EV_FIELD("newrole", Int, 'i', 3),
                              EV_FIELD("specsid", UInt, 'd', 4)};
const Field kNeedPassword[] = {EV_FIELD("subsid", UInt, 'd', 0)};
const Field kEchoOperation[] = {EV_FIELD("op", Int, 'i', 0), EV_FIELD("res", Int, 'i', 1)};
const Field kEchoKickout[] = {EV_FIELD("admin", UInt, 'd', 0), EV_FIELD("uid", UInt, 'd', 1),
                              EV_FIELD("mins", Int, 'i', 2), EV_FIELD("channelname", String, 's', 3),
                              EV_FIELD("reason", String, 's', 4)};
const Field kSubChanged[] = {EV_FIELD("sid", UInt, 'd', 0)};
const Field kChannelMsg[] = {EV_FIELD("uid", UInt, 'd', 0), EV_FIELD("imid", UInt, 'd', 1),
                             EV_FIELD("role", UInt, 'i', 2), EV_FIELD("nick", String, 's', 3),
                             EV_FIELD("msg", String, 's', 4)};
const Field kSystemMessage[] = {EV_FIELD("type", Int, 'i', 0), EV_FIELD("msg", String, 's', 1)};
} // namespace

void addChannelPageEvents(std::map<int, Layout>& layouts, std::map<int, Converter>&)
{
    layouts[5500] = layoutOf(kTree);
    layouts[5501] = layoutOf(kChannelInfo);
    layouts[5502] = layoutOf(kUserList);
    layouts[5503] = layoutOf(kScrollInfo);
    layouts[5504] = layoutOf(kLightActive);
    layouts[5505] = layouts[5512] = layoutOf(kCode);
    layouts[5506] = layoutOf(kRoleChanged);
    layouts[5507] = layoutOf(kNeedPassword);
    // 5508 (a failed jump into a sub-channel) has no layout: the page gets an empty object.
    layouts[5509] = layoutOf(kEchoOperation);
    layouts[5510] = layoutOf(kEchoKickout);
    layouts[5511] = layoutOf(kSubChanged);
    layouts[5513] = layoutOf(kUserInfo);
    layouts[5514] = layoutOf(kChannelMsg);
    layouts[5515] = layoutOf(kSystemMessage);
}
} // namespace eventconv
