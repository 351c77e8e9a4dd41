// The wizard's rules that the end-to-end runs cannot reach one by one: the options list table, the progress bar
// that never moves back, the pages' close rules, the finish actions per option type, the browse proposal. The
// window is real (built from the embedded pictures); the control is a recording fake.
#include "installerresources.h"
#include "isetupcontrol.h"
#include "setupmessages.h"
#include "talvocheckwindow.h"
#include "talvomainwindow.h"
#include "zuapplication.h"
#include "zucheckbox.h"
#include "zudrawableitems.h"
#include "zumessagebox.h"
#include "zugraphicsview.h"
#include "zumouseevents.h"
#include "zupushbutton.h"
#include "zuscrollarea.h"
#include "zuimage.h"
#include "zuprogressbar.h"
#include "zuresourcelib.h"
#include "zusimpleedit.h"
#include "zutextdocument.h"
#include "zuwidgetevents.h"
#include "zuwinevents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct RecordingControl : ISetupControl
{
    std::vector<std::wstring> calls;
    void restartCheck() override {}
    void stopCheck() override {}
    void setSetupPath(const std::wstring& path) override { calls.push_back(L"setSetupPath " + path); }
    void forceQuit() override { calls.push_back(L"forceQuit"); }
    void startDecompress(bool) override { calls.push_back(L"startDecompress"); }
    void stopDecompress() override { calls.push_back(L"stopDecompress"); }
    void quit() override { calls.push_back(L"quit"); }
    void runTalvo() override { calls.push_back(L"runTalvo"); }
    void setAutoRun() override { calls.push_back(L"setAutoRun"); }
    void viewReleaseNote() override { calls.push_back(L"viewReleaseNote"); }
    void collectKestrova() override {}
    void openHomePage() override {}
    void openAndCollectUrl(const std::wstring& url, const std::wstring& name, const std::wstring& fav) override
    {
        calls.push_back(L"openAndCollectUrl " + url + L"|" + name + L"|" + fav);
    }
    void downloadNRunADExe(const std::wstring& ids) override { calls.push_back(L"downloadNRunADExe " + ids); }
    void getChannel(std::wstring& channel) override { channel = L"FromTest"; }
};

class Wizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerInstallerResources();
        window = new TalvoMainWindow();
        window->setControl(&control);
        window->setSetupPath(L"C:\\Games\\WizardTest");
    }
    void TearDown() override { delete window; }

    void post(UINT message, WPARAM w = 0, LPARAM l = 0)
    {
        ZuWindowEvent event;
        event.setMessage(message);
        event.setWParam(w);
        event.setLParam(l);
        window->sendEventToSelf(&event);
    }
    // A click on one of the open prompt's buttons.
    void answer(int which)
    {
        ASSERT_TRUE(window->openPrompt());
        const ZuRealRect r = window->openPrompt()->button(which)->sceneRect();
        const ZuIntPoint p(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
        ZuMouseDownEvent down;
        down.setViewPoint(p);
        down.setButton(ZuMouseEvent::LeftButton);
        window->view()->sendEvent(&down);
        ZuMouseUpEvent up;
        up.setViewPoint(p);
        up.setButton(ZuMouseEvent::LeftButton);
        window->view()->sendEvent(&up);
    }
    bool apply(const std::string& json) { return window->_applyOptions(json.data(), json.size()); }
    int32_t prop(int slot, const wchar_t* name) { return window->_optionCheckBox(slot)->property(ZuString(name)).toInt(); }
    // From page 0 through the (fake) extraction to the finish page.
    void toFinishPage()
    {
        window->onNextClicked();
        ASSERT_EQ(window->pageIndex(), 1);
        post(MSG_DECOMPRESS_FINISH);
        ASSERT_EQ(window->pageIndex(), 2);
    }

    ZuApplication application;
    RecordingControl control;
    TalvoMainWindow* window = nullptr;
};

