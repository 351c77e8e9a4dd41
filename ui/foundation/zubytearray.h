#pragma once

#include <cstdint>

// The shared block of a ZuByteArray: the layout of ZuStringData with 8-bit units.
//
//   | ref | capacity | length | data | capacity bytes + terminating 0 byte ... |
//
// Invariants: data[length] == 0; capacity >= length; a block whose count is above 1 is never written.
// The static shared null and shared empty blocks are never written nor freed and their copies are not
// counted.
struct ZuByteArrayData
{
    int32_t ref;
    int32_t capacity;
    int32_t length;
    char* data;

    char* inlineData() { return reinterpret_cast<char*>(this + 1); }
    const char* inlineData() const { return reinterpret_cast<const char*>(this + 1); }
    bool isInline() const { return data == inlineData(); }
};

struct ZuStaticByteArrayData
{
    ZuByteArrayData header;
    char zero[4];
};

// Bytes (file contents, embedded resources) in a copy-on-write block from the memory pool.
//
// Copying shares the block; resize and writableData give the array a private block first. Null (no bytes
// given) and empty (length 0) are different states, both of length 0.
//
// Thread: as ZuString, the array and its sharers belong to one thread at a time; null and empty arrays may be
// made on any thread.
class ZuByteArray
{
public:
    constexpr ZuByteArray() noexcept : d(&s_sharedNull.header) {}
    // A copy of length bytes and a 0 byte behind them. A null pointer (or a negative length) gives the null
    // array, a length of 0 the empty array.
    ZuByteArray(const char* bytes, int length);
    ZuByteArray(const ZuByteArray& other) noexcept : d(other.d) { addRef(d); }
    ZuByteArray(ZuByteArray&& other) noexcept : d(other.d) { other.d = &s_sharedNull.header; }
    ~ZuByteArray() { release(d); }

    ZuByteArray& operator=(const ZuByteArray& other) noexcept;
    ZuByteArray& operator=(ZuByteArray&& other) noexcept;

    int length() const { return d->length; }
    int capacity() const { return d->capacity; }
    const char* data() const { return d->data; }
    bool isNull() const { return d == &s_sharedNull.header; }
    bool isEmpty() const { return d->length == 0; }
    const ZuByteArrayData* block() const { return d; }
    // The bytes for writing: detaches first. The null and empty arrays hand out their static 0 byte, which
    // must not be written.
    char* writableData();

    // Gives the array a private inline block when it shares one (the static blocks stay as they are).
    void detach();
    // n <= 0 gives the shared empty block; from the null array a block of exactly n bytes; otherwise the
    // block grows when shared or too small and shrinks when n falls below the length and half the capacity.
    // New bytes are not initialised.
    void resize(int n);
    void reallocData(int capacity);
    // The capacity a block gets for n bytes: the block's size rounded up to 16 bytes below 64, to 64 bytes
    // below 4096, to 4096 bytes above.
    static int growCapacity(int n);

    static const ZuByteArrayData* sharedNull() { return &s_sharedNull.header; }
    static const ZuByteArrayData* sharedEmpty() { return &s_sharedEmpty.header; }

private:
    static bool isStatic(const ZuByteArrayData* block)
    {
        return block == &s_sharedNull.header || block == &s_sharedEmpty.header;
    }
    static void addRef(ZuByteArrayData* block)
    {
        if (!isStatic(block))
            ++block->ref;
    }
    static void release(ZuByteArrayData* block)
    {
        if (!isStatic(block) && --block->ref == 0)
            freeData(block);
    }
    bool isShared() const { return isStatic(d) || d->ref != 1; }
    static ZuByteArrayData* allocate(int capacity);
    static void freeData(ZuByteArrayData* block);
    void adopt(ZuByteArrayData* block);

    ZuByteArrayData* d;

    static ZuStaticByteArrayData s_sharedNull;
    static ZuStaticByteArrayData s_sharedEmpty;
};
