// The install model from the command line, and the bridge's posted window messages.
#include "setupmessages.h"
#include "talvosetupcontrol.h"
#include "talvosetupui.h"

#include <gtest/gtest.h>

namespace
{

TEST(TalvoSetupControl, TheCommandLineChoosesTheModelAndThePath)
{
    struct Row
    {
        const wchar_t* commandLine;
        int model;
        const wchar_t* path; // nullptr: the default folder
    } rows[] = {
        {L"setup.exe", 0, L""},
        {L"setup.exe -silence D:\\Games", 1, L"D:\\Games"},
        {L"setup.exe -silence \"D:\\My Games\\x\"", 1, L"D:\\My Games\\x"},
        {L"\"C:\\a b\\setup.exe\" -silence=D:\\G", 1, L"D:\\G"},
        {L"setup.exe -silence", 1, nullptr},
        {L"setup.exe -Silence D:\\Games", 0, L""},
        {L"setup.exe -silence -x", 1, L"-x"},
    };
    for (const Row& row : rows)
    {
        TalvoSetupControl control;
        EXPECT_EQ(control._getInstallModel(row.commandLine), row.model) << row.commandLine;
        EXPECT_EQ(control.isSilent(), row.model == 1);
        if (row.path)
        {
            EXPECT_EQ(control.setupPath(), row.path) << row.commandLine;
        }
        else
        {
            EXPECT_NE(control.setupPath().find(L"\\kestrova\\talvo"), std::wstring::npos)
                << control.setupPath();
        }
        std::wstring channel;
        control.getChannel(channel);
        EXPECT_EQ(channel, L"FromDefaultRelease"); // this test program has no resource 103
    }
}

TEST(TalvoSetupUI, WorkerReportsArePostedToTheirWindows)
{
    HWND check =
        CreateWindowExW(0, L"STATIC", L"check", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    HWND main =
        CreateWindowExW(0, L"STATIC", L"main", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    TalvoSetupUI* ui = TalvoSetupUI::instance();
    EXPECT_EQ(ui, TalvoSetupUI::instance());
    // Before the windows exist nothing is posted (a null window would post to this thread's queue).
    ui->onProgress(1, 2);
    ui->onPrepareShowMainUI(L"lost");
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 200, PM_REMOVE));

    ui->setCheckWindowHandle(check);
    ui->setMainWindowHandle(main);
    ui->onShowSetupExist();
    ui->onPrepareShowMainUI(L"D:\\Games\\");
    ui->onShowTalvoRunning();
    ui->onDecompressBegin();
    ui->onProgress(3, 307);
    ui->onDecompressFinish();
    ui->onQuitSetup();
    struct Expected
    {
        HWND window;
        UINT message;
        LPARAM lParam;
    } expected[] = {{check, 1126, 0},  {check, 1128, 0}, {main, 1129, 0}, {main, 1134, 0},
                    {main, 1131, 307}, {main, 1132, 0},  {main, 1133, 0}};
    for (const Expected& e : expected)
    {
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 200, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, e.window);
        EXPECT_EQ(msg.message, e.message);
        EXPECT_EQ(msg.lParam, e.lParam);
        if (msg.message == MSG_SHOW_MAIN_UI)
        {
            auto* path = reinterpret_cast<std::wstring*>(msg.wParam);
            EXPECT_EQ(*path, L"D:\\Games\\");
            delete path; // the receiver owns the copy
        }
        if (msg.message == MSG_DECOMPRESS_PROGRESS)
        {
            EXPECT_EQ(msg.wParam, WPARAM(3));
        }
    }
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 200, PM_REMOVE));
    TalvoSetupUI::destroyInstance();
    DestroyWindow(check);
    DestroyWindow(main);
}

} // namespace
