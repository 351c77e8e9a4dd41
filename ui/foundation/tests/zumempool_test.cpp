/*
 * Tests the block pool behind mp_alloc, mp_free, mp_realloc and mp_msize: its size classes, the
 * growth of its chunks, the fallback to the CRT heap, and its answer to damaged or misused blocks.
 * The fixture swaps the pool's reporter for one that records, so a test can provoke an error and
 * then compare the exact text. The pool belongs to the process and keeps its chunks and free lists
 * from test to test, so expectations are relative to the state a test finds. Whether the pool is
 * on depends on the command line, so that part runs this program again as a child process.
 */
#include "zumempool_p.h"
#include "talvotest/files.h"
#include "talvotest/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <malloc.h>
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Text and caption of a report share an index in these two vectors; SetUp empties both.
std::vector<std::wstring> g_reports;
std::vector<std::wstring> g_captions;

void recordReport(const wchar_t* text, const wchar_t* caption)
{
    g_reports.emplace_back(text);
    g_captions.emplace_back(caption);
}

// The report text for a block: the address as at least eight upper-case hex digits.
std::wstring reportText(const wchar_t* before, const void* block, const wchar_t* after)
{
    wchar_t digits[32];
    swprintf(digits, 32, L"%08llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block)));
    return std::wstring(before) + digits + after;
}

// Lists the free blocks of a class, the next one to be handed out first. The vector starts at max
// entries and is cut to the number the pool filled in, so a longer list is truncated without
// notice.
std::vector<const void*> freeListOf(int sizeClass, size_t max = 32)
{
    std::vector<const void*> list(max);
    list.resize(ZuMemPool::freeList(sizeClass, list.data(), max));
    return list;
}

// Sizes come in chunk index order, which the growth test relies on to see them from oldest to
// newest.
std::vector<uint32_t> chunkSizesOf(int sizeClass)
{
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < ZuMemPool::chunkCount(); ++i)
        if (ZuMemPool::chunkInfo(i).sizeClass == sizeClass)
            sizes.push_back(ZuMemPool::chunkInfo(i).size);
    return sizes;
}

class MemPoolTest : public ::testing::Test
{
protected:
    // Skipping here keeps the test body from running, but gtest still calls TearDown, which
    // therefore asks again whether the pool is on. Without that check it would install the null
    // m_previous as reporter.
    void SetUp() override
    {
        if (!ZuMemPool::isEnabled())
            GTEST_SKIP() << "the pool is switched off in this process";
        g_reports.clear();
        g_captions.clear();
        m_previous = ZuMemPool::setReporter(&recordReport);
    }
    void TearDown() override
    {
        if (ZuMemPool::isEnabled())
            ZuMemPool::setReporter(m_previous);
    }

private:
    ZuMemPoolReporter m_previous = nullptr;
};

