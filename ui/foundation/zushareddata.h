#ifndef ZUSHAREDDATA_H
#define ZUSHAREDDATA_H

#include "zumempool.h"

#include <cstddef>
#include <cstdint>
#include <new>

// The payload block of every copy-on-write container: a reference count and a virtual deleting destructor.
// Blocks come from the memory pool. A new block starts at 0 and becomes 1 when its first handle takes it; a
// copied block starts at 0 again. Counts are plain integers: a block and all its handles belong to one thread
// (the GUI thread).
class ZuSharedData
{
public:
    ZuSharedData() = default;
    ZuSharedData(const ZuSharedData&) : m_ref(0) {}
    ZuSharedData& operator=(const ZuSharedData&) = delete;
    virtual ~ZuSharedData() = default;

    static void* operator new(std::size_t size)
    {
        void* p = size <= UINT32_MAX ? mp_alloc(static_cast<uint32_t>(size)) : nullptr;
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    static void operator delete(void* p) { mp_free(p); }

    int32_t refCount() const { return m_ref; }

private:
    template <class T> friend class ZuSharedPtr;
    int32_t m_ref = 0;
};

// The intrusive handle to a ZuSharedData block (possibly null). Copying shares the block; the last handle
// deletes it through its virtual destructor. detach() gives the handle a private copy before a write when the
// block is shared (T's copy constructor copies the container).
template <class T> class ZuSharedPtr
{
public:
    ZuSharedPtr() = default;
    explicit ZuSharedPtr(T* block) { assign(block); }
    ZuSharedPtr(const ZuSharedPtr& other) { assign(other.m_d); }
    ZuSharedPtr(ZuSharedPtr&& other) noexcept : m_d(other.m_d) { other.m_d = nullptr; }
    ~ZuSharedPtr() { release(); }

    ZuSharedPtr& operator=(const ZuSharedPtr& other)
    {
        assign(other.m_d);
        return *this;
    }
    ZuSharedPtr& operator=(ZuSharedPtr&& other) noexcept
    {
        if (this != &other)
        {
            release();
            m_d = other.m_d;
            other.m_d = nullptr;
        }
        return *this;
    }

    // Nothing when block is the held one; else one reference more on block, one less on the old block.
    void assign(T* block)
    {
        if (block == m_d)
            return;
        if (block)
            ++block->m_ref;
        T* old = m_d;
        m_d = block;
        if (old && --old->m_ref == 0)
            delete old;
    }
    void release() { assign(nullptr); }

    // A private copy when the block is shared.
    void detach()
    {
        if (m_d && m_d->m_ref != 1)
            assign(new T(*m_d));
    }

    T* data() const { return m_d; }
    T* operator->() const { return m_d; }
    T& operator*() const { return *m_d; }
    bool isNull() const { return m_d == nullptr; }
    bool isShared() const { return m_d && m_d->m_ref != 1; }

private:
    T* m_d = nullptr;
};

#endif // ZUSHAREDDATA_H
