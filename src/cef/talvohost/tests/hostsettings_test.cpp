// The host's settings: one row per rule of the command line and h5.ini, with the line the start-up logs.
#include "hostbuildconfig.h"
#include "hostglobals.h"
#include "hostsettings.h"
#include "logcapture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace
{
struct Expected
{
    bool offScreen = true;
    int safeMode = 0;
    bool multiProcess = false;
    std::wstring performance = L"low";
    std::wstring url = TALVO_HOST_ERROR_PAGE;
    std::wstring renderMode = L"auto";
    int rgbMode = 24;
    int flash = 0;
    int captureMode = 0;
    int canDebug = 0;
    int logMode = 1;
};

struct Row
{
    const char* name;
    const wchar_t* commandLine;
    const char* ini; // h5.ini content, or null for no file
    Expected want;
};

Expected with(void (*change)(Expected&))
{
    Expected e;
    change(e);
    return e;
}

std::wstring tempIni()
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + L"hostsettings_test_" + std::to_wstring(GetCurrentProcessId()) + L".ini";
}

void writeFile(const std::wstring& path, const char* content)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, content, (DWORD)strlen(content), &n, nullptr);
    CloseHandle(h);
}

const wchar_t* kExe = L"\"C:\\Program Files\\talvo\\talvohost.exe\"";
} // namespace

TEST(HostSettings, ReadsEverySwitchAndKeyByItsRule)
{
    const Row rows[] = {
        {"no file: defaults", kExe, nullptr, Expected()},
        {"empty file: defaults", kExe, "", Expected()},
        {"render GL lower-cased", kExe, "[cfg]\r\nrender=GL\r\n",
         with([](Expected& e) { e.renderMode = L"gl"; })},
        {"render Dx", kExe, "[cfg]\r\nrender=Dx\r\n", with([](Expected& e) { e.renderMode = L"dx"; })},
        {"render gdi", kExe, "[cfg]\r\nrender=gdi\r\n", with([](Expected& e) { e.renderMode = L"gdi"; })},
        {"render opengl is not known", kExe, "[cfg]\r\nrender=opengl\r\n", Expected()},
        {"rgb 16 is not known", kExe, "[cfg]\r\nrgb=16\r\n", Expected()},
        {"rgb 12", kExe, "[cfg]\r\nrgb=12\r\n", with([](Expected& e) { e.rgbMode = 12; })},
        {"rgb 32", kExe, "[cfg]\r\nrgb=32\r\n", with([](Expected& e) { e.rgbMode = 32; })},
        {"webgl switch beats the key", L"talvohost.exe -enable-webgl", "[cfg]\r\nperformance=low\r\n",
         with([](Expected& e) { e.performance = L"high"; })},
        {"performance HIGH lower-cased", kExe, "[cfg]\r\nperformance=HIGH\r\n",
         with([](Expected& e) { e.performance = L"high"; })},
        {"performance kept as written", kExe, "[cfg]\r\nperformance=Medium\r\n",
         with([](Expected& e) { e.performance = L"medium"; })},
        {"switches are case-sensitive", L"talvohost.exe -Enable-WebGL -MULTIPROCESS", nullptr, Expected()},
        {"offscreen 2 turns it off", kExe, "[cfg]\r\noffscreen=2\r\n",
         with([](Expected& e) { e.offScreen = false; })},
        {"offscreen 0", kExe, "[cfg]\r\noffscreen=0\r\n", with([](Expected& e) { e.offScreen = false; })},
        {"disable switch beats offscreen 1", L"talvohost.exe -disable-off-screen", "[cfg]\r\noffscreen=1\r\n",
         with([](Expected& e) { e.offScreen = false; })},
        {"main exactly error.html: built-in page", kExe, "[urlfile]\r\nmain=error.html\r\n", Expected()},
        {"main Error.html is an address", kExe, "[urlfile]\r\nmain=Error.html\r\n",
         with([](Expected& e) { e.url = L"Error.html"; })},
        {"main address", kExe, "[urlfile]\r\nmain=https://pages.test/h5/index.html\r\n",
         with([](Expected& e) { e.url = L"https://pages.test/h5/index.html"; })},
        {"switch inside a path still counts", L"\"C:\\x-multiprocess-y\\talvohost.exe\"", nullptr,
         with([](Expected& e) { e.multiProcess = true; })},
        {"multiprocess 1", kExe, "[cfg]\r\nmultiprocess=1\r\n",
         with([](Expected& e) { e.multiProcess = true; })},
        {"multiprocess 2 is not 1", kExe, "[cfg]\r\nmultiprocess=2\r\n", Expected()},
        {"safety switch gives 1 whatever the key", L"talvohost.exe -enable-safety", "[cfg]\r\nsafemode=7\r\n",
         with([](Expected& e) { e.safeMode = 1; })},
        {"safemode key as written", kExe, "[cfg]\r\nsafemode=5\r\n",
         with([](Expected& e) { e.safeMode = 5; })},
        {"the other numbers", kExe, "[cfg]\r\nflash=1\r\ncapturemode=3\r\ncandebug=1\r\nlog=0\r\n",
         with(
             [](Expected& e)
             {
                 e.flash = 1;
                 e.captureMode = 3;
                 e.canDebug = 1;
                 e.logMode = 0;
             })},
        {"keys of another section are not read", kExe, "[other]\r\nrender=gl\r\nrgb=12\r\n", Expected()},
    };
    std::wstring ini = tempIni();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        DeleteFileW(ini.c_str());
        if (row.ini)
            writeFile(ini, row.ini);
        resetHostSettings();
        g_deviceScale = 3.0f;
        readHostSettings(row.commandLine, ini);
        EXPECT_EQ(g_offScreen, row.want.offScreen);
        EXPECT_EQ(g_safeMode, row.want.safeMode);
        EXPECT_EQ(g_multiProcess, row.want.multiProcess);
        EXPECT_EQ(g_performance, row.want.performance);
        EXPECT_EQ(g_url, row.want.url);
        EXPECT_EQ(g_renderMode, row.want.renderMode);
        EXPECT_EQ(g_rgbMode, row.want.rgbMode);
        EXPECT_EQ(g_flash, row.want.flash);
        EXPECT_EQ(g_captureMode, row.want.captureMode);
        EXPECT_EQ(g_canDebug, row.want.canDebug);
        EXPECT_EQ(g_logMode, row.want.logMode);
        EXPECT_EQ(g_deviceScale, 1.0f);
    }
    DeleteFileW(ini.c_str());
}