TEST(InstallerResources, SetupUrlsReachTheTablesAndUnknownNamesGiveNullImages)
{
    ZuApplication application; // images are decoded through GDI+, which the application starts
    registerInstallerResources();
    registerInstallerResources(); // again: the same bytes under the same names
    const ZuByteArray title = zuLoadResourceBytes(ZuUrl("setup:title.png"));
    EXPECT_GT(title.length(), 8);
    EXPECT_EQ(std::string(title.data() + 1, 3), "PNG");
    EXPECT_EQ(ZuImage::load(ZuUrl("setup:title.png")).size().width, 35);
    EXPECT_EQ(ZuImage::load(ZuUrl("setup:install_normal.png")).size().height, 163);
    const ZuByteArray licence = zuLoadResourceBytes(ZuUrl("setup:licence_zh-CN.txt"));
    EXPECT_GT(licence.length(), 1000);
    EXPECT_TRUE(ZuImage::load(ZuUrl("setup:silence_install_finished_bkg.png")).isNull());
}

TEST_F(Wizard, OptionsListFillsTheSlotsInOrder)
{
    // Seven items: the first five fill the slots, numbers as strings or numbers alike.
    std::string seven = "[";
    for (int i = 0; i < 7; ++i)
        seven += std::string(i ? "," : "") + "{\"id\":" + (i % 2 ? "\"" + std::to_string(10 + i) + "\"" : std::to_string(10 + i)) +
                 ",\"name\":\"opt" + std::to_string(i) + "\",\"type\":\"1\",\"isfavor\":1,\"isopen\":\"0\",\"ischeck\":" +
                 (i == 1 ? "\"0\"" : i == 2 ? "0" : "7") + ",\"url\":\"http://x/" + std::to_string(i) + "\"}";
    seven += "]";
    ASSERT_TRUE(apply(seven));
    for (int i = 0; i < 5; ++i)
    {
        ZuCheckBox* slot = window->_optionCheckBox(i);
        EXPECT_TRUE(slot->isVisible());
        EXPECT_EQ(prop(i, L"id"), 10 + i);
        EXPECT_EQ(prop(i, L"type"), 1);
        EXPECT_EQ(prop(i, L"isfavor"), 1);
        EXPECT_EQ(prop(i, L"isopen"), 0);
        EXPECT_EQ(slot->textItem()->text(), ZuString((L"opt" + std::to_wstring(i)).c_str()));
        EXPECT_EQ(slot->isChecked(), i != 1 && i != 2) << "ischeck \"0\" and 0 start unchecked, 7 checked";
    }
    EXPECT_EQ(window->_optionCheckBox(5), nullptr);
    EXPECT_EQ(window->_optionCheckBox(-1), nullptr);
}

