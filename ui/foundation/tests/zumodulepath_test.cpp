#include "zumodulepath.h"
#include "zustringpair.h"
#include "talvotest/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace
{

std::wstring text(const ZuString& s)
{
    return std::wstring(s.data(), s.length());
}

std::wstring selfPath()
{
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

TEST(ZuModulePathTest, DirectoryPartTable)
{
    struct Row
    {
        const wchar_t* path;
        const wchar_t* expected;
    };
    const Row rows[] = {
        {L"C:\\a/b\\c.exe", L"C:\\a/b"},
        {L"C:\\a\\b/c.exe", L"C:\\a\\b"},
        {L"c.exe", L"c.exe"},
        {L"C:\\setup.exe", L"C:"},
        {L"dir\\", L"dir"},
        {L"\\x", L""},
        {L"", L""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.path);
        EXPECT_EQ(text(zuDirectoryPart(ZuString(row.path))), row.expected);
    }
    EXPECT_TRUE(zuDirectoryPart(ZuString()).isNull());
}

TEST(ZuModulePathTest, ApplicationPathsNameThisProgram)
{
    const std::wstring self = selfPath();
    EXPECT_EQ(text(zuModuleFileName(nullptr)), self);
    EXPECT_EQ(text(zuApplicationFilePath()), self);
    EXPECT_EQ(zuApplicationFilePath().block(), zuApplicationFilePath().block()); // one string per process
    EXPECT_EQ(text(zuApplicationDirPath()), self.substr(0, self.find_last_of(L"\\/")));
    EXPECT_TRUE(zuModuleFileName(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x10))).isNull());
}

// Loads a copy of this program from a folder whose path is longer than the fixed buffer of 260 units.
TEST(ZuModulePathTest, APathLongerThanTheFixedBufferIsReadWhole)
{
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring dir =
        L"\\\\?\\" + std::wstring(temp) + L"zumodulepath_" + std::to_wstring(GetCurrentProcessId());
    std::wstring deepest = dir;
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    while (deepest.size() < 300)
    {
        deepest += L"\\" + std::wstring(40, L'd');
        ASSERT_TRUE(CreateDirectoryW(deepest.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    const std::wstring copy = deepest + L"\\zumodulepath_copy.exe";
    ASSERT_TRUE(CopyFileW((L"\\\\?\\" + selfPath()).c_str(), copy.c_str(), FALSE));
    HMODULE module = LoadLibraryExW(copy.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    const DWORD error = GetLastError();
    ZuString path;
    if (module)
    {
        path = zuModuleFileName(module);
        FreeLibrary(module);
    }
    DeleteFileW(copy.c_str());
    for (std::wstring d = deepest; d.size() >= dir.size(); d = d.substr(0, d.find_last_of(L'\\')))
        RemoveDirectoryW(d.c_str());
    ASSERT_NE(module, nullptr) << "error " << error;
    const std::wstring expected = copy.substr(4);
    ASSERT_GT(expected.size(), 259u);
    EXPECT_EQ(CompareStringOrdinal(text(path).c_str(), -1, expected.c_str(), -1, TRUE), CSTR_EQUAL)
        << text(path).c_str();
}

// The program path is destroyed at exit and never rebuilt: a copy of this program checks it in an exit
// handler that runs after the path's own (handlers run in reverse order of registration).
TEST(ZuModulePathTest, ThePathIsNullOnceDestroyedAtExit)
{
    const DWORD code = talvotest::runSelf("ZuModulePathChild.NullAfterExit");
    EXPECT_EQ(code, 0u) << "7: the path was still there after exit, 8: it was never read";
}

TEST(ZuModulePathChild, NullAfterExit)
{
    if (!talvotest::inChildRun())
        return; // run by ThePathIsNullOnceDestroyedAtExit only
    std::atexit(
        []
        {
            if (!zuApplicationFilePath().isNull())
                _exit(7);
        });
    if (zuApplicationFilePath().isEmpty())
        _exit(8);
}

TEST(ZuStringPairTest, HoldsTwoSharedStrings)
{
    const ZuStringPair empty;
    EXPECT_TRUE(empty.first.isNull());
    EXPECT_TRUE(empty.second.isNull());
    const ZuString alias(L"zugui"), target(L"dll:///theme");
    const ZuStringPair pair(alias, target);
    EXPECT_EQ(pair.first.block(), alias.block());
    EXPECT_EQ(pair.second.block(), target.block());
}

} // namespace
