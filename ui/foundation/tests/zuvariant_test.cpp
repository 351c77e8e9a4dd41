// The tagged value: type word, exact and converting getters, and ownership of the heap copies.

#include "zuvariant.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(ZuVariant, DefaultIsNullAndEveryGetterFails)
{
    const ZuVariant v;
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.type(), ZuVariant::None);
    EXPECT_EQ(v.typeWord(), ZuVariant::kNullFlag);

    // Each getter gives its neutral default and reports false.
    const struct Row
    {
        const char* getter;
        bool (*givesDefault)(const ZuVariant& v, bool* ok);
    } rows[] = {
        {"getChar", [](const ZuVariant& v, bool* ok) { return v.getChar(ok) == 0; }},
        {"getUChar", [](const ZuVariant& v, bool* ok) { return v.getUChar(ok) == 0; }},
        {"getBool", [](const ZuVariant& v, bool* ok) { return !v.getBool(ok); }},
        {"getInt", [](const ZuVariant& v, bool* ok) { return v.getInt(ok) == 0; }},
        {"getUInt", [](const ZuVariant& v, bool* ok) { return v.getUInt(ok) == 0u; }},
        {"getDouble", [](const ZuVariant& v, bool* ok) { return v.getDouble(ok) == 0.0; }},
        {"getFloat", [](const ZuVariant& v, bool* ok) { return v.getFloat(ok) == 0.0f; }},
        {"getInt64", [](const ZuVariant& v, bool* ok) { return v.getInt64(ok) == 0; }},
        {"getUInt64", [](const ZuVariant& v, bool* ok) { return v.getUInt64(ok) == 0u; }},
        {"getPointer", [](const ZuVariant& v, bool* ok) { return v.getPointer(ok) == nullptr; }},
        {"getRealRect", [](const ZuVariant& v, bool* ok) { return v.getRealRect(ok) == ZuRealRect(); }},
        {"getIntRect",
         [](const ZuVariant& v, bool* ok) { return v.getIntRect(ok) == ZuIntRect(0, 0, -1, -1); }},
        {"getRealPoint", [](const ZuVariant& v, bool* ok) { return v.getRealPoint(ok) == ZuRealPoint(); }},
        {"getIntPoint", [](const ZuVariant& v, bool* ok) { return v.getIntPoint(ok) == ZuIntPoint(); }},
        {"getRealSize", [](const ZuVariant& v, bool* ok) { return v.getRealSize(ok) == ZuRealSize(); }},
        {"getIntSize", [](const ZuVariant& v, bool* ok) { return v.getIntSize(ok) == ZuIntSize(); }},
        {"getString", [](const ZuVariant& v, bool* ok) { return v.getString(ok).isNull(); }},
        {"toInt", [](const ZuVariant& v, bool* ok) { return v.toInt(ok) == 0; }},
        {"toUInt", [](const ZuVariant& v, bool* ok) { return v.toUInt(ok) == 0u; }},
        {"toDouble", [](const ZuVariant& v, bool* ok) { return v.toDouble(ok) == 0.0; }},
        {"toFloat", [](const ZuVariant& v, bool* ok) { return v.toFloat(ok) == 0.0f; }},
        {"toRealRect", [](const ZuVariant& v, bool* ok) { return v.toRealRect(ok) == ZuRealRect(); }},
        {"toIntRect", [](const ZuVariant& v, bool* ok) { return v.toIntRect(ok) == ZuIntRect(); }},
        {"toRealPoint", [](const ZuVariant& v, bool* ok) { return v.toRealPoint(ok) == ZuRealPoint(); }},
        {"toIntPoint", [](const ZuVariant& v, bool* ok) { return v.toIntPoint(ok) == ZuIntPoint(); }},
        {"toRealSize", [](const ZuVariant& v, bool* ok) { return v.toRealSize(ok) == ZuRealSize(); }},
        {"toIntSize", [](const ZuVariant& v, bool* ok) { return v.toIntSize(ok) == ZuIntSize(); }},
    };
    for (const Row& row : rows)
    {
        bool ok = true;
        EXPECT_TRUE(row.givesDefault(v, &ok)) << row.getter;
        EXPECT_FALSE(ok) << row.getter;
    }
}

