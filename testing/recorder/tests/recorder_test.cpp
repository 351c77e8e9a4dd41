// The recording stand-in: what it records, and where its settings come from.
#include "talvotest/files.h"
#include "talvotest/process.h"
#include "talvotest/scratch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

TEST(Recorder, RecordsItsStartAndReadsTheFileBesideIt)
{
    using talvotest::WholeCommandLine;
    talvotest::ScratchFolder scratch(L"recorder");
    const std::wstring& folder = scratch.path();
    const std::wstring recorder = talvotest::hostPathFromEnv(L"TALVO_RECORDER");
    std::wstring talvorun = folder + L"\\talvorun.exe", installstat = folder + L"\\installstat.exe";
    ASSERT_TRUE(CopyFileW(recorder.c_str(), talvorun.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(recorder.c_str(), installstat.c_str(), FALSE));
    std::wstring common = folder + L"\\all.jsonl", own = folder + L"\\own.jsonl",
                 fromEnv = folder + L"\\env.jsonl";
    std::wstring ini = folder + L"\\recorder.ini";
    WritePrivateProfileStringW(L"all", L"record", common.c_str(), ini.c_str());
    WritePrivateProfileStringW(L"talvorun.exe", L"record", own.c_str(), ini.c_str());
    WritePrivateProfileStringW(L"talvorun.exe", L"exit", L"3", ini.c_str());

    // The program's own section comes first, the environment next, the [all] section last.
    const talvotest::Environment recordFile = {{L"TALVO_RECORD_FILE", fromEnv}};
    EXPECT_EQ(talvotest::runProgram(talvorun, WholeCommandLine{L"-reg \"a b\""}, recordFile, folder), 3u);
    EXPECT_EQ(talvotest::runProgram(installstat, WholeCommandLine{L"\"|8.51.0.1|1|i|\""}, recordFile, folder),
              0u);
    EXPECT_EQ(talvotest::runProgram(installstat, WholeCommandLine{L"x"}, {}, folder), 0u);

    std::string escapedFolder;
    for (char c : std::string(folder.begin(), folder.end()))
        escapedFolder += c == '\\' ? std::string("\\\\") : std::string(1, c);
    using talvotest::readBytes;
    std::string ownRecord = readBytes(own), envRecord = readBytes(fromEnv), commonRecords = readBytes(common);
    std::string ownStart = "{\"name\":\"talvorun.exe\",\"exe\":\"" + escapedFolder + "\\\\talvorun.exe\"," +
                           "\"cmdline\":\"-reg \\\"a b\\\"\",\"cwd\":\"" + escapedFolder + "\",\"priority\":";
    EXPECT_EQ(ownRecord.substr(0, ownStart.size()), ownStart);
    EXPECT_NE(envRecord.find("\"cmdline\":\"\\\"|8.51.0.1|1|i|\\\"\""), std::string::npos);
    EXPECT_NE(commonRecords.find("\"name\":\"installstat.exe\",\"exe\""), std::string::npos);
    EXPECT_NE(commonRecords.find("\"cmdline\":\"x\",\"cwd\""), std::string::npos);
    EXPECT_EQ(std::count(commonRecords.begin(), commonRecords.end(), '\n'), 1);
}
