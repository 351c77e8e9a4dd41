// "talvo.props.": the client's props service. Every command hands its request to the client and answers the
// client's immediate status.
#include "clientcommandrows.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

const std::vector<ParamSpec> kGive = {U("recvuid"), U("propsid"), U("count"), S("expandcontent")};

const Row kRows[] = {
    plain(3710, {U("propsappid")}),                                        // asyninit
    plain(3711, {U("uid")}),                                               // asyngetreceivedprops
    plain(3712),                                                           // asyngetmyprops
    plain(3713, {U("propsid"), U("count"), I("currencytype"), S("expandcontent")}), // asynbuyprops
    plain(3714, {I("currencytype"), U("amount")}),                         // asyngetfreecurrency
    plain(3715, kGive),                                                    // asyngiveprops
    plain(3716),                                                           // asyngetappprops
    plain(3717, kGive),                                                    // asyngivepropsbycurrency
    plain(3718, {U("version"), S("expand")}),                              // asyngetappprops2
};
} // namespace

extern const Family kPropsCommands = {kRows, std::size(kRows)};
} // namespace clientcommands