TEST_F(MemPoolTest, RequestsFallIntoTheirSizeClass)
{
    struct Row
    {
        uint32_t request;
        int sizeClass;
        uint32_t blockSize;
    };
    // Rows hold the smallest and largest request of each class. Block sizes rise by 8 up to 32, by
    // 16 up to 96 and by 32 up to 256, so 33 bytes get a 48-byte block and 97 bytes get 128. A
    // request of 0 still gets a real block of 8.
    const Row rows[] = {
        {0, 0, 8},      {1, 0, 8},      {8, 0, 8},      {9, 1, 16},     {16, 1, 16},    {17, 2, 24},
        {20, 2, 24},    {24, 2, 24},    {25, 3, 32},    {32, 3, 32},    {33, 4, 48},    {48, 4, 48},
        {49, 5, 64},    {64, 5, 64},    {65, 6, 80},    {80, 6, 80},    {81, 7, 96},    {96, 7, 96},
        {97, 8, 128},   {128, 8, 128},  {129, 9, 160},  {160, 9, 160},  {161, 10, 192}, {192, 10, 192},
        {193, 11, 224}, {224, 11, 224}, {225, 12, 256}, {256, 12, 256},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.request);
        EXPECT_EQ(ZuMemPool::classOf(row.request), row.sizeClass);
        void* p = mp_alloc(row.request);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(ZuMemPool::isPoolBlock(p));
        EXPECT_EQ(mp_msize(p), row.blockSize);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % ZuMemPool::kPayloadAlign, 0u);
        std::memset(p, 0x5A, row.blockSize); // the whole usable size is the caller's
        mp_free(p);
    }
    EXPECT_EQ(ZuMemPool::classOf(257), -1);
    void* big = mp_alloc(257);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(ZuMemPool::isPoolBlock(big));
    // A large request returns the CRT heap's own pointer with nothing put in front of it, which is
    // why _msize accepts it.
    EXPECT_EQ(mp_msize(big), _msize(big));
    mp_free(big);
    EXPECT_EQ(mp_msize(nullptr), 0u);
    mp_free(nullptr);
    // Also proves the memset above stayed within the payload: a touched guard would have been
    // reported by mp_free.
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(MemPoolTest, ChunksOfAClassGrowFrom128KiBTo1MiB)
{
    // 200 bytes fall into the 224-byte class. Earlier tests may already have given it a chunk, so
    // the loop below counts only for chunks it sees being added.
    const int sizeClass = ZuMemPool::classOf(200);
    std::vector<void*> blocks;
    // Fill the class until it has five chunks, counting the blocks each new chunk served.
    std::vector<uint32_t> servedPerChunk;
    while (chunkSizesOf(sizeClass).size() < 5)
    {
        const size_t before = chunkSizesOf(sizeClass).size();
        blocks.push_back(mp_alloc(200));
        if (chunkSizesOf(sizeClass).size() != before)
            servedPerChunk.push_back(0);
        // The request that made the pool add a chunk is served from that chunk, so it counts as
        // its first block. Blocks from chunks older than this test are not counted, as the vector
        // is still empty then.
        if (!servedPerChunk.empty())
            ++servedPerChunk.back();
    }
    // With one chunk there beforehand, servedPerChunk has four entries and entry 0 belongs to
    // sizes[1], hence the offset 5 - 4 in the loop below. That loop leaves out the last entry,
    // because the fifth chunk has served just one block.
    const std::vector<uint32_t> sizes = chunkSizesOf(sizeClass);
    // Each chunk doubles the one before until 1 MiB, where the size stays.
    const std::vector<uint32_t> expected = {128 * 1024, 256 * 1024, 512 * 1024, 1024 * 1024, 1024 * 1024};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(ZuMemPool::lastChunkSize(sizeClass), 1024u * 1024);
    // Every chunk added while the test ran was used up, block by block, before the next one was added.
    for (size_t i = 0; i + 1 < servedPerChunk.size(); ++i)
        EXPECT_EQ(servedPerChunk[i],
                  ZuMemPool::blocksPerChunk(sizeClass, sizes[sizes.size() - servedPerChunk.size() + i]));
    // A fresh chunk hands out its blocks in address order.
    void* a = mp_alloc(200);
    void* b = mp_alloc(200);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a),
              ZuMemPool::classBlockSize(sizeClass) + ZuMemPool::kPayloadAlign);
    blocks.push_back(a);
    blocks.push_back(b);
    for (void* p : blocks)
        mp_free(p);
    EXPECT_TRUE(g_reports.empty());
    if (sizeof(void*) == 4)
    {
        // 2 + k x (block size + 4) below the chunk size.
        EXPECT_EQ(ZuMemPool::blocksPerChunk(0, 128 * 1024), 10922u);
        // Class 12 has 256-byte blocks: 2 + 4032 x 260 = 1,048,322 fits below 1,048,576, and one
        // more block would not. For class 0, 2 + 10922 x 12 = 131,066 fits below 131,072.
        EXPECT_EQ(ZuMemPool::blocksPerChunk(12, 1024 * 1024), 4032u);
    }
}

