// The disk writer: where each item lands, which items are refused, and the move-aside retries on busy files.
#include "cdiskoutputer.h"
#include "installrecord.h"
#include "setuppaths.h"
#include "testfolder.h"

#include <gtest/gtest.h>

namespace
{

TEST(CDiskOutputer, MapsItemsByTheirFirstPathComponent)
{
    CDiskOutputer out(L"D:/Games/Talvo", nullptr, nullptr);
    SetEnvironmentVariableW(L"TEMP", L"C:\\tmpdir");
    const std::wstring setupData = getSetupDataPath(L"D:\\Games\\Talvo\\");
    struct Row
    {
        const wchar_t* item;
        std::wstring target;
    } rows[] = {
        {L"InstallDir\\8.51.0.1\\x.dll", L"D:\\Games\\Talvo\\8.51.0.1\\x.dll"},
        {L"AppData\\lang.config", setupData + L"lang.config"},
        {L"TEMP\\a.txt", L"C:\\tmpdir\\a.txt"},
        {L"Other\\a.txt", L"D:\\Games\\Talvo\\Other\\a.txt"},
        {L"top.txt", L"D:\\Games\\Talvo\\top.txt"},
        {L"installdir\\case.txt", L"D:\\Games\\Talvo\\installdir\\case.txt"},
    };
    for (const Row& row : rows)
    {
        bool skip = true;
        EXPECT_EQ(out._mapItemPath(row.item, &skip), row.target) << row.item;
        EXPECT_FALSE(skip) << row.item;
    }
    bool kmqSkip = true;
    std::wstring kmq = out._mapItemPath(L"Kmq\\b.bin", &kmqSkip);
    EXPECT_NE(kmq.find(L"\\kestrova\\talvo\\business\\talvopip\\b.bin"), std::wstring::npos) << kmq;
}

// Where items land, whether a folder holds another program's files, the space and depth an install needs: all of it
// is asked about folders that may never be installed into, and leaves nothing behind. The setup data folder is made
// when an item is written there.
TEST(CDiskOutputer, MappingAndJudgingMakeNothingWritingAnItemMakesItsFolder)
{
    TestFolder folder(L"nomake");
    const std::wstring install = folder.path() + L"inst\\";
    ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
    writeBytes(install + L"Talvo.exe", "another program's");
    const std::wstring data = getSetupDataPath(install);
    TestFolder::remove(data);
    ArchiveSummary summary;
    summary.items = {{L"InstallDir/Talvo.exe", 3, false}, {L"AppData/lang.config", 4, false}};
    CDiskOutputer out(install, nullptr, nullptr);
    bool skip = true;
    EXPECT_EQ(out._mapItemPath(L"AppData\\lang.config", &skip), data + L"lang.config");
    EXPECT_EQ(CDiskOutputer::foreignEntry(summary, install), L"Talvo.exe");
    EXPECT_FALSE(CDiskOutputer::earlierInstall(summary, install));
    EXPECT_GT(CDiskOutputer::requiredBytes(summary), 0u);
    EXPECT_EQ(CDiskOutputer::deepestInstallItem(summary), std::wstring(L"Talvo.exe").size());
    EXPECT_FALSE(exists(data)) << "asked about, never made";

    size_t size = 4;
    ASSERT_TRUE(out.output(L"AppData/lang.config", false, reinterpret_cast<const unsigned char*>("lang"), &size));
    EXPECT_EQ(readBytes(data + L"lang.config"), "lang");
    TestFolder::remove(data);
}

TEST(CDiskOutputer, BarePrefixFoldersAreSkippedAsDone)
{
    CDiskOutputer out(L"D:\\Games\\Talvo\\", nullptr, nullptr);
    for (const wchar_t* name : {L"InstallDir", L"AppData", L"TEMP", L"Kmq"})
    {
        bool skip = false;
        EXPECT_EQ(out._mapItemPath(name, &skip), L"") << name;
        EXPECT_TRUE(skip) << name;
        size_t size = 0;
        EXPECT_TRUE(out.output(name, true, nullptr, &size)) << name;
    }
}

TEST(CDiskOutputer, RefusesItemsThatWouldLeaveTheirFolder)
{
    TestFolder folder(L"refuse");
    CDiskOutputer out(folder.path() + L"inst", nullptr, nullptr);
    const wchar_t* bad[] = {
        L"InstallDir\\..\\x",  L"InstallDir/../../x", L"..\\x", L"InstallDir\\.\\x",   L"InstallDir\\a\\..",
        L"InstallDir\\...\\x", L"InstallDir\\. .\\x", L"\\x",   L"C:\\Windows\\x.dll", L"InstallDir\\c:x",
        L"x.txt:stream",       L"AppData\\..\\x"};
    for (const wchar_t* name : bad)
    {
        bool skip = true;
        EXPECT_EQ(out._mapItemPath(std::wstring(name), &skip), L"") << name;
        EXPECT_FALSE(skip);
        size_t size = 1;
        EXPECT_FALSE(out.output(name, false, reinterpret_cast<const unsigned char*>("x"), &size)) << name;
    }
    EXPECT_FALSE(exists(folder.path() + L"x"));
    EXPECT_FALSE(exists(folder.path() + L"inst"));
    // Names that only look alike stay inside.
    bool skip = false;
    EXPECT_EQ(out._mapItemPath(L"InstallDir\\..a\\b.", &skip), folder.path() + L"inst\\..a\\b.");
}

TEST(CDiskOutputer, AnUnknownTargetFolderRefusesTheItem)
{
    // Without TEMP (or without an install folder) the item would land at a drive root.
    SetEnvironmentVariableW(L"TEMP", nullptr);
    CDiskOutputer out(L"D:\\Games\\Talvo\\", nullptr, nullptr);
    bool skip = false;
    EXPECT_EQ(out._mapItemPath(L"TEMP\\a.txt", &skip), L"");
    CDiskOutputer noBase(L"", nullptr, nullptr);
    EXPECT_EQ(noBase._mapItemPath(L"InstallDir\\a.txt", &skip), L"");
    EXPECT_EQ(noBase._mapItemPath(L"top.txt", &skip), L"");
}

TEST(CDiskOutputer, WritesFilesFoldersAndEmptyFiles)
{
    TestFolder folder(L"write");
    CDiskOutputer out(folder.path() + L"inst", nullptr, nullptr);
    const std::string bytes = "payload bytes";
    size_t size = bytes.size();
    ASSERT_TRUE(out.output(L"InstallDir/8.51.0.1/x.dll", false,
                           reinterpret_cast<const unsigned char*>(bytes.data()), &size));
    EXPECT_EQ(readBytes(folder.path() + L"inst\\8.51.0.1\\x.dll"), bytes);
    size = 0;
    ASSERT_TRUE(out.output(L"InstallDir/empty.dat", false, nullptr, &size));
    EXPECT_TRUE(exists(folder.path() + L"inst\\empty.dat"));
    EXPECT_EQ(readBytes(folder.path() + L"inst\\empty.dat"), "");
    ASSERT_TRUE(out.output(L"InstallDir/a/b", true, nullptr, &size));
    EXPECT_TRUE(GetFileAttributesW((folder.path() + L"inst\\a\\b").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

// The space an install needs: every file in whole 4 KiB clusters, wherever it lands, and the record written
// first (a few names: one cluster). Not the archive's size times anything.
TEST(CDiskOutputer, RequiredBytesCountFilesInClustersAndTheRecord)
{
    ArchiveSummary summary;
    summary.items = {{L"InstallDir", 0, true},
                     {L"InstallDir/a.txt", 1, false},
                     {L"InstallDir/8.51.0.1/b.dll", 4096, false},
                     {L"AppData/lang.config", 4097, false},
                     {L"InstallDir/empty.dat", 0, false}};
    summary.unpackedBytes = 1 + 4096 + 4097;
    EXPECT_EQ(CDiskOutputer::requiredBytes(summary), 4096u + 4096u + 8192u + 4096u);
    summary.items.push_back({L"InstallDir/big.pak", (uint64_t(3) << 30) + 1, false}); // no 32-bit wrap
    EXPECT_EQ(CDiskOutputer::requiredBytes(summary), 4096u * 6 + (uint64_t(3) << 30));
}

// Success is reported only for files that hold their whole item: one cut short or gone after it was written
// fails the check that ends the extraction.
TEST(CDiskOutputer, VerifyFindsAWrittenFileCutShortOrGone)
{
    TestFolder folder(L"verify");
    CDiskOutputer out(folder.path() + L"inst", nullptr, nullptr);
    const std::string bytes(5000, 'v');
    for (const wchar_t* name : {L"InstallDir/a.bin", L"InstallDir/sub/b.bin"})
    {
        size_t size = bytes.size();
        ASSERT_TRUE(out.output(name, false, reinterpret_cast<const unsigned char*>(bytes.data()), &size));
    }
    EXPECT_TRUE(out.verify());
    ASSERT_TRUE(writeBytes(folder.path() + L"inst\\sub\\b.bin", bytes.substr(0, 4096)));
    EXPECT_FALSE(out.verify());
    ASSERT_TRUE(writeBytes(folder.path() + L"inst\\sub\\b.bin", bytes));
    EXPECT_TRUE(out.verify());
    ASSERT_TRUE(DeleteFileW((folder.path() + L"inst\\a.bin").c_str()));
    EXPECT_FALSE(out.verify());
}

TEST(CDiskOutputer, ABusyFileThatCanBeMovedIsMovedAsideAndWrittenAnew)
{
    TestFolder folder(L"busy");
    const std::wstring target = folder.path() + L"prog.exe";
    writeBytes(target, "old program");
    writeBytes(target + L".old", "an older one");
    // Held like a running program: others may read and rename it, but not write it.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CDiskOutputer out(folder.path(), nullptr, nullptr);
    const std::string bytes = "new program";
    size_t size = bytes.size();
    EXPECT_TRUE(out.output(L"InstallDir/prog.exe", false,
                           reinterpret_cast<const unsigned char*>(bytes.data()), &size));
    CloseHandle(held);
    EXPECT_EQ(readBytes(target), bytes);
    // The old program went under a name of the installer's own; a "prog.exe.old" of someone else's is untouched.
    EXPECT_EQ(readBytes(target + L".old"), "an older one");
    WIN32_FIND_DATAW found = {};
    HANDLE find = FindFirstFileW((target + L".~setup*").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_TRUE(InstallJournal::isJournalName(found.cFileName)) << found.cFileName;
    EXPECT_EQ(readBytes(folder.path() + found.cFileName), "old program");
}

std::vector<std::wstring> journalEntries(const std::wstring& folder)
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do
        if (InstallJournal::isJournalName(entry.cFileName))
            found.push_back(entry.cFileName);
    while (FindNextFileW(find, &entry));
    FindClose(find);
    return found;
}

TEST(CDiskOutputer, ARunRemovesWhatAnInterruptedRunLeftUnderJournalNames)
{
    TestFolder folder(L"leftover");
    TestFolder elsewhere(L"elsewhere");
    const std::wstring target = folder.path() + L"prog.exe";
    writeBytes(target, "old program");
    writeBytes(target + L".old", "the user's");
    const std::string bytes = "new program";
    // No data folder yet: the journal makes the folder of its note.
    TestFolder::remove(getSetupDataPath(folder.path()));
    {
        // Ended after the old program went aside: no finish, no rollback.
        CDiskOutputer run(folder.path(), nullptr, nullptr);
        ASSERT_TRUE(run.begin(ArchiveSummary()));
        size_t size = bytes.size();
        ASSERT_TRUE(run.output(L"InstallDir/prog.exe", false, reinterpret_cast<const unsigned char*>(bytes.data()), &size));
    }
    ASSERT_EQ(journalEntries(folder.path()).size(), 1u);
    EXPECT_NE(readBytes(InstallRecord::journalNotePath(folder.path())).find(talvotest::narrow(journalEntries(folder.path())[0])),
              std::string::npos)
        << "the run listed its entry in its journal's note";
    // A note line naming a file of a journal name outside this install's folders is not acted on.
    const std::wstring victim = elsewhere.path() + L"victim.dll.~setup00000001-1.old";
    writeBytes(victim, "not the installer's to delete");
    const std::string line = "\r\n" + std::string(victim.begin(), victim.end()) + "\t" +
                             std::string(elsewhere.path().begin(), elsewhere.path().end()) + "\r\n";
    HANDLE note = CreateFileW(InstallRecord::journalNotePath(folder.path()).c_str(), FILE_APPEND_DATA, 0, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(note, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(note, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(note);

    CDiskOutputer next(folder.path(), nullptr, nullptr);
    ASSERT_TRUE(next.begin(ArchiveSummary()));
    next.finish(true);
    EXPECT_TRUE(journalEntries(folder.path()).empty());
    EXPECT_EQ(readBytes(target + L".old"), "the user's");
    EXPECT_EQ(readBytes(victim), "not the installer's to delete");
    EXPECT_EQ(GetFileAttributesW(InstallRecord::journalNotePath(folder.path()).c_str()), INVALID_FILE_ATTRIBUTES)
        << "nothing is left to list";
}

// A good run keeps its writes and removes what it moved aside; an old program still running holds its file, which
// stays under its journal name: the run leaves it listed, and the next run removes it once it is free.
TEST(CDiskOutputer, AMovedAsideFileStillHeldWhenTheRunEndsIsRemovedByTheNextRun)
{
    TestFolder folder(L"heldaside");
    const std::wstring target = folder.path() + L"prog.exe";
    writeBytes(target, "old program");
    const std::string bytes = "new program";
    HANDLE held = INVALID_HANDLE_VALUE;
    {
        CDiskOutputer run(folder.path(), nullptr, nullptr);
        ASSERT_TRUE(run.begin(ArchiveSummary()));
        size_t size = bytes.size();
        ASSERT_TRUE(run.output(L"InstallDir/prog.exe", false, reinterpret_cast<const unsigned char*>(bytes.data()), &size));
        const auto aside = journalEntries(folder.path());
        ASSERT_EQ(aside.size(), 1u);
        // Without delete sharing, as a running program's image: it cannot go when the run ends.
        held = CreateFileW((folder.path() + aside[0]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        run.finish(true);
    }
    EXPECT_EQ(journalEntries(folder.path()).size(), 1u) << "a held file stays";
    CloseHandle(held);

    CDiskOutputer next(folder.path(), nullptr, nullptr);
    ASSERT_TRUE(next.begin(ArchiveSummary()));
    next.finish(true);
    EXPECT_EQ(journalEntries(folder.path()), std::vector<std::wstring>());
    EXPECT_EQ(readBytes(target), bytes);
    EXPECT_EQ(GetFileAttributesW(InstallRecord::journalNotePath(folder.path()).c_str()), INVALID_FILE_ATTRIBUTES)
        << "nothing is left to list";
}

TEST(CDiskOutputer, JournalNamesAreTheInstallersOwn)
{
    struct Row
    {
        const wchar_t* name;
        bool journal;
    } rows[] = {
        {L"Talvo.exe.~setup00001a2b-1.old", true},   {L"C:\\x\\a.dll.~setupABCDEF01-12.new", true},
        {L"Talvo.exe.old", false},                   {L"Talvo.exe.~setup00001a2b-.old", false},
        {L"Talvo.exe.~setup0001a2b-1.old", false},   {L"Talvo.exe.~setup00001a2b-1.old.txt", false},
        {L".~setup00001a2b-1.old", false},           {L"Talvo.exe.~setup0000xa2b-1.old", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(InstallJournal::isJournalName(row.name), row.journal) << row.name;
}

TEST(CDiskOutputer, AFileThatCanBeNeitherWrittenNorMovedFailsTheItem)
{
    TestFolder folder(L"locked");
    const std::wstring target = folder.path() + L"lib.dll";
    writeBytes(target, "locked");
    HANDLE held =
        CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CDiskOutputer out(folder.path(), nullptr, nullptr);
    size_t size = 3;
    EXPECT_FALSE(
        out.output(L"InstallDir/lib.dll", false, reinterpret_cast<const unsigned char*>("new"), &size));
    CloseHandle(held);
    EXPECT_EQ(readBytes(target), "locked");
    EXPECT_FALSE(exists(target + L".old"));
}

} // namespace
