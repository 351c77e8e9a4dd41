// Event lists made into page objects: the number rules, fixed indexes and the read cursor, collections with
// their count tests, and lists that are short, empty or carry counts far beyond their items.
#include "ceftalvoutils.h"
#include "eventconversion.h"
#include "fakev8/fakev8.h"
#include "pagetestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using eventconv::Field;
using eventconv::Kind;
using eventconv::kNext;

namespace
{
// Layouts of the tests' own, one per shape.
const Field kScalars[] = {
    {"u", Kind::UInt, 'd', 0, 0, false, false, nullptr, 0},
    {"i", Kind::Int, 'd', 0, 0, false, false, nullptr, 0},
    {"ui", Kind::UInt, 'i', 1, 0, false, false, nullptr, 0},
    {"s", Kind::String, 's', 2, 0, false, false, nullptr, 0},
    {"b", Kind::Bool, 'b', 3, 0, false, false, nullptr, 0},
    {"ret", Kind::Constant, 0, 0, 0, false, false, nullptr, 0},
};
const Field kUid[] = {{nullptr, Kind::UInt, 'd', kNext, 0, false, false, nullptr, 0}};
const Field kEntry[] = {
    {"id", Kind::Int, 'i', kNext, 0, false, false, nullptr, 0},
    {"name", Kind::String, 's', kNext, 0, false, false, nullptr, 0},
};
const Field kIntKey[] = {
    {nullptr, Kind::Int, 'd', kNext, 0, false, false, nullptr, 0},
    {nullptr, Kind::String, 's', kNext, 0, false, false, nullptr, 0},
};
const Field kCollections[] = {
    {"cid", Kind::Int, 'i', 0, 0, false, false, nullptr, 0},
    {nullptr, Kind::Cursor, 0, 1, 0, false, false, nullptr, 0},
    {"uids", Kind::Array, 'i', kNext, 0, false, true, kUid, 1},           // signed count, kept when empty
    {"users", Kind::ObjectArray, 'd', kNext, 0, true, false, kEntry, 2},  // unsigned count, absent when empty
    {"after", Kind::String, 's', kNext, 0, false, false, nullptr, 0},
};
const Field kKeyed[] = {
    {nullptr, Kind::Cursor, 0, 1, 0, false, false, nullptr, 0},
    {"byid", Kind::IntKeyedObject, 'i', 0, 0, false, true, kIntKey, 2},
    {"byname", Kind::StringKeyedObject, 'i', kNext, 0, false, true, nullptr, 0},
};

struct Registered
{
    Registered()
    {
        eventconv::registerLayout(90001, {kScalars, 6});
        eventconv::registerLayout(90002, {kCollections, 5});
        eventconv::registerLayout(90003, {kKeyed, 3});
        eventconv::registerLayout(2001, {kScalars + 3, 1});
        eventconv::registerLayout(-2001, {kScalars + 4, 1});
    }
} g_registered;
} // namespace

TEST(EventConversion, NumbersAreTruncatedToTheirLow32Bits)
{
    struct Case
    {
        double d;
        uint32_t u;
        int32_t i;
    } cases[] = {
        {-1.0, 4294967295u, -1},        {4294967296.5, 0, 0},     {2.9, 2, 2},      {-2.9, 4294967294u, -2},
        {4294967295.0, 4294967295u, -1}, {2147483648.0, 2147483648u, -2147483647 - 1},
        {1e300, 0, 0}, // 2^997 and beyond: every low bit is 0
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {std::numeric_limits<double>::infinity(), 0, 0},
        {-std::numeric_limits<double>::infinity(), 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(eventconv::doubleToUInt32(c.d), c.u) << c.d;
        EXPECT_EQ(eventconv::doubleToInt32(c.d), c.i) << c.d;
    }
}

TEST(EventConversion, MembersFollowTheLayout)
{
    struct Case
    {
        int id;
        int failure;
        const char* list;
        const char* object;
    } cases[] = {
        {90001, 0, "d-1 i-1 s\"T\" b1", "{u:u4294967295,i:i-1,ui:u4294967295,s:s\"T\",b:b1,ret:i0}"},
        {90001, 0, "d2.9", "{u:i2,i:i2,ui:i0,s:s\"\",b:b0,ret:i0}"},           // a short list: fallbacks
        {90001, 0, "", "{u:i0,i:i0,ui:i0,s:s\"\",b:b0,ret:i0}"},
        {5508, 0, "i1 i2", "{}"},                                               // an id without a table
        {2001, 0, "i0 i0 s\"ok\" b1", "{s:s\"ok\"}"},                           // one layout per outcome
        {2001, 1, "i0 i0 s\"ok\" b1", "{b:b1}"},
        // The cursor: the count, then the elements' items in turn, then what follows the collection.
        {90002, 0, "i9 i2 d10 d-1 d2 i1 s\"a\" i2 s\"b\" s\"end\"",
         "{cid:i9,uids:[i10,u4294967295],users:[{id:i1,name:s\"a\"},{id:i2,name:s\"b\"}],after:s\"end\"}"},
        {90002, 0, "i9 i0 d0 s\"end\"", "{cid:i9,uids:[],after:s\"end\"}"},     // empty: kept or absent
        {90002, 0, "i9 i-3 d0 s\"end\"", "{cid:i9,uids:[],after:s\"end\"}"},    // a signed count below 0
        // Counts far beyond the items: bounded by what is left, so the renderer neither hangs nor overreads.
        {90002, 0, "i9 i2147483647 d1 d2", "{cid:i9,uids:[i1,i2],after:s\"\"}"},
        {90002, 0, "i9 i0 d-1 i1 s\"a\"", "{cid:i9,uids:[],users:[{id:i1,name:s\"a\"}],after:s\"\"}"},
        // Keyed objects: a later key replaces an earlier one; integer keys enumerate first, ascending.
        {90003, 0, "i3 d7.9 s\"x\" d2 s\"y\" d7 s\"z\" i1 s\"k\" s\"v\"",
         "{byid:{2:s\"y\",7:s\"z\"},byname:{k:s\"v\"}}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert(c.id, c.failure, listOf(c.list)), c.object) << c.id << " " << c.list;
}

TEST(EventConversion, NoListSetsNothing)
{
    EXPECT_EQ(convert(90001, 0, nullptr), "{}");
}
