#pragma once

#include <cstdint>

// The shared block of a ZuString, allocated from the memory pool:
//
//   +--------+----------+--------+------+------------------------------------+
//   | ref    | capacity | length | data | capacity units + terminating 0 ... |
//   +--------+----------+--------+------+------------------------------------+
//                                   |    ^
//                                   +----+ (always the inline units for pool blocks)
//
// Invariants: data[length] == 0; capacity >= length; a block whose count is above 1 is never written.
// The two static blocks (shared null, shared empty) are never written and never freed: their counts stay at 1
// and copies of them are not counted, so any thread may make and drop null and empty strings.
struct ZuStringData
{
    int32_t ref;
    int32_t capacity;
    int32_t length;
    wchar_t* data;

    wchar_t* inlineData() { return reinterpret_cast<wchar_t*>(this + 1); }
    const wchar_t* inlineData() const { return reinterpret_cast<const wchar_t*>(this + 1); }
    bool isInline() const { return data == inlineData(); }
};

// A static block with its own inline terminator (capacity 0, length 0).
struct ZuStaticStringData
{
    ZuStringData header;
    wchar_t zero[2];
};

// The framework's text: a copy-on-write string of UTF-16 units.
//
// Copying shares the block (one increment); every changing operation first gives the string a private block.
// A string is null exactly when it points at the shared null block (what a default string, clear() and a
// substring starting past the end give); text built from any source, even empty text, is empty but not null.
// Units compare as unsigned 16-bit values, without locale.
//
// Thread: reference counts are plain integers, so a string and every copy sharing its block belong to one
// thread at a time (the GUI thread in practice). Null and empty strings may be made on any thread.
class ZuString
{
public:
    constexpr ZuString() noexcept : d(&s_sharedNull.header) {}
    ZuString(const wchar_t* text);
    ZuString(const wchar_t* text, int length);
    ZuString(const char* text);
    explicit ZuString(wchar_t unit);
    ZuString(const ZuString& other) noexcept : d(other.d) { addRef(d); }
    ZuString(ZuString&& other) noexcept : d(other.d) { other.d = &s_sharedNull.header; }
    ~ZuString() { release(d); }

    ZuString& operator=(const ZuString& other) noexcept;
    ZuString& operator=(ZuString&& other) noexcept;

    // Text in the ANSI code page, in UTF-8, or in UTF-16; a length of -1 means up to the terminating 0.
    // A null pointer gives the null string; text that cannot be converted gives an empty string.
    static ZuString fromAnsi(const char* text, int length = -1);
    static ZuString fromUtf8(const char* text, int length = -1);
    static ZuString fromUtf16(const wchar_t* text, int length = -1);
    // The digits of value in base 2-36 (lower-case letters above 9); a minus sign only in base 10, other
    // bases print the 32-bit pattern unsigned. Another base gives the null string.
    static ZuString number(int value, int base = 10);

    int length() const { return d->length; }
    int capacity() const { return d->capacity; }
    const wchar_t* data() const { return d->data; }
    bool isNull() const { return d == &s_sharedNull.header; }
    bool isEmpty() const { return d->length == 0; }
    // The block behind the string (for checks of sharing; never write through it).
    const ZuStringData* block() const { return d; }
    // The units for writing (after resize, say): the string gets a private block first. The null and empty
    // strings hand out their static terminator, which must not be written.
    wchar_t* writableData();

    bool operator==(const ZuString& other) const;
    bool operator==(const wchar_t* text) const;
    bool operator<(const ZuString& other) const { return compare(other) < 0; }
    int compare(const ZuString& other) const;
    int compareNoCase(const ZuString& other) const;

    // The unit at index, 0 to length (the terminator).
    wchar_t at(int index) const { return d->data[index]; }
    int indexOf(wchar_t unit, int from = 0) const;
    int indexOf(const ZuString& text, int from = 0) const;
    // Searches backwards from from (a negative from counts from the end: -1 is the last unit).
    int lastIndexOf(wchar_t unit, int from = -1) const;
    bool startsWith(const ZuString& other) const;

    ZuString left(int n) const;
    ZuString right(int n) const;
    ZuString mid(int pos, int n = -1) const;

    ZuString& append(const ZuString& other);
    ZuString& append(wchar_t unit)
    {
        if (isShared() || d->capacity <= d->length)
            return appendGrowing(unit);
        d->data[d->length] = unit;
        d->data[++d->length] = 0;
        return *this;
    }
    ZuString& append(const wchar_t* text);
    ZuString& append(const char* text);
    void clear();
    // n <= 0 gives the shared empty block; new units are not initialised (callers fill them).
    void resize(int n);
    // Replaces every occurrence of before (left to right, not overlapping) by after. An empty before changes
    // nothing.
    ZuString& replace(const ZuString& before, const ZuString& after);
    // A new string with a-z mapped to A-Z; this string and its sharers are unchanged.
    ZuString toUpper() const;

    // Gives the string a private block of the given capacity (resized in place when it already owns its
    // block).
    void reallocData(int capacity);
    // The capacity a block gets for n units: the block's size rounded up to 16 bytes below 64, to 64 bytes
    // below 4096, to 4096 bytes above.
    static int growCapacity(int n);

    static const ZuStringData* sharedNull() { return &s_sharedNull.header; }
    static const ZuStringData* sharedEmpty() { return &s_sharedEmpty.header; }

private:
    static bool isStatic(const ZuStringData* block)
    {
        return block == &s_sharedNull.header || block == &s_sharedEmpty.header;
    }
    static void addRef(ZuStringData* block)
    {
        if (!isStatic(block))
            ++block->ref;
    }
    static void release(ZuStringData* block)
    {
        if (!isStatic(block) && --block->ref == 0)
            freeData(block);
    }
    // A block that may not be written in place: a static one, or one with other owners.
    bool isShared() const { return isStatic(d) || d->ref != 1; }
    static ZuStringData* allocate(int capacity);
    static ZuString fromCodePage(uint32_t codePage, const char* text, int length);
    static void freeData(ZuStringData* block);
    void adopt(ZuStringData* block);
    ZuString& appendGrowing(wchar_t unit);

    ZuStringData* d;

    static ZuStaticStringData s_sharedNull;
    static ZuStaticStringData s_sharedEmpty;
};

ZuString operator+(const ZuString& a, const ZuString& b);
ZuString operator+(const ZuString& a, const char* b);
ZuString operator+(const char* a, const ZuString& b);