TEST_F(MemPoolTest, WithAllChunksInUseRequestsGoToTheHeap)
{
    const int sizeClass = ZuMemPool::classOf(220);
    // Allocating first makes sure the class owns a chunk before the chunk count is taken as the
    // limit.
    std::vector<void*> blocks{mp_alloc(220)};
    const uint32_t chunks = ZuMemPool::chunkCount();
    // With the limit equal to the present count no class can add a chunk. The limit holds for the
    // whole process, so the old value is put back below.
    const uint32_t previous = ZuMemPool::setChunkLimit(chunks);
    void* heapBlock = nullptr;
    // The bound only stops a pool that never runs dry. The five chunks of the growth test, which
    // uses the same class, hold about 13,200 blocks at 228 bytes each.
    for (int i = 0; i < 100000 && !heapBlock; ++i)
    {
        void* p = mp_alloc(220);
        ASSERT_NE(p, nullptr);
        if (ZuMemPool::isPoolBlock(p))
            blocks.push_back(p);
        else
            heapBlock = p;
    }
    ASSERT_NE(heapBlock, nullptr);
    EXPECT_TRUE(freeListOf(sizeClass).empty());
    EXPECT_EQ(ZuMemPool::chunkCount(), chunks);
    EXPECT_EQ(mp_msize(heapBlock), _msize(heapBlock));
    std::memset(heapBlock, 1, 220);
    mp_free(heapBlock); // back to the heap, silently
    ZuMemPool::setChunkLimit(previous);
    for (void* p : blocks)
        mp_free(p);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(MemPoolTest, ReallocStaysInPlaceWithinTheClassAndMovesBeyondIt)
{
    // The request is for 20 bytes but the block has 24 usable ones, and all 24 are filled to see
    // that a move copies the whole payload.
    auto* p = static_cast<unsigned char*>(mp_alloc(20));
    for (int i = 0; i < 24; ++i)
        p[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(mp_realloc(p, 24), p);
    EXPECT_EQ(mp_realloc(p, 3), p); // never shrunk into a smaller class
    auto* q = static_cast<unsigned char*>(mp_realloc(p, 25));
    ASSERT_NE(q, p);
    EXPECT_EQ(mp_msize(q), 32u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(q[i], i + 1);
    // The move frees the old block, which becomes the head of its class's free list and so the
    // next one handed out.
    EXPECT_TRUE(ZuMemPool::isFreeBlock(p));
    EXPECT_EQ(freeListOf(ZuMemPool::classOf(24)).front(), p);

    // Beyond 256 bytes the block moves to the heap, contents kept.
    auto* big = static_cast<unsigned char*>(mp_realloc(q, 1000));
    EXPECT_FALSE(ZuMemPool::isPoolBlock(big));
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(big[i], i + 1);
    big = static_cast<unsigned char*>(mp_realloc(big, 5000));
    EXPECT_EQ(big[23], 24);
    // A heap block reallocated to 0 bytes stays a valid block.
    void* zero = mp_realloc(big, 0);
    // The CRT's own realloc frees the block and returns null for size 0, so the wrapper must not
    // pass a 0 straight through.
    ASSERT_NE(zero, nullptr);
    mp_free(zero);

    void* fresh = mp_realloc(nullptr, 10);
    EXPECT_TRUE(ZuMemPool::isPoolBlock(fresh));
    EXPECT_EQ(mp_msize(fresh), 16u);
    mp_free(fresh);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(MemPoolTest, DoubleFreeIsReportedOnceAndLeavesTheFreeListAlone)
{
    const int sizeClass = ZuMemPool::classOf(40);
    void* p = mp_alloc(40);
    mp_free(p);
    // Taken after the valid free, so the comparison below shows that the second free changed
    // neither the content nor the order of the list.
    const std::vector<const void*> list = freeListOf(sizeClass);
    ASSERT_EQ(list.front(), p);
    mp_free(p);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], reportText(L"mp_free - repeat free block 0x", p, L"!"));
    EXPECT_EQ(g_captions[0], L"mem pool error dectect!");
    EXPECT_EQ(freeListOf(sizeClass), list);
    // The block has one owner again after one allocation, not two.
    void* a = mp_alloc(40);
    void* b = mp_alloc(40);
    EXPECT_EQ(a, p);
    // A block linked twice would come out of both allocations and have two owners.
    EXPECT_NE(b, p);
    mp_free(a);
    mp_free(b);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(MemPoolTest, OverrunIsReportedOnceAndTheBlockIsStillFreed)
{
    auto* p = static_cast<unsigned char*>(mp_alloc(20));
    p[24] = 0; // one byte past the 24-byte payload: the guard
    mp_free(p);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], reportText(L"mp_free - detect block 0x", p, L" corrupt!"));
    EXPECT_TRUE(ZuMemPool::isFreeBlock(p));
    EXPECT_EQ(freeListOf(ZuMemPool::classOf(20)).front(), p);
    // The guard was rewritten: the block goes round again without a report.
    void* again = mp_alloc(20);
    EXPECT_EQ(again, p);
    mp_free(again);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(MemPoolTest, AllocOfACorruptFreeBlockReportsAndHandsItOut)
{
    auto* p = static_cast<unsigned char*>(mp_alloc(20));
    mp_free(p);
    // Damage done after the free can't be noticed by mp_free; the check when the block is next
    // taken finds it, so the text names mp_alloc.
    p[25] = 0x11; // the guard of a free block
    void* q = mp_alloc(20);
    EXPECT_EQ(q, p);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], reportText(L"mp_alloc - detect block 0x", p, L" corrupt!"));
    // No second report follows, so mp_alloc must have restored the guard before handing the block
    // out.
    mp_free(q);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(MemPoolTest, AWriteIntoAFreeBlockNeverLeadsTheListIntoForeignMemory)
{
    void* keep = mp_alloc(20);
    auto* p = static_cast<unsigned char*>(mp_alloc(20));
    mp_free(p);
    // The link lies in the first pointer-sized bytes of a free block's payload, so this leaves the
    // guard intact. The report below shows that mp_alloc checks the link as well as the guard.
    std::memset(p, 0x7C, sizeof(void*)); // use after free: the link to the next free block
    void* q = mp_alloc(20);
    EXPECT_EQ(q, p);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], reportText(L"mp_alloc - detect block 0x", p, L" corrupt!"));
    // Following the overwritten link would show up in the next allocations, as an address outside
    // the pool or a crash; p itself must not come back while q owns it.
    std::vector<void*> more;
    for (int i = 0; i < 50; ++i)
    {
        more.push_back(mp_alloc(20));
        ASSERT_TRUE(ZuMemPool::isPoolBlock(more.back()));
        EXPECT_NE(more.back(), p);
    }
    for (void* m : more)
        mp_free(m);
    mp_free(q);
    mp_free(keep);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(MemPoolTest, ReallocOfAFreedBlockTakesItOffTheFreeList)
{
    const int sizeClass = ZuMemPool::classOf(20);
    // Freed blocks go to the front of the list, so the order of the two frees decides whether p is
    // the head or sits behind other. Unlinking has to work in both places.
    for (bool atHead : {true, false})
    {
        SCOPED_TRACE(atHead ? "at the head" : "behind the head");
        g_reports.clear();
        void* p = mp_alloc(20);
        void* other = mp_alloc(20);
        if (atHead)
        {
            mp_free(other);
            mp_free(p);
        }
        else
        {
            mp_free(p);
            mp_free(other);
        }
        // Reallocating a freed block brings it back to life at the same address, with one report
        // that carries the mp_free wording.
        EXPECT_EQ(mp_realloc(p, 20), p);
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0], reportText(L"mp_free - detect block 0x", p, L" corrupt!"));
        EXPECT_FALSE(ZuMemPool::isFreeBlock(p));
        // Looks through up to 1,000 entries instead of the usual 32, so that p would be found
        // deeper in the list too.
        const std::vector<const void*> list = freeListOf(sizeClass, 1000);
        EXPECT_EQ(std::count(list.begin(), list.end(), p), 0);
        EXPECT_EQ(list.front(), other);
        void* next = mp_alloc(20);
        EXPECT_NE(next, p);
        mp_free(next);
        // p counts as allocated again, so this is an ordinary free and not a repeated one.
        mp_free(p);
        EXPECT_EQ(g_reports.size(), 1u);
    }
}

