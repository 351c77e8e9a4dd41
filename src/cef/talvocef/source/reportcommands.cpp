// "talvo.report." and "talvo.msgcenter.": statistics reports handed to the client, and the client's
// message-centre items. Every command forwards to the client; the item lists have no status branch.
#include "clientcommandrows.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

const std::vector<ParamSpec> kRealtime = {I("business_id"), S("report_buffert"), I("report_buffer_len"),
                                          S("act_type"), I("buffer_code")};
const std::vector<ParamSpec> kBySdk = {S("datatype"), S("databuf"), I("length"), B("persis")};

const Row kRows[] = {
    plain(3680),                                     // activereport
    plain(3681),                                     // channelactivereport
    plain(3682, {S("bigt")}),                        // clickreport
    plain(3683, {S("bigt"), I("subt"), I("val")}),   // tlvreport
    plain(3684, kRealtime),                          // httprealtimereport
    plain(3685, kRealtime),                          // httprealtimereport2
    plain(3686, kBySdk),                             // reportbysdk
    plain(3687, kBySdk),                             // reportextbysdk
    Row{3690, {}, Layout::ItemList, {}, nullptr},    // getitemlist
    plain(3691, {U("id")}),                          // openitem
    plain(3692, {U("id")}),                          // ignoreitem
    Row{3693, {}, Layout::ItemList, {}, nullptr},    // getaddbuddymsgitemlist
    plain(3694, {U("id")}),                          // openaddbuddymsgitem
    plain(3695, {U("id")}),                          // ignoreaddbuddymsgitem
};
} // namespace

extern const Family kReportCommands = {kRows, std::size(kRows)};
} // namespace clientcommands
