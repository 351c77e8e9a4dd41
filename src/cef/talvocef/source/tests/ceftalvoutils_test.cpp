// The host's path helpers and the recursive delete.
#include "ceftalvoutils.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

namespace
{
std::wstring base()
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + L"ceftalvoutils_" + std::to_wstring(GetCurrentProcessId());
}

void file(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

void tree(const std::wstring& root)
{
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"\\a").c_str(), nullptr);
    CreateDirectoryW((root + L"\\a\\b").c_str(), nullptr);
    file(root + L"\\one.txt");
    file(root + L"\\a\\two.txt");
    file(root + L"\\a\\b\\three.txt");
}

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace

TEST(CefTalvoUtils, ModuleAndApplicationDataFolders)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir = CefTalvoUtils::getModuleDir();
    EXPECT_EQ(dir + L"\\ceftalvoutils_test.exe", std::wstring(path));
    EXPECT_NE(dir.back(), L'\\');
    wchar_t appData[MAX_PATH];
    SHGetFolderPathW(nullptr, 26, nullptr, 0, appData);
    std::wstring parent = CefTalvoUtils::getAppDataDir();
    EXPECT_EQ(std::wstring(appData).rfind(parent + L"\\", 0), 0u);
    EXPECT_EQ(std::wstring(appData).find(L'\\', parent.size() + 1), std::wstring::npos);
}

TEST(CefTalvoUtils, DeletesAFolderTreeWithOrWithoutTheFolder)
{
    std::wstring root = base();
    const wchar_t* forms[] = {L"", L"\\", L"/"};
    for (const wchar_t* end : forms)
    {
        tree(root);
        EXPECT_TRUE(CefTalvoUtils::deleteDirectory(root + end, false));
        EXPECT_TRUE(exists(root));
        EXPECT_FALSE(exists(root + L"\\a"));
        EXPECT_FALSE(exists(root + L"\\one.txt"));
        tree(root);
        EXPECT_TRUE(CefTalvoUtils::deleteDirectory(root + end, true));
        EXPECT_FALSE(exists(root));
    }
    EXPECT_FALSE(CefTalvoUtils::deleteDirectory(root, true)) << "a missing folder";
    EXPECT_FALSE(CefTalvoUtils::deleteDirectory(L"", true));
}

TEST(CefTalvoUtils, AFileThatCannotGoStaysAndTheCallStillSucceeds)
{
    std::wstring root = base();
    tree(root);
    file(root + L"\\a\\locked.txt");
    HANDLE held =
        CreateFileW((root + L"\\a\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CefTalvoUtils::deleteDirectory(root, true));
    EXPECT_TRUE(exists(root + L"\\a\\locked.txt"));
    EXPECT_FALSE(exists(root + L"\\one.txt"));
    CloseHandle(held);
    EXPECT_TRUE(CefTalvoUtils::deleteDirectory(root, true));
    EXPECT_FALSE(exists(root));
}
