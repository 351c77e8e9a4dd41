// The running client and the files of older versions, with the client stand-in of testing/client: what counts
// as the running client, a client that answers the quit message and one that is ended after its wait, and a
// busy former file moved aside.
#include "cdiskoutputer.h"
#include "installedclient.h"
#include "talvosetupdecompressor.h"
#include "testfolder.h"

#include "../../uninstaller/tests/setuplogreader.h"
#include "../../uninstaller/tests/testprocess.h"

#include "talvotest/wait.h"

#include <gtest/gtest.h>

namespace
{
SetupLogReader& testLog()
{
    static SetupLogReader log(L"runningclient_test.log");
    return log;
}

// A client stand-in started from `program`; ready once its main window exists.
struct Client
{
    std::wstring ready;
    TestProcess process;
    Client(const std::wstring& program, const std::wstring& readyFile, bool ignoreQuit)
        : ready(readyFile),
          process(program, L"", {{L"TALVO_STANDIN_READY", readyFile}, {L"TALVO_STANDIN_IGNORE_QUIT", ignoreQuit ? L"1" : L"0"}})
    {
        talvotest::waitUntil([this] { return !process.running() || GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES; },
                             "the client stand-in ready or ended");
    }
};

bool copyStandin(const wchar_t* standin, const std::wstring& to)
{
    return CopyFileW((standinFolder() + L"\\" + standin).c_str(), to.c_str(), FALSE) != FALSE;
}
} // namespace

TEST(RunningClient, OnlyTalvoExeOfTheInstallFolderCounts)
{
    TestFolder root(L"running");
    const std::wstring install = root.path() + L"inst\\";
    const std::wstring lower = root.path() + L"lower\\";
    const std::wstring other = root.path() + L"other\\";
    for (const auto& f : {install, lower, other})
        CreateDirectoryW(f.c_str(), nullptr);
    ASSERT_TRUE(copyStandin(L"Talvo.exe", other + L"Talvo.exe"));
    ASSERT_TRUE(copyStandin(L"Talvo.exe", lower + L"talvo.exe"));
    Client elsewhere(other + L"Talvo.exe", root.path() + L"r1", false);
    Client lowerCase(lower + L"talvo.exe", root.path() + L"r2", false);
    ASSERT_TRUE(elsewhere.process.running() && lowerCase.process.running());

    TalvoSetupDecompressor task;
    DWORD pid = 0;
    task.setInstallDir(install);
    EXPECT_FALSE(task._isTalvoRunning(&pid)) << "a client of another folder";
    task.setInstallDir(lower);
    EXPECT_FALSE(task._isTalvoRunning(&pid)) << "a program named in lower case";
    // The folder typed in another case than the client's own path is the same folder.
    std::wstring upper = other;
    for (auto& c : upper)
        c = wchar_t(towupper(c));
    task.setInstallDir(upper);
    EXPECT_TRUE(task._isTalvoRunning(&pid));
}

// A client started through the 8.3 spelling of its folder runs from the install folder typed in long names, and
// one started through the long names from the folder typed short: both are asked to quit.
TEST(RunningClient, AClientStartedThroughAnotherSpellingOfItsFolderCounts)
{
    TestFolder root(L"running-spelt");
    const std::wstring longFolder = root.path() + L"Long Client Folder\\";
    const std::wstring longOther = root.path() + L"Long Other Folder\\";
    for (const auto& f : {longFolder, longOther})
    {
        ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
        ASSERT_TRUE(copyStandin(L"Talvo.exe", f + L"Talvo.exe"));
    }
    wchar_t buffer[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(longFolder.c_str(), buffer, MAX_PATH), 0u);
    const std::wstring shortFolder = buffer;
    ASSERT_NE(shortFolder.find(L'~'), std::wstring::npos) << talvotest::narrow(shortFolder);
    ASSERT_GT(GetShortPathNameW(longOther.c_str(), buffer, MAX_PATH), 0u);
    const std::wstring shortOther = buffer;
    const struct
    {
        const char* what;
        std::wstring started; // the folder the client is started through
        std::wstring typed;   // the install folder
    } rows[] = {
        {"started short, typed long", shortFolder, longFolder},
        {"started long, typed short", longOther, shortOther},
    };
    int n = 0;
    for (const auto& row : rows)
    {
        Client client(row.started + L"Talvo.exe", root.path() + L"ready" + std::to_wstring(n++), false);
        ASSERT_TRUE(client.process.running()) << row.what;
        TalvoSetupDecompressor task;
        DWORD pid = 0;
        task.setInstallDir(row.typed);
        EXPECT_TRUE(task._isTalvoRunning(&pid)) << row.what;
        EXPECT_EQ(pid, client.process.id()) << row.what;
        testLog().mark();
        task._quitAllTalvo();
        EXPECT_TRUE(client.process.waitExit()) << row.what;
        EXPECT_EQ(testLog().count(L"TalvoSetupDecompressor::_quitTalvo, post message (WM_APP + 601) to Talvo for quit."), 1)
            << row.what;
    }
}

