// "talvo.security.", "talvo.version." and "talvo.channelwindow.": the client's token, tickets and passport,
// abuse and regulatory reports, the keyword filter, requests signed with the client's ticket, the versions, and
// the channel window's sizes and dialogs. Every command forwards to the client; the host never sees a ticket
// beyond handing it to the page that asked, and logs none.
#include "clientcommandrows.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

MemberSpec onSuccess(MemberSpec m)
{
    m.onSuccessOnly = true;
    return m;
}

const Row kRows[] = {
    plain(3600, {}, {onSuccess(mS("token", 1))}),                                  // gettoken
    plain(3601),                                                                  // reportabuse
    plain(3602, {S("keyword")}, {mB("pass", 1)}),                                  // keywordfilter
    plain(3603, {U("appid"), U("uid"), I("pageindex"), UArray("uids")}),           // videoregulatoryreport
    plain(3604, {U("appid"), U("uid"), I("pageindex"), S("expand"), UArray("uids")}), // videoregulatoryreport2
    plain(3605, {U("serviceid")}, {mS("nimboticket", 1)}),                         // getnimboticket
    plain(3606, {}, {mS("passport", 1)}),                                          // getpassport
    plain(3607, {S("url")}),                                                       // nimboopenurl
    plain(3608, {S("url"), S("body"), U("serviceid"), U("cookie")}),               // sendhttprequestwithnimboticket
    plain(3630, {}, {mI("sdkversion", 1)}),                                        // getsdkversion
    plain(3631, {}, {mS("talvoversion", 1)}),                                      // gettalvoversion
    plain(3660, {I("width"), I("height")}),                                        // setwndminisize
    plain(3661, {I("width"), I("height")}),                                        // settempleminisize
    plain(3662, {B("visible")}),                                                   // setleftareavisible
    plain(3663, {I("width"), I("height")}),                                        // setwndrealsize
    plain(3664, {I("width"), I("height")}),                                        // settemplesize
    plain(3665),                                                                  // showaudiowizard
    plain(3666),                                                                  // showtalvosettingframe
};
} // namespace

extern const Family kSecurityCommands = {kRows, std::size(kRows)};
} // namespace clientcommands