TEST(ZuVariant, TypeCodes)
{
    int object = 0;
    const struct Row
    {
        ZuVariant v;
        ZuVariant::Type type;
    } rows[] = {
        {ZuVariant(true), ZuVariant::Bool},
        {ZuVariant(3), ZuVariant::Int},
        {ZuVariant(3u), ZuVariant::UInt},
        {ZuVariant(1.5), ZuVariant::Double},
        {ZuVariant(1.5f), ZuVariant::Float},
        {ZuVariant(5ll), ZuVariant::Int64},
        {ZuVariant(5ull), ZuVariant::UInt64},
        {ZuVariant(static_cast<void*>(&object)), ZuVariant::Pointer},
        {ZuVariant(ZuRealRect(1, 2, 3, 4)), ZuVariant::RealRect},
        {ZuVariant(ZuIntRect(1, 2, 3, 4)), ZuVariant::IntRect},
        {ZuVariant(ZuRealPoint(1, 2)), ZuVariant::RealPoint},
        {ZuVariant(ZuIntPoint(1, 2)), ZuVariant::IntPoint},
        {ZuVariant(ZuRealSize(1, 2)), ZuVariant::RealSize},
        {ZuVariant(ZuIntSize(1, 2)), ZuVariant::IntSize},
        {ZuVariant(ZuString(L"text")), ZuVariant::String},
    };
    for (const Row& r : rows)
    {
        EXPECT_FALSE(r.v.isNull()) << r.type;
        EXPECT_EQ(r.v.type(), r.type);
        EXPECT_EQ(r.v.typeWord(), static_cast<uint32_t>(r.type));
        // The heap types hold a copy of their own; the scalars none.
        EXPECT_EQ(r.v.heapCopy() != nullptr, r.type >= ZuVariant::RealRect) << r.type;
    }
    ZuVariant cleared(ZuIntRect(1, 2, 3, 4));
    cleared.clear();
    EXPECT_TRUE(cleared.isNull());
    EXPECT_EQ(cleared.type(), ZuVariant::None);
    EXPECT_EQ(cleared.heapCopy(), nullptr);
}