TEST(RunningClient, AClientThatAnswersQuitsAndOneThatIgnoresIsEndedAfterItsWait)
{
    TestFolder root(L"quit");
    const std::wstring install = root.path();
    ASSERT_TRUE(copyStandin(L"Talvo.exe", install + L"Talvo.exe"));
    TalvoSetupDecompressor task;
    task.setInstallDir(install);
    const std::wstring posted = L"TalvoSetupDecompressor::_quitTalvo, post message (WM_APP + 601) to Talvo for quit.";
    const std::wstring timeOut =
        L"TalvoSetupDecompressor::_quitTalvo, WaitForSingleObject time-out, will terminate process.";
    const struct
    {
        bool ignoreQuit;
        int timeOuts;
    } rows[] = {{false, 0}, {true, 1}};
    for (const auto& row : rows)
    {
        Client client(install + L"Talvo.exe", root.path() + L"ready" + std::to_wstring(row.ignoreQuit), row.ignoreQuit);
        ASSERT_TRUE(client.process.running());
        testLog().mark();
        task._quitAllTalvo();
        EXPECT_TRUE(client.process.waitExit()) << row.ignoreQuit;
        EXPECT_EQ(testLog().count(posted), 1) << row.ignoreQuit;
        EXPECT_EQ(testLog().count(timeOut), row.timeOuts) << row.ignoreQuit;
        DWORD pid = 0;
        EXPECT_FALSE(task._isTalvoRunning(&pid));
    }
}

TEST(FormerFiles, FormerFilesGoWithTheExtractionAndABusyOneStaysAside)
{
    TestFolder root(L"former");
    const std::wstring busy = root.path() + L"talvoupdate.exe";
    ASSERT_TRUE(copyStandin(L"talvorun.exe", busy));
    writeBytes(busy + L".old", "an older one");
    writeBytes(root.path() + L"talvoaudio.dll", "idle former file");
    writeBytes(root.path() + L"keep.dll", "not a former file");
    TestProcess running(busy, L"", {{L"TALVO_RECORD_SLEEP_MS", L"forever"}, {L"TALVO_RECORD_FILE", L""}});
    ASSERT_TRUE(running.running());

    TalvoSetupDecompressor task;
    task._cleanSingleDirectoryFiles(root.path());
    // Nothing goes before the extraction; it takes the former files with its journal and removes them when it
    // succeeds.
    EXPECT_EQ(readBytes(root.path() + L"talvoaudio.dll"), "idle former file");
    CDiskOutputer out(root.path(), nullptr, nullptr);
    out.replaceFolders(task.replacedEntries());
    ASSERT_TRUE(out.begin(ArchiveSummary()));
    out.finish(true);
    EXPECT_EQ(GetFileAttributesW((root.path() + L"talvoaudio.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(busy.c_str()), INVALID_FILE_ATTRIBUTES) << "the running program is moved aside";
    EXPECT_EQ(readBytes(busy + L".old"), "an older one") << "a file of that name is not the installer's";
    EXPECT_EQ(readBytes(root.path() + L"keep.dll"), "not a former file");
    EXPECT_TRUE(running.running()) << "the program was busy throughout";
    running.end();
}
