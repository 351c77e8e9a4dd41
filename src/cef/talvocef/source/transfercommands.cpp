// "talvo.transfer.": the client's data-transfer services (create, destroy and renumber a service, send service
// data or typed data, join and leave a service group, linkd connections and their data, the virtual video
// application id). Every command forwards to the client.
#include "clientcommandrows.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

const char* const kNullParameter = "NULL parameterval";

// These answer `ret` 0 once the handler has run; what it put in the list is not read.
CefRefPtr<CefV8Value> handlerRan(CefRefPtr<CefListValue>)
{
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
    object->SetValue("ret", CefV8Value::CreateInt(0), V8_PROPERTY_ATTRIBUTE_NONE);
    return object;
}

Row statusOf(int id, std::vector<ParamSpec> params, const char* missing = nullptr)
{
    return Row{id, std::move(params), Layout::Plain, {}, nullptr, nullptr, missing};
}

Row ran(int id, std::vector<ParamSpec> params)
{
    return Row{id, std::move(params), Layout::Custom, {}, nullptr, handlerRan, kNullParameter};
}

const Row kRows[] = {
    statusOf(3200, {I("serviceid")}),                                   // createservice
    statusOf(3201, {I("serviceid")}),                                   // destroyservice
    statusOf(3202, {I("oldserviceid"), I("newserviceid")}),             // changeserviceid
    statusOf(3203, {I("serviceid"), S("data")}, kNullParameter),        // sendservicedata
    statusOf(3204, {I("type"), S("data")}, kNullParameter),             // send
    ran(3205, {U("top32"), D("low64")}),                                // joinservicegroup
    ran(3206, {U("top32"), D("low64")}),                                // leaveservicegroup
    ran(3207, {U("linkdid")}),                                          // openlinkd
    ran(3208, {U("linkdid")}),                                          // closelinkd
    ran(3209, {U("linkdid"), U("uri"), S("data")}),                     // sendlinkddata
    ran(3210, {U("linkdid"), U("uid"), U("uri"), S("data")}),           // sendlinkddatatouid
    ran(3211, {U("orginappid"), U("virtualappid")}),                    // setvideovirtualappid
};
} // namespace

extern const Family kTransferCommands = {kRows, std::size(kRows)};
} // namespace clientcommands
