// Copy-on-write containers: sharing and isolation, map order and hints, vector growth, hash-map growth.

#include "zuhashmap.h"
#include "zulist.h"
#include "zumap.h"
#include "zusharedvector.h"
#include "zustring.h"
#include "zuvariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{

// Copy-on-write, the same rules for every handle: a copy shares the block (count 2); a write into either
// gives the writer a private block, leaves the other unchanged and brings the old block's count back to 1.
template <class Handle> struct CowCase
{
    const char* name;
    std::function<void(Handle&)> fill;
    std::function<void(Handle&)> write;
    std::function<int(const Handle&)> observe;
};

template <class Handle> void checkCopyOnWrite(const CowCase<Handle>& c)
{
    SCOPED_TRACE(c.name);
    Handle original;
    c.fill(original);
    const int before = c.observe(original);
    EXPECT_EQ(original.refCount(), 1);

    Handle copy(original);
    EXPECT_EQ(copy.block(), original.block());
    EXPECT_EQ(original.refCount(), 2);

    c.write(copy);
    EXPECT_NE(copy.block(), original.block());
    EXPECT_EQ(original.refCount(), 1);
    EXPECT_EQ(copy.refCount(), 1);
    EXPECT_EQ(c.observe(original), before);
    EXPECT_NE(c.observe(copy), before);

    // Assignment shares again; the replaced block is dropped.
    copy = original;
    EXPECT_EQ(copy.block(), original.block());
    EXPECT_EQ(original.refCount(), 2);
    // The original writes this time: the copy keeps the old contents.
    c.write(original);
    EXPECT_EQ(c.observe(copy), before);
    EXPECT_EQ(copy.refCount(), 1);
}

using IntMap = ZuSharedMap<int, int>;
using PtrList = ZuSharedList<void*>;
using IntVector = ZuSharedVector<int>;

int g_listItems[4];

TEST(ZuSharedContainers, CopyOnWriteForEveryHandle)
{
    const CowCase<IntMap> maps[] = {
        {"map insert", [](IntMap& m) { m.insert(1, 10); }, [](IntMap& m) { m.insert(2, 20); },
         [](const IntMap& m) { return m.size(); }},
        {"map operator[]", [](IntMap& m) { m.insert(1, 10); }, [](IntMap& m) { m[1] = 11; },
         [](const IntMap& m) { return m.value(1); }},
        {"map remove", [](IntMap& m) { m.insert(1, 10); }, [](IntMap& m) { m.remove(1); },
         [](const IntMap& m) { return m.size(); }},
        {"map clear", [](IntMap& m) { m.insert(1, 10); }, [](IntMap& m) { m.clear(); },
         [](const IntMap& m) { return m.size(); }},
        {"map writable find", [](IntMap& m) { m.insert(1, 10); }, [](IntMap& m) { m.find(1)->second = 12; },
         [](const IntMap& m) { return m.value(1); }},
    };
    for (const auto& c : maps)
        checkCopyOnWrite(c);

    const CowCase<PtrList> lists[] = {
        {"list append", [](PtrList& l) { l.append(&g_listItems[0]); },
         [](PtrList& l) { l.append(&g_listItems[1]); }, [](const PtrList& l) { return l.count(); }},
        {"list remove", [](PtrList& l) { l.append(&g_listItems[0]); },
         [](PtrList& l) { l.removeAll(&g_listItems[0]); }, [](const PtrList& l) { return l.count(); }},
        {"list clear", [](PtrList& l) { l.append(&g_listItems[0]); }, [](PtrList& l) { l.clear(); },
         [](const PtrList& l) { return l.count(); }},
    };
    for (const auto& c : lists)
        checkCopyOnWrite(c);

    const CowCase<IntVector> vectors[] = {
        {"vector append", [](IntVector& v) { v.append(1); }, [](IntVector& v) { v.append(2); },
         [](const IntVector& v) { return v.count(); }},
        {"vector element", [](IntVector& v) { v.append(1); }, [](IntVector& v) { v[0] = 5; },
         [](const IntVector& v) { return v.at(0); }},
        {"vector insert", [](IntVector& v) { v.append(1); }, [](IntVector& v) { v.insert(0, 9); },
         [](const IntVector& v) { return v.at(0); }},
        {"vector removeAt", [](IntVector& v) { v.append(1); }, [](IntVector& v) { v.removeAt(0); },
         [](const IntVector& v) { return v.count(); }},
        {"vector clear", [](IntVector& v) { v.append(1); }, [](IntVector& v) { v.clear(); },
         [](const IntVector& v) { return v.count(); }},
    };
    for (const auto& c : vectors)
        checkCopyOnWrite(c);
}

