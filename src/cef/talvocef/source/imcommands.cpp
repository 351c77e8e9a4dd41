// "talvo.im.": chats, friends, channel groups, the buddy list and users' instant-message records. Every command
// forwards to the client; the "asyn" commands answer only the status.
#include "clientcommandrows.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

Row record(int id, std::vector<MemberSpec> members)
{
    return Row{id, {U("uid")}, Layout::StatusRecord, std::move(members), nullptr};
}

const Row kRows[] = {
    plain(3500, {U("uid"), S("msg")}),        // chatto
    plain(3501, {U("uid")}),                  // isfriend: the answer is the status itself
    plain(3502, {U("uid")}),                  // addfriend
    plain(3503, {U("cid")}),                  // openchannelgroup
    plain(3504, {U("uid"), S("expand")}),     // addfriend2
    Row{3505, {}, Layout::CountedList, {}, "imlist"}, // getallbuddylist
    record(3506, {mUD("uid", 1), mUD("imid", 2), mID("level", 3), mI("sex", 4), mI("status", 5), mS("nick", 6),
                  mS("remark", 7), mS("headerimagepath", 8), mS("url", 9)}), // getimuserinfo
    record(3507, {mID("age", 1), mS("area", 2), mS("province", 3), mS("city", 4), mS("desc", 5)}), // getimuserinfoex2
    plain(3508, {S("text"), S("dataReportParam")}), // strongkeyworldfilter
    plain(3509, {U("uid"), S("msg")}),        // asynchatto
    plain(3510, {U("uid")}),                  // asynisfriend
    plain(3511, {U("uid")}),                  // asynaddfriend
    plain(3512, {U("cid")}),                  // asynopenchannelgroup
    plain(3513),                              // asyngetallbuddylist
    plain(3514, {U("uid")}),                  // asyngetimuserinfo
    plain(3515, {U("uid")}),                  // asyngetimuserinfoex2
};
} // namespace

extern const Family kImCommands = {kRows, std::size(kRows)};
} // namespace clientcommands
