// The recording stand-in: what it records, and where its settings come from.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
std::wstring recorderPath()
{
    const char* value = std::getenv("TALVO_RECORDER");
    std::wstring path = value ? std::wstring(value, value + strlen(value)) : std::wstring();
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return L"Z:" + path;
}

std::string readAll(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read)
        bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

// Runs `program` with `commandLine`; its exit code.
DWORD run(const std::wstring& program, std::wstring commandLine, const std::wstring& folder)
{
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process;
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return 0xFFFFFFFF;
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}
} // namespace

TEST(Recorder, RecordsItsStartAndReadsTheFileBesideIt)
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = std::wstring(temp) + L"talvo-recorder-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring talvorun = folder + L"\\talvorun.exe", installstat = folder + L"\\installstat.exe";
    ASSERT_TRUE(CopyFileW(recorderPath().c_str(), talvorun.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(recorderPath().c_str(), installstat.c_str(), FALSE));
    std::wstring common = folder + L"\\all.jsonl", own = folder + L"\\own.jsonl",
                 fromEnv = folder + L"\\env.jsonl";
    std::wstring ini = folder + L"\\recorder.ini";
    WritePrivateProfileStringW(L"all", L"record", common.c_str(), ini.c_str());
    WritePrivateProfileStringW(L"talvorun.exe", L"record", own.c_str(), ini.c_str());
    WritePrivateProfileStringW(L"talvorun.exe", L"exit", L"3", ini.c_str());

    // The program's own section comes first, the environment next, the [all] section last.
    SetEnvironmentVariableW(L"TALVO_RECORD_FILE", fromEnv.c_str());
    EXPECT_EQ(run(talvorun, L"-reg \"a b\"", folder), 3u);
    EXPECT_EQ(run(installstat, L"\"|8.51.0.1|1|i|\"", folder), 0u);
    SetEnvironmentVariableW(L"TALVO_RECORD_FILE", nullptr);
    EXPECT_EQ(run(installstat, L"x", folder), 0u);

    std::string escapedFolder;
    for (char c : std::string(folder.begin(), folder.end()))
        escapedFolder += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::string ownRecord = readAll(own), envRecord = readAll(fromEnv), commonRecords = readAll(common);
    std::string ownStart = "{\"name\":\"talvorun.exe\",\"exe\":\"" + escapedFolder + "\\\\talvorun.exe\"," +
                           "\"cmdline\":\"-reg \\\"a b\\\"\",\"cwd\":\"" + escapedFolder + "\",\"priority\":";
    EXPECT_EQ(ownRecord.substr(0, ownStart.size()), ownStart);
    EXPECT_NE(envRecord.find("\"cmdline\":\"\\\"|8.51.0.1|1|i|\\\"\""), std::string::npos);
    EXPECT_NE(commonRecords.find("\"name\":\"installstat.exe\",\"exe\""), std::string::npos);
    EXPECT_NE(commonRecords.find("\"cmdline\":\"x\",\"cwd\""), std::string::npos);
    EXPECT_EQ(std::count(commonRecords.begin(), commonRecords.end(), '\n'), 1);

    for (const std::wstring& file : {talvorun, installstat, common, own, fromEnv, ini})
        DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
}
