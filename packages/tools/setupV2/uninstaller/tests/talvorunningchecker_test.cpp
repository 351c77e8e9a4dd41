// The running-client check against the client stand-in started from played install folders.
#include "talvorunningchecker.h"

#include "fakeuninstalllistener.h"
#include "testfolder.h"
#include "testprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{

class RunningCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override { install = root.folder(L"Talvo") + L"\\"; }
    std::wstring placeClient(const std::wstring& relative)
    {
        std::wstring path = root / relative;
        TestFolder::makeFolders(path.substr(0, path.find_last_of(L'\\')));
        EXPECT_TRUE(CopyFileW((standinFolder() + L"\\Talvo.exe").c_str(), path.c_str(), FALSE));
        return path;
    }

    TestFolder root{L"checker"};
    std::wstring install;
};

TEST_F(RunningCheckerTest, WhatCountsAsTheRunningClient)
{
    TalvoRunningChecker checker(nullptr);
    checker.setPath(install);
    EXPECT_FALSE(checker._isTalvoRunning());

    struct Case
    {
        const char* what;
        const wchar_t* relative;
        bool blocks;
    } cases[] = {
        {"the client of the install folder", L"Talvo\\Talvo.exe", true},
        {"a program named in lower case", L"Talvo\\talvo.exe", false},
        {"the client of another folder", L"Other\\Talvo.exe", false},
        {"the client of a sub-folder", L"Talvo\\bin\\Talvo.exe", false},
    };
    for (const Case& c : cases)
    {
        std::wstring program = placeClient(c.relative);
        TestProcess client(program);
        ASSERT_TRUE(client.running()) << c.what;
        EXPECT_EQ(checker._isTalvoRunning(), c.blocks) << c.what;
        client.end();
        DeleteFileW(program.c_str());
    }

    // The folder given in other letter case still finds the client.
    TestProcess client(placeClient(L"Talvo\\Talvo.exe"));
    std::wstring upper = install;
    for (wchar_t& c : upper)
        c = (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c;
    checker.setPath(upper);
    EXPECT_TRUE(checker._isTalvoRunning());
}

TEST_F(RunningCheckerTest, RetriesUntilTheClientIsGone)
{
    auto client = std::make_unique<TestProcess>(placeClient(L"Talvo\\Talvo.exe"));
    FakeUninstallListener listener;
    TalvoRunningChecker checker(&listener);
    checker.start(install);
    ASSERT_TRUE(listener.waitFor(&FakeUninstallListener::running, 1));

    // Retry while the client still runs: the same thread looks again and reports again.
    checker.start(install);
    ASSERT_TRUE(listener.waitFor(&FakeUninstallListener::running, 2));
    checker.start(install);
    ASSERT_TRUE(listener.waitFor(&FakeUninstallListener::running, 3));
    EXPECT_TRUE(checker.isRunning());
    EXPECT_EQ(listener.passed(), 0);

    client.reset();
    checker.start(install);
    ASSERT_TRUE(listener.waitFor(&FakeUninstallListener::passed, 1));
    checker.join();
    EXPECT_EQ(listener.running(), 3);
    EXPECT_EQ(listener.passed(), 1);
}

TEST_F(RunningCheckerTest, StoppingAWaitingCheckEndsItWithoutAReport)
{
    TestProcess client(placeClient(L"Talvo\\Talvo.exe"));
    FakeUninstallListener listener;
    TalvoRunningChecker checker(&listener);
    checker.start(install);
    ASSERT_TRUE(listener.waitFor(&FakeUninstallListener::running, 1));
    // The client keeps running: stop() must end the wait itself, not wait for the client.
    std::atomic<bool> stopped{false};
    std::thread stopper(
        [&]
        {
            checker.stop();
            stopped = true;
        });
    const bool returned = talvotest::waitUntil([&] { return stopped.load(); }, "stop() to return");
    client.end(); // lets a stop() still waiting return
    stopper.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(checker.hasThread());
    EXPECT_EQ(listener.passed(), 0);
}

TEST_F(RunningCheckerTest, WithoutAListenerItPassesWithoutLooking)
{
    TestProcess client(placeClient(L"Talvo\\Talvo.exe"));
    TalvoRunningChecker checker(nullptr);
    checker.start(install);
    // The client runs, yet the check ends by itself: with nobody to tell, it does not wait for the client.
    EXPECT_TRUE(
        talvotest::waitUntil([&] { return !checker.isRunning(); }, "the check's end while the client runs"));
    checker.join();
}

} // namespace
