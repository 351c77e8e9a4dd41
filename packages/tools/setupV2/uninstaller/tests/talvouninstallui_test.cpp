// The UI bridge: reports made on worker threads reach the windows as posted messages, with their effects.
#include "talvouninstallui.h"

#include "iuninstallcontrol.h"
#include "setuplogreader.h"
#include "uninstmainwindow.h"
#include "uninstpromptwindow.h"
#include "zuapplication.h"
#include "zudrawableitems.h"
#include "zuprogressbar.h"
#include "zumouseevents.h"
#include "zupushbutton.h"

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

std::wstring textOf(ZuPushButton* button)
{
    ZuGraphicsSimpleTextItem* text = button->textItem();
    return text ? std::wstring(text->text().data(), size_t(text->text().length())) : std::wstring();
}

// A click as the button's widget handler reports it to the window.
void click(ZuPushButton* button)
{
    ZuMouseClickedEvent event(button);
    button->sendEventToSelf(&event);
}

// The uninstaller's windows are framework classes under the names the setup windows share, with one id.
TEST(UninstallUI, WindowClassesUnderTheirFrameworkNames)
{
    struct Row
    {
        const ZuRttiClass* record;
        const wchar_t* name;
    };
    for (const Row& row : {Row{UninstMainWindow::staticRttiClass(), L"TalvoMainWindow"},
                           Row{UninstPromptWindow::staticRttiClass(), L"TalvoPromptWindow"}})
    {
        ASSERT_NE(row.record, nullptr);
        EXPECT_EQ(row.record->className(), ZuString(row.name));
        EXPECT_EQ(row.record->classId(), int32_t('TCWW'));
        EXPECT_EQ(row.record->parentClass(), ZuFrameWindow::staticRttiClass());
    }
    // The id is shared: by name, only the first of them whose record was made is found.
    const ZuRttiClass* main = ZuClassRegistry::instance()->findByName(ZuString(L"TalvoMainWindow"));
    const ZuRttiClass* prompt = ZuClassRegistry::instance()->findByName(ZuString(L"TalvoPromptWindow"));
    EXPECT_TRUE((main == UninstMainWindow::staticRttiClass()) != (prompt == UninstPromptWindow::staticRttiClass()));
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
    EXPECT_EQ(textOf(ui.promptWindow()->okButton()), L"确定");
    EXPECT_TRUE(ui.promptWindow()->confirmGroup()->isVisible());
    EXPECT_FALSE(ui.promptWindow()->retryGroup()->isVisible());
    EXPECT_EQ(application.windows().size(), 1);

    click(ui.promptWindow()->okButton());
    EXPECT_FALSE(IsWindowVisible(prompt)) << "OK hides the prompt while the check runs";
    EXPECT_EQ(control.checks, 1);

    ASSERT_TRUE(
        reportAndServe([&] { ui.onShowRetryUI(); }, [&] { return IsWindowVisible(prompt) != FALSE; }));
    EXPECT_EQ(ui.promptWindow()->mode(), PromptMode::Retry);
    EXPECT_EQ(textOf(ui.promptWindow()->okButton()), L"重试");
    EXPECT_TRUE(ui.promptWindow()->retryGroup()->isVisible());
    EXPECT_FALSE(ui.promptWindow()->confirmGroup()->isVisible());
    click(ui.promptWindow()->okButton());
    EXPECT_EQ(control.checks, 2);

    ASSERT_TRUE(
        reportAndServe([&] { ui.onClosePrompt(); }, [&] { return !ui.promptWindow()->nativeHandle(); }));
    EXPECT_TRUE(application.windows().isEmpty());
    EXPECT_EQ(application.exec(), 0) << "with no window open the loop ends at once";
}

