// The objects of the message-centre events, the props events (received and owned props, purchases, gifts, free
// currency, the catalogue of app props), the user events and the instant-messaging events. The counted ones read
// through the cursor: a count, then its elements' items, then what follows.
#include "eventfields.h"

#include "logline.h"

namespace eventconv
{
namespace
{
const Field kAddItem[] = {EV_FIELD("id", UInt, 'd', 0),
                          EV_FIELD("type", Int, 'i', 1),
                          EV_FIELD("tittle", String, 's', 2),
                          EV_FIELD("itemcount", Int, 'i', 3),
                          EV_FIELD("targetuserid", UInt, 'd', 4),
                          EV_FIELD("targetusername", String, 's', 5),
                          EV_FIELD("targetuserothername", String, 's', 6)};
const Field kRemoveItem[] = {EV_FIELD("id", UInt, 'd', 0)};
const Field kListChanged[] = {EV_CONST("ret", 0)};
const Field kRejectBuddy[] = {EV_FIELD("uid", UInt, 'd', 0), EV_FIELD("refuse", String, 's', 1),
                              EV_FIELD("neveraccept", Bool, 'b', 2), EV_FIELD("transkey", String, 's', 3),
                              EV_FIELD("expand", String, 's', 4)};

// An entry of an object keyed by integers: the key (a double's low 32 bits, signed), then a uint from a double.
const Field kPropEntry[] = {EV_FIELD(nullptr, Int, 'd', kNext), EV_FIELD(nullptr, UInt, 'd', kNext)};
const Field kReceiveProps[] = {EV_FIELD("listcount", UInt, 'd', 0),
                               EV_CURSOR(1),
                               EV_LIST("propobj", IntKeyedObject, 'd', 0, true, false, kPropEntry),
                               EV_FIELD("errorcode", Int, 'i', kNext),
                               EV_FIELD("ret", Int, 'i', kNext),
                               EV_FIELD("uid", UInt, 'd', kNext)};
const Field kAccount[] = {EV_FIELD("uid", UInt, 'd', kNext), EV_FIELD("type", UInt, 'i', kNext),
                          EV_FIELD("amount", UInt, 'd', kNext), EV_FIELD("isfrozen", Bool, 'b', kNext)};
const Field kMyProps[] = {EV_LIST("accountobjarray", ObjectArray, 'd', kNext, true, false, kAccount),
                          EV_LIST("propobj", IntKeyedObject, 'd', kNext, true, false, kPropEntry),
                          EV_FIELD("errorcode", Int, 'i', kNext), EV_FIELD("ret", Int, 'i', kNext)};
const Field kBuyProps[] = {EV_FIELD("realcount", UInt, 'd', 0), EV_FIELD("url", String, 's', 1),
                           EV_FIELD("urlsize", UInt, 'd', 2),   EV_FIELD("propid", UInt, 'd', 3),
                           EV_FIELD("errorcode", Int, 'i', 4),  EV_FIELD("ret", Int, 'i', 5)};
const Field kFreeCurrency[] = {EV_FIELD("realcount", UInt, 'd', 0), EV_FIELD("currencytype", UInt, 'd', 1),
                               EV_FIELD("errorcode", Int, 'i', 2), EV_FIELD("ret", Int, 'i', 3)};
// An app prop of the catalogue: its description (names and values, both strings) and prices (keyed by ints).
const Field kPriceEntry[] = {EV_FIELD(nullptr, Int, 'i', kNext), EV_FIELD(nullptr, UInt, 'd', kNext)};
const Field kAppProp[] = {EV_FIELD("id", UInt, 'd', kNext),
                          EV_FIELD("name", String, 's', kNext),
                          EV_FIELD("iconurl", String, 's', kNext),
                          EV_FIELD("appid", UInt, 'd', kNext),
                          EV_STRINGS("descobj", 'd', kNext, true, true),
                          EV_LIST("priceobj", IntKeyedObject, 'd', kNext, true, true, kPriceEntry)};
const Field kAppProps[] = {EV_LIST("propobjlistarray", ObjectArray, 'd', kNext, true, true, kAppProp)};
const Field kAppProps2[] = {EV_FIELD("ret", Int, 'i', 0), EV_FIELD("errorcode", Int, 'i', 1),
                            EV_FIELD("expand", String, 's', 2), EV_CURSOR(3),
                            EV_LIST("propobjlistarray", ObjectArray, 'd', kNext, true, true, kAppProp)};
#define EV_GIVER_AND_RECEIVER                                                                                    \
    EV_FIELD("useruid", UInt, 'd', 0), EV_FIELD("userimid", UInt, 'd', 1), EV_FIELD("usernickname", String, 's', 2), \
        EV_FIELD("receiveruid", UInt, 'd', 3), EV_FIELD("receiverimid", UInt, 'd', 4),                          \
        EV_FIELD("receivernickname", String, 's', 5)
const Field kGiveProps[] = {EV_GIVER_AND_RECEIVER,          EV_FIELD("realcount", UInt, 'd', 6),
                            EV_FIELD("errorcode", Int, 'i', 7), EV_FIELD("expand", String, 's', 8),
                            EV_FIELD("propid", UInt, 'd', 9),   EV_FIELD("ret", Int, 'i', 10)};
const Field kGiveByCurrencyCallback[] = {EV_GIVER_AND_RECEIVER,
                                         EV_FIELD("realcount", UInt, 'd', 6),
                                         EV_FIELD("propid", UInt, 'd', 7),
                                         EV_FIELD("propcount", UInt, 'd', 8),
                                         EV_FIELD("currencytype", Int, 'i', 9),
                                         EV_FIELD("costmoney", Double, 'd', 10),
                                         EV_FIELD("url", String, 's', 11)};
const Field kInit[] = {EV_FIELD("ret", Int, 'i', 0)};
const Field kPurchase[] = {EV_FIELD("errorcode", Int, 'i', 0), EV_FIELD("propid", UInt, 'd', 1),
                           EV_FIELD("count", UInt, 'd', 2), EV_FIELD("expand", String, 's', 3),
                           EV_FIELD("ret", Int, 'i', 4)};
const Field kGiveBroadcast[] = {EV_GIVER_AND_RECEIVER, EV_FIELD("propid", UInt, 'd', 6),
                                EV_FIELD("propcount", UInt, 'd', 7), EV_FIELD("expand", String, 's', 8)};
// A gift paid in currency; its second form spells the currency type's member differently and adds `ret`.
#define EV_GIVE_BY_CURRENCY(currencyTypeMember)                                                                   \
    EV_GIVER_AND_RECEIVER, EV_FIELD("errorcode", Int, 'i', 6), EV_FIELD("propid", UInt, 'd', 7),                 \
        EV_FIELD("propcount", UInt, 'd', 8), EV_FIELD(currencyTypeMember, Int, 'i', 9),                          \
        EV_FIELD("cost", Double, 'd', 10), EV_FIELD("expand", String, 's', 11)
const Field kGiveByCurrency[] = {EV_GIVE_BY_CURRENCY("currencytype")};
const Field kGiveByCurrency2[] = {EV_GIVE_BY_CURRENCY("currencyType"), EV_FIELD("ret", Int, 'i', 12)};
#undef EV_GIVE_BY_CURRENCY
#undef EV_GIVER_AND_RECEIVER
const Field kAppProps3[] = {EV_FIELD("ret", Int, 'i', 0), EV_FIELD("errorcode", Int, 'i', 1),
                            EV_FIELD("json", String, 's', 2)};

const Field kUserInfo[] = {EV_FIELD("uid", UInt, 'd', 0),      EV_FIELD("imid", UInt, 'd', 1),
                           EV_FIELD("level", UInt, 'd', 2),    EV_FIELD("name", String, 's', 3),
                           EV_FIELD("role", UInt, 'd', 4),     EV_FIELD("sex", UInt, 'd', 5),
                           EV_FIELD("sign", String, 's', 6),   EV_FIELD("isvip", Bool, 'b', 7),
                           EV_FIELD("viplevel", Int, 'i', 8),  EV_FIELD("points", UInt, 'd', 9),
                           EV_FIELD("contribution", Int, 'i', 10)};
const Field kEnable[] = {EV_FIELD("enable", Bool, 'b', 0)};
const Field kEnableOf[] = {EV_FIELD("uid", UInt, 'd', 0), EV_FIELD("enable", Bool, 'b', 1)};

const Field kImRet[] = {EV_FIELD("ret", Int, 'i', 0)};
const Field kBuddy[] = {EV_FIELD(nullptr, UInt, 'd', kNext)};
const Field kBuddyList[] = {EV_CURSOR(1), EV_LIST("uidlist", Array, 'd', 0, true, true, kBuddy)};
const Field kImUserInfo[] = {EV_FIELD("uid", UInt, 'd', 0),         EV_FIELD("imid", UInt, 'd', 1),
                             EV_FIELD("level", UInt, 'd', 2),       EV_FIELD("sex", UInt, 'i', 3),
                             EV_FIELD("status", UInt, 'i', 4),      EV_FIELD("nick", String, 's', 5),
                             EV_FIELD("remark", String, 's', 6),    EV_FIELD("headerimagepath", String, 's', 7),
                             EV_FIELD("url", String, 's', 8)};
const Field kImUserInfoEx[] = {EV_FIELD("age", UInt, 'd', 0), EV_FIELD("area", String, 's', 1),
                               EV_FIELD("province", String, 's', 2), EV_FIELD("city", String, 's', 3),
                               EV_FIELD("desc", String, 's', 4)};

// A gift of props is also written to the log, without its free-form `expand`.
void convertGiveProps(CefRefPtr<CefListValue> args, CefRefPtr<CefV8Value> target)
{
    convert(layoutOf(kGiveProps), args, target);
    LogLine("CEF", 1, __FILE__, __LINE__, "CefTalvoUtils::ArguementList2V8Object")
        << "IPropsCallback_OnGiveProps useruid=" << doubleToUInt32(args->GetDouble(0))
        << " userimid=" << doubleToUInt32(args->GetDouble(1)) << " usernickname=" << args->GetString(2).ToWString()
        << " receiveruid=" << doubleToUInt32(args->GetDouble(3))
        << " receiverimid=" << doubleToUInt32(args->GetDouble(4))
        << " receivernickname=" << args->GetString(5).ToWString()
        << " realcount=" << doubleToUInt32(args->GetDouble(6)) << " errorcode=" << args->GetInt(7)
        << " propid=" << doubleToUInt32(args->GetDouble(9)) << " ret=" << args->GetInt(10);
}
} // namespace

void addPropsEvents(std::map<int, Layout>& layouts, std::map<int, Converter>& converters)
{
    layouts[5440] = layouts[5443] = layoutOf(kAddItem);
    layouts[5441] = layouts[5444] = layoutOf(kRemoveItem);
    layouts[5442] = layouts[5445] = layoutOf(kListChanged);
    layouts[5446] = layoutOf(kRejectBuddy);
    layouts[5460] = layoutOf(kReceiveProps);
    layouts[5461] = layoutOf(kMyProps);
    layouts[5462] = layoutOf(kBuyProps);
    layouts[5463] = layoutOf(kFreeCurrency);
    layouts[5464] = layoutOf(kAppProps);
    converters[5465] = convertGiveProps;
    layouts[5466] = layoutOf(kGiveByCurrencyCallback);
    layouts[5467] = layoutOf(kAppProps2);
    layouts[5468] = layoutOf(kInit);
    layouts[5469] = layoutOf(kPurchase);
    layouts[5470] = layoutOf(kGiveBroadcast);
    layouts[5471] = layoutOf(kGiveByCurrency);
    layouts[5472] = layoutOf(kGiveByCurrency2);
    layouts[5473] = layoutOf(kAppProps3);
    layouts[5480] = layouts[5481] = layouts[5484] = layoutOf(kUserInfo);
    layouts[5482] = layouts[5483] = layoutOf(kEnable);
    layouts[5485] = layouts[5486] = layoutOf(kEnableOf);
    for (int id : {5490, 5491, 5492, 5493})
        layouts[id] = layoutOf(kImRet);
    layouts[5494] = layoutOf(kBuddyList);
    layouts[5495] = layoutOf(kImUserInfo);
    layouts[5496] = layoutOf(kImUserInfoEx);
}
} // namespace eventconv
