// The endurance checks' reading of another process's handles: under Wine GetProcessHandleCount reads 0, so the
// count must come from somewhere that moves when the process gains or loses handles. A parked child of this
// program is given handles and has them taken away again.
#include "hostusage.h"

#include "talvotest/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const wchar_t* const kParkedVariable = L"HOSTUSAGE_PARKED";

HANDLE openEvent(const std::wstring& name)
{
    return OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
}
} // namespace

// Run only as the child: says it is ready, then waits to be released.
TEST(HostUsageChild, DISABLED_Parked)
{
    if (!talvotest::inChildRun())
        return;
    wchar_t base[128] = {};
    ASSERT_GT(GetEnvironmentVariableW(kParkedVariable, base, 128), 0u);
    HANDLE ready = openEvent(std::wstring(base) + L"-ready"), release = openEvent(std::wstring(base) + L"-release");
    ASSERT_TRUE(ready && release);
    SetEvent(ready);
    WaitForSingleObject(release, INFINITE);
}

TEST(HostUsage, CountsTheHandlesAnotherProcessHolds)
{
    const std::wstring base = L"hostusage-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (base + L"-ready").c_str());
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, (base + L"-release").c_str());
    talvotest::ChildRun run("HostUsageChild.DISABLED_Parked", {{kParkedVariable, base}});
    const talvotest::ChildProcess& child = run.process();
    HANDLE waits[] = {ready, child.handle()};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, INFINITE), WAIT_OBJECT_0) << "the child ended unready";

    const long before = processHandleCount(child.id());
    EXPECT_GT(before, 0) << "every process holds some handles";
    std::vector<HANDLE> given;
    for (int i = 0; i < 100; ++i)
    {
        HANDLE inChild = nullptr;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ready, child.handle(), &inChild, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        given.push_back(inChild);
    }
    EXPECT_EQ(processHandleCount(child.id()), before + 100);
    for (HANDLE h : given)
    {
        HANDLE back = nullptr;
        ASSERT_TRUE(DuplicateHandle(child.handle(), h, GetCurrentProcess(), &back, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
        CloseHandle(back);
    }
    EXPECT_EQ(processHandleCount(child.id()), before);

    EXPECT_EQ(processHandleCount(0xFFFFFFF0u), 0) << "a process that does not exist holds none";
    SetEvent(release);
    EXPECT_EQ(run.exitCode(), 0u);
    CloseHandle(ready);
    CloseHandle(release);
}
