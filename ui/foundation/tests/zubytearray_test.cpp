#include "zubytearray.h"
#include "zumempool_p.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::string bytes(const ZuByteArray& a)
{
    return std::string(a.data(), a.length());
}

TEST(ZuByteArrayTest, ConstructionTable)
{
    struct Row
    {
        const char* what;
        const char* source;
        int length;
        bool null;
        bool sharedEmpty;
        int expectedLength;
    };
    const Row rows[] = {
        {"three bytes, the first 0", "\0ab", 3, false, false, 3},
        {"null pointer", nullptr, 5, true, false, 0},
        {"length 0", "abc", 0, false, true, 0},
        {"negative length", "abc", -1, true, false, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const ZuByteArray a(row.source, row.length);
        EXPECT_EQ(a.isNull(), row.null);
        EXPECT_EQ(a.block() == ZuByteArray::sharedEmpty(), row.sharedEmpty);
        EXPECT_EQ(a.length(), row.expectedLength);
        EXPECT_EQ(a.isEmpty(), row.expectedLength == 0);
        EXPECT_EQ(a.data()[a.length()], 0);
        if (row.expectedLength)
        {
            EXPECT_EQ(bytes(a), std::string(row.source, row.length));
            EXPECT_EQ(a.capacity(), row.length);
        }
    }
    EXPECT_TRUE(ZuByteArray().isNull());
    EXPECT_EQ(ZuByteArray::sharedNull()->ref, 1);
    EXPECT_EQ(ZuByteArray::sharedEmpty()->ref, 1);
}

TEST(ZuByteArrayTest, CapacityGrowsInThreeBands)
{
    struct Row
    {
        int needed;
        int capacity;
    };
    // n + 20 bytes: to 16 below 64, to 64 below 4096, to 4096 above.
    const Row rows[] = {{0, 12},      {1, 12},      {12, 12},        {13, 28},   {43, 44},
                        {44, 44},     {45, 108},    {100, 108},      {109, 172}, {4075, 4076},
                        {4076, 4076}, {4077, 8172}, {100000, 102380}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.needed);
        EXPECT_EQ(ZuByteArray::growCapacity(row.needed), row.capacity);
    }
}

TEST(ZuByteArrayTest, ResizeGrowsAndShrinksByTheRules)
{
    std::string source(100, 'x');
    for (int i = 0; i < 100; ++i)
        source[i] = static_cast<char>('a' + i % 26);

    auto privateArrayOf100 = [&]
    {
        ZuByteArray a(source.data(), 45);
        a.resize(46); // grows to capacity 108
        a.resize(100);
        std::memcpy(a.writableData(), source.data(), 100);
        return a;
    };
    struct Row
    {
        int to;
        int capacity;
    };
    // From 100 bytes in a block of 108: shrinking below half the capacity shrinks the block.
    const Row rows[] = {{10, 12}, {53, 108}, {54, 108}, {60, 108}, {100, 108}, {108, 108}, {109, 172}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.to);
        ZuByteArray a = privateArrayOf100();
        ASSERT_EQ(a.capacity(), 108);
        ASSERT_EQ(bytes(a), source);
        a.resize(row.to);
        EXPECT_EQ(a.length(), row.to);
        EXPECT_EQ(a.capacity(), row.capacity);
        EXPECT_EQ(a.data()[row.to], 0);
        const int kept = std::min(row.to, 100);
        EXPECT_EQ(std::string(a.data(), kept), source.substr(0, kept));
    }

    // From the null array a block of exactly n bytes; to 0 the shared empty block.
    ZuByteArray n;
    n.resize(5);
    EXPECT_EQ(n.capacity(), 5);
    EXPECT_EQ(n.length(), 5);
    EXPECT_EQ(n.data()[5], 0);
    n.resize(0);
    EXPECT_EQ(n.block(), ZuByteArray::sharedEmpty());
    n.resize(3);
    EXPECT_EQ(n.capacity(), 12); // grown from the shared empty block by the bands
}

TEST(ZuByteArrayTest, CopiesShareUntilOneIsChanged)
{
    ZuByteArray a("abc", 3);
    ZuByteArray b = a;
    EXPECT_EQ(b.block(), a.block());
    EXPECT_EQ(a.block()->ref, 2);
    b.writableData()[0] = 'X';
    EXPECT_EQ(bytes(a), "abc");
    EXPECT_EQ(bytes(b), "Xbc");
    EXPECT_EQ(b.capacity(), 3);
    EXPECT_EQ(a.block()->ref, 1);

    ZuByteArray c = a;
    c.resize(2);
    EXPECT_EQ(bytes(a), "abc");
    EXPECT_EQ(bytes(c), "ab");

    // A private inline block is not copied by detach; the static blocks stay as they are.
    const ZuByteArrayData* block = a.block();
    a.detach();
    EXPECT_EQ(a.block(), block);
    ZuByteArray null;
    null.detach();
    EXPECT_TRUE(null.isNull());

    ZuByteArray moved(std::move(c));
    EXPECT_EQ(bytes(moved), "ab");
    EXPECT_TRUE(c.isNull());
    a = a;
    EXPECT_EQ(bytes(a), "abc");
    if (ZuMemPool::isEnabled())
    {
        EXPECT_TRUE(ZuMemPool::isPoolBlock(a.block()));
    }
}

TEST(ZuByteArrayTest, NullAndEmptyArraysMayBeMadeOnAnyThread)
{
    auto churn = []
    {
        for (int i = 0; i < 50000; ++i)
        {
            ZuByteArray a;
            ZuByteArray b("", 0);
            ZuByteArray c = b;
            c.resize(0);
            a = c;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(churn);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(ZuByteArray::sharedNull()->ref, 1);
    EXPECT_EQ(ZuByteArray::sharedEmpty()->ref, 1);
}

} // namespace
