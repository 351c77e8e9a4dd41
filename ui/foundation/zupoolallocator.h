#ifndef ZUPOOLALLOCATOR_H
#define ZUPOOLALLOCATOR_H

#include "zumempool.h"

#include <cstddef>
#include <cstdint>
#include <new>

// A standard allocator over the memory pool: the nodes and buffers of the framework's containers come from
// the pool's size classes (larger buffers from the heap, through the pool). Stateless; any thread.
template <class T> struct ZuPoolAllocator
{
    using value_type = T;

    ZuPoolAllocator() = default;
    template <class U> ZuPoolAllocator(const ZuPoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > UINT32_MAX / sizeof(T))
            throw std::bad_alloc();
        void* p = mp_alloc(static_cast<uint32_t>(n * sizeof(T)));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { mp_free(p); }

    template <class U> bool operator==(const ZuPoolAllocator<U>&) const noexcept { return true; }
};

#endif // ZUPOOLALLOCATOR_H
