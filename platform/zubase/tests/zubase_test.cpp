// The stand-in's log file: one escaped line per enabled call, from several threads at once.
#include "zubase.h"
#include "zubase_testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string readFile(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    std::string out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    CloseHandle(h);
    return out;
}

std::wstring g_logPath;
} // namespace

// The log file is chosen by the environment before the first call, so the test program sets it in main.
int main(int argc, char** argv)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    g_logPath = std::wstring(dir) + L"zubase_test_" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(g_logPath.c_str());
    SetEnvironmentVariableW(L"ZUBASE_LOG_FILE", g_logPath.c_str());
    SetEnvironmentVariableW(L"ZUBASE_LOG_LEVEL", L"1");
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    DeleteFileW(g_logPath.c_str());
    return rc;
}

TEST(ZuBase, WritesEnabledLinesEscapedAndSkipsDisabledOnes)
{
    EXPECT_TRUE(IsLogLevelEnabled(1));
    EXPECT_FALSE(IsLogLevelEnabled(3));
    DoLog2(1, "CEFHOST", "C:\\src\\talvohost\\x.cpp", 42, "A::b", L"two\r\nlines \\ \x00e9", "talvohost.exe");
    DoLog2(3, "debug", "x.cpp", 1, "A::c", L"not wanted", "talvohost.exe");
    std::string text = readFile(g_logPath);
    EXPECT_EQ(text, "1|CEFHOST|talvohost.exe|x.cpp:42|A::b|two\\r\\nlines \\\\ \xc3\xa9\n");
}

TEST(ZuBase, LinesFromManyThreadsStayWhole)
{
    std::string before = readFile(g_logPath);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < 200; ++i)
                    DoLog2(1, "T", "f.cpp", 1, "F::g",
                           (L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i)).c_str(), "m");
            });
    for (auto& th : threads)
        th.join();
    std::istringstream lines(readFile(g_logPath).substr(before.size()));
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
    {
        if (line.rfind("1|T|m|f.cpp:1|F::g|thread ", 0) == 0)
            ++count;
    }
    EXPECT_EQ(count, 800);
}

TEST(ZuBase, PerfRecordsAreCountedPerNameAndType)
{
    uint16_t a = Perf::AddToStrTable("Scope::a");
    uint16_t b = Perf::AddToStrTable("Scope::b");
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(Perf::AddToStrTable("Scope::a"), a);
    EXPECT_EQ(Perf::GetPerfLogLevel(), 0);
    Perf::Record(1, 1, a, 0);
    Perf::Record(2, 1, a, 0);
    Perf::Record(1, 1, a, 0);
    EXPECT_EQ(ZuBaseTesting::perfRecordCount("Scope::a", 1), 2);
    EXPECT_EQ(ZuBaseTesting::perfRecordCount("Scope::a", 2), 1);
    EXPECT_EQ(ZuBaseTesting::perfRecordCount("Scope::b", 1), 0);
}
