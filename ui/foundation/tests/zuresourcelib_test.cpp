#include "zuresourcelib.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

// Generated from tests/embedded by the build.
bool zuRegisterFixtureTable();

namespace
{
const char* const kThemeNames[] = {
    "btn_4word_hover.png",
    "btn_4word_normal.png",
    "btn_4word_pushed.png",
    "button_disable.png",
    "button_focus.png",
    "button_hover.png",
    "button_normal.png",
    "button_pressdown.png",
    "checkbox_default_disable.png",
    "checkbox_default_hover.png",
    "checkbox_default_normal.png",
    "checkbox_default_pressdown.png",
    "checkbox_selected_disable.png",
    "checkbox_selected_hover.png",
    "checkbox_selected_normal.png",
    "checkbox_selected_pressdown.png",
    "checkbox_normal.png",
    "checkbox_selected.png",
    "close_down.png",
    "close_hover.png",
    "close_normal.png",
    "edit_disable.png",
    "edit_focus.png",
    "edit_hover.png",
    "edit_normal.png",
    "edit_pressdown.png",
    "head.png",
    "icon_background_hover.png",
    "icon_background_pressdown.png",
    "icon_notice.png",
    "mask_dialog.png",
    "mask_mainframe.png",
    "mask_popup.png",
    "max_down.png",
    "max_hover.png",
    "max_normal.png",
    "min_down.png",
    "min_hover.png",
    "min_normal.png",
    "restore_down.png",
    "restore_hover.png",
    "restore_normal.png",
    "shadow.png",
    "icon.png",
    "slider_hover.png",
    "scroll_bk.png",
    "slider_pressdown.png",
    "slider_normal.png",
};

std::string bytesOf(const ZuByteArray& bytes)
{
    return std::string(bytes.data(), bytes.length());
}

/// The fixture file as it lies on disk, read with the C++ library.
std::string diskFile(const char* name)
{
    std::ifstream in(std::string("Z:") + ZU_TEST_SOURCE_DIR + "/embedded/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ZuByteArray load(const char* url)
{
    return zuLoadResourceBytes(ZuUrl(url));
}

TEST(ZuResourceLibTest, EmbeddedTableRoundTripsByteForByte)
{
    EXPECT_TRUE(load("dll:///fixture/all_bytes.bin").isNull()); // not published yet
    ASSERT_TRUE(zuRegisterFixtureTable());
    for (const char* name : {"all_bytes.bin", "sub/readme.txt", "z_last.bin"})
    {
        const std::string disk = diskFile(name);
        ASSERT_FALSE(disk.empty()) << name;
        EXPECT_EQ(bytesOf(load((std::string("dll:///fixture/") + name).c_str())), disk) << name;
    }
    // The empty file is skipped, and the file after it still starts at the right offset (checked above).
    EXPECT_TRUE(load("dll:///fixture/empty.txt").isNull());
    for (const char* missing :
         {"dll:///fixture/absent.bin", "dll:///fixture/ALL_BYTES.BIN", "DLL:///fixture/all_bytes.bin",
          "dll:///fixture", "nomapping:///fixture/all_bytes.bin", "fixture:all_bytes.bin"})
        EXPECT_TRUE(load(missing).isNull()) << missing;
}

TEST(ZuResourceLibTest, StoredBytesAreSharedAndReplaced)
{
    zuRegisterFixtureTable();
    const ZuByteArray a = load("dll:///fixture/z_last.bin");
    const ZuByteArray b = load("dll:///fixture/z_last.bin");
    EXPECT_EQ(a.block(), b.block()); // copied once at registration, shared afterwards

    const char* const names[] = {"fixture/z_last.bin"};
    const unsigned char blob[] = {'n', 'e', 'w'};
    const int sizes[] = {3};
    EXPECT_TRUE(ZuResourceMappingDLL::registerTable(1, names, blob, sizes));
    EXPECT_EQ(bytesOf(load("dll:///fixture/z_last.bin")), "new");
    EXPECT_EQ(bytesOf(a), diskFile("z_last.bin")); // a handed-out copy keeps its bytes
    zuRegisterFixtureTable();
    EXPECT_EQ(bytesOf(load("dll:///fixture/z_last.bin")), diskFile("z_last.bin"));
}

TEST(ZuResourceLibTest, ThemeNeedsNoRegistration)
{
    for (const char* name : kThemeNames)
    {
        const ZuByteArray bytes = load((std::string("zugui:") + name).c_str());
        ASSERT_GT(bytes.length(), 8) << name;
        EXPECT_EQ(std::string(bytes.data(), 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
    }
    EXPECT_TRUE(load("zugui:no_such_picture.png").isNull());
}

TEST(ZuResourceLibTest, FileMappingReadsTheDiskEveryTime)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path =
        std::wstring(temp) + L"zuresource_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    auto write = [&](const char* text)
    {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done = 0;
        WriteFile(h, text, static_cast<DWORD>(strlen(text)), &done, nullptr);
        CloseHandle(h);
    };
    write("first");
    const ZuUrl url{ZuString(path.c_str())};
    EXPECT_EQ(bytesOf(ZuResourceLib::instance()->read(url)), "first");
    write("second");
    EXPECT_EQ(bytesOf(ZuResourceLib::instance()->read(url)), "second");
    DeleteFileW(path.c_str());
    EXPECT_TRUE(ZuResourceLib::instance()->read(url).isNull());

    // Bytes added under a file URL win over the disk, even when no such file exists.
    ZuResourceMapping* file = ZuResourceLib::instance()->mappingFor(ZuString(L"file"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->add(url, ZuByteArray("stored", 6)));
    EXPECT_EQ(bytesOf(ZuResourceLib::instance()->read(url)), "stored");
    EXPECT_FALSE(file->exists(url)); // exists asks the disk only
}

TEST(ZuResourceLibTest, MappingsAreRegisteredOncePerScheme)
{
    ZuResourceLib* lib = ZuResourceLib::instance();
    ZuResourceMapping* dll = lib->mappingFor(ZuString(L"dll"));
    ASSERT_NE(dll, nullptr);
    EXPECT_TRUE(zuIsKindOf<ZuResourceMappingDLL>(dll));
    EXPECT_TRUE(zuIsKindOf<ZuResourceMappingFile>(lib->mappingFor(ZuString(L"file"))));
    EXPECT_EQ(lib->mappingFor(ZuString(L"DLL")), nullptr);
    EXPECT_FALSE(lib->registerMapping(ZuString(L"dll"), ZuResourceMappingFile::staticRttiClass()));
    EXPECT_EQ(lib->mappingFor(ZuString(L"dll")), dll);
    EXPECT_FALSE(lib->registerMapping(ZuString(L"mem"), nullptr));
    EXPECT_FALSE(lib->registerMapping(ZuString(L"mem"), ZuResourceLib::staticRttiClass()));
    EXPECT_TRUE(lib->registerMapping(ZuString(L"mem"), ZuResourceMappingDLL::staticRttiClass()));
    EXPECT_NE(lib->mappingFor(ZuString(L"mem")), nullptr);
}
} // namespace