TEST(ZuSharedContainers, ReadingNeverCopies)
{
    IntMap m;
    m.insert(1, 1);
    const IntMap shared(m);
    EXPECT_TRUE(m.contains(1));
    EXPECT_EQ(m.value(1), 1);
    EXPECT_NE(m.constFind(1), m.constEnd());
    m.remove(7); // absent: nothing to write
    EXPECT_EQ(m.block(), shared.block());

    IntVector v;
    v.append(3);
    const IntVector sharedVector(v);
    EXPECT_EQ(v.indexOf(3), 0);
    EXPECT_FALSE(v.removeOne(4));
    EXPECT_EQ(v.at(0), 3);
    EXPECT_EQ(v.block(), sharedVector.block());
}

TEST(ZuMap, OrderAndAnchor)
{
    ZuMap<int, int> m;
    EXPECT_EQ(m.find(5), m.end());
    m.insertUnique(5, 50);
    auto last = m.end();
    --last;
    EXPECT_EQ(last->first, 5);

    ZuMap<int, int> big;
    for (int i = 1000; i >= 1; --i)
        big.insertUnique(i, i * 2);
    int expected = 1;
    for (auto it = big.begin(); it != big.end(); ++it, ++expected)
        ASSERT_EQ(it->first, expected);
    EXPECT_EQ(expected, 1001);
    EXPECT_EQ(big.lowerBound(500)->first, 500);
    EXPECT_EQ(big.size(), 1000);

    // Unique keys: an existing key keeps its value.
    const auto again = big.insertUnique(7, -1);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second, 14);

    // Integer keys order as unsigned: -1 comes after every non-negative key.
    ZuMap<int32_t, int> ids;
    ids.insertUnique(-1, 0);
    ids.insertUnique(2, 0);
    ids.insertUnique(0x7FFFFFFF, 0);
    std::vector<int32_t> order;
    for (auto it = ids.begin(); it != ids.end(); ++it)
        order.push_back(it->first);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 0x7FFFFFFF, -1}));

    // Erase returns the next position.
    ZuMap<int, int> e;
    for (int i = 0; i < 5; ++i)
        e.insertUnique(i, i);
    auto next = e.erase(e.find(2));
    EXPECT_EQ(next->first, 3);
    EXPECT_EQ(e.size(), 4);
    EXPECT_EQ(e.remove(9), 0);
}

