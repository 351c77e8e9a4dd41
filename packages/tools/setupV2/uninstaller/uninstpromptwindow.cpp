#include "uninstpromptwindow.h"

#include "iuninstallcontrol.h"
#include "setupwindowkit.h"
#include "uninstallmessages.h"
#include "uninstallresources.h"
#include "zumouseevents.h"
#include "zuwinevents.h"

#include <windows.h>

ZU_IMPLEMENT_NAMED_CLASS(UninstPromptWindow, "TalvoPromptWindow", ZuFrameWindow, 'TCWW')

namespace
{
const ZuColor kPromptBlue(66, 147, 210);
const ZuColor kWhite(255, 255, 255);
constexpr int kWidth = 356;
constexpr int kHeight = 216;
} // namespace

UninstPromptWindow::UninstPromptWindow(ZuTreeObject* owner) : ZuFrameWindow(owner)
{
    ZuFont::setDefaultPixelSize(12);
    registerUninstallResources();
    build();
}

UninstPromptWindow::~UninstPromptWindow() = default;

void UninstPromptWindow::build()
{
    ZuAssignLib::instance()->setAssign(ZuStringPair(ZuString(L"uninstall"), ZuString(L"dll:///res")));
    setIconId(101);
    setTitle(ZuString(L"Talvo8 卸载"));
    setCaptionMode(1);
    setWindowAttribute(Resizable, false);
    setGeometryXYWH(0, 0, kWidth, kHeight);
    setAccessibleName(ZuString(L"UninstPromptWindow"));

    ZuGraphicsPixmapItem* background = setupkit::pixmap(this, "uninstall:prompt_bk.png");
    background->setName(ZuString("background"));
    background->setAccessibleName(ZuString(L"background"));
    background->anchors()->setFill(this);
    setupkit::anchorTopLeft(setupkit::pixmap(this, "uninstall:title.png"), this, 10, 10);

    ZuPushButton* close = setupkit::imageButton(this, "uninstall:normal_close.png", "uninstall:hover_close.png",
                                                "uninstall:press_close.png");
    close->setAccessibleName(ZuString(L"closeButton"));
    setupkit::anchorTopRight(close, this);
    close->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this, &UninstPromptWindow::onCloseClicked);

    ZuPushButton* minimum = setupkit::imageButton(this, "uninstall:min_normal.png", "uninstall:min_hover.png",
                                                  "uninstall:min_press.png");
    minimum->setAccessibleName(ZuString(L"minimumButton"));
    minimum->anchors()->setRight(ZuAnchorLine(close, ZuAnchors::AnchorLeft));
    minimum->anchors()->setTop(ZuAnchorLine(this, ZuAnchors::AnchorTop));
    minimum->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this,
                                     &UninstPromptWindow::onMinimizeClicked);

    m_content = new ZuGraphicsItem(this);
    m_content->anchors()->setFill(this);
    m_content->anchors()->setTopMargin(24);

    m_confirmGroup = setupkit::pixmap(m_content, nullptr);
    m_confirmGroup->anchors()->setFill(m_content);
    ZuGraphicsSimpleTextItem* confirm = setupkit::text(m_confirmGroup, ZuString(L"确定卸载Talvo吗？"), 14, kPromptBlue);
    confirm->setAccessibleName(ZuString(L"uninstallLabel"));
    setupkit::anchorTopLeft(confirm, m_confirmGroup, 116, 60);

    m_retryGroup = setupkit::pixmap(m_content, nullptr);
    m_retryGroup->anchors()->setFill(m_content);
    ZuGraphicsSimpleTextItem* retry = setupkit::text(
        m_retryGroup,
        ZuString(L"检测到Talvo正在运行，卸载无法继续！\n（请关闭Talvo，并单击【重试】或者\n单击【取消】退出卸载）"), 14,
        kPromptBlue);
    retry->setAccessibleName(ZuString(L"retryLabel"));
    setupkit::anchorTopLeft(retry, m_retryGroup, 53, 30);

    m_busyGroup = setupkit::pixmap(m_content, nullptr);
    m_busyGroup->anchors()->setFill(m_content);
    ZuGraphicsSimpleTextItem* busy = setupkit::text(
        m_busyGroup, ZuString(L"另一个安装或卸载程序正在运行，\n请等它结束后再卸载Talvo。"), 14, kPromptBlue);
    busy->setAccessibleName(ZuString(L"busyLabel"));
    setupkit::anchorTopLeft(busy, m_busyGroup, 68, 30);

    m_copyFailedGroup = setupkit::pixmap(m_content, nullptr);
    m_copyFailedGroup->anchors()->setFill(m_content);
    ZuGraphicsSimpleTextItem* copyFailed = setupkit::text(
        m_copyFailedGroup, ZuString(L"卸载程序无法启动，未做任何更改。\n请确认磁盘空间充足后再卸载Talvo。"),
        14, kPromptBlue);
    copyFailed->setAccessibleName(ZuString(L"copyFailedLabel"));
    setupkit::anchorTopLeft(copyFailed, m_copyFailedGroup, 53, 30);

    ZuPushButton* cancel =
        setupkit::textButton(this, ZuString(L"取消"), 0, kWhite, ZuIntRect(15, 0, 15, 0), 90, 30);
    m_cancelButton = cancel;
    setupkit::setSkin(cancel, "uninstall:cancel_normal.png", "uninstall:cancel_hover.png", "uninstall:cancel_down.png");
    cancel->setAccessibleName(ZuString(L"cancelButton"));
    cancel->anchors()->setRight(ZuAnchorLine(this, ZuAnchors::AnchorRight));
    cancel->anchors()->setBottom(ZuAnchorLine(this, ZuAnchors::AnchorBottom));
    cancel->anchors()->setRightMargin(70);
    cancel->anchors()->setBottomMargin(40);
    cancel->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this, &UninstPromptWindow::onCloseClicked);

    m_okButton = setupkit::textButton(this, ZuString(L"确定"), 0, kWhite, ZuIntRect(15, 0, 15, 0), 90, 30);
    setupkit::setSkin(m_okButton, "uninstall:button_normal.png", "uninstall:button_hover.png",
                      "uninstall:button_click.png");
    m_okButton->setAccessibleName(ZuString(L"okButton"));
    m_okButton->anchors()->setRight(ZuAnchorLine(cancel, ZuAnchors::AnchorLeft));
    m_okButton->anchors()->setRightMargin(20);
    m_okButton->anchors()->setVerticalCenter(ZuAnchorLine(cancel, ZuAnchors::AnchorVCenter));
    m_okButton->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this, &UninstPromptWindow::onOkClicked);

    eventSignals()->connect(ZuWindowEvent::staticRttiClass(), this, &UninstPromptWindow::onWindowMessage);
    eventSignals()->connect(ZuResizeEvent::staticRttiClass(), this, &UninstPromptWindow::onResize);
    setMode(PromptMode::Confirm);
}

