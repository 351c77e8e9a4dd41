/*
 * Holds one value whose type is chosen at run time and reads it back, exactly or converted. The
 * type code governs everything: which union member is live, whether the variant owns a pool copy,
 * and how that copy is destroyed. Assignment clears a target of another type, fills the slot and
 * only then writes the type word. Number conversions rest on lowBits or numericValue; geometry
 * conversions handle the sibling form and pass every other code to the exact getter.
 */
#include "zuvariant.h"

#include "zumempool.h"

#include <cmath>
#include <new>

namespace
{

// The object is built by placement new in a block from mp_alloc, so it must end through
// deleteCopy; a plain delete would hand the block to the wrong allocator. A null block becomes
// std::bad_alloc, so the result is never null.
template <class T> T* newCopy(const T& value)
{
    void* p = mp_alloc(sizeof(T));
    if (!p)
        throw std::bad_alloc();
    return new (p) T(value);
}

template <class T> void deleteCopy(void* p)
{
    static_cast<T*>(p)->~T();
    mp_free(p);
}

// The slot is untyped and nothing is checked here: the caller must already have matched the type
// code to T, and the reference lives only as long as the variant's copy.
template <class T> const T& heapValue(void* p)
{
    return *static_cast<const T*>(p);
}

inline void setOk(bool* ok, bool value)
{
    if (ok)
        *ok = value;
}

// Truncation toward zero to 64 bits; NaN gives 0 and values beyond the range saturate instead of being
// undefined.
int64_t truncateTo64(double v)
{
    if (std::isnan(v))
        return 0;
    // As a double this literal rounds up to 2^63, the first value that does not fit, so >= catches
    // it; the next double below, 2^63 - 1024, still casts exactly.
    if (v >= 9223372036854775807.0)
        return INT64_MAX;
    if (v <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

} // namespace

// Naming the code in the initializer replaces the default type word and its null flag, so
// ZuVariant(false) is a Bool that is not null; the other value constructors work alike.
ZuVariant::ZuVariant(bool value) : m_type(Bool)
{
    m_value.b = value;
}

ZuVariant::ZuVariant(int value) : m_type(Int)
{
    m_value.i = value;
}

ZuVariant::ZuVariant(unsigned int value) : m_type(UInt)
{
    m_value.u = value;
}

ZuVariant::ZuVariant(double value) : m_type(Double)
{
    m_value.d = value;
}

ZuVariant::ZuVariant(float value) : m_type(Float)
{
    m_value.f = value;
}

ZuVariant::ZuVariant(long long value) : m_type(Int64)
{
    m_value.ll = value;
}

ZuVariant::ZuVariant(unsigned long long value) : m_type(UInt64)
{
    m_value.ull = value;
}

// Only the address is kept, and a null pointer still gives code 10 with isNull() false.
ZuVariant::ZuVariant(void* object) : m_type(Pointer)
{
    m_value.ptr = object;
}

ZuVariant::ZuVariant(const ZuRealRect& value) : m_type(RealRect)
{
    m_value.ptr = newCopy(value);
}

ZuVariant::ZuVariant(const ZuIntRect& value) : m_type(IntRect)
{
    m_value.ptr = newCopy(value);
}

ZuVariant::ZuVariant(const ZuRealPoint& value) : m_type(RealPoint)
{
    m_value.ptr = newCopy(value);
}

ZuVariant::ZuVariant(const ZuIntPoint& value) : m_type(IntPoint)
{
    m_value.ptr = newCopy(value);
}

ZuVariant::ZuVariant(const ZuRealSize& value) : m_type(RealSize)
{
    m_value.ptr = newCopy(value);
}

ZuVariant::ZuVariant(const ZuIntSize& value) : m_type(IntSize)
{
    m_value.ptr = newCopy(value);
}

ZuVariant::ZuVariant(const ZuString& value) : m_type(String)
{
    m_value.ptr = newCopy(value);
}

// The member defaults (code 0, null flag) are in place before the body runs; assignment needs
// them, since it reads the target's own type to decide what to free.
ZuVariant::ZuVariant(const ZuVariant& other)
{
    *this = other;
}

void ZuVariant::clear()
{
    switch (type())
    {
    case RealRect:
        deleteCopy<ZuRealRect>(m_value.ptr);
        break;
    case IntRect:
        deleteCopy<ZuIntRect>(m_value.ptr);
        break;
    case RealPoint:
        deleteCopy<ZuRealPoint>(m_value.ptr);
        break;
    case IntPoint:
        deleteCopy<ZuIntPoint>(m_value.ptr);
        break;
    case RealSize:
        deleteCopy<ZuRealSize>(m_value.ptr);
        break;
    case IntSize:
        deleteCopy<ZuIntSize>(m_value.ptr);
        break;
    case String:
        deleteCopy<ZuString>(m_value.ptr);
        break;
    default:
        break;
    }
    m_value.ull = 0;
    // With code 0 a second clear(), or the destructor after one, frees nothing. Bit 30 survives: a
    // String word 0x40000011 becomes 0xC0000000.
    m_type = (m_type & kUnusedBit) | kNullFlag;
}

namespace
{

// Copies value into the variant's existing copy when it has one of the same type, else makes a new one.
template <class T> void assignCopy(void*& slot, bool reuse, const T& value)
{
    // Without reuse the old slot value is overwritten unfreed, so the caller must have cleared any
    // owned copy first; with reuse the address seen through heapCopy() stays the same.
    if (reuse)
        *static_cast<T*>(slot) = value;
    else
        slot = newCopy(value);
}

} // namespace

ZuVariant& ZuVariant::operator=(const ZuVariant& other)
{
    if (this == &other)
        return *this;
    if (type() != other.type())
        clear();
    // After the step above a heap type here means the same type as the source, with its copy in place.
    const bool reuse = type() == other.type() && type() >= RealRect;
    switch (other.type())
    {
    case None:
        break;
    case Char:
    case UChar:
    case Bool:
        m_value.uc = other.m_value.uc;
        break;
    // Scalars are copied by width, not by type: a Float travels as its 32 bits through u, with no
    // floating-point conversion.
    case Int:
    case UInt:
    case Float:
        m_value.u = other.m_value.u;
        break;
    case Double:
    case Int64:
    case UInt64:
        m_value.ull = other.m_value.ull;
        break;
    case Pointer:
        m_value.ptr = other.m_value.ptr;
        break;
    case RealRect:
        assignCopy(m_value.ptr, reuse, heapValue<ZuRealRect>(other.m_value.ptr));
        break;
    case IntRect:
        assignCopy(m_value.ptr, reuse, heapValue<ZuIntRect>(other.m_value.ptr));
        break;
    case RealPoint:
        assignCopy(m_value.ptr, reuse, heapValue<ZuRealPoint>(other.m_value.ptr));
        break;
    case IntPoint:
        assignCopy(m_value.ptr, reuse, heapValue<ZuIntPoint>(other.m_value.ptr));
        break;
    case RealSize:
        assignCopy(m_value.ptr, reuse, heapValue<ZuRealSize>(other.m_value.ptr));
        break;
    case IntSize:
        assignCopy(m_value.ptr, reuse, heapValue<ZuIntSize>(other.m_value.ptr));
        break;
    case String:
        assignCopy(m_value.ptr, reuse, heapValue<ZuString>(other.m_value.ptr));
        break;
    }
    // Written last, so that if a new copy cannot be allocated the cleared target still reads as
    // code 0 and its destructor frees nothing. Code and null flag come from the source, bit 30
    // from the target: target 0x40000004 and source 0x80000000 give 0xC0000000.
    m_type = (m_type & kUnusedBit) | (other.m_type & ~kUnusedBit);
    return *this;
}

const void* ZuVariant::heapCopy() const
{
    return type() >= RealRect && type() <= String ? m_value.ptr : nullptr;
}

// ---- exact getters ---------------------------------------------------------------------------------------

#define ZU_EXACT_GETTER(Name, RetType, Code, Expr, Default)                                                  \
    RetType ZuVariant::Name(bool* ok) const                                                                  \
    {                                                                                                        \
        const bool match = type() == Code;                                                                   \
        setOk(ok, match);                                                                                    \
        return match ? static_cast<RetType>(Expr) : static_cast<RetType>(Default);                           \
    }

// The conditional evaluates Expr only on a match, which keeps heapValue from reading a scalar as
// an address. Related codes do not convert: getInt on a UInt holding 5 gives 0 and false.
ZU_EXACT_GETTER(getChar, char, Char, m_value.c, 0)
ZU_EXACT_GETTER(getUChar, unsigned char, UChar, m_value.uc, 0)
ZU_EXACT_GETTER(getBool, bool, Bool, m_value.b, false)
ZU_EXACT_GETTER(getInt, int32_t, Int, m_value.i, 0)
ZU_EXACT_GETTER(getUInt, uint32_t, UInt, m_value.u, 0)
ZU_EXACT_GETTER(getDouble, double, Double, m_value.d, 0.0)
ZU_EXACT_GETTER(getFloat, float, Float, m_value.f, 0.0f)
ZU_EXACT_GETTER(getInt64, int64_t, Int64, m_value.ll, 0)
ZU_EXACT_GETTER(getUInt64, uint64_t, UInt64, m_value.ull, 0)
ZU_EXACT_GETTER(getPointer, void*, Pointer, m_value.ptr, nullptr)
ZU_EXACT_GETTER(getRealRect, ZuRealRect, RealRect, heapValue<ZuRealRect>(m_value.ptr), ZuRealRect())
ZU_EXACT_GETTER(getIntRect, ZuIntRect, IntRect, heapValue<ZuIntRect>(m_value.ptr), ZuIntRect())
ZU_EXACT_GETTER(getRealPoint, ZuRealPoint, RealPoint, heapValue<ZuRealPoint>(m_value.ptr), ZuRealPoint())
ZU_EXACT_GETTER(getIntPoint, ZuIntPoint, IntPoint, heapValue<ZuIntPoint>(m_value.ptr), ZuIntPoint())
ZU_EXACT_GETTER(getRealSize, ZuRealSize, RealSize, heapValue<ZuRealSize>(m_value.ptr), ZuRealSize())
ZU_EXACT_GETTER(getIntSize, ZuIntSize, IntSize, heapValue<ZuIntSize>(m_value.ptr), ZuIntSize())
ZU_EXACT_GETTER(getString, ZuString, String, heapValue<ZuString>(m_value.ptr), ZuString())

#undef ZU_EXACT_GETTER

// ---- converting getters ----------------------------------------------------------------------------------

bool ZuVariant::lowBits(uint32_t* bits) const
{
    switch (type())
    {
    // Going through int32_t extends the sign: a Char of -1 gives 0xFFFFFFFF, so toInt returns -1
    // and toUInt 4294967295.
    case Char:
        *bits = static_cast<uint32_t>(static_cast<int32_t>(m_value.c));
        return true;
    case UChar:
        *bits = m_value.uc;
        return true;
    case Bool:
        *bits = m_value.b ? 1 : 0;
        return true;
    case Int:
    case UInt:
        *bits = m_value.u;
        return true;
    // Saturation happens at 64 bits, before the cut to 32: 4294967297.0 gives 1, and 1e30 becomes
    // INT64_MAX, whose low bits read as -1 in toInt.
    case Double:
        *bits = static_cast<uint32_t>(static_cast<uint64_t>(truncateTo64(m_value.d)));
        return true;
    case Float:
        *bits = static_cast<uint32_t>(static_cast<uint64_t>(truncateTo64(m_value.f)));
        return true;
    case Int64:
    case UInt64:
        *bits = static_cast<uint32_t>(m_value.ull);
        return true;
    // The output is left untouched here, so callers start it at 0 to return 0 on failure.
    default:
        return false;
    }
}

int32_t ZuVariant::toInt(bool* ok) const
{
    uint32_t bits = 0;
    const bool converted = lowBits(&bits);
    setOk(ok, converted);
    return static_cast<int32_t>(bits);
}

uint32_t ZuVariant::toUInt(bool* ok) const
{
    uint32_t bits = 0;
    const bool converted = lowBits(&bits);
    setOk(ok, converted);
    return bits;
}

namespace
{

// The numeric value of the scalar codes 1-9 as a double, exact for every code but 64-bit integers.
bool numericValue(ZuVariant::Type t, const void* value, double* out)
{
    switch (t)
    {
    case ZuVariant::Char:
        *out = *static_cast<const signed char*>(value);
        return true;
    case ZuVariant::UChar:
    case ZuVariant::Bool:
        *out = *static_cast<const unsigned char*>(value);
        return true;
    case ZuVariant::Int:
        *out = *static_cast<const int32_t*>(value);
        return true;
    case ZuVariant::UInt:
        *out = *static_cast<const uint32_t*>(value);
        return true;
    case ZuVariant::Double:
        *out = *static_cast<const double*>(value);
        return true;
    case ZuVariant::Float:
        *out = *static_cast<const float*>(value);
        return true;
    // A double holds 53 significant bits: 9007199254740993 comes out as 9007199254740992.
    case ZuVariant::Int64:
        *out = static_cast<double>(*static_cast<const int64_t*>(value));
        return true;
    case ZuVariant::UInt64:
        *out = static_cast<double>(*static_cast<const uint64_t*>(value));
        return true;
    default:
        return false;
    }
}

} // namespace

float ZuVariant::toFloat(bool* ok) const
{
    if (type() == Float)
        return getFloat(ok);
    // 64-bit integers go straight to float because a stop at double would round twice: 2^60 + 2^36
    // + 1 rounds up to 2^60 + 2^37, but double drops the 1 and the tie then falls to 2^60.
    if (type() == Int64)
    {
        setOk(ok, true);
        return static_cast<float>(m_value.ll);
    }
    if (type() == UInt64)
    {
        setOk(ok, true);
        return static_cast<float>(m_value.ull);
    }
    double d = 0;
    const bool converted = numericValue(type(), &m_value, &d);
    setOk(ok, converted);
    return converted ? static_cast<float>(d) : 0.0f;
}

double ZuVariant::toDouble(bool* ok) const
{
    double d = 0;
    const bool converted = numericValue(type(), &m_value, &d);
    setOk(ok, converted);
    return converted ? d : 0.0;
}

ZuRealRect ZuVariant::toRealRect(bool* ok) const
{
    // Only the sibling form is converted here; the exact getter serves RealRect itself and answers
    // every other code with a default rectangle and false. The point and size pairs follow the
    // same pattern.
    if (type() == IntRect)
    {
        setOk(ok, true);
        return ZuRealRect::fromIntRect(heapValue<ZuIntRect>(m_value.ptr));
    }
    return getRealRect(ok);
}

ZuIntRect ZuVariant::toIntRect(bool* ok) const
{
    if (type() == RealRect)
    {
        setOk(ok, true);
        return heapValue<ZuRealRect>(m_value.ptr).toIntRect();
    }
    return getIntRect(ok);
}

ZuRealPoint ZuVariant::toRealPoint(bool* ok) const
{
    if (type() == IntPoint)
    {
        setOk(ok, true);
        const ZuIntPoint& p = heapValue<ZuIntPoint>(m_value.ptr);
        return ZuRealPoint(p.x, p.y);
    }
    return getRealPoint(ok);
}

ZuIntPoint ZuVariant::toIntPoint(bool* ok) const
{
    if (type() == RealPoint)
    {
        setOk(ok, true);
        return heapValue<ZuRealPoint>(m_value.ptr).toIntPoint();
    }
    return getIntPoint(ok);
}

ZuRealSize ZuVariant::toRealSize(bool* ok) const
{
    if (type() == IntSize)
    {
        setOk(ok, true);
        const ZuIntSize& s = heapValue<ZuIntSize>(m_value.ptr);
        return ZuRealSize(s.width, s.height);
    }
    return getRealSize(ok);
}

ZuIntSize ZuVariant::toIntSize(bool* ok) const
{
    if (type() == RealSize)
    {
        setOk(ok, true);
        const ZuRealSize& s = heapValue<ZuRealSize>(m_value.ptr);
        // Width and height are rounded separately, halves up: 10.5 by 4.4 gives 11 by 4.
        return ZuIntSize(roundToInt(s.width), roundToInt(s.height));
    }
    return getIntSize(ok);
}
