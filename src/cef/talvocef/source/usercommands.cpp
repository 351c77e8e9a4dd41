// "talvo.user.": the user record (the current user's, or one user's by id), renaming, roles, whether a user may
// send text or speak, ignoring or receiving a user's voice and the client's user-information frames. Every
// command forwards to the client.
#include "clientcommandrows.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

// Status 0: the record; otherwise `ret` and `errorstr` (entry 1).
Row userRecord(int id, std::vector<ParamSpec> params)
{
    return Row{id,
               std::move(params),
               Layout::StatusRecord,
               {mUD("uid", 1), mUD("imid", 2), mUD("level", 3), mS("name", 4), mUD("role", 5), mUD("sex", 6),
                mS("sign", 7), mB("isvip", 8), mI("viplevel", 9), mUD("points", 10), mI("contribution", 11)},
               nullptr};
}

const Row kRows[] = {
    userRecord(3001, {}),                        // getuserinfo
    userRecord(3002, {U("uid")}),                // getuserinfobyuid
    plain(3003, {S("newname")}),                 // setusername
    plain(3004),                                 // asyngetcurrentuserinfo
    plain(3005, {U("uid")}),                     // asyngetuserinfo
    plain(3006, {U("cid"), U("uid"), I("role")}), // asynsetuserrole
    plain(3007, {U("uid")}),                     // asynismsgenable
    plain(3008, {U("uid")}),                     // asynisspeakenable
    plain(3009, {U("uid")}),                     // asynenablemsg
    plain(3010, {U("uid")}),                     // asyndisablemsg
    plain(3011, {U("uid")}),                     // asynenablespeak
    plain(3012, {U("uid")}),                     // asyndisablespeak
    plain(3013, {U("uid")}),                     // asynignorevoice
    plain(3014, {U("uid")}),                     // asynreceivevoice
    plain(3015, {U("uid")}),                     // asynshowuserinfoframe
    plain(3016, {U("uid")}),                     // asynshowuserownchannelinfoframe
    plain(3017, {S("newname")}),                 // asynrename
};
} // namespace

extern const Family kUserCommands = {kRows, std::size(kRows)};
} // namespace clientcommands
