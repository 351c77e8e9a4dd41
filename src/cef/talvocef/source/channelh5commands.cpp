// "talvo.channelh5.": what a channel page asks of the client (the channel tree and information, sub-channels,
// users' voice, text and roles, the channel's settings). Every command hands its request to the client and
// answers the client's immediate status; channel, sub-channel and user ids travel as doubles.
#include "clientcommandrows.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

const std::vector<ParamSpec> kUserFlag = {U("uid"), B("flag")};

const Row kRows[] = {
    plain(3720),                                                                        // asynchanneltree
    plain(3721, {U("sid"), U("scrollbar_uid"), I("scrollbar_pos"), I("capacity_cnt"), B("isexpand")}), // asynscrollbar
    plain(3722, {U("uid"), U("lightid"), U("lightactive")}),                            // asynlightactive
    plain(3723, {S("url"), B("iswithticket")}),                                         // asynopenlink
    plain(3724, {I("field"), I("active")}),                                             // asynsubscribefield
    plain(3725, {U("sid")}),                                                            // asynchannelinfo
    plain(3726, {U("pid"), S("name")}),                                                 // asyncreatesubchannel
    plain(3727, {U("subsid")}),                                                         // asyndestroysubchannel
    plain(3728, {U("newsubsid"), S("password")}),                                       // asynchangecursubsid
    plain(3729, kUserFlag),                                                             // asynenablevoice
    plain(3730, kUserFlag),                                                             // asynenabletext
    plain(3731, {U("sid"), U("uid"), I("minutes"), S("reason"), B("kickoff")}),         // asynkickoutuser
    plain(3732, {U("uid"), I("role"), U("sid")}),                                       // asynchangeuserrole
    plain(3733, {U("sid"), S("name")}),                                                 // asynchangechannelname
    plain(3734, {U("sid"), S("password")}),                                             // asynchangechannelpassword
    plain(3735, {U("sid"), I("channelstyle")}),                                         // asynchangechannelstyle
    plain(3736, {U("sid"), I("limitcount")}),                                           // asynchangememberlimit
    plain(3737, {U("sid"), I("status")}),                                               // asynsettextstatus
    plain(3738, kUserFlag),                                                             // asynignorevoice
    plain(3739, kUserFlag),                                                             // asynignoretext
    plain(3740, {U("uid"), U("subsid"), B("enable")}),                                  // asynsetvoicelist
    plain(3741, {U("uid")}),                                                            // asynuserinfoh5
};
} // namespace

extern const Family kChannelH5Commands = {kRows, std::size(kRows)};
} // namespace clientcommands
