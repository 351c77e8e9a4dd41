#include "zubytearray.h"
#include "zumempool.h"

#include <algorithm>
#include <cstring>
#include <new>

constinit ZuStaticByteArrayData ZuByteArray::s_sharedNull = {{1, 0, 0, ZuByteArray::s_sharedNull.zero}, {0}};
constinit ZuStaticByteArrayData ZuByteArray::s_sharedEmpty = {{1, 0, 0, ZuByteArray::s_sharedEmpty.zero},
                                                              {0}};

// On 32-bit targets the header is 16 bytes, so a block of capacity c takes the documented size.
static_assert(sizeof(void*) != 4 || sizeof(ZuByteArrayData) == 16);

namespace
{

// Header, bytes, terminator and spare: capacity + 20 bytes on 32-bit targets.
uint32_t blockBytes(int capacity)
{
    const uint64_t bytes = sizeof(ZuByteArrayData) + uint64_t(capacity) + 4;
    if (capacity < 0 || bytes > UINT32_MAX)
        throw std::bad_alloc();
    return static_cast<uint32_t>(bytes);
}

} // namespace

ZuByteArrayData* ZuByteArray::allocate(int capacity)
{
    auto* block = static_cast<ZuByteArrayData*>(mp_alloc(blockBytes(capacity)));
    if (!block)
        throw std::bad_alloc();
    block->ref = 1;
    block->capacity = capacity;
    block->length = 0;
    block->data = block->inlineData();
    block->data[0] = 0;
    return block;
}

void ZuByteArray::freeData(ZuByteArrayData* block)
{
    mp_free(block);
}

void ZuByteArray::adopt(ZuByteArrayData* block)
{
    ZuByteArrayData* old = d;
    d = block;
    release(old);
}

ZuByteArray::ZuByteArray(const char* bytes, int length) : d(&s_sharedNull.header)
{
    if (!bytes || length < 0)
        return;
    if (length == 0)
    {
        d = &s_sharedEmpty.header;
        return;
    }
    d = allocate(length);
    std::memcpy(d->data, bytes, length);
    d->length = length;
    d->data[length] = 0;
}

ZuByteArray& ZuByteArray::operator=(const ZuByteArray& other) noexcept
{
    addRef(other.d);
    ZuByteArrayData* old = d;
    d = other.d;
    release(old);
    return *this;
}

ZuByteArray& ZuByteArray::operator=(ZuByteArray&& other) noexcept
{
    if (this != &other)
    {
        ZuByteArrayData* old = d;
        d = other.d;
        other.d = &s_sharedNull.header;
        release(old);
    }
    return *this;
}

char* ZuByteArray::writableData()
{
    detach();
    return d->data;
}

void ZuByteArray::detach()
{
    if (isStatic(d))
        return;
    if (d->ref != 1 || !d->isInline())
        reallocData(d->length);
}

void ZuByteArray::resize(int n)
{
    if (n <= 0)
    {
        adopt(&s_sharedEmpty.header);
        return;
    }
    if (isNull())
    {
        d = allocate(n);
    }
    else if (isShared() || n > d->capacity || (n < d->length && n < d->capacity / 2))
    {
        reallocData(growCapacity(n));
    }
    d->length = n;
    d->data[n] = 0;
}

void ZuByteArray::reallocData(int capacity)
{
    if (capacity < 0)
        capacity = 0;
    if (!isStatic(d) && d->ref == 1 && d->isInline())
    {
        auto* block = static_cast<ZuByteArrayData*>(mp_realloc(d, blockBytes(capacity)));
        if (!block)
            throw std::bad_alloc();
        block->data = block->inlineData();
        block->capacity = capacity;
        if (block->length > capacity)
        {
            block->length = capacity;
            block->data[capacity] = 0;
        }
        d = block;
        return;
    }
    ZuByteArrayData* block = allocate(capacity);
    const int n = std::min(d->length, capacity);
    std::memcpy(block->data, d->data, n);
    block->length = n;
    block->data[n] = 0;
    adopt(block);
}

int ZuByteArray::growCapacity(int n)
{
    // The bands are those of 32-bit blocks (20 bytes of header and terminator), on every target alike.
    int64_t bytes = int64_t(std::max(n, 0)) + 20;
    if (bytes < 64)
        bytes = (bytes + 15) & ~int64_t(15);
    else if (bytes < 4096)
        bytes = (bytes + 63) & ~int64_t(63);
    else
        bytes = (bytes + 4095) & ~int64_t(4095);
    const int64_t capacity = bytes - 20;
    if (capacity > INT32_MAX - 4096)
        throw std::bad_alloc();
    return static_cast<int>(capacity);
}
