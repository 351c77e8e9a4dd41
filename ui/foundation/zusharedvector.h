#ifndef ZUSHAREDVECTOR_H
#define ZUSHAREDVECTOR_H

#include "zupoolallocator.h"
#include "zushareddata.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A growable array in one buffer from the memory pool. A full buffer grows to twice the count (room for 1
// when empty); a copy gets room for exactly its elements. Used alone (the pointer watch) and inside
// ZuSharedVector. One thread.
template <class T> class ZuVector
{
    using Elements = std::vector<T, ZuPoolAllocator<T>>;

public:
    using iterator = typename Elements::iterator;
    using const_iterator = typename Elements::const_iterator;

    ZuVector() = default;
    ZuVector(const ZuVector& other)
    {
        m_elements.reserve(other.m_elements.size());
        m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
    }
    ZuVector& operator=(const ZuVector& other)
    {
        if (this != &other)
        {
            ZuVector copy(other);
            m_elements.swap(copy.m_elements);
        }
        return *this;
    }

    int count() const { return static_cast<int>(m_elements.size()); }
    bool isEmpty() const { return m_elements.empty(); }
    int capacity() const { return static_cast<int>(m_elements.capacity()); }

    T& operator[](int i) { return m_elements[i]; }
    const T& operator[](int i) const { return m_elements[i]; }
    const T& at(int i) const { return m_elements[i]; }
    T* data() { return m_elements.data(); }
    const T* data() const { return m_elements.data(); }
    iterator begin() { return m_elements.begin(); }
    iterator end() { return m_elements.end(); }
    const_iterator begin() const { return m_elements.begin(); }
    const_iterator end() const { return m_elements.end(); }

    void append(const T& value)
    {
        if (m_elements.size() == m_elements.capacity())
        {
            T copy(value); // value may live in the buffer that is about to move
            grow();
            m_elements.push_back(std::move(copy));
        }
        else
            m_elements.push_back(value);
    }
    // Elements from index on shift up; value may be an element of this vector.
    void insert(int index, const T& value)
    {
        T copy(value);
        if (m_elements.size() == m_elements.capacity())
            grow();
        m_elements.insert(m_elements.begin() + index, std::move(copy));
    }
    // Elements behind index shift down.
    void removeAt(int index) { m_elements.erase(m_elements.begin() + index); }
    // Removes the first element equal to value; true when one was removed.
    bool removeOne(const T& value)
    {
        const int i = indexOf(value);
        if (i < 0)
            return false;
        removeAt(i);
        return true;
    }
    // The index of the first equal element, or -1.
    int indexOf(const T& value) const
    {
        auto it = std::find(m_elements.begin(), m_elements.end(), value);
        return it == m_elements.end() ? -1 : static_cast<int>(it - m_elements.begin());
    }
    bool contains(const T& value) const { return indexOf(value) >= 0; }
    // Keeps the buffer (vectors never shrink while they live).
    void clear() { m_elements.clear(); }

private:
    void grow() { m_elements.reserve(m_elements.empty() ? 1 : 2 * m_elements.size()); }

    Elements m_elements;
};

// The copy-on-write handle of a ZuVector: copies share one block until one of them writes. Reading through
// the const operations never copies. One thread.
template <class T> class ZuSharedVector
{
    struct Block : ZuSharedData
    {
        ZuVector<T> vector;
    };

public:
    using iterator = typename ZuVector<T>::iterator;
    using const_iterator = typename ZuVector<T>::const_iterator;

    ZuSharedVector() : m_d(new Block) {}

    int count() const { return m_d->vector.count(); }
    bool isEmpty() const { return m_d->vector.isEmpty(); }
    int capacity() const { return m_d->vector.capacity(); }
    const T& at(int i) const { return m_d->vector.at(i); }
    const T& operator[](int i) const { return m_d->vector[i]; }
    int indexOf(const T& value) const { return m_d->vector.indexOf(value); }
    bool contains(const T& value) const { return m_d->vector.contains(value); }
    const ZuVector<T>& constVector() const { return m_d->vector; }
    const_iterator constBegin() const { return m_d->vector.begin(); }
    const_iterator constEnd() const { return m_d->vector.end(); }

    // Writing: each detaches first.
    ZuVector<T>& vector()
    {
        m_d.detach();
        return m_d->vector;
    }
    T& operator[](int i) { return vector()[i]; }
    iterator begin() { return vector().begin(); }
    iterator end() { return vector().end(); }
    void append(const T& value) { vector().append(value); }
    void insert(int index, const T& value) { vector().insert(index, value); }
    void removeAt(int index) { vector().removeAt(index); }
    bool removeOne(const T& value) { return contains(value) && vector().removeOne(value); }
    // A shared block is left to its other handles rather than copied and emptied.
    void clear()
    {
        if (m_d.isShared())
            m_d = ZuSharedPtr<Block>(new Block);
        else
            m_d->vector.clear();
    }

    int32_t refCount() const { return m_d->refCount(); }
    const void* block() const { return m_d.data(); }

private:
    ZuSharedPtr<Block> m_d;
};

#endif // ZUSHAREDVECTOR_H
