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

TEST(CefTalvoUtils, AnEntryThatStaysMakesTheCallAFailure)
{
    // What can go goes; what stays (an open file, a read-only file) is answered as a failure, with or without
    // the folder itself, and the folder stays with it. The file stays in the folder emptied itself (where no
    // folder's removal fails after it to tell) or in a folder below it.
    struct Case
    {
        const char* what;
        DWORD attributes;
        bool holdOpen;
    };
    const Case cases[] = {{"an open file", FILE_ATTRIBUTE_NORMAL, true},
                          {"a read-only file", FILE_ATTRIBUTE_READONLY, false}};
    std::wstring root = base();
    for (const Case& c : cases)
        for (const wchar_t* where : {L"\\stays.txt", L"\\a\\stays.txt"})
            for (bool removeSelf : {false, true})
            {
                tree(root);
                const std::wstring stays = root + where;
                file(stays, c.attributes);
                HANDLE held = c.holdOpen
                                  ? CreateFileW(stays.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                  : INVALID_HANDLE_VALUE;
                ASSERT_EQ(held != INVALID_HANDLE_VALUE, c.holdOpen) << c.what;
                EXPECT_FALSE(CefTalvoUtils::deleteDirectory(root, removeSelf))
                    << c.what << " at " << where << " removeSelf=" << removeSelf;
                EXPECT_TRUE(exists(stays)) << c.what;
                EXPECT_TRUE(exists(root)) << c.what;
                EXPECT_FALSE(exists(root + L"\\one.txt") || exists(root + L"\\a\\b")) << c.what;
                if (held != INVALID_HANDLE_VALUE)
                    CloseHandle(held);
                SetFileAttributesW(stays.c_str(), FILE_ATTRIBUTE_NORMAL);
                EXPECT_TRUE(CefTalvoUtils::deleteDirectory(root, true)) << c.what;
                EXPECT_FALSE(exists(root)) << c.what;
            }
}
