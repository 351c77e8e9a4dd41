#include "zustring.h"
#include "zusharedblock_p.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

constinit ZuStaticStringData ZuString::s_sharedNull = {{1, 0, 0, ZuString::s_sharedNull.zero}, {0, 0}};
constinit ZuStaticStringData ZuString::s_sharedEmpty = {{1, 0, 0, ZuString::s_sharedEmpty.zero}, {0, 0}};

// On 32-bit targets the header is 16 bytes, so a block of capacity c takes the documented size.
static_assert(sizeof(void*) != 4 || sizeof(ZuStringData) == 16);

namespace
{

inline wchar_t foldCase(wchar_t ch)
{
    return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
}

} // namespace

ZuStringData* ZuString::allocate(int capacity)
{
    return ZuSharedBlock<ZuStringData>::allocate(capacity);
}

void ZuString::freeData(ZuStringData* block)
{
    mp_free(block);
}

void ZuString::adopt(ZuStringData* block)
{
    ZuStringData* old = d;
    d = block;
    release(old);
}

ZuString::ZuString(const wchar_t* text) : ZuString(text, -1) {}

ZuString::ZuString(const wchar_t* text, int length) : d(&s_sharedNull.header)
{
    if (!text)
        return;
    if (length < 0)
        length = static_cast<int>(std::wcslen(text));
    d = allocate(length);
    std::wmemcpy(d->data, text, length);
    d->length = length;
    d->data[length] = 0;
}

ZuString::ZuString(const char* text) : ZuString(fromAnsi(text, -1)) {}

ZuString::ZuString(wchar_t unit) : d(allocate(1))
{
    d->data[0] = unit;
    d->data[1] = 0;
    d->length = 1;
}

ZuString& ZuString::operator=(const ZuString& other) noexcept
{
    addRef(other.d);
    ZuStringData* old = d;
    d = other.d;
    release(old);
    return *this;
}

ZuString& ZuString::operator=(ZuString&& other) noexcept
{
    if (this != &other)
    {
        ZuStringData* old = d;
        d = other.d;
        other.d = &s_sharedNull.header;
        release(old);
    }
    return *this;
}

ZuString ZuString::fromCodePage(uint32_t codePage, const char* text, int length)
{
    if (!text)
        return ZuString();
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    // At most one UTF-16 unit per byte; text that cannot be converted leaves the fresh block empty.
    ZuString result;
    result.d = allocate(length);
    const int written =
        length > 0 ? MultiByteToWideChar(codePage, 0, text, length, result.d->data, length) : 0;
    result.d->length = std::max(written, 0);
    result.d->data[result.d->length] = 0;
    return result;
}

ZuString ZuString::fromAnsi(const char* text, int length)
{
    return fromCodePage(CP_ACP, text, length);
}

ZuString ZuString::fromUtf8(const char* text, int length)
{
    return fromCodePage(CP_UTF8, text, length);
}

ZuString ZuString::fromUtf16(const wchar_t* text, int length)
{
    return ZuString(text, length);
}

ZuString ZuString::number(int value, int base)
{
    if (base < 2 || base > 36)
        return ZuString();
    // 32 digits in base 2, a sign and the terminator.
    wchar_t buffer[34];
    wchar_t* end = buffer + 33;
    wchar_t* p = end;
    *p = 0;
    const bool negative = base == 10 && value < 0;
    uint32_t u = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do
    {
        const uint32_t digit = u % static_cast<uint32_t>(base);
        *--p = static_cast<wchar_t>(digit < 10 ? L'0' + digit : L'a' + digit - 10);
        u /= static_cast<uint32_t>(base);
    } while (u);
    if (negative)
        *--p = L'-';
    return ZuString(p, static_cast<int>(end - p));
}

wchar_t* ZuString::writableData()
{
    if (!isStatic(d) && d->ref != 1)
        reallocData(std::max(d->capacity, d->length));
    return d->data;
}

bool ZuString::operator==(const ZuString& other) const
{
    return d->length == other.d->length &&
           (d == other.d || std::wmemcmp(d->data, other.d->data, d->length) == 0);
}

bool ZuString::operator==(const wchar_t* text) const
{
    if (!text)
        return d->length == 0;
    for (int i = 0; i < d->length; ++i)
        if (text[i] != d->data[i] || text[i] == 0)
            return false;
    return text[d->length] == 0;
}

int ZuString::compare(const ZuString& other) const
{
    if (d == other.d)
        return 0;
    const int n = std::min(d->length, other.d->length);
    for (int i = 0; i < n; ++i)
        if (d->data[i] != other.d->data[i])
            return int(uint16_t(d->data[i])) - int(uint16_t(other.d->data[i]));
    return d->length - other.d->length;
}

int ZuString::compareNoCase(const ZuString& other) const
{
    const int n = std::min(d->length, other.d->length);
    for (int i = 0; i < n; ++i)
    {
        const wchar_t a = foldCase(d->data[i]);
        const wchar_t b = foldCase(other.d->data[i]);
        if (a != b)
            return int(uint16_t(a)) - int(uint16_t(b));
    }
    return d->length - other.d->length;
}

