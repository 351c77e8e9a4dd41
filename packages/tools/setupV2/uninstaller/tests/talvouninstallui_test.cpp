// The UI bridge: reports made on worker threads reach the windows as posted messages, with their effects.
#include "talvouninstallui.h"

#include "iuninstallcontrol.h"
#include "setuplogreader.h"
#include "uninstmainwindow.h"
#include "uninstpromptwindow.h"
#include "zuapplication.h"

#include "talvotest/wait.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

struct CountingControl : IUninstallControl
{
    int checks = 0;
    void startCheck() override { ++checks; }
};

// Runs `report` on a worker thread, then serves the UI thread's queue until `done` holds.
template <typename Report, typename Done> bool reportAndServe(Report report, Done done)
{
    std::thread(report).join();
    return talvotest::pumpUntil(done, "the report's effect on the window");
}

// Every message posted to this thread so far has been served.
bool queueServed()
{
    return HIWORD(GetQueueStatus(QS_POSTMESSAGE)) == 0;
}

std::wstring textOf(HWND window, int id)
{
    wchar_t text[256] = {};
    GetWindowTextW(GetDlgItem(window, id), text, 256);
    return text;
}

TEST(UninstallUI, PromptConfirmsRetriesAndCloses)
{
    ZuApplication application;
    CountingControl control;
    TalvoUninstallUI ui;
    ui.setControl(&control);
    ui.showPromptUI();
    HWND prompt = ui.promptWindow()->nativeHandle();
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(IsWindowVisible(prompt));
    EXPECT_EQ(textOf(prompt, IDOK), L"确定");
    EXPECT_EQ(application.windows().size(), 1);

    SendMessageW(prompt, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindowVisible(prompt)) << "OK hides the prompt while the check runs";
    EXPECT_EQ(control.checks, 1);

    ASSERT_TRUE(
        reportAndServe([&] { ui.onShowRetryUI(); }, [&] { return IsWindowVisible(prompt) != FALSE; }));
    EXPECT_EQ(ui.promptWindow()->mode(), 1);
    EXPECT_EQ(textOf(prompt, IDOK), L"重试");
    SendMessageW(prompt, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(control.checks, 2);

    ASSERT_TRUE(
        reportAndServe([&] { ui.onClosePrompt(); }, [&] { return !ui.promptWindow()->nativeHandle(); }));
    EXPECT_TRUE(application.windows().isEmpty());
    EXPECT_EQ(application.exec(), 0) << "with no window open the loop ends at once";
}

TEST(UninstallUI, ProgressNeverMovesBackAndEndsFull)
{
    static SetupLogReader log(L"talvouninstallui_test.log");
    log.mark();
    ZuApplication application;
    TalvoUninstallUI ui;
    ui.showUninstallUI();
    UninstMainWindow* window = ui.progressWindow();
    ASSERT_TRUE(window->nativeHandle());

    ASSERT_TRUE(
        reportAndServe([&] { ui.onProgress(L"a", 100, 200); }, [&] { return window->value() >= 0.5; }));
    double reached = window->value();
    ASSERT_TRUE(reportAndServe([&] { ui.onProgress(L"b", 20, 200); }, queueServed));
    EXPECT_GE(window->value(), reached);
    SendMessageW(window->nativeHandle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(window->nativeHandle()) << "the window cannot be closed before the end";

    ASSERT_TRUE(
        reportAndServe([&] { ui.onProgress(L"c", 300, 200); }, [&] { return window->value() >= 1.0; }));
    EXPECT_EQ(window->value(), 1.0);
    ASSERT_TRUE(reportAndServe([&] { ui.onFinished(); }, [&] { return window->finished(); }));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window->nativeHandle(), IDOK)));
    EXPECT_EQ(log.count(L"Clean finish, stop timer."), 1);

    SendMessageW(window->nativeHandle(), WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(window->nativeHandle());
    EXPECT_TRUE(application.windows().isEmpty());
    // Reports after the window is gone are dropped.
    ui.onProgress(L"d", 1, 200);
    ui.onFinished();
}

} // namespace
