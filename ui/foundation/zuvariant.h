#ifndef ZUVARIANT_H
#define ZUVARIANT_H

#include "zugeometry.h"
#include "zustring.h"

#include <cstdint>

// The framework's tagged value: the value of a named property, the key values of animations and the values of
// an item's own property map.
//
//   value: 8 bytes   scalars in place; rectangles, points, sizes and strings as a pointer to a pool copy that
//                    the variant owns (a string copy shares the text's block)
//   type word        bits 0-29 the type code, bit 30 unused (kept as it is), bit 31 the null flag
//
// A default variant is null with code 0. Exact getters (getInt, ...) answer only for their own code; the
// converting getters (toInt, ...) also convert from the codes listed at each. Both report through an optional
// ok flag and give a neutral default otherwise. One thread (the string copy is not locked).
class ZuVariant
{
public:
    enum Type : uint32_t
    {
        None = 0,
        Char = 1,
        UChar = 2,
        Bool = 3,
        Int = 4,
        UInt = 5,
        Double = 6,
        Float = 7,
        Int64 = 8,
        UInt64 = 9,
        Pointer = 10,
        RealRect = 11,
        IntRect = 12,
        RealPoint = 13,
        IntPoint = 14,
        RealSize = 15,
        IntSize = 16,
        String = 17
    };
    static constexpr uint32_t kTypeMask = 0x3FFFFFFF;
    static constexpr uint32_t kUnusedBit = 0x40000000;
    static constexpr uint32_t kNullFlag = 0x80000000;

    ZuVariant() = default;
    ZuVariant(bool value);
    ZuVariant(int value);
    ZuVariant(unsigned int value);
    ZuVariant(double value);
    ZuVariant(float value);
    ZuVariant(long long value);
    ZuVariant(unsigned long long value);
    // An object pointer; the variant does not own the object.
    ZuVariant(void* object);
    ZuVariant(const ZuRealRect& value);
    ZuVariant(const ZuIntRect& value);
    ZuVariant(const ZuRealPoint& value);
    ZuVariant(const ZuIntPoint& value);
    ZuVariant(const ZuRealSize& value);
    ZuVariant(const ZuIntSize& value);
    ZuVariant(const ZuString& value);
    // Plain text would silently become a bool or a pointer: make a ZuString first.
    ZuVariant(const char*) = delete;
    ZuVariant(const wchar_t*) = delete;

    ZuVariant(const ZuVariant& other);
    ZuVariant& operator=(const ZuVariant& other);
    ~ZuVariant() { clear(); }

    // Frees the owned copy, then code 0 with the null flag.
    void clear();

    bool isNull() const { return (m_type & kNullFlag) != 0; }
    Type type() const { return static_cast<Type>(m_type & kTypeMask); }
    uint32_t typeWord() const { return m_type; }

    // Exact getters: the stored value when the code matches (a copy for the heap types, a sharing string for
    // code 17), else the default and false.
    char getChar(bool* ok = nullptr) const;
    unsigned char getUChar(bool* ok = nullptr) const;
    bool getBool(bool* ok = nullptr) const;
    int32_t getInt(bool* ok = nullptr) const;
    uint32_t getUInt(bool* ok = nullptr) const;
    double getDouble(bool* ok = nullptr) const;
    float getFloat(bool* ok = nullptr) const;
    int64_t getInt64(bool* ok = nullptr) const;
    uint64_t getUInt64(bool* ok = nullptr) const;
    void* getPointer(bool* ok = nullptr) const;
    ZuRealRect getRealRect(bool* ok = nullptr) const;
    ZuIntRect getIntRect(bool* ok = nullptr) const;
    ZuRealPoint getRealPoint(bool* ok = nullptr) const;
    ZuIntPoint getIntPoint(bool* ok = nullptr) const;
    ZuRealSize getRealSize(bool* ok = nullptr) const;
    ZuIntSize getIntSize(bool* ok = nullptr) const;
    ZuString getString(bool* ok = nullptr) const;

    // Converting getters. Integers from doubles and floats truncate toward zero to 64 bits and keep the low
    // 32
    // (-1.7 -> -1, and 4294967295 unsigned); integers from 64-bit values keep the low 32 bits. Rectangles,
    // points and sizes convert between their integer and real forms (real to integer rounds halves up).
    int32_t toInt(bool* ok = nullptr) const;
    uint32_t toUInt(bool* ok = nullptr) const;
    float toFloat(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    ZuRealRect toRealRect(bool* ok = nullptr) const;
    ZuIntRect toIntRect(bool* ok = nullptr) const;
    ZuRealPoint toRealPoint(bool* ok = nullptr) const;
    ZuIntPoint toIntPoint(bool* ok = nullptr) const;
    ZuRealSize toRealSize(bool* ok = nullptr) const;
    ZuIntSize toIntSize(bool* ok = nullptr) const;

    // The owned copy of the heap types (codes 11-17), null otherwise; for checks of reuse.
    const void* heapCopy() const;

private:
    // The low 32 bits of the value as a 64-bit integer, for the integer conversions.
    bool lowBits(uint32_t* bits) const;

    union Value
    {
        char c;
        unsigned char uc;
        bool b;
        int32_t i;
        uint32_t u;
        double d;
        float f;
        int64_t ll;
        uint64_t ull;
        void* ptr;
    } m_value = {};
    uint32_t m_type = kNullFlag;
};

#endif // ZUVARIANT_H
