#ifndef ZUMAP_H
#define ZUMAP_H

#include "zupoolallocator.h"
#include "zushareddata.h"

#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>

// Key order of the framework's maps: integers and pointers compare as unsigned values (so -1 sorts after
// every non-negative int), every other key type by its operator< (ZuString: the string order).
template <class K> struct ZuKeyLess
{
    bool operator()(const K& a, const K& b) const
    {
        if constexpr (std::is_enum_v<K>)
        {
            using U = std::make_unsigned_t<std::underlying_type_t<K>>;
            return static_cast<U>(a) < static_cast<U>(b);
        }
        else if constexpr (std::is_integral_v<K>)
        {
            using U = std::make_unsigned_t<K>;
            return static_cast<U>(a) < static_cast<U>(b);
        }
        else if constexpr (std::is_pointer_v<K>)
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        else
            return a < b;
    }
};

// An ordered map with unique keys on a balanced tree whose nodes come from the memory pool. end() is the
// anchor: -- from end() gives the last element. Not shared; ZuSharedMap is its copy-on-write handle.
// One thread.
template <class K, class V> class ZuMap
{
    using Tree = std::map<K, V, ZuKeyLess<K>, ZuPoolAllocator<std::pair<const K, V>>>;

public:
    using iterator = typename Tree::iterator;
    using const_iterator = typename Tree::const_iterator;
    using value_type = typename Tree::value_type;

    int size() const { return static_cast<int>(m_tree.size()); }
    bool isEmpty() const { return m_tree.empty(); }

    iterator begin() { return m_tree.begin(); }
    iterator end() { return m_tree.end(); }
    const_iterator begin() const { return m_tree.begin(); }
    const_iterator end() const { return m_tree.end(); }

    // The element with an equal key, or end().
    iterator find(const K& key) { return m_tree.find(key); }
    const_iterator find(const K& key) const { return m_tree.find(key); }
    bool contains(const K& key) const { return m_tree.find(key) != m_tree.end(); }
    // The first element whose key is not less than key.
    iterator lowerBound(const K& key) { return m_tree.lower_bound(key); }
    const_iterator lowerBound(const K& key) const { return m_tree.lower_bound(key); }

    // The element of key and true when it was added; an existing key keeps its value (and false).
    std::pair<iterator, bool> insertUnique(const K& key, const V& value)
    {
        return m_tree.emplace(key, value);
    }
    // As insertUnique, without a search when key belongs directly after position (or after the last element
    // when position is end()).
    iterator insertHint(const_iterator position, const K& key, const V& value)
    {
        // The tree's hint names the element the new one goes before: the successor of position.
        const_iterator before = position == m_tree.end() ? position : std::next(position);
        return m_tree.emplace_hint(before, key, value);
    }
    // The value of key, inserting a default value (a null variant, a null pointer) first when it is absent.
    V& operator[](const K& key) { return m_tree[key]; }
    // Removes the element and returns the next position.
    iterator erase(const_iterator position) { return m_tree.erase(position); }
    // Removes the key's element; the number removed (0 or 1).
    int remove(const K& key) { return static_cast<int>(m_tree.erase(key)); }
    void clear() { m_tree.clear(); }

private:
    Tree m_tree;
};

// The copy-on-write handle of a ZuMap. Copies share one block until one of them writes: every changing
// operation, and every lookup that returns a writable position, first gives the handle a private copy.
// A handle and all handles sharing its block belong to one thread.
template <class K, class V> class ZuSharedMap
{
    struct Block : ZuSharedData
    {
        ZuMap<K, V> map;
    };

public:
    using iterator = typename ZuMap<K, V>::iterator;
    using const_iterator = typename ZuMap<K, V>::const_iterator;

    ZuSharedMap() : m_d(new Block) {}

    int size() const { return m_d->map.size(); }
    bool isEmpty() const { return m_d->map.isEmpty(); }
    bool contains(const K& key) const { return m_d->map.contains(key); }
    // The value of key, or defaultValue.
    V value(const K& key, const V& defaultValue = V()) const
    {
        const_iterator it = m_d->map.find(key);
        return it == m_d->map.end() ? defaultValue : it->second;
    }

    // Reading without detaching.
    const ZuMap<K, V>& constMap() const { return m_d->map; }
    const_iterator constFind(const K& key) const { return m_d->map.find(key); }
    const_iterator constBegin() const { return m_d->map.begin(); }
    const_iterator constEnd() const { return m_d->map.end(); }

    // Writing: each detaches first.
    ZuMap<K, V>& map()
    {
        m_d.detach();
        return m_d->map;
    }
    iterator begin() { return map().begin(); }
    iterator end() { return map().end(); }
    iterator find(const K& key) { return map().find(key); }
    // Unique insert: an existing key keeps its old value.
    std::pair<iterator, bool> insert(const K& key, const V& value) { return map().insertUnique(key, value); }
    std::pair<iterator, bool> insertKey(const K& key) { return map().insertUnique(key, V()); }
    V& operator[](const K& key) { return map()[key]; }
    // Erases the key's element when present.
    void remove(const K& key)
    {
        if (contains(key))
            map().remove(key);
    }
    // A shared block is left to its other handles rather than copied and emptied.
    void clear()
    {
        if (m_d.isShared())
            m_d = ZuSharedPtr<Block>(new Block);
        else
            m_d->map.clear();
    }

    // The number of handles sharing the block (for checks of sharing).
    int32_t refCount() const { return m_d->refCount(); }
    const void* block() const { return m_d.data(); }

private:
    ZuSharedPtr<Block> m_d;
};

#endif // ZUMAP_H
