// The journal a process keeps for CefTestJournal holds its newest lines only: a process that runs for long (the
// host under an endurance run, navigating to long addresses) must not keep every line it ever wrote.
#include "standin.h"
#include "include/cef_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Journal, KeepsItsNewestLinesUpToItsBound)
{
    CefTestClearJournal();
    const std::string mebibyte(1u << 20, 'x');
    for (int i = 0; i < 8; ++i)
        cefstandin::journal("line " + std::to_string(i) + " " + mebibyte);
    std::vector<std::string> kept = CefTestJournal();
    size_t bytes = 0;
    for (const std::string& line : kept)
        bytes += line.size();
    EXPECT_LE(bytes, 4u << 20) << "the kept lines are bounded";
    ASSERT_EQ(kept.size(), 3u) << "as many of the newest lines as fit";
    EXPECT_EQ(kept.front().substr(0, 7), "line 5 ");
    EXPECT_EQ(kept.back().substr(0, 7), "line 7 ");

    // A line longer than the bound is still kept, alone, until the next one.
    cefstandin::journal(std::string(5u << 20, 'y'));
    EXPECT_EQ(CefTestJournal().size(), 1u);
    cefstandin::journal("small");
    kept = CefTestJournal();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.back(), "small");

    CefTestClearJournal();
    EXPECT_TRUE(CefTestJournal().empty());
}