TEST_F(MemPoolTest, AnAddressInsideAChunkThatIsNoBlockIsReported)
{
    auto* p = static_cast<char*>(mp_alloc(64));
    // Eight bytes into a 64-byte block: the address lies within a chunk but is not the start of a
    // block.
    void* inside = p + 8;
    const std::wstring text = reportText(L"mp_free - block 0x", inside, L" not in mem pool!");
    mp_free(inside);
    EXPECT_EQ(mp_msize(inside), 0u);
    EXPECT_EQ(mp_realloc(inside, 100), nullptr);
    // The three calls give the same text, mp_free wording included, and otherwise do nothing: size
    // 0, a null result, and p still allocated.
    EXPECT_EQ(g_reports, std::vector<std::wstring>(3, text));
    EXPECT_FALSE(ZuMemPool::isFreeBlock(p));
    mp_free(p);
    EXPECT_EQ(g_reports.size(), 3u);
}

TEST_F(MemPoolTest, ThreadsShareThePool)
{
    // Each thread fills its blocks with its own seed, 1 to 4, and checks the bytes before freeing.
    // A block given to two threads at once would show a foreign value.
    auto work = [](unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<std::pair<unsigned char*, uint32_t>> live;
        bool intact = true;
        for (int i = 0; i < 20000; ++i)
        {
            // Keeps at most 64 blocks alive and otherwise allocates about two times in three, so
            // allocations and frees interleave.
            if (live.size() < 64 && (live.empty() || random() % 3))
            {
                // Sizes run from 0 to 299, so requests above 256 bring the heap path into the mix.
                const uint32_t size = random() % 300;
                auto* p = static_cast<unsigned char*>(mp_alloc(size));
                std::memset(p, static_cast<int>(seed), size);
                live.emplace_back(p, size);
            }
            else
            {
                const size_t at = random() % live.size();
                auto [p, size] = live[at];
                for (uint32_t k = 0; k < size; ++k)
                    intact = intact && p[k] == static_cast<unsigned char>(seed);
                mp_free(p);
                // Order doesn't matter here, so the last entry fills the gap instead of shifting
                // the rest.
                live[at] = live.back();
                live.pop_back();
            }
        }
        for (auto& [p, size] : live)
            mp_free(p);
        return intact;
    };
    // A plain array lets each thread write its own element without a lock; vector<bool> packs
    // elements together and would make that a data race.
    bool intact[4] = {};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { intact[t] = work(t + 1); });
    for (std::thread& t : threads)
        t.join();
    for (bool ok : intact)
        EXPECT_TRUE(ok);
    EXPECT_TRUE(g_reports.empty());
}

