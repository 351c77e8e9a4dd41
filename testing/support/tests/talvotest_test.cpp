// The shared test support checks itself: scratch folders that leave link targets alone, the log reader, child
// processes and their exit codes, waits that fail loudly, and a guard page that really faults.
#include "talvotest/files.h"
#include "talvotest/guardedbuffer.h"
#include "talvotest/process.h"
#include "talvotest/scratch.h"
#include "talvotest/setuplog.h"
#include "talvotest/wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace talvotest;


TEST(ScratchFolder, HoldsFilesAndGoesWithThemButNeverFollowsALink)
{
    ScratchFolder outside(L"support-outside");
    const std::wstring kept = outside.write(L"kept.txt", "keep me");
    std::wstring root;
    {
        ScratchFolder scratch(L"support");
        root = scratch.path();
        EXPECT_TRUE(isFolder(root));
        const std::wstring file = scratch.write(L"a\\b\\c.bin", std::string("\0\x01\xFF", 3));
        EXPECT_EQ(readBytes(file), std::string("\0\x01\xFF", 3));
        EXPECT_TRUE(isFolder(scratch.folder(L"x\\y")));
        ASSERT_TRUE(makeFolderLink(scratch / L"link", outside.path()));
        EXPECT_EQ(readBytes(scratch / L"link\\kept.txt"), "keep me");
        ScratchFolder second(L"support");
        EXPECT_NE(second.path(), root) << "two scratch folders of one tag are apart";
    }
    EXPECT_FALSE(exists(root));
    EXPECT_EQ(readBytes(kept), "keep me") << "the link's target was entered on clean-up";
}

TEST(HostLinks, TheHostNamesAPathAndAJunctionIsMadeOrLeavesNothing)
{
    ScratchFolder scratch(L"support-host");
    const std::string host = hostPath(scratch.path());
    ASSERT_FALSE(host.empty()) << "these tests run under Wine, whose host names every prefix path";
    EXPECT_EQ(host.front(), '/');
    EXPECT_NE(host.find(narrow(scratch.path().substr(scratch.path().rfind(L'\\') + 1))), std::string::npos) << host;

    const std::wstring junction = scratch / L"junction";
    const std::wstring target = scratch.folder(L"target");
    if (makeJunction(junction, target))
        EXPECT_TRUE(GetFileAttributesW(junction.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    else
        EXPECT_FALSE(exists(junction)) << "a junction the system could not make leaves no folder";
    EXPECT_FALSE(makeJunction(scratch / L"missing\\junction", target)) << "no folder to make it in";
}

TEST(SetupLogReader, ReturnsTheMessagesWrittenSinceTheMark)
{
    ScratchFolder scratch(L"support-log");
    const std::wstring path = scratch / L"setup.log";
    auto line = [](const std::wstring& text) { return L"[2024-01-02 03:04:05] " + text + L"\r\n"; };
    auto bytes = [](const std::wstring& text)
    { return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2); };
    SetupLogReader fresh(path);
    EXPECT_TRUE(fresh.lines().empty()) << "a missing log is empty";

    ASSERT_TRUE(writeBytes(path, "\xFF\xFE" + bytes(line(L"before"))));
    SetupLogReader reader(path);
    ASSERT_TRUE(writeBytes(path, "\xFF\xFE" + bytes(line(L"before") + line(L"after 1") + L"no stamp\r\n" +
                                                    line(L"after 1") + line(L"after 2"))));
    EXPECT_EQ(reader.lines(), (std::vector<std::wstring>{L"after 1", L"no stamp", L"after 1", L"after 2"}));
    EXPECT_EQ(reader.count(L"after 1"), 2);
    EXPECT_EQ(reader.countStartingWith(L"after"), 3);
    EXPECT_FALSE(reader.contains(L"before"));
    EXPECT_EQ(fresh.lines().front(), L"before");
    reader.mark();
    EXPECT_TRUE(reader.lines().empty());
}

TEST(ChildProcess, PassesItsEnvironmentAndReturnsTheExitCode)
{
    EXPECT_EQ(runSelf("SupportChild.ExitsWithTheCodeItIsGiven", {{L"TALVOTEST_CODE", L"42"}}), 42u);
    EXPECT_TRUE(env(L"TALVOTEST_CODE").empty()) << "the child's variables stay out of this process";
    EXPECT_EQ(runSelf("SupportChild.Passes"), 0u) << "a child whose checks hold exits with 0";

    ChildProcess missing(L"Z:\\no\\such\\program.exe");
    EXPECT_FALSE(missing.started());
    EXPECT_EQ(missing.exitCode(), kNoExitCode);
}

// An exit code of 0 is no proof that the child checked anything: the child's own record of the case it began
// and how it ended must say so too.
TEST(ChildRun, FailsTheParentUnlessTheChildRanItsCaseToTheEnd)
{
    struct Row
    {
        const char* testCase;
        const char* failure;
    };
    const Row rows[] = {
        {"SupportChild.NoSuchCase", "began no case"},
        {"SupportChild.GatedOnItsOwnVariable", "began no case"},
        {"SupportChild.Skip*", "began SupportChild.Skips and 0 more"},
        {"SupportChild.Skips", "exited with 0 but its case ended as skipped"},
        {"SupportChild.ExitsWithTheCodeItIsGiven", "exited with 0 but its case never ended"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.testCase);
        EXPECT_NONFATAL_FAILURE(EXPECT_EQ(runSelf(row.testCase, {{L"TALVOTEST_CODE", L"0"}}), 0u), row.failure);
    }
    // A child that ends in the middle of its case with another code is the caller's to judge.
    EXPECT_EQ(runSelf("SupportChild.ExitsWithTheCodeItIsGiven", {{L"TALVOTEST_CODE", L"5"}}), 5u);
}

TEST(ChildProcess, EndsAChildStillRunningAtTheEnd)
{
    HANDLE handle = nullptr;
    {
        ChildRun run("SupportChild.WaitsForever");
        const ChildProcess& child = run.process();
        ASSERT_TRUE(child.started());
        EXPECT_TRUE(child.waitStarted());
        EXPECT_TRUE(child.running());
        DuplicateHandle(GetCurrentProcess(), child.handle(), GetCurrentProcess(), &handle, SYNCHRONIZE, FALSE,
                        0);
    }
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
    CloseHandle(handle);
}

namespace
{
std::atomic<bool> ticked{false};

void CALLBACK onTick(HWND, UINT, UINT_PTR, DWORD)
{
    ticked = true;
}

int g_liveTicks = 0;

void CALLBACK onLiveTick(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_liveTicks;
}
} // namespace

TEST(Wait, GoesOnWhenTheConditionHoldsAndFailsLoudlyWhenItNeverDoes)
{
    std::atomic<bool> done{false};
    std::thread setter([&] { done = true; });
    EXPECT_TRUE(waitUntil([&] { return done.load(); }, "the other thread"));
    setter.join();

    // A thread timer's callback runs only when the waiting thread dispatches its messages.
    ticked = false;
    UINT_PTR timer = SetTimer(nullptr, 0, 1, onTick);
    EXPECT_TRUE(pumpUntil([&] { return ticked.load(); }, "the timer's tick"));
    KillTimer(nullptr, timer);

    // The marker timer's ticks come only after those of a timer of the same interval still running, so a
    // check after them sees what a timer thought silent did.
    for (UINT interval : {1u, 10u, 30u})
    {
        g_liveTicks = 0;
        UINT_PTR live = SetTimer(nullptr, 0, interval, onLiveTick);
        EXPECT_TRUE(pumpTimerTicks(interval, "the marker timer"));
        EXPECT_GE(g_liveTicks, 1) << interval;
        KillTimer(nullptr, live);
    }

    // With a short safety net, a wait for what never happens is a test failure (the child's exit code 1).
    EXPECT_EQ(runSelf("SupportChild.WaitsForWhatNeverHappens", {{L"TALVO_TEST_SAFETY_NET_MS", L"50"}}), 1u);
}

TEST(GuardedBuffer, HoldsTheInputRightBeforeTheGuard)
{
    for (size_t size : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(10000)})
    {
        std::string input(size, '\0');
        for (size_t i = 0; i < size; ++i)
            input[i] = char(i * 7);
        GuardedBuffer buffer(input);
        ASSERT_NE(buffer.data(), nullptr);
        EXPECT_EQ(std::string(buffer.data(), buffer.size()), input);
        EXPECT_EQ(buffer.guard(), buffer.data() + size);
        MEMORY_BASIC_INFORMATION info = {};
        VirtualQuery(buffer.guard(), &info, sizeof info);
        EXPECT_EQ(info.Protect, DWORD(PAGE_NOACCESS)) << size;
    }
}

