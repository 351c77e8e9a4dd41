// The delete worker on a played install folder: the client's programs it runs for the last time, the
// processes it ends, what it deletes and reports, and the folders it refuses to touch.
#include "talvofilecleaner.h"
#include "talvoinstallfolderguard.h"

#include "fakeuninstalllistener.h"
#include "installrecord.h"
#include "setuplogreader.h"
#include "setuppaths.h"
#include "testfolder.h"
#include "testprocess.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace
{

SetupLogReader& testLog()
{
    static SetupLogReader log(L"talvofilecleaner_test.log");
    return log;
}

// Runs a cleaner to its end on the calling thread, from the test program's own working folder.
TalvoFileCleaner::Outcome runCleaner(const std::wstring& folder, IUninstallListener* listener)
{
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    TalvoFileCleaner cleaner(listener);
    cleaner.setPath(folder);
    cleaner.launch(false);
    // With nothing registered here, the uninstaller and its record follow at once.
    cleaner.finishRemoval();
    SetCurrentDirectoryW(cwd);
    return cleaner.outcome();
}

std::string readText(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

std::string utf8(const std::wstring& text)
{
    int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// The value of a string member of one JSON line of the recording stand-in (escapes undone for '"' and '\').
std::string recordedMember(const std::string& line, const std::string& member)
{
    std::string key = "\"" + member + "\":\"";
    size_t at = line.find(key);
    if (at == std::string::npos)
        return std::string();
    std::string value;
    for (size_t i = at + key.size(); i < line.size() && line[i] != '"'; ++i)
    {
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        value += line[i];
    }
    return value;
}

// The names in a folder, sorted (case ignored).
std::vector<std::wstring> namesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
            names.push_back(entry.cFileName);
    while (FindNextFileW(find, &entry));
    FindClose(find);
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

TEST(ProductInfo, TheCountOfTheFirstLine)
{
    TestFolder folder(L"productinfo");
    const std::string bom = "\xEF\xBB\xBF";
    struct Case
    {
        const char* what;
        std::string bytes;
        int count;
    } cases[] = {
        {"a count", bom + "count=3\n", 3},
        {"zero gives 1", bom + "count=0\n", 1},
        {"a word gives 1", bom + "count=many\n", 1},
        {"no '=' gives 1", bom + "count 3\n", 1},
        {"a negative count is kept", bom + "count=-2\r\n", -2},
        {"blanks before the number", bom + "count=  7 apples\r\n", 7},
        {"only the first line", bom + "count=5\nother=9\n", 5},
        {"the first '=' counts", bom + "a=4=6\n", 4},
        {"a key in UTF-8", bom + "\xE6\x95\xB0\xE9\x87\x8F=8", 8},
        {"three bytes are skipped, mark or not", "abcx=4\n", 4},
        {"'=' beyond the first 1023 bytes", bom + std::string(1100, 'k') + "=9\n", 1},
        {"an empty file", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TalvoFileCleaner::_readProductInfo(folder.write(L"ProductInfo.txt", c.bytes)), c.count)
            << c.what;
    EXPECT_EQ(TalvoFileCleaner::_readProductInfo(folder / L"missing.txt"), 1);
}

class FileCleanerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testLog().mark();
        standins = standinFolder();
        install = root.folder(L"Talvo Install") + L"\\";
        record = root / L"record.jsonl";
        SetEnvironmentVariableW(L"TALVO_RECORD_FILE", record.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"TALVO_RECORD_FILE", nullptr);
        TestFolder::removeTree(getSetupDataPath(install));
    }
    void copyStandin(const wchar_t* standin, const std::wstring& relative)
    {
        TestFolder::makeFolders((install + relative).substr(0, (install + relative).find_last_of(L'\\')));
        ASSERT_TRUE(CopyFileW((standins + L"\\" + standin).c_str(), (install + relative).c_str(), FALSE))
            << utf8(standins);
    }
    // The install record of a folder the installer made.
    void writeRecord() { root.write(L"Talvo Install\\TalvoInstall.record", "TalvoInstallRecord 1\r\nCreatedFolder=1\r\nEnd\r\n"); }
    // The installed client as the installer leaves it, with the client's count in its product information.
    void installClient()
    {
        writeRecord();
        copyStandin(L"Talvo.exe", L"Talvo.exe");
        copyStandin(L"talvowizard.exe", L"Uninstall.exe");
        copyStandin(L"installstat.exe", L"8.51.0.1\\installstat.exe");
        copyStandin(L"talvorun.exe", L"8.51.0.1\\talvorun.exe");
        root.write(L"Talvo Install\\data\\a.txt");
        root.write(L"Talvo Install\\data\\deep\\b.txt");
        TestFolder::writeAt(getSetupDataPath(install) + L"ProductInfo.txt", "\xEF\xBB\xBF"
                                                                            "count=3\n");
    }

    TestFolder root{L"cleaner"};
    std::wstring standins;
    std::wstring install;
    std::wstring record;
};

TEST_F(FileCleanerTest, RunsTheClientsProgramsEndsItsProcessesAndDeletesTheFolder)
{
    installClient();
    std::wstring readOnly = root.write(L"Talvo Install\\readonly.txt");
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    copyStandin(L"talvorun.exe", L"sleeper.exe");
    copyStandin(L"talvorun.exe", L"8.51.0.1\\sub\\sleeper.exe");
    // A folder beside the install folder whose name begins with the install folder's.
    const std::wstring sibling = root.folder(L"Talvo Install2") + L"\\sleeper.exe";
    ASSERT_TRUE(CopyFileW((standins + L"\\talvorun.exe").c_str(), sibling.c_str(), FALSE));
    const talvotest::Environment sleep = {{L"TALVO_RECORD_SLEEP_MS", L"forever"}, {L"TALVO_RECORD_FILE", L""}};
    TestProcess direct(install + L"sleeper.exe", L"", sleep);
    TestProcess nested(install + L"8.51.0.1\\sub\\sleeper.exe", L"", sleep);
    TestProcess beside(sibling, L"", sleep);
    ASSERT_TRUE(direct.running() && nested.running() && beside.running());

    FakeUninstallListener listener;
    const int before = TalvoFileCleaner::progressCount();
    EXPECT_EQ(runCleaner(install, &listener), TalvoFileCleaner::Incomplete);

    // The statistics program gets the count, the registration program "-unreg", each as its whole command
    // line.
    std::istringstream records(readText(record));
    std::string first, second;
    std::getline(records, first);
    std::getline(records, second);
    EXPECT_EQ(recordedMember(first, "exe"), utf8(install + L"8.51.0.1\\installstat.exe"));
    EXPECT_EQ(recordedMember(first, "cmdline"), "\"|8.51.0.1|3|u|\"");
    EXPECT_EQ(recordedMember(second, "exe"), utf8(install + L"8.51.0.1\\talvorun.exe"));
    EXPECT_EQ(recordedMember(second, "cmdline"), "-unreg");

    // What runs from the install folder is ended, however deep; what runs beside it is not. The sleepers run
    // until something ends them: ending with 0 is the cleaner's doing.
    EXPECT_EQ(direct.exitCode(), 0u) << "ended by the cleaner";
    EXPECT_EQ(nested.exitCode(), 0u) << "ended by the cleaner";
    EXPECT_TRUE(beside.running());

    EXPECT_FALSE(TestFolder::exists(install + L"Talvo.exe"));
    EXPECT_FALSE(TestFolder::exists(install + L"data"));
    EXPECT_FALSE(TestFolder::exists(install + L"8.51.0.1"));
    EXPECT_TRUE(TestFolder::exists(readOnly)) << "a read-only file is not made writable";
    EXPECT_TRUE(TestFolder::exists(install));
    // What runs the uninstall again stays while anything else installed does.
    EXPECT_TRUE(TestFolder::exists(install + L"Uninstall.exe"));
    EXPECT_TRUE(TestFolder::exists(install + L"TalvoInstall.record"));

    const std::wstring installstat = install + L"8.51.0.1\\installstat.exe";
    const std::wstring talvorun = install + L"8.51.0.1\\talvorun.exe";
    for (const std::wstring& line : {
             L"TalvoFileCleaner::setPath, path is " + install + L".",
             std::wstring(L"TalvoFileCleaner::execute begin."),
             L"TalvoFileCleaner::_startInstallstat, path is " + installstat +
                 L", parameter is \"|8.51.0.1|3|u|\"",
             L"TalvoFileCleaner::_startTalvoRun, path is " + talvorun + L", parameter is -unreg",
             L"Begin delete files, directory is " + install,
             L"delete file " + install + L"data\\deep\\b.txt success",
             L"delete file " + install + L"readonly.txt fail, last error is 5",
             L"TalvoFileCleaner::execute, keep " + install +
                 L"Uninstall.exe: not everything could be deleted, and the uninstall can be run again.",
             L"TalvoFileCleaner::execute, keep " + install +
                 L"TalvoInstall.record: not everything could be deleted, and the uninstall can be run again.",
             std::wstring(L"End delete files."),
             L"RemoveDirectory " + install + L" fail, last error is 145",
         })
        EXPECT_EQ(testLog().count(line), 1) << utf8(line);

    // One notice for the uninstaller, one per program, then one per file, counted on from earlier runs.
    auto progress = listener.progress();
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress[0].item, install + L"UnInstall.exe");
    EXPECT_EQ(progress[1].item, installstat);
    EXPECT_EQ(progress[2].item, talvorun);
    for (size_t i = 0; i < progress.size(); ++i)
    {
        EXPECT_EQ(progress[i].count, before + int(i) + 1);
        EXPECT_EQ(progress[i].total, 200);
    }
    int fileNotices = 0;
    for (const auto& p : progress)
        fileNotices += (p.item == readOnly || p.item == install + L"data\\a.txt") ? 1 : 0;
    EXPECT_EQ(fileNotices, 2) << "failed deletions are reported too";
    EXPECT_EQ(listener.finished(), 1);

    // Once the file is writable and the process gone, a second run (on the kept record) removes the folder.
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    beside.end();
    EXPECT_EQ(runCleaner(install, &listener), TalvoFileCleaner::Removed);
    EXPECT_FALSE(TestFolder::exists(install));
    EXPECT_EQ(listener.finished(), 2);
}

TEST_F(FileCleanerTest, SilentRunReportsNothingAndReadsNoCountWithoutProductInformation)
{
    writeRecord();
    copyStandin(L"Talvo.exe", L"Talvo.exe");
    copyStandin(L"talvowizard.exe", L"Uninstall.exe");
    copyStandin(L"installstat.exe", L"8.51.0.1\\installstat.exe");
    const int before = TalvoFileCleaner::progressCount();
    EXPECT_EQ(runCleaner(install, nullptr), TalvoFileCleaner::Removed);
    EXPECT_EQ(TalvoFileCleaner::progressCount(), before) << "without a listener nothing is counted";
    EXPECT_EQ(recordedMember(readText(record), "cmdline"), "\"|8.51.0.1|1|u|\"");
    // A missing registration program is logged by the launcher, and the deletion goes on.
    EXPECT_EQ(testLog().count(L"runExeFile,Error in CreateProcess " + install +
                              L"8.51.0.1\\talvorun.exe, last error is 2."),
              1);
    EXPECT_FALSE(TestFolder::exists(install));
}

// The deletion alone (execute) empties the install folder but for the uninstaller and its record: they go
// only in the last step (finishRemoval), which the control runs once the registration is gone, so that no
// moment leaves an uninstall entry naming a deleted program. So in a folder the installer made and in one that
// held other things before.
TEST_F(FileCleanerTest, TheDeletionLeavesTheUninstallerAndItsRecordForTheLastStep)
{
    for (const char* created : {"1", "0"})
    {
        SCOPED_TRACE(created);
        installClient();
        root.write(L"Talvo Install\\TalvoInstall.record",
                   std::string("TalvoInstallRecord 1\r\nCreatedFolder=") + created +
                       "\r\nFile=8.51.0.1\\installstat.exe\r\nFile=8.51.0.1\\talvorun.exe\r\nFile=Talvo.exe\r\n"
                       "File=Uninstall.exe\r\nFile=data\\a.txt\r\nFile=data\\deep\\b.txt\r\nEnd\r\n");
        const bool made = std::string(created) == "1";
        if (!made)
            root.write(L"Talvo Install\\mine.txt");
        wchar_t cwd[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, cwd);
        TalvoFileCleaner cleaner(nullptr);
        cleaner.setPath(install);
        cleaner.launch(false);
        SetCurrentDirectoryW(cwd);
        EXPECT_EQ(cleaner.outcome(), TalvoFileCleaner::Emptied);
        std::vector<std::wstring> left = {L"TalvoInstall.record", L"Uninstall.exe"};
        if (!made)
            left.insert(left.begin(), L"mine.txt");
        EXPECT_EQ(namesIn(install), left);

        cleaner.finishRemoval();
        EXPECT_EQ(cleaner.outcome(), TalvoFileCleaner::Removed);
        EXPECT_EQ(TestFolder::exists(install), !made);
        if (!made)
        {
            EXPECT_EQ(namesIn(install), std::vector<std::wstring>{L"mine.txt"});
        }
        TestFolder::removeTree(install);
        root.folder(L"Talvo Install");
    }
}

// A reinstall that set a version folder aside and could not remove it (a read-only file in it) left it under a
// journal name: it is the install's own, and goes whole, whatever its files' attributes, whether or not the
// installer made the install folder.
TEST_F(FileCleanerTest, FoldersAReinstallSetAsideGoWithTheirReadOnlyFiles)
{
    for (const char* created : {"1", "0"})
    {
        SCOPED_TRACE(created);
        root.write(L"Talvo Install\\TalvoInstall.record", std::string("TalvoInstallRecord 1\r\nCreatedFolder=") +
                                                             created + "\r\nFile=8.51.0.1\\talvorun.exe\r\nEnd\r\n");
        copyStandin(L"talvorun.exe", L"8.51.0.1\\talvorun.exe");
        const std::wstring aside = L"Talvo Install\\8.51.0.1.~setup000001ec-2.old\\";
        for (const wchar_t* name : {L"talvorun.exe", L"deep\\x.dll"})
            ASSERT_TRUE(SetFileAttributesW(root.write(aside + name).c_str(), FILE_ATTRIBUTE_READONLY)) << name;
        const std::wstring mine = std::string(created) == "0" ? root.write(L"Talvo Install\\8.51.0.1.old\\mine.txt")
                                                              : std::wstring();
        EXPECT_EQ(runCleaner(install, nullptr), TalvoFileCleaner::Removed);
        EXPECT_FALSE(TestFolder::exists(root / aside));
        if (mine.empty())
            EXPECT_FALSE(TestFolder::exists(install));
        else
            EXPECT_TRUE(TestFolder::exists(mine)) << "a folder of another name is not the journal's";
        TestFolder::removeTree(install);
        root.folder(L"Talvo Install");
    }
}

// A folder a killed run of the installer made and left holding only what its journal wrote (the note names it)
// is the client's, registered or not: it goes whole, with the journal's entries of names no payload file has.
TEST_F(FileCleanerTest, AFolderAKilledInstallLeftGoesWhole)
{
    const std::wstring folder = install.substr(0, install.size() - 1);
    ASSERT_TRUE(InstallRecord::noteMadeFolder(folder));
    root.write(L"Talvo Install\\TalvoInstall.record.~setup0000abcd-1.new", "TalvoInstallRecord 1\r\n");
    root.write(L"Talvo Install\\Talvo.exe.~setup0000abcd-2.new");
    root.write(L"Talvo Install\\8.51.0.1.~setup0000abcd-3.new\\data.bin");
    productfolder::Ownership ownership = productfolder::NotTheProduct;
    ASSERT_EQ(TalvoInstallFolderGuard::check(install, &ownership), TalvoInstallFolderGuard::Allowed);
    ASSERT_EQ(ownership, productfolder::HalfMade);
    EXPECT_EQ(runCleaner(install, nullptr), TalvoFileCleaner::Removed);
    EXPECT_FALSE(TestFolder::exists(install)) << "left: " << namesIn(install).size();
    DeleteFileW(InstallRecord::madeNotePath(folder).c_str());
}

// A path written with "\\?\" that names another folder than its place ("Talvo Install." beside "Talvo Install") is
// refused: the check and the deletion go to one place, and neither folder is touched. Written with "\\?\" and
// naming its place, the install is the install.
TEST_F(FileCleanerTest, APathSpeltAsAnotherFolderIsRefused)
{
    installClient();
    const std::wstring folder = install.substr(0, install.size() - 1);
    const std::wstring beside = L"\\\\?\\" + folder + L".";
    ASSERT_TRUE(CreateDirectoryW(beside.c_str(), nullptr));
    ASSERT_TRUE(talvotest::writeBytes(beside + L"\\mine.txt", "the user's"));
    for (const std::wstring& spelt : {beside, beside + L"\\", L"\\\\?\\" + folder + L" ", L"\\\\?\\" + install + L".",
                                      L"\\\\?\\" + install + L"\\" + L"data\\.."})
    {
        testLog().mark();
        EXPECT_EQ(runCleaner(spelt, nullptr), TalvoFileCleaner::Refused) << utf8(spelt);
        EXPECT_EQ(testLog().count(L"TalvoFileCleaner::execute, refuse to delete " + spelt + L": " +
                                  TalvoInstallFolderGuard::reasonText(TalvoInstallFolderGuard::NotItsPlace) + L"."),
                  1)
            << utf8(spelt);
        EXPECT_EQ(namesIn(install).size(), 5u) << utf8(spelt);
        EXPECT_TRUE(TestFolder::exists(install + L"data\\deep\\b.txt")) << utf8(spelt);
        EXPECT_TRUE(TestFolder::exists(beside + L"\\mine.txt")) << utf8(spelt);
    }
    EXPECT_EQ(runCleaner(L"\\\\?\\" + install, nullptr), TalvoFileCleaner::Removed);
    EXPECT_FALSE(TestFolder::exists(install));
    EXPECT_TRUE(TestFolder::exists(beside + L"\\mine.txt"));
    DeleteFileW((beside + L"\\mine.txt").c_str());
    RemoveDirectoryW(beside.c_str());
}

TEST_F(FileCleanerTest, RefusesFoldersThatAreNotTheInstalledClient)
{
    root.write(L"Talvo Install\\Talvo.exe");
    root.write(L"Talvo Install\\keep.txt");
    std::wstring file = root.write(L"file.txt");
    struct Case
    {
        std::wstring folder;
        const wchar_t* reason;
    } cases[] = {
        {install, L"it holds no install record, and it is no damaged install of the client (the registered install folder holding nothing but the client's own files)"},
        {root / L"missing\\", L"it is not a folder"},
        {file, L"it is not a folder"},
    };
    for (const Case& c : cases)
    {
        testLog().mark();
        FakeUninstallListener listener;
        EXPECT_EQ(runCleaner(c.folder, &listener), TalvoFileCleaner::Refused);
        EXPECT_EQ(testLog().count(L"TalvoFileCleaner::execute, refuse to delete " + c.folder + L": " +
                                  c.reason + L"."),
                  1);
        EXPECT_EQ(testLog().countStartingWith(L"runExeFile"), 0) << "nothing of a refused folder is run";
        EXPECT_EQ(testLog().count(L"Begin delete files, directory is " + c.folder), 0);
        EXPECT_TRUE(listener.progress().empty());
        EXPECT_EQ(listener.finished(), 1) << "the window still learns the end";
    }
    EXPECT_TRUE(TestFolder::exists(install + L"keep.txt"));
    EXPECT_TRUE(TestFolder::exists(file));
}

TEST(InstallFolderGuard, OnlyTheInstalledClientsFolder)
{
    TestFolder root(L"guard");
    root.write(L"client\\TalvoInstall.record", "TalvoInstallRecord 1\r\nCreatedFolder=0\r\nEnd\r\n");
    root.write(L"names\\Talvo.exe"); // the client's file names are no proof
    root.write(L"names\\Uninstall.exe");
    root.write(L"half\\Talvo.exe");
    root.write(L"fake\\TalvoInstall.record", "not a record");
    root.folder(L"empty");
    wchar_t windows[MAX_PATH] = {}, system[MAX_PATH] = {}, profile[MAX_PATH] = {}, programs[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, profile);
    SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, programs);
    std::wstring profiles = std::wstring(profile).substr(0, std::wstring(profile).find_last_of(L'\\'));
    // The folder this test program runs from, and the one above it, with the install record.
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::wstring running = std::wstring(module).substr(0, std::wstring(module).find_last_of(L'\\'));
    const std::wstring above = running.substr(0, running.find_last_of(L'\\'));
    // The same folders spelt with 8.3 short names.
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(running.c_str(), shortName, MAX_PATH), 0u);
    const std::wstring runningShort = shortName;
    ASSERT_NE(runningShort.find(L'~'), std::wstring::npos) << utf8(runningShort);
    const std::wstring aboveShort = runningShort.substr(0, runningShort.find_last_of(L'\\'));
    struct Case
    {
        std::wstring folder;
        TalvoInstallFolderGuard::Verdict verdict;
    } cases[] = {
        {root / L"client", TalvoInstallFolderGuard::Allowed},
        {root / L"client\\", TalvoInstallFolderGuard::Allowed},
        {root / L"client\\..\\client", TalvoInstallFolderGuard::Allowed},
        {L"\\\\?\\" + root / L"client", TalvoInstallFolderGuard::Allowed},
        {L"\\\\?\\" + root / L"client.", TalvoInstallFolderGuard::NotItsPlace},
        {L"\\\\?\\" + root / L"client \\", TalvoInstallFolderGuard::NotItsPlace},
        {L"\\\\?\\" + root / L"client\\.", TalvoInstallFolderGuard::NotItsPlace},
        {L"\\\\?\\" + root / L"client\\\\", TalvoInstallFolderGuard::Allowed},
        {L"\\\\?\\" + root / L"x\\\\client", TalvoInstallFolderGuard::NotItsPlace},
        {root / L"half", TalvoInstallFolderGuard::NotTheClient},
        {root / L"names", TalvoInstallFolderGuard::NotTheClient},
        {root / L"fake", TalvoInstallFolderGuard::NotTheClient},
        {root / L"empty", TalvoInstallFolderGuard::NotTheClient},
        {root / L"client\\..", TalvoInstallFolderGuard::NotTheClient},
        {root / L"missing", TalvoInstallFolderGuard::NotAFolder},
        {root / L"client\\Talvo.exe", TalvoInstallFolderGuard::NotAFolder},
        {L"", TalvoInstallFolderGuard::NotAFolder},
        {L"C:\\", TalvoInstallFolderGuard::ProtectedFolder},
        {L"C:", TalvoInstallFolderGuard::ProtectedFolder},
        {windows, TalvoInstallFolderGuard::ProtectedFolder},
        {system, TalvoInstallFolderGuard::ProtectedFolder},
        {programs, TalvoInstallFolderGuard::ProtectedFolder},
        {profile, TalvoInstallFolderGuard::ProtectedFolder},
        {std::wstring(profile) + L"\\", TalvoInstallFolderGuard::ProtectedFolder},
        {profiles, TalvoInstallFolderGuard::ProtectedFolder},
        {running, TalvoInstallFolderGuard::HoldsThisProgram},
        {running + L"\\", TalvoInstallFolderGuard::HoldsThisProgram},
        {above, TalvoInstallFolderGuard::HoldsThisProgram},
        {runningShort, TalvoInstallFolderGuard::HoldsThisProgram},
        {aboveShort + L"\\", TalvoInstallFolderGuard::HoldsThisProgram},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TalvoInstallFolderGuard::check(c.folder), c.verdict) << utf8(c.folder);

    EXPECT_STREQ(TalvoInstallFolderGuard::reasonText(TalvoInstallFolderGuard::ProtectedFolder),
                 L"it is a protected folder");
    EXPECT_STREQ(TalvoInstallFolderGuard::reasonText(TalvoInstallFolderGuard::FolderLink),
                 L"it is a folder link");
}

TEST(FileCleaner, WithoutAFolderNothingRuns)
{
    testLog().mark();
    FakeUninstallListener listener;
    EXPECT_EQ(runCleaner(L"", &listener), TalvoFileCleaner::NotRun);
    EXPECT_EQ(testLog().lines(),
              (std::vector<std::wstring>{L"TalvoFileCleaner::setPath, path is empty.",
                                         L"TalvoFileCleaner::execute begin.", L"Exception case."}));
    EXPECT_EQ(listener.finished(), 0);
}

} // namespace
