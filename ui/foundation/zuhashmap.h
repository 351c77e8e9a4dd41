#ifndef ZUHASHMAP_H
#define ZUHASHMAP_H

#include "zumempool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// The link part of a hash node; the bucket array holds pointers to it.
struct ZuHashNodeBase
{
    ZuHashNodeBase* next;
};

// The word behind the last bucket head, where iteration stops: the address of a node that is never linked
// (a constant, so that maps made by static initialisers of any order see it).
extern ZuHashNodeBase g_zuHashSentinelNode;
constexpr ZuHashNodeBase* zuHashSentinel()
{
    return &g_zuHashSentinelNode;
}
// The bucket array of every map in the one-bucket state: {null, sentinel}. Process-wide, never freed.
extern ZuHashNodeBase* g_zuHashOneBucket[2];
// The first entry of the table of 256 ascending primes that is not less than n (the largest for any n above
// it).
uint32_t zuHashPrimeAtLeast(uint32_t n);

// A hash map from an integer or pointer key to a small value, with chained buckets from the memory pool.
//
//   buckets: [head 0][head 1] ... [head n-1][sentinel]      a node: key, value, next
//
// The bucket count is always a prime of the table (or 1 with the shared static array before the first
// insert). The map grows when an insert would make its size exceed its bucket count (maximum load 1.0), to
// the first prime not less than max(needed, 2 x buckets) (growth 2.0): so a new map goes 1 -> 2 buckets on
// its first insert and 2 -> 5 on its third. The bucket count never shrinks. Not shared, not copyable;
// one thread.
template <class K, class V> class ZuHashMap
{
    static_assert(std::is_integral_v<K> || std::is_pointer_v<K>, "integer or pointer keys");

    struct Node : ZuHashNodeBase
    {
        K key;
        V value;
    };

public:
    class iterator
    {
    public:
        iterator() = default;
        K key() const { return m_node->key; }
        V& value() const { return m_node->value; }
        iterator& operator++()
        {
            ZuHashNodeBase* next = m_node->next;
            if (!next)
            {
                do
                    ++m_bucket;
                while (!*m_bucket);
                next = *m_bucket == zuHashSentinel() ? nullptr : *m_bucket;
            }
            m_node = static_cast<Node*>(next);
            return *this;
        }
        bool operator==(const iterator& other) const { return m_node == other.m_node; }
        bool operator!=(const iterator& other) const { return m_node != other.m_node; }

    private:
        friend class ZuHashMap;
        iterator(Node* node, ZuHashNodeBase** bucket) : m_node(node), m_bucket(bucket) {}
        Node* m_node = nullptr;
        ZuHashNodeBase** m_bucket = nullptr;
    };

    // A hint of 0 or 1 gives the one-bucket state; a larger hint the first table prime not less than it.
    explicit ZuHashMap(uint32_t bucketHint = 0)
    {
        if (bucketHint > 1)
        {
            const uint32_t n = zuHashPrimeAtLeast(bucketHint);
            m_buckets = allocateBuckets(n);
            m_bucketCount = n;
            m_nextResize = thresholdFor(n);
        }
    }
    ~ZuHashMap()
    {
        clear();
        freeBuckets(m_buckets);
    }
    ZuHashMap(const ZuHashMap&) = delete;
    ZuHashMap& operator=(const ZuHashMap&) = delete;

    uint32_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    uint32_t bucketCount() const { return m_bucketCount; }
    // The size at which the next insert must check for growth.
    uint32_t nextResizeThreshold() const { return m_nextResize; }
    // Whether the map still uses the shared one-bucket array (nothing allocated).
    bool usesStaticBuckets() const { return m_buckets == g_zuHashOneBucket; }

    iterator begin()
    {
        if (m_size == 0)
            return end();
        ZuHashNodeBase** b = m_buckets;
        while (!*b)
            ++b;
        return iterator(static_cast<Node*>(*b), b);
    }
    iterator end() { return iterator(nullptr, m_buckets + m_bucketCount); }

    iterator find(K key)
    {
        ZuHashNodeBase** b = m_buckets + bucketOf(key);
        for (ZuHashNodeBase* n = *b; n; n = n->next)
            if (static_cast<Node*>(n)->key == key)
                return iterator(static_cast<Node*>(n), b);
        return end();
    }
    bool contains(K key) { return find(key) != end(); }

    // The key's node and false when it exists; else a new node at the head of its bucket and true.
    std::pair<iterator, bool> insert(K key, const V& value)
    {
        iterator it = find(key);
        if (it != end())
            return {it, false};
        growFor(1);
        Node* node = static_cast<Node*>(mp_alloc(sizeof(Node)));
        if (!node)
            throw std::bad_alloc();
        new (node) Node{{nullptr}, key, value};
        ZuHashNodeBase** b = m_buckets + bucketOf(key);
        node->next = *b;
        *b = node;
        ++m_size;
        return {iterator(node, b), true};
    }
    // The value of key, inserting a zero value first when it is absent.
    V& operator[](K key) { return insert(key, V()).first.value(); }

    // Unlinks and frees the node; returns the next position.
    iterator erase(iterator position)
    {
        iterator next = position;
        ++next;
        ZuHashNodeBase** link = position.m_bucket;
        while (*link != position.m_node)
            link = &(*link)->next;
        *link = position.m_node->next;
        destroyNode(position.m_node);
        --m_size;
        return next;
    }
    // Erases the key's node; whether there was one.
    bool remove(K key)
    {
        iterator it = find(key);
        if (it == end())
            return false;
        erase(it);
        return true;
    }

    // Every node freed; the bucket count stays.
    void clear()
    {
        for (uint32_t i = 0; i < m_bucketCount; ++i)
        {
            ZuHashNodeBase* n = m_buckets[i];
            while (n)
            {
                ZuHashNodeBase* next = n->next;
                destroyNode(static_cast<Node*>(n));
                n = next;
            }
            m_buckets[i] = nullptr;
        }
        m_size = 0;
    }

    // A new array of n heads; every node moved to the head of bucket key mod n.
    void rehash(uint32_t n)
    {
        ZuHashNodeBase** buckets = allocateBuckets(n);
        for (uint32_t i = 0; i < m_bucketCount; ++i)
        {
            ZuHashNodeBase* node = m_buckets[i];
            while (node)
            {
                ZuHashNodeBase* next = node->next;
                ZuHashNodeBase** b = buckets + hashOf(static_cast<Node*>(node)->key) % n;
                node->next = *b;
                *b = node;
                node = next;
            }
        }
        freeBuckets(m_buckets);
        m_buckets = buckets;
        m_bucketCount = n;
    }

private:
    static uintptr_t hashOf(K key)
    {
        if constexpr (std::is_pointer_v<K>)
            return reinterpret_cast<uintptr_t>(key);
        else
            return static_cast<uintptr_t>(static_cast<std::make_unsigned_t<K>>(key));
    }
    uint32_t bucketOf(K key) const { return static_cast<uint32_t>(hashOf(key) % m_bucketCount); }

    uint32_t thresholdFor(uint32_t buckets) const
    {
        const double t = std::ceil(static_cast<double>(buckets) * m_maxLoad);
        return t >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(t);
    }

    // The prime policy: checked before inserting k elements.
    void growFor(uint32_t k)
    {
        const uint64_t wanted = static_cast<uint64_t>(m_size) + k;
        if (wanted <= m_nextResize)
            return;
        const double buckets = usesStaticBuckets() ? 0.0 : static_cast<double>(m_bucketCount);
        const double needed = static_cast<double>(wanted) / m_maxLoad;
        if (needed > buckets)
        {
            const double target = std::ceil(std::max(needed, buckets * m_growth));
            const uint32_t n =
                zuHashPrimeAtLeast(target >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(target));
            m_nextResize = thresholdFor(n);
            if (n != m_bucketCount || usesStaticBuckets())
                rehash(n);
        }
        else
            m_nextResize = thresholdFor(m_bucketCount);
    }

    static ZuHashNodeBase** allocateBuckets(uint32_t n)
    {
        const uint64_t bytes = (static_cast<uint64_t>(n) + 1) * sizeof(ZuHashNodeBase*);
        void* p = bytes <= UINT32_MAX ? mp_alloc(static_cast<uint32_t>(bytes)) : nullptr;
        if (!p)
            throw std::bad_alloc();
        ZuHashNodeBase** buckets = static_cast<ZuHashNodeBase**>(p);
        for (uint32_t i = 0; i < n; ++i)
            buckets[i] = nullptr;
        buckets[n] = zuHashSentinel();
        return buckets;
    }
    static void freeBuckets(ZuHashNodeBase** buckets)
    {
        if (buckets != g_zuHashOneBucket)
            mp_free(buckets);
    }
    static void destroyNode(Node* node)
    {
        node->~Node();
        mp_free(node);
    }

    ZuHashNodeBase** m_buckets = g_zuHashOneBucket;
    uint32_t m_bucketCount = 1;
    uint32_t m_size = 0;
    float m_maxLoad = 1.0f;
    float m_growth = 2.0f;
    uint32_t m_nextResize = 0;
};

#endif // ZUHASHMAP_H