// A read one byte past the input faults: the child reads it, and its exception filter reports the fault's
// kind and whether it was at the guard.
TEST(GuardedBuffer, AReadOneBytePastTheInputFaults)
{
    EXPECT_EQ(runSelf("SupportChild.ReadsOneBytePastTheInput"),
              DWORD(EXCEPTION_ACCESS_VIOLATION));
}

// ---- the child runs of this program (each does nothing unless started as that child) ----

TEST(SupportChild, ExitsWithTheCodeItIsGiven)
{
    if (!inChildRun())
        return;
    ExitProcess(wcstoul(env(L"TALVOTEST_CODE").c_str(), nullptr, 10));
}

TEST(SupportChild, Passes)
{
    if (!inChildRun())
        return;
    EXPECT_TRUE(true);
}

// A case that knows its child run by a variable of its own, not by the run's record.
TEST(SupportChild, GatedOnItsOwnVariable)
{
    if (env(L"TALVOTEST_CODE").empty())
        return;
    EXPECT_TRUE(true);
}

TEST(SupportChild, Skips)
{
    if (!inChildRun())
        return;
    GTEST_SKIP() << "skipped in the child";
}

TEST(SupportChild, WaitsForever)
{
    if (!inChildRun())
        return;
    Sleep(INFINITE);
}

TEST(SupportChild, WaitsForWhatNeverHappens)
{
    if (!inChildRun())
        return;
    waitUntil([] { return false; }, "nothing");
}

namespace
{
const char* g_guard = nullptr;

LONG WINAPI reportFault(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    const bool atGuard = record->NumberParameters >= 2 &&
                         record->ExceptionInformation[1] == reinterpret_cast<ULONG_PTR>(g_guard);
    TerminateProcess(GetCurrentProcess(), atGuard ? record->ExceptionCode : 3);
    return EXCEPTION_EXECUTE_HANDLER;
}
} // namespace

TEST(SupportChild, ReadsOneBytePastTheInput)
{
    if (!inChildRun())
        return;
    GuardedBuffer buffer(std::string("frame"));
    g_guard = buffer.guard();
    SetUnhandledExceptionFilter(reportFault);
    volatile const char* p = buffer.data();
    char last = p[buffer.size() - 1];
    char past = p[buffer.size()];
    ExitProcess(2 + (last + past) * 0); // reached only when the read did not fault
}