// These tests don't use the fixture, because it skips when the pool is off.
TEST(MemPoolSwitch, CommandLineSwitchesThePoolOff)
{
    const std::wstring switchText = L"/disablemempool";
    struct Row
    {
        std::wstring line;
        bool off;
    };
    // The match ignores case and needs the slash, but no space before it and no end after it. The
    // switch has 15 units, so behind 244 others it ends exactly at unit 259 and counts; behind 245
    // it ends at 260 and does not.
    const Row rows[] = {
        {L"setup.exe /disablemempool", true},
        {L"\"C:\\a b\\setup.exe\" -silence /DisableMemPool", true},
        {L"setup.exe /DISABLEMEMPOOL", true},
        {L"setup.exe/disablemempoolx", true},
        {L"setup.exe", false},
        {L"setup.exe disablemempool", false},
        {L"setup.exe /disable mempool", false},
        // The switch counts only within the first 259 units.
        {std::wstring(244, L'x') + switchText, true},
        {std::wstring(245, L'x') + switchText, false},
        {std::wstring(1000, L'x') + switchText, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "length " << row.line.size());
        EXPECT_EQ(ZuMemPool::commandLineDisablesPool(row.line.c_str()), row.off);
    }
    EXPECT_FALSE(ZuMemPool::commandLineDisablesPool(nullptr));
}

// Runs this program again with extra arguments and the expected pool state; the child checks it.
DWORD runChild(const std::wstring& arguments, const wchar_t* expectPool)
{
    // Names the child test at the end by suite and name, so renaming that test means changing this
    // string too.
    return talvotest::runSelf("MemPoolChild.PoolStateFollowsTheCommandLine", {{L"ZU_EXPECT_POOL", expectPool}},
                              arguments);
}

TEST(MemPoolSwitch, AProcessStartedWithTheSwitchUsesTheHeap)
{
    // Holds only while whatever precedes the switch on the child's command line leaves it within
    // the first 259 units.
    EXPECT_EQ(runChild(L"/DisableMemPool", L"off"), 0u);
    // The 260 filler units alone push the switch out of the searched part, however short the
    // program's path is.
    EXPECT_EQ(runChild(std::wstring(260, L'x') + L" /disablemempool", L"on"), 0u);
}

TEST(MemPoolChild, PoolStateFollowsTheCommandLine)
{
    // In a normal run of the whole program this test passes without checking anything.
    if (!talvotest::inChildRun())
        return; // run by MemPoolSwitch only
    const std::wstring expect = talvotest::env(L"ZU_EXPECT_POOL");
    // Without this check a missing or misspelt value would be taken for "off".
    ASSERT_TRUE(expect == L"on" || expect == L"off") << "the parent names the pool state it expects";
    if (expect == L"on")
    {
        EXPECT_TRUE(ZuMemPool::isEnabled());
        void* p = mp_alloc(8);
        EXPECT_TRUE(ZuMemPool::isPoolBlock(p));
        mp_free(p);
        return;
    }
    ASSERT_FALSE(ZuMemPool::isEnabled());
    // With the pool off every call is the heap's, 0 bytes included.
    void* zero = mp_alloc(0);
    EXPECT_NE(zero, nullptr);
    EXPECT_EQ(mp_msize(zero), _msize(zero));
    mp_free(zero);
    auto* p = static_cast<char*>(mp_alloc(8));
    EXPECT_FALSE(ZuMemPool::isPoolBlock(p));
    EXPECT_EQ(mp_msize(p), _msize(p));
    // Eight bytes include the terminating null, so the string comparison after the realloc is
    // valid.
    std::memcpy(p, "1234567", 8);
    p = static_cast<char*>(mp_realloc(p, 100));
    EXPECT_STREQ(p, "1234567");
    EXPECT_EQ(mp_msize(p), _msize(p));
    mp_free(p);
    // With the pool off, none of the calls above may have set up a chunk.
    EXPECT_EQ(ZuMemPool::chunkCount(), 0u);
}

} // namespace
