#pragma once

// The pool blocks behind ZuString (ZuStringData) and ZuByteArray (ZuByteArrayData), which share one layout
// and differ only in their unit: a header of reference count, capacity, length and data pointer, then the
// capacity's units, a terminating 0 and spare bytes (4 bytes in all after the units). The data pointer of a
// pool block always points at its inline units. Internal to the framework.

#include "zumempool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <class Block>
struct ZuSharedBlock
{
    using Unit = std::remove_pointer_t<decltype(Block::data)>;

    // Header, units, terminator and spare: unit x capacity + 20 bytes on 32-bit targets.
    static uint32_t bytes(int capacity)
    {
        const uint64_t total = sizeof(Block) + sizeof(Unit) * uint64_t(capacity) + 4;
        if (capacity < 0 || total > UINT32_MAX)
            throw std::bad_alloc();
        return static_cast<uint32_t>(total);
    }

    // A new empty block with one reference.
    static Block* allocate(int capacity)
    {
        auto* block = static_cast<Block*>(mp_alloc(bytes(capacity)));
        if (!block)
            throw std::bad_alloc();
        block->ref = 1;
        block->capacity = capacity;
        block->length = 0;
        block->data = block->inlineData();
        block->data[0] = 0;
        return block;
    }

    // The pool block of a sole owner given a new capacity in place (it may move); units beyond it are cut.
    static Block* resize(Block* block, int capacity)
    {
        auto* moved = static_cast<Block*>(mp_realloc(block, bytes(capacity)));
        if (!moved)
            throw std::bad_alloc();
        moved->data = moved->inlineData();
        moved->capacity = capacity;
        if (moved->length > capacity)
        {
            moved->length = capacity;
            moved->data[capacity] = 0;
        }
        return moved;
    }

    // A new block of the capacity holding the block's units (cut to the capacity); the block is unchanged.
    static Block* copy(const Block* block, int capacity)
    {
        Block* result = allocate(capacity);
        const int n = std::min(block->length, capacity);
        std::memcpy(result->data, block->data, sizeof(Unit) * size_t(n));
        result->length = n;
        result->data[n] = 0;
        return result;
    }

    // The capacity a block gets for n units: the block's size rounded up to 16 bytes below 64, to 64 bytes
    // below 4096, to 4096 bytes above. The bands are those of 32-bit blocks (20 bytes of header and
    // terminator), on every target alike. A capacity above the limit is refused.
    static int growCapacity(int n, int64_t limit)
    {
        int64_t total = int64_t(sizeof(Unit)) * std::max(n, 0) + 20;
        if (total < 64)
            total = (total + 15) & ~int64_t(15);
        else if (total < 4096)
            total = (total + 63) & ~int64_t(63);
        else
            total = (total + 4095) & ~int64_t(4095);
        const int64_t capacity = (total - 20) / int64_t(sizeof(Unit));
        if (capacity > limit)
            throw std::bad_alloc();
        return static_cast<int>(capacity);
    }
};
