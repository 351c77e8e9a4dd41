// The LZMA SDK as built for the target: archives made by 7zz with each coder the installer may meet are
// read from memory and every extracted byte is compared with the file they were made from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include "7z.h"
#include "7zAlloc.h"
#include "7zCrc.h"
}

namespace
{

// A size of zero gives null by rule here, as malloc(0) may return either null or a pointer.
void* allocMem(ISzAllocPtr, size_t size) { return size ? std::malloc(size) : nullptr; }
void freeMem(ISzAllocPtr, void* address) { std::free(address); }
ISzAlloc g_Alloc = {allocMem, freeMem};

// A file that cannot be opened gives an empty vector, not an error, so callers check for emptiness
// or compare sizes.
std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A seekable stream over a byte buffer, as the installer reads its archive resource.
struct MemInStream
{
    // Has to stay the first member: the callbacks receive a pointer to it and cast that back to
    // the whole MemInStream.
    ISeekInStream vt;
    const unsigned char* data;
    size_t size;
    size_t pos;
};

SRes memRead(ISeekInStreamPtr pp, void* buf, size_t* size)
{
    auto* p = reinterpret_cast<MemInStream*>(const_cast<ISeekInStream*>(pp));
    // Near the end the read is shortened, and at the end it returns 0 bytes with SZ_OK. The
    // subtraction cannot wrap because memSeek keeps pos at or below size.
    size_t n = std::min(*size, p->size - p->pos);
    memcpy(buf, p->data + p->pos, n);
    p->pos += n;
    *size = n;
    return SZ_OK;
}

SRes memSeek(ISeekInStreamPtr pp, Int64* pos, ESzSeek origin)
{
    auto* p = reinterpret_cast<MemInStream*>(const_cast<ISeekInStream*>(pp));
    Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? (Int64)p->pos : (Int64)p->size;
    Int64 target = base + *pos;
    // Standing exactly at the end is allowed: with 100 bytes, SZ_SEEK_END and an offset of 0 give
    // 100. A refused seek leaves the position as it was.
    if (target < 0 || target > (Int64)p->size)
        return SZ_ERROR_PARAM;
    p->pos = (size_t)target;
    *pos = target;
    return SZ_OK;
}

std::string fixtureDir()
{
    const char* d = std::getenv("LZMA_FIXTURE_DIR");
    return d ? d : ".";
}

class LzmaSdkArchive : public ::testing::TestWithParam<const char*>
{
};

TEST_P(LzmaSdkArchive, ExtractsEveryFileByteForByte)
{
    const std::string dir = fixtureDir();
    std::vector<unsigned char> archive = readFile(dir + "/" + GetParam());
    ASSERT_FALSE(archive.empty()) << "missing fixture " << GetParam();

    // The SDK's CRC table has to be filled before SzArEx_Open, which checks header CRCs with it.
    CrcGenerateTable();
    MemInStream mem{{memRead, memSeek}, archive.data(), archive.size(), 0};
    CLookToRead2 look;
    LookToRead2_CreateVTable(&look, False);
    std::vector<Byte> lookBuf(1 << 16);
    look.buf = lookBuf.data();
    look.bufSize = lookBuf.size();
    look.realStream = &mem.vt;
    LookToRead2_INIT(&look);

    CSzArEx db;
    SzArEx_Init(&db);
    ASSERT_EQ(SzArEx_Open(&db, &look.vt, &g_Alloc, &g_Alloc), SZ_OK);

    // These three carry the last decoded block from one SzArEx_Extract call to the next, so files
    // sharing a block are not decoded again. With no buffer yet, the starting index does not
    // matter.
    UInt32 blockIndex = 0xFFFFFFFF;
    Byte* outBuffer = nullptr;
    size_t outBufferSize = 0;
    int files = 0;
    for (UInt32 i = 0; i < db.NumFiles; ++i)
    {
        if (SzArEx_IsDir(&db, i))
            continue;
        // The length counts the closing zero, so the loop below stops one short: "a\b.txt" reports
        // 8 and yields the 7 characters of "a/b.txt". Units are narrowed to char, so fixture names
        // have to be ASCII.
        size_t len = SzArEx_GetFileNameUtf16(&db, i, nullptr);
        std::vector<UInt16> name(len);
        SzArEx_GetFileNameUtf16(&db, i, name.data());
        std::string rel;
        for (size_t k = 0; k + 1 < len; ++k)
            rel.push_back(name[k] == '\\' ? '/' : (char)name[k]);

        size_t offset = 0, processed = 0;
        ASSERT_EQ(SzArEx_Extract(&db, &look.vt, i, &blockIndex, &outBuffer, &outBufferSize, &offset, &processed,
                                 &g_Alloc, &g_Alloc),
                  SZ_OK)
            << rel;
        std::vector<unsigned char> expected = readFile(dir + "/payload/" + rel);
        // Must stop the test on a mismatch, as std::equal below reads expected.size() bytes from
        // the output buffer.
        ASSERT_EQ(processed, expected.size()) << rel;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), outBuffer + offset)) << rel;
        ++files;
    }
    // Freed once after the loop, since the calls share the buffer.
    ISzAlloc_Free(&g_Alloc, outBuffer);
    SzArEx_Free(&db, &g_Alloc);
    // Keeps an archive that lists hardly any files from passing with nothing compared.
    EXPECT_GE(files, 4);
}

INSTANTIATE_TEST_SUITE_P(Coders, LzmaSdkArchive,
                         ::testing::Values("lzma2.7z", "lzma.7z", "bcj_lzma2.7z", "bcj2.7z", "multiblock.7z"));

TEST(LzmaSdkArchive, CorruptArchiveFailsCleanly)
{
    std::vector<unsigned char> archive = readFile(fixtureDir() + "/lzma2.7z");
    // Makes sure the fixed cuts at 0 and 20 fall inside the archive. 20 bytes end within the
    // 32-byte start header; the two longer cuts lose the tail, where the format keeps its main
    // header.
    ASSERT_GT(archive.size(), 64u);
    CrcGenerateTable();
    for (size_t cut : {size_t(0), size_t(20), archive.size() / 2, archive.size() - 1})
    {
        std::vector<unsigned char> part(archive.begin(), archive.begin() + cut);
        MemInStream mem{{memRead, memSeek}, part.data(), part.size(), 0};
        CLookToRead2 look;
        LookToRead2_CreateVTable(&look, False);
        std::vector<Byte> lookBuf(1 << 16);
        look.buf = lookBuf.data();
        look.bufSize = lookBuf.size();
        look.realStream = &mem.vt;
        LookToRead2_INIT(&look);
        CSzArEx db;
        // Gives db a defined empty state, so that SzArEx_Free can run after an open that failed.
        SzArEx_Init(&db);
        EXPECT_NE(SzArEx_Open(&db, &look.vt, &g_Alloc, &g_Alloc), SZ_OK) << "cut at " << cut;
        SzArEx_Free(&db, &g_Alloc);
    }
}

} // namespace
