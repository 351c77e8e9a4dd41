// The lock shared by the installer and the uninstaller: taking it, and looking at it without getting in the way
// of a program that takes it at the same instant. Each test uses a lock name of its own, so that setup programs
// run by other tests on this machine do not meet it.
#include "setuplock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{
std::wstring lockName(const wchar_t* test)
{
    return std::wstring(L"talvo-setuplock-test-") + test + L"-" + std::to_wstring(GetCurrentProcessId());
}

bool lockExists(const std::wstring& name)
{
    HANDLE lock = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (!lock)
        return false;
    CloseHandle(lock);
    return true;
}
} // namespace

TEST(SetupLock, HeldWhileAnotherProgramKeepsIt)
{
    const std::wstring name = lockName(L"held");
    EXPECT_FALSE(setuplock::held(name.c_str()));
    // Another program's lock: a handle kept open.
    HANDLE other = CreateMutexW(nullptr, FALSE, name.c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(setuplock::held(name.c_str()));
    EXPECT_FALSE(setuplock::take(name.c_str()));
    CloseHandle(other);
    EXPECT_FALSE(setuplock::held(name.c_str()));
    EXPECT_TRUE(setuplock::take(name.c_str()));
    EXPECT_TRUE(setuplock::held(name.c_str()));
}

// Looking must never make the lock: a program that takes it while another looks would find it taken and give up
// (an installer ends with -1). One thread looks again and again while this one asks whether the lock exists;
// it never may, as nobody takes it.
TEST(SetupLock, LookingNeverMakesTheLock)
{
    const std::wstring name = lockName(L"probe");
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<int> heldSeen{0};
    std::thread prober(
        [&]
        {
            started = true;
            for (int i = 0; i < 20000; ++i)
                heldSeen += setuplock::held(name.c_str()) ? 1 : 0;
            done = true;
        });
    while (!started)
        std::this_thread::yield();
    int looks = 0;
    int seen = 0;
    while (!done)
    {
        ++looks;
        seen += lockExists(name) ? 1 : 0;
    }
    prober.join();
    EXPECT_GT(looks, 0);
    EXPECT_EQ(seen, 0) << "the lock existed at " << seen << " of " << looks << " looks while another thread probed it";
    EXPECT_EQ(heldSeen.load(), 0);
}
