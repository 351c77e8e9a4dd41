// The run model chosen from the command line, and the command line the self-copy hands to the copy.
#include "iuninstallui.h"
#include "processlookup.h"
#include "setuppaths.h"
#include "talvouninstallcontrol.h"
#include "talvouninstallcore.h"
#include "uninstallproduct.h"

#include "setuplogreader.h"
#include "testfolder.h"
#include "testprocess.h"

#include "talvotest/thread.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <atomic>
#include <thread>

namespace
{

// A folder as the outcome text shows it: cut at its start when it is too long for its line.
std::wstring fitted(const std::wstring& folder)
{
    return folder.size() <= 64 ? folder : L"…" + folder.substr(folder.size() - 63);
}

TEST(UninstallRunModel, ChosenFromTheCommandLine)
{
    TestFolder folder(L"runmodel");
    const std::wstring existing = folder.folder(L"Talvo Games"); // with a blank
    const std::wstring file = folder.write(L"file.txt");         // a file exists too
    const std::wstring missing = folder / L"nope";
    const std::wstring program = L"\"C:\\Games\\TalvoT\\Uninstall.exe\" ";
    struct Case
    {
        const char* what;
        std::wstring arguments;
        int model;
        std::wstring path;
        bool silentDelete; // read in the same pass: a silent run whatever the model
    } cases[] = {
        {"no switch", L"", 0, L"", false},
        {"silent start", L"-silence", 1, L"", false},
        {"-silence wins over everything", L"-silence -delete -path \"" + existing + L"\"", 1, existing, false},
        {"windowed delete of a quoted folder", L"-delete -path \"" + existing + L"\"", 2, existing, false},
        {"windowed delete of a file", L"-delete -path " + file, 2, file, false},
        {"silent delete", L"-silencedelete -path \"" + existing + L"\"", 3, existing, true},
        {"-delete comes before -silencedelete", L"-silencedelete -delete -path \"" + existing + L"\"", 2,
         existing, true},
        {"one missing path fails both rows", L"-delete -silencedelete -path " + missing, 0, missing, true},
        {"switches match with case", L"-Delete -path \"" + existing + L"\"", 0, existing, false},
        {"-path as the last token is empty", L"-delete -path", 0, L"", false},
        {"no -path", L"-silencedelete", 0, L"", true},
        {"'=' joins a switch and its value", L"-delete -path=" + file, 2, file, false},
        {"the token after the first -path", L"-delete -path " + missing + L" -path " + file, 0, missing, false},
        {"a switch inside a token is no switch", L"x-silence -delete", 0, L"", false},
    };
    for (const Case& c : cases)
    {
        std::wstring path = L"unset";
        bool silentDelete = !c.silentDelete;
        EXPECT_EQ(TalvoUninstallControl::_getRunModel(program + c.arguments, &path, &silentDelete), c.model)
            << c.what;
        EXPECT_EQ(path, c.path) << c.what;
        EXPECT_EQ(silentDelete, c.silentDelete) << c.what;
    }
    // The copy is started with the parameter text alone: its first token is already a switch.
    EXPECT_EQ(TalvoUninstallControl::_getRunModel(L"-delete -path \"" + existing + L"\"", nullptr), 2);
}

TEST(UninstallSelfCopy, ParametersOfTheCopy)
{
    struct Case
    {
        bool silence;
        const wchar_t* folder;
        const wchar_t* parameters;
    } cases[] = {
        {false, L"C:\\Games\\talvo\\", L"-delete -path \"C:\\Games\\talvo\""},
        {true, L"C:\\Games\\talvo\\", L"-silencedelete -path \"C:\\Games\\talvo\""},
        {false, L"C:\\Program Games\\Talvo 8\\", L"-delete -path \"C:\\Program Games\\Talvo 8\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TalvoUninstallCore::copyParameters(c.silence, c.folder), c.parameters);

    // What the copy reads back is the install folder it was given (the core adds the closing '\' again).
    TestFolder folder(L"selfcopy");
    std::wstring installed = folder.folder(L"Talvo 8") + L"\\";
    std::wstring path;
    EXPECT_EQ(TalvoUninstallControl::_getRunModel(TalvoUninstallCore::copyParameters(true, installed), &path),
              3);
    EXPECT_EQ(path + L"\\", installed);
}

} // namespace

namespace
{

struct RecordingUI : IUninstallUI
{
    int closes = 0;
    int copyFailures = 0;
    int busyNotices = 0;
    bool showPromptUI() override { return true; }
    void onShowRetryUI() override {}
    bool showBusyUI() override { return true; }
    void onShowCopyFailedUI(bool busy) override { ++(busy ? busyNotices : copyFailures); }
    void onClosePrompt() override { ++closes; }
    bool showUninstallUI() override { return true; }
    void onProgress(const std::wstring&, int, int) override {}
    void onFinished(int, const std::wstring&) override {}
    void setControl(IUninstallControl*) override {}
};

SetupLogReader& testLog()
{
    static SetupLogReader log(L"talvouninstallcontrol_test.log");
    return log;
}

// The self-copy cannot be made when the copy folder's place is taken by a file: the failure is logged,
// nothing is started, the prompt shows the failure instead of closing, and the run's exit code reports it.
TEST(UninstallSelfCopy, AFailedCopyIsLoggedAndReported)
{
    SetupLogReader& log = testLog();
    const std::wstring copyRoot = getAppDataPath() + L"setup\\uninstall";
    TestFolder::removeTree(copyRoot);
    TestFolder::writeAt(copyRoot, "not a folder");
    DWORD attributes = GetFileAttributesW(copyRoot.c_str());
    // Only with the place taken can the copy not start this test program again.
    ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY));

    log.mark();
    auto* ui = new RecordingUI;
    TalvoUninstallControl control(ui);
    control.core()->setPath(L"C:\\Games\\TalvoT");
    control.onCheckPassed();
    EXPECT_EQ(ui->copyFailures, 1) << "the prompt shows the failure";
    EXPECT_EQ(ui->closes, 0) << "the prompt is not closed with nothing in its place";
    EXPECT_EQ(control.exitCode(), UninstallCopyFailed);

    const std::wstring copy = control.core()->copyFolder() + L"\\uninstall.exe";
    EXPECT_EQ(control.core()->copyFolder().rfind(copyRoot + L"\\{", 0), 0u);
    EXPECT_EQ(log.count(L"TalvoUninstallCore::prepareUninstall, copy file fail dest file is " + copy +
                        L", last error is 3"),
              1);
    EXPECT_EQ(log.countStartingWith(L"runExeFile"), 0) << "a copy that was not made is never started";
    DeleteFileW(copyRoot.c_str());
}

// Another start between the clean-up of the copies folder and the start of its copy (played by this test: the
// copies lock held on a thread of its own, its fresh copy made and not yet running). A start made meanwhile
// takes neither that folder nor its copy: when the lock stays held past its wait it does nothing and answers
// busy (the prompt shows the busy notice, the exit code is 4); otherwise it waits, and once the other copy runs
// (in use, it cannot be deleted) and the lock is let go, it cleans up around it and starts a copy of its own.
TEST(UninstallSelfCopy, TheCleanUpLeavesTheCopyAnotherStartIsMaking)
{
    SetupLogReader& log = testLog();
    // The copy this test program makes of itself runs none of its tests.
    SetEnvironmentVariableW(L"GTEST_FILTER", L"NoTest.AtAll");
    const std::wstring copyRoot = getAppDataPath() + L"setup\\uninstall";
    TestFolder::removeTree(copyRoot);
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    talvotest::JoinedThread other(
        [&] {
            HANDLE lock = CreateMutexW(nullptr, FALSE, TalvoUninstallCore::kCopiesLockName);
            WaitForSingleObject(lock, INFINITE);
            SetEvent(taken);
            WaitForSingleObject(release, INFINITE);
            ReleaseMutex(lock);
            CloseHandle(lock);
        },
        [&] { SetEvent(release); });
    ASSERT_TRUE(talvotest::waitForHandle(taken, "the other start's copies lock"));
    const std::wstring made = copyRoot + L"\\{0000000A-0000-0000-0000-00000000000B}\\uninstall.exe";
    TestFolder::makeFolders(made.substr(0, made.find_last_of(L'\\')));
    ASSERT_TRUE(CopyFileW((standinFolder() + L"\\talvorun.exe").c_str(), made.c_str(), FALSE));

    log.mark();
    auto* ui = new RecordingUI;
    TalvoUninstallControl control(ui);
    control.core()->setPath(L"C:\\Games\\TalvoT");
    control.core()->setCopiesLockWaitMsForTests(0);
    control.onCheckPassed();
    EXPECT_EQ(ui->busyNotices, 1) << "the prompt shows the busy notice";
    EXPECT_EQ(ui->copyFailures + ui->closes, 0);
    EXPECT_EQ(control.exitCode(), UninstallBusy);
    EXPECT_EQ(log.count(L"TalvoUninstallCore::prepareUninstall, another uninstaller has kept the copies folder for 0 "
                        L"ms: nothing is done."),
              1);
    EXPECT_EQ(log.countStartingWith(L"runExeFile"), 0) << "nothing is started";
    EXPECT_TRUE(TestFolder::exists(made)) << "the busy start takes nothing";

    log.mark();
    TalvoUninstallCore core(nullptr);
    core.setSilence(true);
    core.setPath(L"C:\\Games\\TalvoT");
    std::atomic<bool> done{false};
    TalvoUninstallCore::CopyStart started = TalvoUninstallCore::CopyStart::Failed;
    talvotest::JoinedThread start(
        [&] {
            started = core.prepareUninstall();
            done = true;
        },
        [&] { SetEvent(release); });
    // It waits for the lock (a start that did not would have cleaned up and started its copy by now).
    talvotest::waitUntil(
        [&] {
            return done ||
                   log.contains(L"TalvoUninstallCore::prepareUninstall, another uninstaller is making its copy: "
                                L"waiting for it.");
        },
        "the start to wait for the lock or to end");
    EXPECT_TRUE(TestFolder::exists(made)) << "the other start's fresh copy is still there";
    {
        // The other start's copy runs; then that start lets go of the lock.
        TestProcess running(made, L"", {{L"TALVO_RECORD_SLEEP_MS", L"forever"}, {L"TALVO_RECORD_FILE", L""}});
        EXPECT_TRUE(running.running());
        SetEvent(release);
        start.join();
        EXPECT_EQ(started, TalvoUninstallCore::CopyStart::Started);
        EXPECT_TRUE(TestFolder::exists(made)) << "the clean-up leaves a copy in use";
        EXPECT_NE(core.copyFolder(), made.substr(0, made.find_last_of(L'\\')));
        EXPECT_TRUE(TestFolder::exists(core.copyFolder() + L"\\uninstall.exe"));
        EXPECT_EQ(core.waitForCopy(talvotest::safetyNetMs(), -1), 0) << "its own copy ran";
    }
    other.join();
    CloseHandle(taken);
    CloseHandle(release);
    SetEnvironmentVariableW(L"GTEST_FILTER", nullptr);
    TestFolder::removeTree(copyRoot);
}

// The copies lock as a silent start ("-silence") finds it. Held by another start past the wait, the start does
// nothing and answers busy (4), not a copy that failed (3). Abandoned by a start that died holding it (the lock
// outlives it, another handle is open on it), it is taken over: the start cleans up, starts its copy and passes
// the copy's answer on (the copy here is this test program, which runs no test and ends with 0).
TEST(UninstallSelfCopy, TheSilentStartAndTheCopiesLock)
{
    SetupLogReader& log = testLog();
    SetEnvironmentVariableW(L"GTEST_FILTER", L"NoTest.AtAll");
    const std::wstring copyRoot = getAppDataPath() + L"setup\\uninstall";
    struct Case
    {
        const char* what;
        bool dies; // the holding start ends without letting go
        int exitCode;
        const wchar_t* logged;
    } cases[] = {
        {"held past the wait", false, UninstallBusy,
         L"TalvoUninstallCore::prepareUninstall, another uninstaller has kept the copies folder for 0 ms: nothing "
         L"is done."},
        {"abandoned by a start that died", true, UninstallSucceeded, L"para is -silencedelete -path "},
    };
    for (const Case& c : cases)
    {
        TestFolder::removeTree(copyRoot);
        HANDLE lock = CreateMutexW(nullptr, FALSE, TalvoUninstallCore::kCopiesLockName);
        ASSERT_NE(lock, nullptr) << c.what;
        HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        talvotest::JoinedThread other(
            [&] {
                WaitForSingleObject(lock, INFINITE);
                SetEvent(taken);
                if (c.dies)
                    return;
                WaitForSingleObject(release, INFINITE);
                ReleaseMutex(lock);
            },
            [&] { SetEvent(release); });
        ASSERT_TRUE(talvotest::waitForHandle(taken, "the other start's copies lock")) << c.what;
        if (c.dies)
            other.join();

        log.mark();
        {
            TalvoUninstallControl control(new RecordingUI);
            control.core()->setCopiesLockWaitMsForTests(0);
            control.uninstallWith(L"\"C:\\Games\\TalvoT\\Uninstall.exe\" -silence");
            EXPECT_EQ(control.runModel(), 1) << c.what;
            EXPECT_EQ(control.exitCode(), c.exitCode) << c.what;
            EXPECT_EQ(log.countStartingWith(c.logged), 1) << c.what;
        }
        other.join();
        CloseHandle(taken);
        CloseHandle(release);
        CloseHandle(lock);
        // The run asked the message loop to end; no loop of this program runs, so the request goes unread.
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    }
    SetEnvironmentVariableW(L"GTEST_FILTER", nullptr);
    TestFolder::removeTree(copyRoot);
}

// The windowed start that never got past its prompt changed nothing, and says so.
TEST(UninstallExitCode, ACancelledPromptIsNoChange)
{
    TalvoUninstallControl control(new RecordingUI);
    EXPECT_EQ(control.runModel(), 0);
    EXPECT_EQ(control.exitCode(), UninstallCancelled);
}

// What the progress window tells at the end: nothing for a complete run; for a refused folder what happened
// and where; for an incomplete run also the first entries left, and how many there are.
TEST(UninstallOutcomeText, TellsWhatWasLeftAndWhere)
{
    TestFolder folder(L"outcome");
    const std::wstring empty = folder.folder(L"empty");
    const std::wstring some = folder.folder(L"some");
    for (const wchar_t* name : {L"some\\a.txt", L"some\\b.txt", L"some\\c.txt", L"some\\d.txt"})
        folder.write(name);
    const std::wstring one = folder.folder(L"one");
    folder.write(L"one\\notes.txt");
    // Left beside what the cleaner keeps on purpose for the next try (not listed as failed).
    const std::wstring kept = folder.folder(L"kept");
    for (const wchar_t* name : {L"kept\\Uninstall.exe", L"kept\\TalvoInstall.record", L"kept\\held.dll"})
        folder.write(name);
    const std::wstring deep = L"C:\\" + std::wstring(70, L'x') + L"\\Talvo";
    const std::wstring refused = L"未卸载：此文件夹不是Talvo的安装文件夹，未做任何更改。\n";
    // A refusal says the reason the guard gave the cleaner, not one asked again afterwards (the folder may have
    // changed since): the folders above the uninstaller's copy folder are protected ones, and this program's own
    // folder is one it runs from.
    wchar_t appData[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    const std::wstring above = std::wstring(appData) + L"\\kestrova\\talvo";
    const std::wstring own = modulePath().substr(0, modulePath().find_last_of(L'\\'));
    const std::wstring incomplete = L"卸载未完成，以下内容未能删除：\n";
    // After a run whose files all went, the registry keys still naming the folder are what is left.
    const std::wstring gone = folder.path() + L"\\gone";
    const std::wstring product = L"HKEY_CURRENT_USER\\Software\\kestrova\\talvo";
    const std::wstring entry = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                               std::wstring(uninstallproduct::kRegisterName);
    using Guard = TalvoInstallFolderGuard;
    struct Case
    {
        const char* what;
        int outcome;
        std::wstring folder;
        Guard::Verdict refusal;
        std::wstring text;
        std::vector<std::wstring> keysLeft = {};
    } cases[] = {
        {"complete", UninstallSucceeded, one, Guard::Allowed, L""},
        {"refused", UninstallRefused, one, Guard::NotTheClient, refused + one},
        {"one file left", UninstallIncomplete, one + L"\\", Guard::Allowed, incomplete + one + L"\\\nnotes.txt"},
        {"more left than shown", UninstallIncomplete, some, Guard::Allowed,
         incomplete + some + L"\na.txt、b.txt、c.txt 等4项"},
        {"only the folder left", UninstallIncomplete, empty, Guard::Allowed, incomplete + empty},
        {"the kept uninstaller is not listed", UninstallIncomplete, kept, Guard::Allowed,
         incomplete + kept + L"\nheld.dll"},
        {"a long path is cut at its start", UninstallRefused, deep, Guard::NotTheClient,
         refused + L"…" + deep.substr(deep.size() - 63)},
        {"a protected folder", UninstallRefused, above, Guard::ProtectedFolder,
         L"未卸载：此文件夹是受保护的文件夹，未做任何更改。\n" + fitted(above)},
        {"the folder it runs from", UninstallRefused, own, Guard::HoldsThisProgram,
         L"未卸载：卸载程序正在此文件夹中运行，未做任何更改。\n" + fitted(own)},
        {"the reason carried, not asked again", UninstallRefused, one, Guard::FolderLink,
         L"未卸载：此文件夹是文件夹链接，未做任何更改。\n" + one},
        {"the folder gone, the product key left", UninstallIncomplete, gone, Guard::Allowed, incomplete + product,
         {product}},
        {"the folder gone, both keys left", UninstallIncomplete, gone + L"\\", Guard::Allowed,
         incomplete + product + L"\n" + fitted(entry), {product, entry}},
        {"a key left beside the folder's entries", UninstallIncomplete, one, Guard::Allowed,
         incomplete + one + L"\nnotes.txt\n" + product, {product}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TalvoUninstallControl::_outcomeText(c.outcome, c.folder, c.refusal, c.keysLeft), c.text) << c.what;
}

} // namespace
