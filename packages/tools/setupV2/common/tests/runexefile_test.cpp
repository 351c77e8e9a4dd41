// runExeFile against the recording stand-in: the child's exact command line, the bounded wait and its
// log line, and a missing program. (Wine ignores a priority class given to CreateProcessW, so the
// creation flags, passed on as they are, are not observed here.)
#include "runexefile.h"

#include "jsonreader.h"
#include "testsupport.h"
#include "textconv.h"

#include "talvotest/wait.h"

#include <atomic>
#include <thread>

using namespace testsupport;

namespace
{
ProcessLog& processLog()
{
    static ProcessLog log(L"runexefile_test.log");
    return log;
}

// The recording stand-in copied into a scratch folder under `name`; its records go to `records`.
struct StandIn
{
    std::wstring folder;
    std::wstring program;
    std::wstring records;

    explicit StandIn(const std::wstring& name)
    {
        std::wstring recorder = hostPathFromEnv("TALVO_RECORDER");
        folder = scratchFolder(L"runexe");
        program = folder + L"\\" + name;
        records = folder + L"\\records.jsonl";
        EXPECT_FALSE(recorder.empty()) << "TALVO_RECORDER names the stand-in";
        EXPECT_TRUE(CopyFileW(recorder.c_str(), program.c_str(), FALSE));
        SetEnvironmentVariableW(L"TALVO_RECORD_FILE", records.c_str());
    }
    ~StandIn()
    {
        SetEnvironmentVariableW(L"TALVO_RECORD_FILE", nullptr);
        SetEnvironmentVariableW(L"TALVO_RECORD_SLEEP_MS", nullptr);
        removeTree(folder);
    }

    // One parsed record per start, in order.
    std::vector<std::map<std::string, std::wstring>> read() const
    {
        std::vector<std::map<std::string, std::wstring>> result;
        std::string bytes = readBytes(records);
        size_t begin = 0;
        for (size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', begin))
        {
            CJsonReader reader;
            EXPECT_TRUE(reader.Parse(bytes.substr(begin, end - begin).c_str()));
            std::map<std::string, std::wstring> record;
            for (const char* key : {"name", "cmdline", "cwd", "priority", "pid"})
                record[key] = reader.Root().GetString(key);
            result.push_back(record);
            begin = end + 1;
        }
        return result;
    }
};
} // namespace

TEST(RunExeFile, ChildReceivesExactlyTheParameterText)
{
    size_t mark = processLog().count();
    StandIn standIn(L"installstat.exe");
    const std::wstring cases[] = {
        L"\"|8.51.0.1|3|u|\"",
        L"-unreg",
        L"-delete -path \"C:\\Games\\Talvo T\"",
        L"-extl \"C:\\x\\talvoadhelper.dll\" -params 12|15|",
    };
    for (const std::wstring& parameters : cases)
        runExeFile(standIn.program, parameters, true, 0);

    auto records = standIn.read();
    ASSERT_EQ(records.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(records[i]["cmdline"], cases[i]);
        EXPECT_EQ(records[i]["name"], L"installstat.exe");
        EXPECT_EQ(records[i]["priority"], L"32"); // NORMAL_PRIORITY_CLASS
    }
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    EXPECT_EQ(records[0]["cwd"], cwd); // the caller's working folder

    auto messages = processLog().messagesSince(mark);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], L"runExeFile, CreateProcess " + standIn.program +
                               L", params is \"|8.51.0.1|3|u|\", isWait: 1 .");
}

// The stand-in started by a test, ended at the test's end.
struct RecordedChild
{
    HANDLE process = nullptr;
    explicit RecordedChild(const std::map<std::string, std::wstring>& record)
        : process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, (DWORD)_wtoi(record.at("pid").c_str())))
    {
    }
    ~RecordedChild() { end(); }
    void end()
    {
        if (!process)
            return;
        TerminateProcess(process, 0);
        talvotest::waitForHandle(process, "the end of the stand-in"); // it ends before its folder goes
        CloseHandle(process);
        process = nullptr;
    }
    bool running() const { return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }
};

// The wait ends after its longest time (ten seconds unless set; set short here) and is logged; the program
// goes on running.
TEST(RunExeFile, WaitEndsAfterItsLongestTimeAndLogsTheTimeOut)
{
    EXPECT_EQ(runExeWaitMs(), 10000u) << "the longest wait by default";
    size_t mark = processLog().count();
    StandIn standIn(L"talvorun.exe");
    SetEnvironmentVariableW(L"TALVO_RECORD_SLEEP_MS", L"600000"); // until the test ends it
    setRunExeWaitMs(100);
    runExeFile(standIn.program, L"-reg", true, 0);
    setRunExeWaitMs(kRunExeWaitMs);

    // The program records its start as its first step, which may come after the wait has ended.
    ASSERT_TRUE(talvotest::waitUntil([&] { return standIn.read().size() == 1; }, "the stand-in's record"));
    RecordedChild child(standIn.read()[0]);
    ASSERT_TRUE(child.process);
    EXPECT_TRUE(child.running()) << "the program went on running";

    std::vector<std::wstring> expected = {
        L"runExeFile, CreateProcess " + standIn.program + L", params is -reg, isWait: 1 .",
        L"runExeFile, WaitForSingleObject timeout.",
    };
    EXPECT_EQ(processLog().messagesSince(mark), expected);
}

// Without `wait` the call returns while the program still runs, even with no limit on a wait.
TEST(RunExeFile, NoWaitReturnsWhileTheProgramRuns)
{
    size_t mark = processLog().count();
    StandIn standIn(L"uninstall.exe");
    SetEnvironmentVariableW(L"TALVO_RECORD_SLEEP_MS", L"600000"); // until the test ends it
    setRunExeWaitMs(INFINITE);
    std::atomic<bool> returned{false};
    std::thread caller(
        [&]
        {
            runExeFile(standIn.program, L"-delete", false, 0);
            returned = true;
        });
    const bool didReturn = talvotest::waitUntil([&] { return returned.load(); }, "runExeFile's return");
    if (talvotest::waitUntil([&] { return standIn.read().size() == 1; }, "the stand-in's record"))
    {
        RecordedChild child(standIn.read()[0]);
        EXPECT_TRUE(didReturn && child.running()) << "returned before the program ended";
    } // the program ends here, so a call still waiting returns
    caller.join();
    setRunExeWaitMs(kRunExeWaitMs);

    std::vector<std::wstring> expected = {L"runExeFile, CreateProcess " + standIn.program +
                                          L", params is -delete, isWait: 0 ."};
    EXPECT_EQ(processLog().messagesSince(mark), expected);
}

TEST(RunExeFile, MissingProgramIsLogged)
{
    size_t mark = processLog().count();
    std::wstring folder = scratchFolder(L"runexe-missing");
    std::wstring missing = folder + L"\\talvorun.exe";
    runExeFile(missing, L"-reg", true, 0);
    std::vector<std::wstring> expected = {
        L"runExeFile, CreateProcess " + missing + L", params is -reg, isWait: 1 .",
        L"runExeFile,Error in CreateProcess " + missing + L", last error is 2.",
    };
    EXPECT_EQ(processLog().messagesSince(mark), expected);
    removeTree(folder);
}