TEST(ZuVariant, ExactGetterOnlyForItsCode)
{
    const ZuVariant three(3);
    bool ok = true;
    EXPECT_EQ(three.getUInt(&ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(three.getInt(&ok), 3);
    EXPECT_TRUE(ok);
    EXPECT_EQ(three.toUInt(&ok), 3u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(three.toDouble(&ok), 3.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ZuVariant(ZuIntRect(1, 1, 2, 2)).getRealRect(&ok), ZuRealRect());
    EXPECT_FALSE(ok);
}

TEST(ZuVariant, ScalarConversions)
{
    struct Row
    {
        ZuVariant v;
        int32_t toInt;
        uint32_t toUInt;
        double toDouble;
        float toFloat;
    } rows[] = {
        {ZuVariant(-1.7), -1, 4294967295u, -1.7, -1.7f},
        {ZuVariant(1.7), 1, 1u, 1.7, 1.7f},
        {ZuVariant(-2.9f), -2, 4294967294u, static_cast<double>(-2.9f), -2.9f},
        {ZuVariant(4294967301ll), 5, 5u, 4294967301.0, 4294967301.0f}, // 2^32 + 5 keeps its low 32 bits
        {ZuVariant(-1ll), -1, 4294967295u, -1.0, -1.0f},
        {ZuVariant(18446744073709551615ull), -1, 4294967295u, 18446744073709551615.0,
         18446744073709551615.0f},
        {ZuVariant(4294967295u), -1, 4294967295u, 4294967295.0, 4294967295.0f}, // unsigned, reinterpreted
        {ZuVariant(-7), -7, 4294967289u, -7.0, -7.0f},
        {ZuVariant(true), 1, 1u, 1.0, 1.0f},
        {ZuVariant(false), 0, 0u, 0.0, 0.0f},
        {ZuVariant(6e9), 1705032704, 1705032704u, 6e9, 6e9f}, // 6e9 truncated to 64 bits, low 32 kept
    };
    for (const Row& r : rows)
    {
        bool ok = false;
        EXPECT_EQ(r.v.toInt(&ok), r.toInt) << r.v.type();
        EXPECT_TRUE(ok);
        ok = false;
        EXPECT_EQ(r.v.toUInt(&ok), r.toUInt) << r.v.type();
        EXPECT_TRUE(ok);
        ok = false;
        EXPECT_EQ(r.v.toDouble(&ok), r.toDouble) << r.v.type();
        EXPECT_TRUE(ok);
        ok = false;
        EXPECT_EQ(r.v.toFloat(&ok), r.toFloat) << r.v.type();
        EXPECT_TRUE(ok);
    }
    // Doubles beyond 64 bits or not a number convert without undefined behaviour.
    EXPECT_EQ(ZuVariant(std::nan("")).toInt(), 0);
    EXPECT_EQ(ZuVariant(1e300).toUInt(), 0xFFFFFFFFu);
    // Geometry, strings and pointers are not numbers.
    bool ok = true;
    EXPECT_EQ(ZuVariant(ZuString(L"12")).toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ZuVariant(static_cast<void*>(&ok)).toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
}

TEST(ZuVariant, GeometryConversions)
{
    bool ok = false;
    EXPECT_EQ(ZuVariant(ZuIntRect(10, 20, 19, 29)).toRealRect(&ok), ZuRealRect(10, 20, 10, 10));
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_EQ(ZuVariant(ZuRealRect(0.5, 1.5, 2.5, 3.4)).toIntRect(&ok), ZuIntRect(1, 2, 3, 4));
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_EQ(ZuVariant(ZuIntSize(4, 5)).toRealSize(&ok), ZuRealSize(4.0, 5.0));
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_EQ(ZuVariant(ZuRealSize(2.5, -2.5)).toIntSize(&ok), ZuIntSize(3, -2));
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_EQ(ZuVariant(ZuIntPoint(-3, 7)).toRealPoint(&ok), ZuRealPoint(-3, 7));
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_EQ(ZuVariant(ZuRealPoint(1.5, -0.5)).toIntPoint(&ok), ZuIntPoint(2, 0));
    EXPECT_TRUE(ok);
    // Own types pass through; points do not convert to sizes.
    EXPECT_EQ(ZuVariant(ZuIntRect(1, 2, 3, 4)).toIntRect(&ok), ZuIntRect(1, 2, 3, 4));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ZuVariant(ZuIntPoint(1, 2)).toIntSize(&ok), ZuIntSize());
    EXPECT_FALSE(ok);
    EXPECT_EQ(ZuVariant(3).toRealRect(&ok), ZuRealRect());
    EXPECT_FALSE(ok);
}

TEST(ZuVariant, AssignmentReusesTheCopyOfTheSameType)
{
    ZuVariant v(ZuRealRect(1, 1, 1, 1));
    const void* copy = v.heapCopy();
    v = ZuVariant(ZuRealRect(2, 2, 2, 2));
    EXPECT_EQ(v.heapCopy(), copy);
    EXPECT_EQ(v.getRealRect(), ZuRealRect(2, 2, 2, 2));

    // Another type frees the copy and makes a new one.
    v = ZuVariant(ZuIntRect(5, 5, 9, 9));
    EXPECT_EQ(v.type(), ZuVariant::IntRect);
    EXPECT_EQ(v.getIntRect(), ZuIntRect(5, 5, 9, 9));

    v = ZuVariant(7);
    EXPECT_EQ(v.heapCopy(), nullptr);
    EXPECT_EQ(v.getInt(), 7);
    v = ZuVariant();
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.type(), ZuVariant::None);

    ZuVariant self(ZuIntSize(1, 2));
    const ZuVariant& alias = self;
    self = alias;
    EXPECT_EQ(self.getIntSize(), ZuIntSize(1, 2));

    // A copy owns a copy of its own.
    ZuVariant original(ZuIntPoint(3, 4));
    ZuVariant copied(original);
    EXPECT_NE(copied.heapCopy(), original.heapCopy());
    original.clear();
    EXPECT_EQ(copied.getIntPoint(), ZuIntPoint(3, 4));
}

TEST(ZuVariant, StringCopiesShareTheText)
{
    const ZuString text(L"opacity");
    const int32_t before = text.block()->ref;
    ZuVariant v(text);
    EXPECT_EQ(text.block()->ref, before + 1);
    {
        ZuVariant copy(v);
        EXPECT_EQ(text.block()->ref, before + 2);
        EXPECT_EQ(copy.getString().block(), text.block());
        // Assigning a string over a string keeps the handle and shares the new text.
        const ZuString other(L"flash");
        const void* handle = copy.heapCopy();
        copy = ZuVariant(other);
        EXPECT_EQ(copy.heapCopy(), handle);
        EXPECT_EQ(text.block()->ref, before + 1);
        EXPECT_TRUE(copy.getString() == L"flash");
    }
    v.clear();
    EXPECT_EQ(text.block()->ref, before);
}

} // namespace
