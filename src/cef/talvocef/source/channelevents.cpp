// The objects of the channel events: the focused channel, channel information, sub-channels, users entering and
// leaving, joins and leaves, user counts and lists, the user list's scroll bar and the channel table (rows of
// parallel arrays), option echoes, role changes, the input font and the chosen smiley.
#include "eventfields.h"

#include <initializer_list>
#include <vector>

namespace eventconv
{
namespace
{
const Field kFocus[] = {EV_FIELD("departedid", UInt, 'd', 0), EV_FIELD("nowid", UInt, 'd', 1)};
const Field kInfo[] = {EV_FIELD("longid", UInt, 'd', 0),        EV_FIELD("shortid", UInt, 'd', 1),
                       EV_FIELD("name", String, 's', 2),        EV_FIELD("usercount", UInt, 'd', 3),
                       EV_FIELD("totalusercount", UInt, 'd', 4), EV_FIELD("channeltype", Int, 'i', 5),
                       EV_FIELD("channelpoints", UInt, 'd', 6)};
const Field kSubDel[] = {EV_FIELD("channelid", UInt, 'd', 0)};
const Field kSubAdd[] = {EV_FIELD("channelid", UInt, 'd', 0), EV_FIELD("parentid", UInt, 'd', 1)};
const Field kUserMoved[] = {EV_FIELD("uid", UInt, 'd', 0), EV_FIELD("channelid", UInt, 'd', 1)};
const Field kJoined[] = {EV_FIELD("sid", UInt, 'd', 0),           EV_FIELD("channelname", String, 's', 1),
                         EV_FIELD("asid", UInt, 'd', 2),          EV_FIELD("usercount", UInt, 'd', 3),
                         EV_FIELD("logindex", UInt, 'd', 4),      EV_FIELD("customlogourl", String, 's', 5),
                         EV_FIELD("islimit", Bool, 'b', 6),       EV_FIELD("style", Int, 'i', 7)};
const Field kLeft[] = {EV_FIELD("channelid", UInt, 'd', 0), EV_FIELD("subchannelid", UInt, 'd', 1),
                       EV_FIELD("style", Int, 'i', 2)};
const Field kLeftReason[] = {EV_FIELD("channelid", UInt, 'd', 0), EV_FIELD("subchannelid", UInt, 'd', 1),
                             EV_FIELD("style", Int, 'i', 2), EV_FIELD("errorcode", Int, 'i', 3)};
const Field kUserCount[] = {EV_FIELD("count", UInt, 'i', 0)};
const Field kUserList[] = {EV_FIELD("uidcount", Int, 'i', 0), EV_FIELD("uidstring", String, 's', 1)};
const Field kRequestedList[] = {EV_FIELD("type", UInt, 'i', 0), EV_FIELD("uidcount", Int, 'i', 1),
                                EV_FIELD("uidstring", String, 's', 2)};
const Field kUidsReady[] = {EV_FIELD("errorcode", Int, 'i', 0)};
const Field kScrollBar[] = {EV_FIELD("status", Int, 'i', 0), EV_FIELD("totelcount", Int, 'i', 1),
                            EV_FIELD("locateuid", UInt, 'd', 2), EV_FIELD("listcount", UInt, 'i', 3)};
const Field kTable[] = {EV_FIELD("totelcount", Int, 'i', 0), EV_FIELD("type", Int, 'i', 1),
                        EV_FIELD("listcount", UInt, 'i', 2)};
const Field kOptionEcho[] = {EV_FIELD("option", Int, 'i', 0), EV_FIELD("res", Int, 'i', 1)};
const Field kRoleChange[] = {EV_FIELD("admin", UInt, 'd', 0), EV_FIELD("who", UInt, 'd', 1),
                             EV_FIELD("oldrole", Int, 'i', 2), EV_FIELD("newrole", Int, 'i', 3),
                             EV_FIELD("specsid", UInt, 'd', 4)};
const Field kFont[] = {EV_FIELD("family", String, 's', 0), EV_FIELD("pointsize", Int, 'i', 1),
                       EV_FIELD("bold", Bool, 'b', 2),     EV_FIELD("italic", Bool, 'b', 3),
                       EV_FIELD("underline", Bool, 'b', 4), EV_FIELD("rgba", UInt, 'd', 5)};
const Field kSmile[] = {EV_FIELD("shortcut", String, 's', 0)};

// Rows of parallel arrays: after the fixed members, when the count at `countIndex` (signed) is above 0, one
// array per name, row j holding one double per array from item `first` + names*j on. The rows are bounded by
// the items the list holds, so a count from outside cannot make the renderer run billions of reads.
void setRows(CefRefPtr<CefListValue> args, CefRefPtr<CefV8Value> target, int countIndex, int first,
             std::initializer_list<const char*> names)
{
    const int count = args->GetInt(countIndex);
    if (count <= 0)
        return;
    const size_t width = names.size();
    const size_t size = args->GetSize();
    const size_t fit = size > (size_t)first ? (size - first) / width : 0;
    const size_t n = (size_t)count < fit ? (size_t)count : fit;
    std::vector<CefRefPtr<CefV8Value>> arrays;
    for (size_t a = 0; a < width; ++a)
        arrays.push_back(CefV8Value::CreateArray((int)n));
    for (size_t j = 0; j < n; ++j)
        for (size_t a = 0; a < width; ++a)
            arrays[a]->SetValue((int)j, CefV8Value::CreateUInt(doubleToUInt32(args->GetDouble(first + width * j + a))));
    size_t a = 0;
    for (const char* name : names)
        target->SetValue(name, arrays[a++], V8_PROPERTY_ATTRIBUTE_NONE);
}

void convertScrollBar(CefRefPtr<CefListValue> args, CefRefPtr<CefV8Value> target)
{
    convert(layoutOf(kScrollBar), args, target);
    setRows(args, target, 3, 4, {"cidarray", "scrollposarray", "scrolluidarray"});
}

void convertTable(CefRefPtr<CefListValue> args, CefRefPtr<CefV8Value> target)
{
    convert(layoutOf(kTable), args, target);
    setRows(args, target, 2, 3, {"cidarray", "cidcountarray"});
}
} // namespace

void addChannelEvents(std::map<int, Layout>& layouts, std::map<int, Converter>& converters)
{
    layouts[5200] = layoutOf(kFocus);
    layouts[5201] = layoutOf(kInfo);
    layouts[5202] = layoutOf(kSubDel);
    layouts[5203] = layoutOf(kSubAdd);
    layouts[5204] = layouts[5205] = layoutOf(kUserMoved);
    layouts[5206] = layoutOf(kJoined);
    layouts[5207] = layoutOf(kLeft);
    layouts[5208] = layoutOf(kLeftReason);
    layouts[5209] = layoutOf(kUserCount);
    layouts[5210] = layoutOf(kUserList);
    layouts[5211] = layoutOf(kRequestedList);
    layouts[5212] = layoutOf(kUidsReady);
    converters[5213] = convertScrollBar;
    converters[5214] = convertTable;
    layouts[5220] = layoutOf(kOptionEcho);
    layouts[5221] = layoutOf(kRoleChange);
    layouts[5222] = layoutOf(kFont);
    layouts[5223] = layoutOf(kSmile);
}
} // namespace eventconv
