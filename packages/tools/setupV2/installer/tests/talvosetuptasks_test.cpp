// The two worker tasks in their thread forms: the mutex check, and the extraction task's reports when the
// program carries no archive.
#include "isetuplistener.h"
#include "talvosetupchecker.h"
#include "talvosetupdecompressor.h"
#include "testfolder.h"

#include "talvotest/wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Reports : ISetupListener
{
    std::vector<std::string> seen;
    DWORD thread = 0;
    void onCheckResult(int32_t r) override
    {
        thread = GetCurrentThreadId();
        seen.push_back("check " + std::to_string(r));
    }
    void onTalvoRunning() override { seen.push_back("running"); }
    void onDecompressBegin() override { seen.push_back("begin"); }
    void onProgress(int32_t, int32_t) override { seen.push_back("progress"); }
    void onDecompressFinish(bool ok) override
    {
        thread = GetCurrentThreadId();
        seen.push_back(ok ? "finish ok" : "finish fail");
    }
};

TEST(TalvoSetupChecker, TheFirstCheckHoldsTheMutexAndLaterChecksSeeIt)
{
    Reports reports;
    TalvoSetupChecker first;
    first.setListener(&reports);
    first.launch(true);
    first.stop(); // joins
    ASSERT_EQ(reports.seen, (std::vector<std::string>{"check 0"}));
    EXPECT_NE(reports.thread, GetCurrentThreadId());
    TalvoSetupChecker second;
    second.setListener(&reports);
    second.launch(false);
    EXPECT_EQ(reports.seen.back(), "check 1");
    EXPECT_EQ(reports.thread, GetCurrentThreadId());
}

TEST(TalvoSetupDecompressor, WithoutAnArchiveTheThreadReportsBeginThenFailure)
{
    TestFolder folder(L"noarchive");
    Reports reports;
    TalvoSetupDecompressor task;
    task.setListener(&reports);
    task.setInstallDir(folder.path());
    task.launch(true);
    // stop() sets the stop flag, so wait for the thread's own end before joining.
    EXPECT_TRUE(talvotest::waitUntil([&] { return reports.seen.size() >= 2; }, "the thread's two reports"));
    task.stop();
    EXPECT_EQ(reports.seen, (std::vector<std::string>{"begin", "finish fail"}));
    Reports inline_;
    TalvoSetupDecompressor silent;
    silent.setListener(&inline_);
    silent.setInstallDir(folder.path());
    silent.launch(false);
    EXPECT_EQ(inline_.seen, (std::vector<std::string>{"finish fail"})); // no begin report inline
}

} // namespace
