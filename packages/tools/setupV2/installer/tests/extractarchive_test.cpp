// The item loop over an archive in memory: every item lands byte for byte, progress comes once per item, and
// failures (a refused item, a stop, a corrupt or truncated archive) end the loop with failure.
#include "cdiskoutputer.h"
#include "extractarchive.h"
#include "isetuplistener.h"
#include "memarchivestream.h"
#include "setuppaths.h"
#include "testfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{

// A file that cannot be opened gives an empty string, not an error, so a wrong fixture folder
// first shows up in a caller's size check.
std::string fixture(const char* name)
{
    const char* dir = std::getenv("EXTRACT_FIXTURE_DIR");
    std::string path = std::string(dir ? dir : ".") + "/" + name;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The path of the unpacked counterpart of an archive item, under src in the same fixture folder.
// The folder name is widened char by char, which holds for plain ASCII paths.
std::wstring fixtureSource(const wchar_t* rel)
{
    const char* dir = std::getenv("EXTRACT_FIXTURE_DIR");
    std::string base(dir ? dir : ".");
    return std::wstring(base.begin(), base.end()) + L"\\src\\" + rel;
}

struct ProgressRecorder : ISetupListener
{
    std::vector<std::pair<int32_t, int32_t>> calls;
    void onCheckResult(int32_t) override {}
    void onTalvoRunning() override {}
    void onDecompressBegin() override {}
    void onProgress(int32_t index, int32_t count) override { calls.emplace_back(index, count); }
    void onDecompressFinish(bool) override {}
};

// Accepts items until a given index, then refuses; cancels after a given index.
struct ScriptedOutput : IArchiveOutput, ICancelSource
{
    // Both settings are zero-based item indexes. At -1 they are off: an index is never negative
    // once an item has been recorded, and isCancelled() tests the sign itself.
    int refuseAt = -1;
    int cancelAfter = -1;
    std::vector<std::wstring> seen;
    bool wantItem(const wchar_t*) override { return true; }
    bool output(const wchar_t* name, bool, const unsigned char*, size_t*) override
    {
        // Recorded before the verdict, so the refused item counts too: with refuseAt 2 the third
        // call makes the size 3, 3 - 1 matches, and the call returns false.
        seen.push_back(name);
        return int(seen.size()) - 1 != refuseAt;
    }
    bool keepGoing() override { return true; }
    void progress(int32_t, int32_t) override {}
    // The cast comes before the subtraction so that an empty list gives -1; unsigned, it would
    // wrap to a huge index and cancel before the first item. With cancelAfter 1, one item gives 0
    // (go on) and two give 1 (stop).
    bool isCancelled() override { return cancelAfter >= 0 && int(seen.size()) - 1 >= cancelAfter; }
};

TEST(ExtractArchive, EveryItemLandsByteForByteWithOneProgressReportEach)
{
    std::string archive = fixture("items.7z");
    ASSERT_FALSE(archive.empty());
    TestFolder folder(L"extract");
    ProgressRecorder listener;
    ASSERT_TRUE(
        extract7zFromMemory(archive.data(), uint32_t(archive.size()), folder.path(), &listener, nullptr));
    for (const wchar_t* rel : {L"8.51.0.1\\x.dll", L"8.51.0.1\\deep\\notes.txt", L"empty.dat"})
        EXPECT_EQ(readBytes(folder.path() + rel),
                  readBytes(fixtureSource((std::wstring(L"InstallDir\\") + rel).c_str())))
            << rel;
    EXPECT_EQ(readBytes(folder.path() + L"Other\\a.txt"), readBytes(fixtureSource(L"Other\\a.txt")));
    EXPECT_EQ(readBytes(folder.path() + L"top.txt"), readBytes(fixtureSource(L"top.txt")));
    // AppData items land in the setup data folder derived from the target, not beside the program
    // files.
    EXPECT_EQ(readBytes(getSetupDataPath(folder.path()) + L"lang.config"),
              readBytes(fixtureSource(L"AppData\\lang.config")));
    ASSERT_FALSE(listener.calls.empty());
    // Three calls would have to be (0,3), (1,3), (2,3): a gap, a repeat or a changing total fails.
    for (size_t i = 0; i < listener.calls.size(); ++i)
        EXPECT_EQ(listener.calls[i], std::make_pair(int32_t(i), int32_t(listener.calls.size())));
}

TEST(ExtractArchive, ARefusedItemEndsTheLoop)
{
    std::string archive = fixture("items.7z");
    MemArchiveStream stream;
    memStreamInit(&stream, archive.data(), uint32_t(archive.size()));
    ScriptedOutput out;
    out.refuseAt = 2;
    EXPECT_FALSE(extractArchive(&stream, &out, nullptr));
    EXPECT_EQ(out.seen.size(), 3u);
}

TEST(ExtractArchive, AStopEndsTheLoopAfterTheCurrentItem)
{
    std::string archive = fixture("items.7z");
    MemArchiveStream stream;
    memStreamInit(&stream, archive.data(), uint32_t(archive.size()));
    ScriptedOutput out;
    out.cancelAfter = 1;
    // One object is both output and cancel source, so the stop depends on the items it has itself
    // received.
    EXPECT_FALSE(extractArchive(&stream, &out, &out));
    EXPECT_EQ(out.seen.size(), 2u);
}

TEST(ExtractArchive, CorruptOrTruncatedArchivesFailWithoutCrashing)
{
    std::string archive = fixture("items.7z");
    // The damage below reaches index 574, so the archive must be longer than that.
    ASSERT_GT(archive.size(), 1000u);
    std::string corrupt = archive;
    // The first 64 bytes stay intact, so the 7z signature still matches and the damage is met
    // later. XOR with a nonzero value changes every byte it touches.
    for (size_t i = 64; i < 64 + 512; i += 5)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    // 31 bytes is one short of the 32-byte 7z signature header.
    for (const std::string& bad : {corrupt, archive.substr(0, archive.size() / 2), archive.substr(0, 31),
                                   std::string(), std::string(4096, '\0')})
    {
        MemArchiveStream stream;
        memStreamInit(&stream, bad.data(), uint32_t(bad.size()));
        ScriptedOutput out;
        EXPECT_FALSE(extractArchive(&stream, &out, nullptr)) << bad.size();
    }
}

TEST(MemArchiveStream, ReadsExactlyOrFailsWhole)
{
    const char bytes[] = "0123456789";
    MemArchiveStream s;
    memStreamInit(&s, bytes, 10);
    char buf[16] = {};
    size_t n = 4;
    EXPECT_EQ(memStreamRead(&s.vt, buf, &n), SZ_OK);
    EXPECT_EQ(std::string(buf, 4), "0123");
    n = 7; // one more than is left
    EXPECT_EQ(memStreamRead(&s.vt, buf, &n), SZ_ERROR_ARCHIVE);
    // A failed read takes nothing: the position stays at 4, after the first read.
    EXPECT_EQ(s.position, 4u);
    n = size_t(0xFFFFFFFFu); // would wrap a 32-bit "position + size"
    EXPECT_EQ(memStreamRead(&s.vt, buf, &n), SZ_ERROR_ARCHIVE);
    Int64 off = 2;
    // The offset goes in relative and comes back absolute: 4 + 2 = 6, which also shows that the
    // oversized read moved nothing.
    EXPECT_EQ(memStreamSeek(&s.vt, &off, SZ_SEEK_CUR), SZ_OK);
    EXPECT_EQ(off, 6);
    off = 0;
    memStreamSeek(&s.vt, &off, SZ_SEEK_END);
    EXPECT_EQ(off, 10);
    off = 3;
    memStreamSeek(&s.vt, &off, SZ_SEEK_SET);
    // From 3, exactly 7 of the 10 bytes are left; a read that ends right at the end must succeed.
    n = 7;
    EXPECT_EQ(memStreamRead(&s.vt, buf, &n), SZ_OK);
    EXPECT_EQ(std::string(buf, 7), "3456789");
}

} // namespace