// The notices only tell: another setup program is at work (shown as the window's first face, or after OK when
// another uninstaller kept the copies folder), or the uninstaller's copy could not be made or started (the
// prompt, after OK, shows it in place of closing). Each has its own text, nothing to cancel, and its OK only
// closes it: no check is started.
TEST(UninstallUI, NoticesTellAndClose)
{
    const struct
    {
        PromptMode mode;
        bool afterOk;
    } cases[] = {{PromptMode::Busy, false}, {PromptMode::CopyFailed, true}, {PromptMode::Busy, true}};
    for (const auto& c : cases)
    {
        const PromptMode mode = c.mode;
        SCOPED_TRACE(c.afterOk ? "after OK" : "first face");
        ZuApplication application;
        CountingControl control;
        TalvoUninstallUI ui;
        ui.setControl(&control);
        if (!c.afterOk)
        {
            ASSERT_TRUE(ui.showBusyUI());
        }
        else
        {
            ASSERT_TRUE(ui.showPromptUI());
            click(ui.promptWindow()->okButton());
            ASSERT_EQ(control.checks, 1);
            HWND prompt = ui.promptWindow()->nativeHandle();
            ASSERT_TRUE(reportAndServe([&] { ui.onShowCopyFailedUI(mode == PromptMode::Busy); },
                                       [&] { return IsWindowVisible(prompt) != FALSE; }));
            control.checks = 0;
        }
        UninstPromptWindow* window = ui.promptWindow();
        ASSERT_TRUE(window->nativeHandle());
        EXPECT_EQ(window->mode(), mode);
        EXPECT_TRUE(IsWindowVisible(window->nativeHandle()));
        EXPECT_EQ(window->busyGroup()->isVisible(), mode == PromptMode::Busy);
        EXPECT_EQ(window->copyFailedGroup()->isVisible(), mode == PromptMode::CopyFailed);
        EXPECT_FALSE(window->confirmGroup()->isVisible());
        EXPECT_FALSE(window->retryGroup()->isVisible());
        EXPECT_FALSE(window->cancelButton()->isVisible()) << "a notice has nothing to cancel";
        EXPECT_TRUE(window->okButton()->isVisible());
        EXPECT_EQ(textOf(window->okButton()), L"确定");

        click(window->okButton());
        EXPECT_EQ(control.checks, 0) << "OK on a notice starts nothing";
        ASSERT_TRUE(talvotest::pumpUntil([&] { return !window->nativeHandle(); }, "the notice closes"));
        EXPECT_TRUE(application.windows().isEmpty());
    }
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
    SendMessageW(window->nativeHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    click(window->closeButton());
    click(window->okButton());
    EXPECT_TRUE(window->nativeHandle()) << "the window cannot be closed before the end";

    ASSERT_TRUE(
        reportAndServe([&] { ui.onProgress(L"c", 300, 200); }, [&] { return window->value() >= 1.0; }));
    EXPECT_EQ(window->value(), 1.0);
    ASSERT_TRUE(reportAndServe([&] { ui.onFinished(0, L""); }, [&] { return window->finished(); }));
    EXPECT_TRUE(window->okButton()->isEnabled() && window->okButton()->isVisible());
    EXPECT_FALSE(window->progressBar()->isVisible());
    EXPECT_EQ(window->outcome(), 0);
    EXPECT_FALSE(window->outcomeText()->isVisible()) << "a complete run has nothing to tell";
    EXPECT_EQ(log.count(L"Clean finish, stop timer."), 1);

    click(window->okButton());
    ASSERT_TRUE(talvotest::pumpUntil([&] { return !window->nativeHandle(); }, "the window closes"));
    EXPECT_TRUE(application.windows().isEmpty());
    // Reports after the window is gone are dropped.
    ui.onProgress(L"d", 1, 200);
    ui.onFinished(2, L"left");
}

// A refused or incomplete run ends with its outcome and the text of what was left, not with the done picture.
TEST(UninstallUI, TheEndFollowsTheOutcome)
{
    for (int outcome : {1, 2})
    {
        ZuApplication application;
        TalvoUninstallUI ui;
        ui.showUninstallUI();
        UninstMainWindow* window = ui.progressWindow();
        const std::wstring detail = L"卸载未完成，以下内容未能删除：\nC:\\Games\\TalvoT\\\nnotes.txt";
        ASSERT_TRUE(reportAndServe([&] { ui.onFinished(outcome, detail); }, [&] { return window->finished(); }));
        EXPECT_EQ(window->outcome(), outcome);
        ASSERT_TRUE(window->outcomeText()->isVisible());
        const ZuString shown = window->outcomeText()->text();
        EXPECT_EQ(std::wstring(shown.data(), size_t(shown.length())), detail);
        EXPECT_TRUE(window->okButton()->isEnabled() && window->okButton()->isVisible()) << "the user can close it";
    }
}

} // namespace