TEST(HostSettings, LogsTheResultAndTheDeviceScale)
{
    std::wstring ini = tempIni();
    writeFile(ini, "[cfg]\r\nrender=GL\r\nrgb=32\r\nlog=0\r\ncandebug=1\r\ndevicescale=0\r\n"
                   "[urlfile]\r\nmain=https://pages.test/index.html?ticket=T0PSECRET\r\n");
    {
        LogCapture capture;
        resetHostSettings();
        readHostSettings(L"talvohost.exe -enable-safety", ini);
        EXPECT_EQ(
            capture.tagged(),
            std::vector<std::wstring>{L"CEFAPP|g_url=https://pages.test/index.html?*** g_performance=low "
                                      L"g_renderMode=gl g_rgbMode=32 g_logMode=0 g_canDebug=1 g_safeMode=1"});
        EXPECT_EQ(g_deviceScale, 1.0f);
    }
    writeFile(ini, "[cfg]\r\ndevicescale=1\r\n");
    {
        LogCapture capture;
        resetHostSettings();
        readHostSettings(L"talvohost.exe", ini);
        HDC screen = GetDC(nullptr);
        float want = (float)(GetDeviceCaps(screen, LOGPIXELSX) / 96.0);
        ReleaseDC(nullptr, screen);
        EXPECT_EQ(g_deviceScale, want);
        wchar_t line[64];
        swprintf(line, 64, L"CEFHOST|GetDeviceScaleFactor = %0.6f", (double)want);
        ASSERT_EQ(capture.tagged().size(), 2u);
        EXPECT_EQ(capture.tagged()[1], line);
    }
    DeleteFileW(ini.c_str());
}