TEST_F(Wizard, ShortOrBadListsLeaveTheOtherSlotsAsBuilt)
{
    EXPECT_EQ(prop(0, L"id"), 2);
    EXPECT_FALSE(apply("<html>not a list</html>"));
    EXPECT_FALSE(apply("{\"id\":1"));
    EXPECT_TRUE(apply("[]"));
    EXPECT_EQ(prop(0, L"id"), 2) << "slot 0 keeps its build-time id";
    EXPECT_EQ(prop(0, L"type"), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(window->_optionCheckBox(i)->isVisible());

    // Two items, the second not an object: it still fills its slot, with empty texts and zeros.
    ASSERT_TRUE(apply("[{\"id\":\"5\",\"name\":\"a\",\"type\":2,\"ischeck\":1},42]"));
    EXPECT_EQ(prop(0, L"id"), 5);
    EXPECT_EQ(prop(0, L"type"), 2);
    EXPECT_TRUE(window->_optionCheckBox(1)->isVisible());
    EXPECT_EQ(prop(1, L"id"), 0);
    EXPECT_FALSE(window->_optionCheckBox(1)->isChecked());
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(window->_optionCheckBox(i)->isVisible());
}

TEST_F(Wizard, ProgressNeverMovesBackAndTheFinishFillsIt)
{
    window->onNextClicked();
    ASSERT_EQ(window->pageIndex(), 1);
    EXPECT_EQ(control.calls, (std::vector<std::wstring>{L"setSetupPath C:\\Games\\WizardTest", L"startDecompress"}));
    ZuProgressBar* bar = window->progressBar();
    post(MSG_DECOMPRESS_PROGRESS, 50, 100);
    EXPECT_DOUBLE_EQ(bar->value(), 0.45);
    post(MSG_DECOMPRESS_PROGRESS, 10, 100);
    EXPECT_DOUBLE_EQ(bar->value(), 0.45) << "a lower notice is ignored";
    post(MSG_DECOMPRESS_PROGRESS, 100, 100);
    EXPECT_DOUBLE_EQ(bar->value(), 0.9) << "notices reach at most 0.9";
    post(MSG_DECOMPRESS_PROGRESS, 5, 0);
    EXPECT_DOUBLE_EQ(bar->value(), 0.9) << "a notice without items changes nothing";
    for (int i = 0; i < 100; ++i)
        window->onProgressTick();
    EXPECT_DOUBLE_EQ(bar->value(), 1.0) << "the creep stops at the maximum";
    post(MSG_DECOMPRESS_FINISH);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(window->pageIndex(), 2);
    EXPECT_EQ(window->height(), TalvoMainWindow::kExpandedHeight);
}

TEST_F(Wizard, AgreementCustomAreaAndClosingFollowThePage)
{
    EXPECT_TRUE(window->installButton()->isEnabled());
    window->agreementBox()->setChecked(false);
    EXPECT_FALSE(window->installButton()->isEnabled());
    EXPECT_TRUE(window->installButton()->background()->frameState() & ZuGraphicsFrameItem::Disabled);
    window->onNextClicked();
    EXPECT_EQ(window->pageIndex(), 0) << "no install while the licence is not accepted";
    window->agreementBox()->setChecked(true);
    EXPECT_TRUE(window->installButton()->isEnabled());

    window->onCustomizeClicked(nullptr, nullptr);
    EXPECT_EQ(window->height(), TalvoMainWindow::kExpandedHeight);
    EXPECT_TRUE(window->customArea()->isVisible());
    window->onCustomizeClicked(nullptr, nullptr);
    EXPECT_EQ(window->height(), TalvoMainWindow::kCollapsedHeight);
    EXPECT_FALSE(window->customArea()->isVisible());
    window->_showLicence();
    // The wheel over the licence scrolls it down and back, never past its start.
    ZuScrollArea* licence = window->licenceArea();
    ASSERT_TRUE(licence && licence->contentItem());
    ASSERT_TRUE(licence->verticalBar()) << "the licence is longer than its frame";
    // The column spans the area less its margins (12 left, 10 right): the page's 522 less the frame's 30 on
    // each side, 3 wider on the right, less 22; the text is wrapped to that width.
    ZuGraphicsItem* column = licence->contentItem();
    EXPECT_DOUBLE_EQ(licence->width(), 522 - 60 + 3);
    EXPECT_DOUBLE_EQ(column->width(), licence->width() - 22);
    ZuGraphicsSimpleTextItem* licenceText = nullptr;
    const ZuSharedVector<ZuGraphicsItem*>& items = column->children();
    for (int i = 0; i < items.count(); ++i)
        if (items.at(i)->accessibleName() == ZuString(L"licenceText"))
            licenceText = static_cast<ZuGraphicsSimpleTextItem*>(items.at(i));
    ASSERT_TRUE(licenceText);
    const ZuRealRect wrapped = licenceText->font().measureText(licenceText->text(), column->width());
    EXPECT_DOUBLE_EQ(licenceText->width(), wrapped.width);
    EXPECT_DOUBLE_EQ(licenceText->height(), wrapped.height);
    const double start = licence->contentItem()->y();
    for (double delta : {-120.0, -120.0, 120.0, 120.0, 120.0})
    {
        ZuMouseWheelEvent wheel;
        wheel.setDelta(delta);
        licence->sendEventToSelf(&wheel);
        if (delta < 0)
        {
            EXPECT_LT(licence->contentItem()->y(), start);
        }
    }
    EXPECT_EQ(licence->contentItem()->y(), start);
    window->_hideLicence();
    EXPECT_TRUE(window->customArea()->isVisible()) << "the licence's OK shows the area at any height";

    // The system close asks on page 0 only.
    ZuWinSysCommandEvent close;
    close.setWParam(SC_CLOSE);
    window->onSysCommand(nullptr, &close);
    EXPECT_TRUE(close.isAccepted());
    ASSERT_TRUE(window->openPrompt());
    EXPECT_EQ(window->openPrompt()->messageTextItem()->text(), ZuString(L"您确定要退出安装吗？"));
    answer(ZuMessageBox::CancelButton);
    EXPECT_FALSE(window->openPrompt());
    window->onNextClicked();
    ZuWinSysCommandEvent again;
    again.setWParam(SC_CLOSE);
    window->onSysCommand(nullptr, &again);
    EXPECT_TRUE(again.isAccepted()) << "the native window does not close on page 1";
    EXPECT_FALSE(window->openPrompt());
}

TEST_F(Wizard, RunningClientPromptContinuesWithOkAndFailureNoticeOffersOnlyOk)
{
    window->onNextClicked();
    ASSERT_EQ(window->pageIndex(), 1);
    post(MSG_TALVO_RUNNING);
    ASSERT_TRUE(window->openPrompt());
    EXPECT_EQ(window->openPrompt()->button(ZuMessageBox::OkButton)->textItem()->text(), ZuString(L"继续"));
    EXPECT_EQ(window->openPrompt()->button(ZuMessageBox::CancelButton)->textItem()->text(), ZuString(L"取消"));
    answer(ZuMessageBox::OkButton);
    EXPECT_FALSE(window->openPrompt());
    EXPECT_EQ(control.calls.back(), L"forceQuit") << "OK goes on with the install, it does not stop it";

    window->_showQuitPrompt(false);
    ASSERT_TRUE(window->openPrompt());
    EXPECT_EQ(window->openPrompt()->messageTextItem()->text(), ZuString(L"解压文件失败"));
    EXPECT_FALSE(window->openPrompt()->button(ZuMessageBox::CancelButton)->isVisible());
    EXPECT_FALSE(window->openPrompt()->button(ZuMessageBox::CloseButton)->isEnabled());
}

TEST_F(Wizard, RefusedFoldersShowThePathPromptAndStartNothing)
{
    for (const wchar_t* path : {L"C:\\windows", L"relative\\talvo", L"C:\\a*b", L"C:\\CON\\x", L"C:\\Program Files"})
    {
        window->pathEdit()->document()->clear();
        window->pathEdit()->document()->insertText(ZuString(path));
        window->onNextClicked();
        EXPECT_EQ(window->pageIndex(), 0) << path;
        ASSERT_TRUE(window->openPrompt()) << path;
        EXPECT_EQ(window->openPrompt()->messageTextItem()->text(), ZuString(L"安装路径不存在，请您重新选择。"));
        EXPECT_FALSE(window->openPrompt()->button(ZuMessageBox::OkButton)->isVisible());
        answer(ZuMessageBox::CancelButton);
        EXPECT_FALSE(window->openPrompt()) << path;
    }
    EXPECT_TRUE(control.calls.empty());
    EXPECT_EQ(window->setupPath(), L"C:\\Program Files") << "the edit's text is the setup path";
}

TEST_F(Wizard, FinishActsOnEachCheckedOptionByType)
{
    ASSERT_TRUE(apply("[{\"id\":7,\"name\":\"Forum\",\"type\":1,\"isfavor\":1,\"isopen\":1,\"ischeck\":1,\"url\":\"http://f/\"},"
                      "{\"id\":12,\"type\":2,\"ischeck\":1},{\"id\":30,\"type\":3,\"ischeck\":1},"
                      "{\"id\":15,\"type\":2,\"ischeck\":1},{\"id\":8,\"name\":\"Quiet\",\"type\":1,\"isfavor\":0,"
                      "\"isopen\":0,\"ischeck\":1,\"url\":\"http://q/\"}]"));
    toFinishPage();
    control.calls.clear();
    window->autorunBox()->setChecked(false);
    window->onFinishClicked(nullptr, nullptr);
    EXPECT_EQ(control.calls, (std::vector<std::wstring>{
                                 L"viewReleaseNote", L"runTalvo", L"openAndCollectUrl http://f/|Forum|http://f/",
                                 L"openAndCollectUrl ||", L"downloadNRunADExe 12|15|", L"quit"}));
}

TEST(BrowsedFolder, TalvoBelowTheChosenFolder)
{
    EXPECT_EQ(TalvoMainWindow::browsedInstallPath(L"C:\\"), L"C:\\talvo");
    EXPECT_EQ(TalvoMainWindow::browsedInstallPath(L"C:\\Games"), L"C:\\Games\\talvo");
    EXPECT_EQ(TalvoMainWindow::browsedInstallPath(L""), L"");
}

} // namespace
