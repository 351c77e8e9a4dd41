// CMemBuffer: growth in whole KiB and appends.
#include "membuffer.h"

#include <gtest/gtest.h>

#include <string>

TEST(MemBuffer, GrowsInWholeKilobytes)
{
    // Appends in order, each with the capacity it leaves (filling it exactly keeps the size).
    const struct
    {
        int append;
        size_t capacity;
    } steps[] = {{1, 1024}, {1024, 2048}, {1022, 2048}, {1, 2048}, {3000, 5120}};
    CMemBuffer buffer;
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    std::string expected;
    for (const auto& step : steps)
    {
        std::string bytes((size_t)step.append, (char)('a' + expected.size() % 26));
        EXPECT_EQ(buffer.Append(bytes.data(), step.append), step.append);
        expected += bytes;
        EXPECT_EQ(buffer.GetCapacity(), step.capacity) << "after " << expected.size() << " bytes";
        EXPECT_EQ(buffer.GetSize(), expected.size());
        EXPECT_EQ(std::string((const char*)buffer.GetData(), buffer.GetSize()), expected);
    }
}

// A download arrives in reads of 1023 bytes: the buffer must not be copied anew for each of them.
TEST(MemBuffer, ChunkedAppendsGrowGeometrically)
{
    CMemBuffer buffer;
    std::string expected;
    int blocks = 0;
    size_t capacity = 0;
    for (int i = 0; expected.size() < 4 * 1024 * 1024; ++i)
    {
        std::string chunk(1023, char('a' + i % 26));
        ASSERT_EQ(buffer.Append(chunk.data(), 1023), 1023);
        expected += chunk;
        if (buffer.GetCapacity() != capacity)
        {
            ++blocks;
            EXPECT_GE(buffer.GetCapacity(), 2 * capacity);
            capacity = buffer.GetCapacity();
        }
    }
    EXPECT_LE(blocks, 14); // 1 KiB doubled until past 4 MiB: 1 KiB ... 8 MiB
    EXPECT_EQ(std::string((const char*)buffer.GetData(), buffer.GetSize()), expected);
}

TEST(MemBuffer, RejectedAppendsAndFree)
{
    CMemBuffer buffer;
    EXPECT_EQ(buffer.Append(nullptr, 5), 0);
    EXPECT_EQ(buffer.Append("x", 0), 0);
    EXPECT_EQ(buffer.Append("x", -1), 0);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_TRUE(buffer.Reserve(1024)); // exactly a multiple of 1024: not rounded up
    EXPECT_EQ(buffer.GetCapacity(), 1024u);
    EXPECT_EQ(buffer.Append("abc", 3), 3);
    buffer.Free();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.Append("z", 1), 1); // usable again
    EXPECT_EQ(buffer.GetCapacity(), 1024u);
}