TEST(ZuMap, HintedInsert)
{
    struct Row
    {
        const char* what;
        int hintKey; // -1: end()
        int key;
        bool inserted;
    } rows[] = {
        {"after the last", 40, 50, true},     {"at end", -1, 45, true},
        {"between neighbours", 20, 25, true}, {"before the hint", 30, 5, true},
        {"existing key", 10, 20, false},      {"hint at the key", 20, 20, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        ZuMap<int, int> m;
        for (int k = 10; k <= 40; k += 10)
            m.insertUnique(k, k);
        const int before = m.size();
        auto hint = r.hintKey < 0 ? m.end() : m.find(r.hintKey);
        auto it = m.insertHint(hint, r.key, -r.key);
        EXPECT_EQ(it->first, r.key);
        EXPECT_EQ(m.size(), before + (r.inserted ? 1 : 0));
        EXPECT_EQ(it->second, r.inserted ? -r.key : r.key);
        int previous = 0;
        for (auto p = m.begin(); p != m.end(); ++p)
        {
            EXPECT_LT(previous, p->first);
            previous = p->first;
        }
    }
    // Building a map in order with hints at the end keeps the order.
    ZuMap<int, int> built;
    for (int i = 0; i < 100; ++i)
        built.insertHint(built.end(), i, i);
    EXPECT_EQ(built.size(), 100);
    EXPECT_EQ(built.begin()->first, 0);
}

TEST(ZuMap, StringKeysAndVariantValues)
{
    ZuSharedMap<ZuString, ZuVariant> properties;
    properties.insert(ZuString(L"b"), ZuVariant(2));
    properties.insert(ZuString(L"a"), ZuVariant(1));
    // operator[] on a missing key inserts a null variant.
    const ZuVariant& missing = properties[ZuString(L"c")];
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(properties.size(), 3);
    EXPECT_TRUE(properties.constBegin()->first == L"a");
    EXPECT_EQ(properties.value(ZuString(L"b")).getInt(), 2);
    properties.insertKey(ZuString(L"d"));
    EXPECT_TRUE(properties.value(ZuString(L"d")).isNull());
    EXPECT_EQ(properties.size(), 4);
}

TEST(ZuList, Operations)
{
    ZuList<int> l;
    l.append(1);
    l.append(2);
    l.append(1);
    auto second = l.begin();
    ++second;
    auto inserted = l.insert(second, 7);
    EXPECT_EQ(*inserted, 7);
    EXPECT_EQ(l.removeAll(1), 2);
    std::vector<int> left(l.begin(), l.end());
    EXPECT_EQ(left, (std::vector<int>{7, 2}));
    auto next = l.erase(l.begin());
    EXPECT_EQ(*next, 2);
    l.clear();
    EXPECT_TRUE(l.isEmpty());
}

// An element that counts its copies and destructions, for ownership through copies of a list.
struct Tracked
{
    static int s_alive;
    int value;
    explicit Tracked(int v) : value(v) { ++s_alive; }
    Tracked(const Tracked& other) : value(other.value) { ++s_alive; }
    ~Tracked() { --s_alive; }
    bool operator==(const Tracked& other) const { return value == other.value; }
};
int Tracked::s_alive = 0;

TEST(ZuList, SharedListCopiesEveryElementOnDetach)
{
    {
        ZuSharedList<Tracked> a;
        a.append(Tracked(1));
        a.append(Tracked(2));
        EXPECT_EQ(Tracked::s_alive, 2);
        ZuSharedList<Tracked> b(a);
        EXPECT_EQ(Tracked::s_alive, 2);
        b.append(Tracked(3));
        EXPECT_EQ(Tracked::s_alive, 5);
        EXPECT_EQ(a.count(), 2);
        EXPECT_EQ(b.count(), 3);
    }
    EXPECT_EQ(Tracked::s_alive, 0);
}

TEST(ZuSharedVector, GrowthAndSelfInsert)
{
    ZuSharedVector<int> v;
    EXPECT_EQ(v.indexOf(1), -1);
    EXPECT_EQ(v.capacity(), 0);
    const int capacities[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        v.append(i);
        EXPECT_EQ(v.capacity(), capacities[i]) << i;
    }
    // A copy that detaches gets room for exactly its elements.
    ZuSharedVector<int> copy(v);
    copy.append(100);
    EXPECT_EQ(v.capacity(), 16);
    ZuVector<int> exact(v.constVector());
    EXPECT_EQ(exact.capacity(), 9);

    // Inserting an element of the vector itself, when the buffer is full and when it is not.
    ZuSharedVector<ZuString> strings;
    strings.append(ZuString(L"a"));
    strings.append(ZuString(L"b"));
    strings.insert(0, strings.at(1)); // full: the buffer moves
    strings.insert(1, strings.at(2)); // room left: the element shifts
    std::vector<std::wstring> got;
    for (auto it = strings.constBegin(); it != strings.constEnd(); ++it)
        got.push_back(it->data());
    EXPECT_EQ(got, (std::vector<std::wstring>{L"b", L"b", L"a", L"b"}));
    strings.append(strings.at(0));
    EXPECT_TRUE(strings.at(4) == L"b");

    EXPECT_TRUE(strings.removeOne(ZuString(L"a")));
    EXPECT_FALSE(strings.removeOne(ZuString(L"a")));
    strings.removeAt(0);
    EXPECT_EQ(strings.count(), 3);
}

TEST(ZuHashMap, PrimeBucketGrowth)
{
    ZuHashMap<uint32_t, uint32_t> h;
    EXPECT_EQ(h.bucketCount(), 1u);
    EXPECT_TRUE(h.usesStaticBuckets());
    EXPECT_EQ(h.begin(), h.end());

    const uint32_t bucketsAfter[] = {2, 2, 5, 5, 5, 11, 11, 11, 11, 11, 11, 23};
    for (uint32_t i = 0; i < 12; ++i)
    {
        EXPECT_TRUE(h.insert(i * 7, i).second);
        EXPECT_EQ(h.bucketCount(), bucketsAfter[i]) << "after " << i + 1 << " keys";
        EXPECT_FALSE(h.usesStaticBuckets());
    }
    EXPECT_FALSE(h.insert(7, 99).second);
    EXPECT_EQ(h.find(7).value(), 1u);
    EXPECT_EQ(h.find(8), h.end());

    // Iteration visits every node once, across empty buckets.
    uint32_t seen = 0, sum = 0;
    for (auto it = h.begin(); it != h.end(); ++it)
    {
        ++seen;
        sum += it.value();
    }
    EXPECT_EQ(seen, 12u);
    EXPECT_EQ(sum, 66u);

    // Never shrinks; clearing keeps the buckets.
    h.clear();
    EXPECT_EQ(h.size(), 0u);
    EXPECT_EQ(h.bucketCount(), 23u);
    EXPECT_EQ(h.begin(), h.end());

    // A hint gives the first table prime not less than it (the table skips 101).
    ZuHashMap<int, int> hinted(100);
    EXPECT_EQ(hinted.bucketCount(), 103u);
    EXPECT_EQ(hinted.nextResizeThreshold(), 103u);
    EXPECT_EQ(zuHashPrimeAtLeast(0), 2u);
    EXPECT_EQ(zuHashPrimeAtLeast(98), 103u);
    EXPECT_EQ(zuHashPrimeAtLeast(1381), 1381u);
    EXPECT_EQ(zuHashPrimeAtLeast(4294967295u), 4294967291u);
}

TEST(ZuHashMap, EraseAndPointerKeys)
{
    ZuHashMap<int, int> one;
    one.insert(42, 1);
    auto next = one.erase(one.find(42));
    EXPECT_EQ(next, one.end());
    EXPECT_TRUE(one.isEmpty());
    EXPECT_EQ(one.begin(), one.end());

    // Erasing while iterating reaches every other node.
    ZuHashMap<int, int> many;
    for (int i = 0; i < 50; ++i)
        many[i] = i;
    int erased = 0;
    for (auto it = many.begin(); it != many.end();)
    {
        if (it.key() % 2 == 0)
        {
            it = many.erase(it);
            ++erased;
        }
        else
            ++it;
    }
    EXPECT_EQ(erased, 25);
    EXPECT_EQ(many.size(), 25u);
    EXPECT_TRUE(many.contains(49));
    EXPECT_FALSE(many.contains(48));
    EXPECT_TRUE(many.remove(49));
    EXPECT_FALSE(many.remove(49));

    int objects[3];
    ZuHashMap<int*, int> byAddress;
    for (int i = 0; i < 3; ++i)
        byAddress[&objects[i]] = i;
    EXPECT_EQ(byAddress.find(&objects[2]).value(), 2);
    // operator[] inserts a zero value.
    int dummy = 0;
    EXPECT_EQ(byAddress[&dummy], 0);
    EXPECT_EQ(byAddress.size(), 4u);
}

} // namespace
