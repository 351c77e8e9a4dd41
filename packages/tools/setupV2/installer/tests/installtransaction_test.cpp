// An install is all or nothing and keeps its record: the record's contents across installs, and a failed
// extraction (a locked file, a link on the way, a damaged payload) that leaves the folder as it was, byte for byte.
#include "extractarchive.h"
#include "installrecord.h"
#include "testfolder.h"

#include "../../common/tests/hostlinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

namespace
{

std::string fixture(const char* name)
{
    const char* dir = std::getenv("EXTRACT_FIXTURE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below a folder: files with their bytes, folders as "<dir>"; links are listed, not followed.
std::map<std::wstring, std::string> snapshot(const std::wstring& folder, const std::wstring& prefix = L"")
{
    std::map<std::wstring, std::string> entries;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return entries;
    do
    {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            entries[prefix + name] = "<link>";
        else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            entries[prefix + name] = "<dir>";
            for (auto& e : snapshot(folder + name + L"\\", prefix + name + L"\\"))
                entries.insert(e);
        }
        else
            entries[prefix + name] = readBytes(folder + name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return entries;
}

// The names whose entries differ between two snapshots (added, gone or changed), for a failure that stays short.
std::vector<std::wstring> changes(const std::map<std::wstring, std::string>& before,
                                  const std::map<std::wstring, std::string>& after)
{
    std::vector<std::wstring> names;
    for (const auto& entry : before)
    {
        auto now = after.find(entry.first);
        if (now == after.end() || now->second != entry.second)
            names.push_back(entry.first);
    }
    for (const auto& entry : after)
        if (!before.count(entry.first))
            names.push_back(entry.first);
    return names;
}

bool extract(const std::string& archive, const std::wstring& folder)
{
    return extract7zFromMemory(archive.data(), uint32_t(archive.size()), folder, nullptr, nullptr);
}

std::string recordOf(const std::wstring& folder)
{
    return readBytes(InstallRecord::pathIn(folder));
}

const char kItems[] = "File=8.51.0.1\\deep\\notes.txt\r\nFile=8.51.0.1\\x.dll\r\nFile=empty.dat\r\n"
                      "File=Other\\a.txt\r\nFile=top.txt\r\nEnd\r\n";

} // namespace

TEST(InstallTransaction, TheRecordSaysWhoMadeTheFolderAndKeepsItAcrossReinstalls)
{
    const std::string archive = fixture("items.7z");
    ASSERT_FALSE(archive.empty());
    TestFolder root(L"record");
    const std::wstring made = root.path() + L"made\\";
    ASSERT_TRUE(extract(archive, made));
    EXPECT_EQ(recordOf(made), std::string("TalvoInstallRecord 1\r\nCreatedFolder=1\r\n") + kItems);

    // A reinstall keeps the flag and the earlier files (one the new archive no longer has stays listed).
    writeBytes(InstallRecord::pathIn(made), "TalvoInstallRecord 1\r\nCreatedFolder=1\r\nFile=gone.dll\r\nEnd\r\n");
    writeBytes(made + L"mine.txt", "the user's");
    ASSERT_TRUE(extract(archive, made));
    EXPECT_EQ(recordOf(made), "TalvoInstallRecord 1\r\nCreatedFolder=1\r\nFile=8.51.0.1\\deep\\notes.txt\r\n"
                              "File=8.51.0.1\\x.dll\r\nFile=empty.dat\r\nFile=gone.dll\r\nFile=Other\\a.txt\r\n"
                              "File=top.txt\r\nEnd\r\n");
    auto after = snapshot(made);
    EXPECT_EQ(after[L"mine.txt"], "the user's");
    for (const auto& entry : after)
        EXPECT_EQ(entry.first.find(L".old"), std::wstring::npos) << "nothing moved aside stays";

    // A folder that already held things is not the installer's; a record cut short is no record.
    const std::wstring games = root.path() + L"games\\";
    CreateDirectoryW(games.c_str(), nullptr);
    writeBytes(games + L"other game.exe", "other");
    writeBytes(InstallRecord::pathIn(games), "TalvoInstallRecord 1\r\nCreatedFolder=1\r\nFile=x");
    ASSERT_TRUE(extract(archive, games));
    EXPECT_EQ(recordOf(games), std::string("TalvoInstallRecord 1\r\nCreatedFolder=0\r\n") + kItems);
    InstallRecord record;
    EXPECT_TRUE(record.load(games));
    EXPECT_FALSE(record.createdFolder);
    EXPECT_EQ(record.files.size(), 5u);

    // A damaged count of folders made above the install names no more than the folder's own path has above it
    // (never its drive root).
    writeBytes(InstallRecord::pathIn(made), "TalvoInstallRecord 1\r\nCreatedFolder=1\r\nMadeParents=9\r\nEnd\r\n");
    ASSERT_TRUE(record.load(made));
    const std::wstring full = made.substr(0, made.size() - 1);
    const int above = int(std::count(full.begin() + 3, full.end(), L'\\'));
    ASSERT_LT(above, 9) << "the scratch folder lies deep enough for the check";
    EXPECT_EQ(record.madeParents, above);
}

TEST(InstallTransaction, ANoteOfAMadeFolderCountsOnlyForThatVeryFolderAsTheRunLeftIt)
{
    const std::string archive = fixture("items.7z");
    TestFolder root(L"note");
    const std::wstring folder = root.path() + L"inst\\";
    const std::wstring half = folder + InstallRecord::kFileName + L".~setup0000abcd-1.new";

    // A run that made the folder and ended while writing its record: the folder is the one it made. Its journal
    // listed the half-written record in its note before making it, so the next run clears it: what the folder held
    // is judged before that.
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(InstallRecord::noteMadeFolder(folder));
    writeBytes(half, "TalvoInstallRecord 1\r\n");
    ASSERT_TRUE(writeBytes(InstallRecord::journalNotePath(folder), talvotest::narrow(half + L"\t" + folder) + "\r\n"));
    EXPECT_TRUE(InstallRecord::madeByInstaller(folder));
    // Anything else in it since, and it is no longer only what that run left.
    writeBytes(folder + L"mine.txt", "the user's");
    EXPECT_FALSE(InstallRecord::madeByInstaller(folder));
    DeleteFileW((folder + L"mine.txt").c_str());
    // Another folder under its name (the made one moved away, so the new one cannot share its index).
    ASSERT_TRUE(MoveFileW(folder.substr(0, folder.size() - 1).c_str(), (root.path() + L"moved").c_str()));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_FALSE(InstallRecord::madeByInstaller(folder));
    ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));
    ASSERT_TRUE(MoveFileW((root.path() + L"moved").c_str(), folder.substr(0, folder.size() - 1).c_str()));
    EXPECT_TRUE(InstallRecord::madeByInstaller(folder));

    // The next run there records the folder as the installer's, and its end removes the note.
    ASSERT_TRUE(extract(archive, folder));
    EXPECT_EQ(recordOf(folder), std::string("TalvoInstallRecord 1\r\nCreatedFolder=1\r\n") + kItems);
    EXPECT_FALSE(exists(InstallRecord::madeNotePath(folder)));
    EXPECT_FALSE(exists(half)) << "the journal's note listed it";

    // The half-made folder removed by hand and one of the same name made for the user's own files: the note left
    // behind is not about it.
    TestFolder::remove(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(InstallRecord::noteMadeFolder(folder));
    TestFolder::remove(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    writeBytes(folder + L"mine.txt", "the user's");
    EXPECT_FALSE(InstallRecord::madeByInstaller(folder));
    ASSERT_TRUE(extract(archive, folder));
    EXPECT_EQ(recordOf(folder), std::string("TalvoInstallRecord 1\r\nCreatedFolder=0\r\n") + kItems);
}

TEST(InstallTransaction, AReinstallRemovesTheFoldersItSetAsideWhateverTheirFilesAttributes)
{
    const std::string archive = fixture("items.7z");
    TestFolder root(L"readonly");
    const std::wstring folder = root.path() + L"inst\\";
    ASSERT_TRUE(extract(archive, folder));
    // An installed file deep in a folder the reinstall replaces, made read-only (by the user, or by the client).
    for (const wchar_t* name : {L"8.51.0.1\\deep\\notes.txt", L"8.51.0.1\\x.dll"})
        ASSERT_TRUE(SetFileAttributesW((folder + name).c_str(), FILE_ATTRIBUTE_READONLY)) << name;
    ASSERT_TRUE(SetFileAttributesW((folder + L"8.51.0.1\\deep").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(extract7zFromMemory(archive.data(), uint32_t(archive.size()), folder, nullptr, nullptr, {},
                                    {folder + L"8.51.0.1"}));
    for (const auto& entry : snapshot(folder))
        EXPECT_EQ(entry.first.find(L".~setup"), std::wstring::npos) << "left set aside: " << entry.first.c_str();
    EXPECT_TRUE(exists(folder + L"8.51.0.1\\x.dll") && exists(folder + L"8.51.0.1\\deep\\notes.txt"));
}

TEST(InstallTransaction, AFailedExtractionLeavesTheFolderAsItWas)
{
    const std::string archive = fixture("items.7z");
    TestFolder root(L"rollback");
    const std::wstring folder = root.path() + L"inst\\";
    ASSERT_TRUE(extract(archive, folder));
    writeBytes(folder + L"8.51.0.1\\x.dll", "the installed version");
    writeBytes(folder + L"top.txt.old", "an older one");
    const auto before = snapshot(folder);

    // Held without delete sharing: it can be neither moved aside nor written.
    HANDLE held = CreateFileW((folder + L"8.51.0.1\\x.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(extract(archive, folder));
    CloseHandle(held);
    EXPECT_EQ(snapshot(folder), before);

    // A first install that fails (stopped after two items) leaves nothing, not even its folders.
    struct StopAfterTwo : ICancelSource
    {
        int left = 2;
        bool isCancelled() override { return --left < 0; }
    } stop;
    const std::wstring fresh = root.path() + L"a\\b\\";
    EXPECT_FALSE(extract7zFromMemory(archive.data(), uint32_t(archive.size()), fresh, nullptr, &stop));
    EXPECT_EQ(GetFileAttributesW((root.path() + L"a").c_str()), INVALID_FILE_ATTRIBUTES);
}

// An existing folder with no earlier install recorded that holds a name of the payload (a file, or a folder on a
// file's way) belongs to another program: the extraction refuses it before writing anything, even when the check
// made before the install found it empty. A folder holding only other names is installed into.
TEST(InstallTransaction, AFolderHoldingAPayloadNameOfAnotherProgramIsNotInstalledInto)
{
    const std::string archive = fixture("items.7z");
    const struct
    {
        const wchar_t* entry; // made in the folder; a closing '\' makes a folder
        bool refused;
    } rows[] = {
        {L"top.txt", true},      {L"8.51.0.1\\", true},   {L"8.51.0.1\\deep\\notes.txt", true},
        {L"Other\\a.txt", true}, {L"Other\\b.txt", true}, {L"empty.dat", true},
        {L"mine.txt", false},    {L"8.51.0.2\\", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.entry);
        TestFolder root(L"foreign");
        const std::wstring folder = root.path() + L"game\\";
        const std::wstring entry = folder + row.entry;
        for (size_t cut = folder.size() - 1; (cut = entry.find(L'\\', cut)) != std::wstring::npos; ++cut)
            CreateDirectoryW(entry.substr(0, cut).c_str(), nullptr);
        if (entry.back() != L'\\')
        {
            ASSERT_TRUE(writeBytes(entry, "another program's"));
        }
        const auto before = snapshot(folder);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(extract(archive, folder), !row.refused);
        if (row.refused)
            EXPECT_EQ(changes(before, snapshot(folder)), std::vector<std::wstring>());
        else
            EXPECT_EQ(readBytes(folder + L"top.txt"), "no prefix folder\n");
    }
}

// A payload damaged where only its CRC can tell (a stored CRC that does not match bytes that decode cleanly, a
// byte changed in a file stored as it is) fails on its last file, after the others were written: they go again,
// so a first install leaves no folder and a reinstall leaves the folder as it was.
TEST(InstallTransaction, APayloadWhoseCrcDoesNotMatchInstallsNothing)
{
    const std::string good = fixture("items.7z");
    for (const char* name : {"badcrc.7z", "badbyte.7z"})
    {
        SCOPED_TRACE(name);
        const std::string damaged = fixture(name);
        ASSERT_FALSE(damaged.empty());
        TestFolder root(L"damaged");
        EXPECT_FALSE(extract(damaged, root.path() + L"a\\inst\\"));
        EXPECT_EQ(changes({}, snapshot(root.path())), std::vector<std::wstring>());

        const std::wstring folder = root.path() + L"inst\\";
        ASSERT_TRUE(extract(good, folder));
        const auto before = snapshot(folder);
        EXPECT_FALSE(extract(damaged, folder));
        EXPECT_EQ(changes(before, snapshot(folder)), std::vector<std::wstring>());
    }
}

TEST(InstallTransaction, NothingIsWrittenThroughALinkInsideTheFolder)
{
    const std::string archive = fixture("items.7z");
    TestFolder root(L"links");
    const std::wstring outside = root.path() + L"outside\\";
    CreateDirectoryW(outside.c_str(), nullptr);
    writeBytes(outside + L"x.dll", "not the installer's");
    writeBytes(outside + L"file.txt", "not the installer's either");
    const auto outsideBefore = snapshot(outside);

    for (const wchar_t* link : {L"8.51.0.1", L"empty.dat"})
    {
        const std::wstring folder = root.path() + L"inst\\";
        ASSERT_TRUE(extract(archive, folder));
        TestFolder::remove(folder + L"8.51.0.1\\");
        DeleteFileW((folder + L"empty.dat").c_str());
        const std::wstring target = std::wstring(link) == L"empty.dat" ? outside + L"file.txt" : outside;
        ASSERT_TRUE(hostlinks::makeHostLink(folder + link, target.back() == L'\\' ? target.substr(0, target.size() - 1) : target));
        const auto before = snapshot(folder);

        EXPECT_FALSE(extract(archive, folder)) << link;
        EXPECT_EQ(snapshot(outside), outsideBefore) << link;
        EXPECT_EQ(snapshot(folder), before) << link;
        hostlinks::removeHostLink(folder + link);
        TestFolder::remove(folder);
    }
}
