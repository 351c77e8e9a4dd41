#ifndef ZULIST_H
#define ZULIST_H

#include "zupoolallocator.h"
#include "zushareddata.h"

#include <cstdint>
#include <list>

// A doubly linked list whose nodes come from the memory pool. Element ownership follows the element type: a
// list of plain pointers does not own them; a list of owning holders (a signal's slots) copies and destroys
// through the holder. Not shared; ZuSharedList is its copy-on-write handle. One thread.
template <class T> class ZuList
{
    using Nodes = std::list<T, ZuPoolAllocator<T>>;

public:
    using iterator = typename Nodes::iterator;
    using const_iterator = typename Nodes::const_iterator;

    bool isEmpty() const { return m_nodes.empty(); }
    int count() const { return static_cast<int>(m_nodes.size()); }

    iterator begin() { return m_nodes.begin(); }
    iterator end() { return m_nodes.end(); }
    const_iterator begin() const { return m_nodes.begin(); }
    const_iterator end() const { return m_nodes.end(); }
    T& first() { return m_nodes.front(); }
    T& last() { return m_nodes.back(); }

    // A new node before the anchor.
    void append(const T& value) { m_nodes.push_back(value); }
    void append(T&& value) { m_nodes.push_back(std::move(value)); }
    // A new node before position; returns it.
    iterator insert(const_iterator position, const T& value) { return m_nodes.insert(position, value); }
    // Unlinks and destroys the node; returns the next position.
    iterator erase(const_iterator position) { return m_nodes.erase(position); }
    iterator erase(const_iterator first, const_iterator last) { return m_nodes.erase(first, last); }
    // Removes every node holding value; the number removed.
    int removeAll(const T& value)
    {
        int removed = 0;
        for (auto it = m_nodes.begin(); it != m_nodes.end();)
        {
            if (*it == value)
            {
                it = m_nodes.erase(it);
                ++removed;
            }
            else
                ++it;
        }
        return removed;
    }
    void clear() { m_nodes.clear(); }

private:
    Nodes m_nodes;
};

// The copy-on-write handle of a ZuList: copies share one block until one of them writes. One thread.
template <class T> class ZuSharedList
{
    struct Block : ZuSharedData
    {
        ZuList<T> list;
    };

public:
    using iterator = typename ZuList<T>::iterator;
    using const_iterator = typename ZuList<T>::const_iterator;

    ZuSharedList() : m_d(new Block) {}

    bool isEmpty() const { return m_d->list.isEmpty(); }
    int count() const { return m_d->list.count(); }
    const ZuList<T>& constList() const { return m_d->list; }
    const_iterator constBegin() const { return m_d->list.begin(); }
    const_iterator constEnd() const { return m_d->list.end(); }

    // Writing: each detaches first.
    ZuList<T>& list()
    {
        m_d.detach();
        return m_d->list;
    }
    iterator begin() { return list().begin(); }
    iterator end() { return list().end(); }
    void append(const T& value) { list().append(value); }
    int removeAll(const T& value) { return list().removeAll(value); }
    // A shared block is left to its other handles rather than copied and emptied.
    void clear()
    {
        if (m_d.isShared())
            m_d = ZuSharedPtr<Block>(new Block);
        else
            m_d->list.clear();
    }

    int32_t refCount() const { return m_d->refCount(); }
    const void* block() const { return m_d.data(); }

private:
    ZuSharedPtr<Block> m_d;
};

#endif // ZULIST_H
