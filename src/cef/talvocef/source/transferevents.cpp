// The objects of the data-transfer events (service data, closed services, raw data, data from the linkd
// servers) and of the chat events. Every transfer event starts with `ret` 0; the chat events have none.
#include "eventfields.h"

namespace eventconv
{
namespace
{
const Field kServiceData[] = {EV_CONST("ret", 0), EV_FIELD("serviceid", Int, 'd', 0), EV_FIELD("data", String, 's', 1)};
const Field kServiceClosed[] = {EV_CONST("ret", 0), EV_FIELD("serviceid", Int, 'd', 0)};
const Field kRecv[] = {EV_CONST("ret", 0), EV_FIELD("type", Int, 'i', 0), EV_FIELD("data", String, 's', 1),
                       EV_FIELD("size", Int, 'i', 2)};
const Field kLinkdData[] = {EV_CONST("ret", 0), EV_FIELD("linkdid", UInt, 'd', 0), EV_FIELD("uri", UInt, 'd', 1),
                            EV_FIELD("data", String, 's', 2)};
const Field kLinkdUidData[] = {EV_CONST("ret", 0), EV_FIELD("linkdid", UInt, 'd', 0), EV_FIELD("uid", UInt, 'd', 1),
                               EV_FIELD("uri", UInt, 'd', 2), EV_FIELD("data", String, 's', 3)};
const Field kPublicChat[] = {EV_FIELD("uid", UInt, 'd', 0), EV_FIELD("msg", String, 's', 1)};
const Field kChat[] = {EV_FIELD("uid", UInt, 'd', 0), EV_FIELD("msg", String, 's', 1), EV_FIELD("size", UInt, 'i', 2),
                       EV_FIELD("extrainfo", String, 's', 3), EV_FIELD("jsoninfo", String, 's', 4)};
} // namespace

void addTransferEvents(std::map<int, Layout>& layouts, std::map<int, Converter>&)
{
    layouts[5300] = layoutOf(kServiceData);
    layouts[5301] = layoutOf(kServiceClosed);
    layouts[5302] = layoutOf(kRecv);
    layouts[5303] = layoutOf(kLinkdData);
    layouts[5304] = layoutOf(kLinkdUidData);
    layouts[5420] = layouts[5421] = layoutOf(kPublicChat);
    layouts[5422] = layouts[5423] = layoutOf(kChat);
}
} // namespace eventconv
