/*
 * Implements the copy-on-write block handling of ZuByteArray. Whatever needs a private or
 * differently sized block ends in reallocData(), which resizes the block in place when this array
 * is its sole owner and otherwise copies it and gives up its share through adopt(). The two static
 * blocks stand for null and empty, and reference counting passes over them.
 */
#include "zubytearray.h"
#include "zusharedblock_p.h"

#include <algorithm>
#include <cstring>
#include <new>

// data points at the block's own zero bytes, so data() gives a terminated string even without an
// allocation.
constinit ZuStaticByteArrayData ZuByteArray::s_sharedNull = {{1, 0, 0, ZuByteArray::s_sharedNull.zero}, {0}};
constinit ZuStaticByteArrayData ZuByteArray::s_sharedEmpty = {{1, 0, 0, ZuByteArray::s_sharedEmpty.zero},
                                                              {0}};

// On 32-bit targets the header is 16 bytes, so a block of capacity c takes the documented size.
static_assert(sizeof(void*) != 4 || sizeof(ZuByteArrayData) == 16);

ZuByteArrayData* ZuByteArray::allocate(int capacity)
{
    return ZuSharedBlock<ZuByteArrayData>::allocate(capacity);
}

void ZuByteArray::freeData(ZuByteArrayData* block)
{
    mp_free(block);
}

// Takes over the caller's reference to block without adding one.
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
    // Counting the new block before releasing the old one keeps a self-assignment from freeing the
    // block it is about to use.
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
    // This also turns a null array into an empty one.
    if (n <= 0)
    {
        adopt(&s_sharedEmpty.header);
        return;
    }
    if (isNull())
    {
        // With capacity 1000 and length 800, resize(400) reallocates because 400 is below both 800
        // and 500, while resize(600) only moves the terminator.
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
        d = ZuSharedBlock<ZuByteArrayData>::resize(d, capacity);
    else
        adopt(ZuSharedBlock<ZuByteArrayData>::copy(d, capacity));
}

int ZuByteArray::growCapacity(int n)
{
    return ZuSharedBlock<ZuByteArrayData>::growCapacity(n, INT32_MAX - 4096);
}