int ZuString::indexOf(wchar_t unit, int from) const
{
    if (from < 0)
        from = 0;
    for (int i = from; i < d->length; ++i)
        if (d->data[i] == unit)
            return i;
    return -1;
}

int ZuString::indexOf(const ZuString& text, int from) const
{
    if (from < 0)
        from = 0;
    if (d->length == 0 || from >= d->length)
        return -1;
    const int n = text.d->length;
    for (int i = from; i + n <= d->length; ++i)
        if (std::wmemcmp(d->data + i, text.d->data, n) == 0)
            return i;
    return -1;
}

int ZuString::lastIndexOf(wchar_t unit, int from) const
{
    if (d->length == 0)
        return -1;
    if (from < 0)
        from += d->length;
    if (from >= d->length)
        from = d->length - 1;
    for (int i = from; i >= 0; --i)
        if (d->data[i] == unit)
            return i;
    return -1;
}

bool ZuString::startsWith(const ZuString& other) const
{
    if (isNull())
        return other.isNull();
    if (d->length == 0)
        return other.d->length == 0;
    if (other.d->length > d->length)
        return false;
    return std::wmemcmp(d->data, other.d->data, other.d->length) == 0;
}

ZuString ZuString::left(int n) const
{
    if (n < 0 || n >= d->length)
        return *this;
    return ZuString(d->data, n);
}

ZuString ZuString::right(int n) const
{
    if (n < 0 || n >= d->length)
        return *this;
    return ZuString(d->data + d->length - n, n);
}

ZuString ZuString::mid(int pos, int n) const
{
    if (isNull() || pos >= d->length)
        return ZuString();
    if (n < 0)
        n = d->length - pos;
    if (pos < 0)
    {
        n += pos;
        pos = 0;
    }
    if (n < 0)
        n = 0;
    if (n > d->length - pos)
        n = d->length - pos;
    if (pos == 0 && n == d->length)
        return *this;
    return ZuString(d->data + pos, n);
}

ZuString& ZuString::append(const ZuString& other)
{
    if (other.isNull())
        return *this;
    if (isNull())
        return *this = other;
    const int n = other.d->length;
    const int total = d->length + n;
    if (isShared() || d->capacity < total)
        reallocData(growCapacity(total)); // other may be this string: its block moves along with ours
    std::wmemcpy(d->data + d->length, other.d->data, n);
    d->length = total;
    d->data[total] = 0;
    return *this;
}

ZuString& ZuString::appendGrowing(wchar_t unit)
{
    const int total = d->length + 1;
    if (isShared() || d->capacity < total)
        reallocData(growCapacity(total));
    d->data[d->length] = unit;
    d->length = total;
    d->data[total] = 0;
    return *this;
}

ZuString& ZuString::append(const wchar_t* text)
{
    return append(fromUtf16(text, -1));
}

ZuString& ZuString::append(const char* text)
{
    return append(fromAnsi(text, -1));
}

void ZuString::clear()
{
    if (!isNull())
        adopt(&s_sharedNull.header);
}

void ZuString::resize(int n)
{
    if (n <= 0)
    {
        adopt(&s_sharedEmpty.header);
        return;
    }
    if (isShared() || d->capacity < n)
        reallocData(growCapacity(n));
    d->length = n;
    d->data[n] = 0;
}

ZuString& ZuString::replace(const ZuString& before, const ZuString& after)
{
    if (before.isEmpty())
        return *this;
    ZuString result;
    int pos = 0;
    for (int found = indexOf(before, 0); found >= 0; found = indexOf(before, pos))
    {
        result.append(mid(pos, found - pos));
        result.append(after);
        pos = found + before.length();
    }
    result.append(mid(pos));
    return *this = result;
}

ZuString ZuString::toUpper() const
{
    if (isStatic(d))
        return *this;
    ZuString result(d->data, d->length);
    for (int i = 0; i < result.d->length; ++i)
    {
        const wchar_t ch = result.d->data[i];
        if (ch >= L'a' && ch <= L'z')
            result.d->data[i] = static_cast<wchar_t>(ch - L'a' + L'A');
    }
    return result;
}

void ZuString::reallocData(int capacity)
{
    if (capacity < 0)
        capacity = 0;
    if (!isStatic(d) && d->ref == 1 && d->isInline())
        d = ZuSharedBlock<ZuStringData>::resize(d, capacity);
    else
        adopt(ZuSharedBlock<ZuStringData>::copy(d, capacity));
}

int ZuString::growCapacity(int n)
{
    return ZuSharedBlock<ZuStringData>::growCapacity(n, INT32_MAX / 2);
}

ZuString operator+(const ZuString& a, const ZuString& b)
{
    ZuString result(a);
    result.append(b);
    return result;
}

ZuString operator+(const ZuString& a, const char* b)
{
    ZuString result(a);
    result.append(b);
    return result;
}

ZuString operator+(const char* a, const ZuString& b)
{
    ZuString result = ZuString::fromAnsi(a, -1);
    result.append(b);
    return result;
}
