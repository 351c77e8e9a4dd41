#include "talvocheckwindow.h"

#include "installerresources.h"
#include "isetupcontrol.h"
#include "setupmessages.h"
#include "setupwindowkit.h"
#include "talvosetupui.h"
#include "zumouseevents.h"
#include "zuwinevents.h"

#include <windows.h>

#include <string>

ZU_IMPLEMENT_CLASS(TalvoCheckWindow, ZuFrameWindow, 'TCWW')
ZU_IMPLEMENT_CLASS(TalvoFinishedBox, ZuFrameWindow, 'TCWW')

namespace
{
const ZuColor kPromptBlue(66, 147, 210);
const ZuColor kWhite(255, 255, 255);

// The close button every installer window has at its top right.
ZuPushButton* closeButtonOf(ZuGraphicsItem* window)
{
    ZuPushButton* close =
        setupkit::imageButton(window, "setup:normal_close.png", "setup:hover_close.png", "setup:press_close.png");
    close->setAccessibleName(ZuString(L"closeButton"));
    setupkit::anchorTopRight(close, window);
    return close;
}
} // namespace

void registerInstallerResources()
{
    registerSkinImages();
    registerLocalizedResources();
    ZuAssignLib::instance()->setAssign(ZuStringPair(ZuString(L"setup"), ZuString(L"dll:///res")));
}

// ---- check window ------------------------------------------------------------------------------------

TalvoCheckWindow::TalvoCheckWindow(ZuTreeObject* owner) : ZuFrameWindow(owner)
{
    registerInstallerResources();
    ZuFont::setDefaultPixelSize(12);
    build();
}

TalvoCheckWindow::~TalvoCheckWindow() = default;

void TalvoCheckWindow::build()
{
    setTitle(ZuString(L"Talvo8 安装"));
    setIconId(102);
    setCaptionMode(1);
    setWindowAttribute(Resizable, false);
    setGeometryXYWH(0, 0, 356, 216);
    setAccessibleName(ZuString(L"SetupCheckWindow"));

    ZuGraphicsPixmapItem* background = setupkit::pixmap(this, "setup:prompt_bk.png");
    background->anchors()->setFill(this);
    setupkit::anchorTopLeft(setupkit::pixmap(this, "setup:title.png"), this, 10, 10);
    closeButtonOf(this)->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this,
                                                 &TalvoCheckWindow::onCloseButtonClicked);

    m_checkLabel = setupkit::text(background, ZuString(L"正在检测安装环境..."), 14, kPromptBlue);
    m_checkLabel->setAccessibleName(ZuString(L"checkLabel"));
    setupkit::anchorTopLeft(m_checkLabel, background, 110, 68);

    m_cancelButton = setupkit::textButton(background, ZuString(L"取消"), 14, kWhite, ZuIntRect(15, 0, 15, 0), 90, 30);
    setupkit::setSkin(m_cancelButton, "setup:cancel_normal.png", "setup:cancel_hover.png", "setup:cancel_down.png");
    m_cancelButton->setAccessibleName(ZuString(L"cancelButton"));
    m_cancelButton->anchors()->setRight(ZuAnchorLine(background, ZuAnchors::AnchorRight));
    m_cancelButton->anchors()->setBottom(ZuAnchorLine(background, ZuAnchors::AnchorBottom));
    m_cancelButton->anchors()->setRightMargin(125);
    m_cancelButton->anchors()->setBottomMargin(40);
    m_cancelButton->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this,
                                            &TalvoCheckWindow::onCloseButtonClicked);

    eventSignals()->connect(ZuWindowEvent::staticRttiClass(), this, &TalvoCheckWindow::onWindowMessage);
}

void TalvoCheckWindow::setSetupUi(TalvoSetupUI* ui, ISetupControl* control)
{
    m_ui = ui;
    m_control = control;
}

void TalvoCheckWindow::onCloseButtonClicked(ZuRttiObject*, ZuEvent*)
{
    close();
}

void TalvoCheckWindow::onWindowMessage(ZuRttiObject*, ZuEvent* e)
{
    auto* event = zuCast<ZuWindowEvent>(e);
    if (!event)
        return;
    if (event->message() == MSG_SETUP_EXIST)
    {
        // The cancel button becomes the OK of a notice; it still closes the window and with it the installer.
        setupkit::setSkin(m_cancelButton, "setup:button_normal.png", "setup:button_hover.png",
                          "setup:button_click.png", "setup:button_disable.png", "setup:button_hover.png");
        m_cancelButton->background()->setMargins(ZuIntRect(15, 0, 15, 0));
        m_cancelButton->setSize(90, 30);
        setupkit::setButtonText(m_cancelButton, ZuString(L"确定"));
        m_checkLabel->setText(ZuString(L"Talvo安装程序已经在运行。"));
    }
    else if (event->message() == MSG_SHOW_MAIN_UI)
    {
        auto* path = reinterpret_cast<std::wstring*>(event->wParam());
        // The wizard opens before this window closes, so the loop never runs out of windows in between.
        if (path && m_ui)
            m_ui->showSetupMainUI(*path);
        delete path;
        close();
    }
}

// ---- finished box ------------------------------------------------------------------------------------

TalvoFinishedBox::TalvoFinishedBox(ZuTreeObject* owner) : ZuFrameWindow(owner)
{
    registerInstallerResources();
    ZuFont::setDefaultPixelSize(12);
    setTitle(ZuString(L"Talvo8 安装"));
    setIconId(102);
    setCaptionMode(0);
    setWindowAttribute(Resizable, false);
    setGeometryXYWH(0, 0, 310, 80);
    setAccessibleName(ZuString(L"TalvoFinishedBox"));

    // No table holds this picture: the item stays empty and the window's own fill shows.
    ZuGraphicsPixmapItem* background = setupkit::pixmap(this, "setup:silence_install_finished_bkg.png");
    background->anchors()->setFill(this);
    setupkit::anchorTopLeft(setupkit::pixmap(this, "setup:title.png"), this, 10, 10);
    closeButtonOf(this)->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this,
                                                 &TalvoFinishedBox::onCloseButtonClicked);
    ZuGraphicsSimpleTextItem* label = setupkit::text(background, ZuString(L"安装已完成！"), 14, kPromptBlue);
    label->setAccessibleName(ZuString(L"finishedLabel"));
    setupkit::anchorTopLeft(label, background, 86, 34);
}

TalvoFinishedBox::~TalvoFinishedBox() = default;

void TalvoFinishedBox::onCloseButtonClicked(ZuRttiObject*, ZuEvent*)
{
    close();
}