void UninstPromptWindow::setMode(PromptMode mode)
{
    m_mode = mode;
    if (mode == PromptMode::Retry)
    {
        setGeometryXYWH(0, 0, kWidth, 226);
        setupkit::setButtonText(m_okButton, ZuString(L"重试"));
    }
    else if (mode != PromptMode::Confirm)
    {
        setupkit::setButtonText(m_okButton, ZuString(L"确定"));
    }
    m_confirmGroup->setVisible(mode == PromptMode::Confirm);
    m_retryGroup->setVisible(mode == PromptMode::Retry);
    m_busyGroup->setVisible(mode == PromptMode::Busy);
    m_copyFailedGroup->setVisible(mode == PromptMode::CopyFailed);
    // The notices only tell: there is nothing to cancel.
    m_cancelButton->setVisible(!isNotice());
}

bool UninstPromptWindow::isNotice() const
{
    return m_mode == PromptMode::Busy || m_mode == PromptMode::CopyFailed;
}

void UninstPromptWindow::onOkClicked(ZuRttiObject*, ZuEvent*)
{
    if (isNotice())
    {
        close();
        return;
    }
    hideNative();
    if (m_control)
        m_control->startCheck();
}

void UninstPromptWindow::onMinimizeClicked(ZuRttiObject*, ZuEvent*)
{
    if (HWND window = nativeHandle())
        ShowWindow(window, SW_SHOWMINIMIZED);
}

void UninstPromptWindow::onCloseClicked(ZuRttiObject*, ZuEvent*)
{
    close();
}

void UninstPromptWindow::onWindowMessage(ZuRttiObject*, ZuEvent* e)
{
    auto* event = zuCast<ZuWindowEvent>(e);
    if (!event)
        return;
    if (event->message() == MSG_UNINSTALL_RETRY)
    {
        setMode(PromptMode::Retry);
        show(SW_SHOWNORMAL);
    }
    else if (event->message() == MSG_UNINSTALL_COPY_FAILED)
    {
        setMode(event->wParam() ? PromptMode::Busy : PromptMode::CopyFailed);
        show(SW_SHOWNORMAL);
    }
    else if (event->message() == MSG_CLOSE_PROMPT)
    {
        close();
    }
}

void UninstPromptWindow::onResize(ZuRttiObject*, ZuEvent* e)
{
    auto* event = zuCast<ZuResizeEvent>(e);
    // A minimised window keeps its size for the restore; resizing an already fitting window would only echo.
    if (!event || event->sizeType() == SIZE_MINIMIZED || (width() == kWidth && height() == kHeight))
        return;
    resizeWH(kWidth, kHeight);
}
