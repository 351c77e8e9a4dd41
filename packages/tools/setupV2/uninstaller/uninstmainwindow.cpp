#include "uninstmainwindow.h"

#include "setuplog.h"
#include "setupwindowkit.h"
#include "uninstallmessages.h"
#include "uninstallresources.h"
#include "zumouseevents.h"
#include "zuprogressbar.h"
#include "zutimer.h"
#include "zuwinevents.h"

#include <windows.h>

#include <algorithm>
#include <string>

ZU_IMPLEMENT_NAMED_CLASS(UninstMainWindow, "TalvoMainWindow", ZuFrameWindow, 'TCWW')

namespace
{
const ZuColor kWhite(255, 255, 255);
const ZuColor kFailureRed(200, 64, 40);
constexpr int kWidth = 538;
constexpr int kHeight = 342;
constexpr int kCreepMs = 300;
constexpr double kCreepStep = 0.01;
} // namespace

UninstMainWindow::UninstMainWindow(ZuTreeObject* owner) : ZuFrameWindow(owner)
{
    ZuFont::setDefaultPixelSize(12);
    registerUninstallResources();
    m_timer = new ZuTimer();
    build();
    m_timer->timeout().connect(this, &UninstMainWindow::onProgressTick);
    m_timer->start(kCreepMs);
}

UninstMainWindow::~UninstMainWindow()
{
    m_timer->stop();
    delete m_timer;
}

void UninstMainWindow::build()
{
    ZuAssignLib::instance()->setAssign(ZuStringPair(ZuString(L"uninstall"), ZuString(L"dll:///res")));
    setTitle(ZuString(L"Talvo8 卸载"));
    setCaptionMode(1);
    setWindowAttribute(Resizable, false);
    setGeometryXYWH(0, 0, kWidth, kHeight);
    setAccessibleName(ZuString(L"UninstMainWindow"));

    m_background = setupkit::pixmap(this, "uninstall:background.png");
    m_background->anchors()->setFill(this);
    setupkit::anchorTopLeft(setupkit::pixmap(this, "uninstall:title.png"), this, 10, 10);

    ZuGraphicsPixmapItem* recycle = setupkit::pixmap(m_background, "uninstall:recycle.png");
    recycle->anchors()->setRight(ZuAnchorLine(m_background, ZuAnchors::AnchorRight));
    recycle->anchors()->setBottom(ZuAnchorLine(m_background, ZuAnchors::AnchorBottom));
    recycle->anchors()->setBottomMargin(60);

    m_closeButton = setupkit::imageButton(m_background, "uninstall:normal_close.png", "uninstall:hover_close.png",
                                          "uninstall:press_close.png");
    m_closeButton->setAccessibleName(ZuString(L"closeButton"));
    setupkit::anchorTopRight(m_closeButton, m_background);
    setupkit::setEnabled(m_closeButton, false);
    m_closeButton->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this,
                                           &UninstMainWindow::onCloseClicked);

    m_picture = setupkit::pixmap(m_background, "uninstall:uninstalling.png");
    setupkit::anchorTopLeft(m_picture, m_background, 185, 42);

    // Between the picture and the OK button: what was left and where, after a refused or incomplete run.
    m_outcomeText = setupkit::text(m_background, ZuString(L""), 12, kFailureRed);
    m_outcomeText->setAccessibleName(ZuString(L"outcomeLabel"));
    setupkit::anchorTopLeft(m_outcomeText, m_background, 40, 202);
    m_outcomeText->setVisible(false);

    m_progressBar = setupkit::progressBar(m_background, "uninstall:progressbar_bk.png", "uninstall:progressbar.png",
                                          ZuIntRect(2, 0, 2, 0));
    m_progressBar->setAccessibleName(ZuString(L"progressBar"));
    m_progressBar->anchors()->setLeft(ZuAnchorLine(m_background, ZuAnchors::AnchorLeft));
    m_progressBar->anchors()->setRight(ZuAnchorLine(m_background, ZuAnchors::AnchorRight));
    m_progressBar->anchors()->setBottom(ZuAnchorLine(m_background, ZuAnchors::AnchorBottom));
    m_progressBar->anchors()->setLeftMargin(76);
    m_progressBar->anchors()->setRightMargin(76);
    m_progressBar->anchors()->setBottomMargin(36);

    m_okButton = setupkit::textButton(m_background, ZuString(L"确定"), 0, kWhite, ZuIntRect(15, 0, 15, 0), 90, 30);
    setupkit::setSkin(m_okButton, "uninstall:button_normal.png", "uninstall:button_hover.png",
                      "uninstall:button_click.png", "uninstall:button_disable.png", "uninstall:button_hover.png");
    m_okButton->setAccessibleName(ZuString(L"sureButton"));
    m_okButton->anchors()->setLeft(ZuAnchorLine(m_background, ZuAnchors::AnchorLeft));
    m_okButton->anchors()->setBottom(ZuAnchorLine(m_background, ZuAnchors::AnchorBottom));
    m_okButton->anchors()->setLeftMargin(210);
    m_okButton->anchors()->setBottomMargin(44);
    setupkit::setEnabled(m_okButton, false);
    m_okButton->setVisible(false);
    m_okButton->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this,
                                        &UninstMainWindow::onCloseClicked);

    setupkit::routeSysCommands(this);
    eventSignals()->connect(ZuWindowEvent::staticRttiClass(), this, &UninstMainWindow::onWindowMessage);
    eventSignals()->connect(ZuWinSysCommandEvent::staticRttiClass(), this, &UninstMainWindow::onSysCommand);
    eventSignals()->connect(ZuResizeEvent::staticRttiClass(), this, &UninstMainWindow::onResize);
}

double UninstMainWindow::value() const
{
    return m_progressBar->value();
}

void UninstMainWindow::onCloseClicked(ZuRttiObject*, ZuEvent*)
{
    if (m_finished)
        close();
}

void UninstMainWindow::onWindowMessage(ZuRttiObject*, ZuEvent* e)
{
    auto* event = zuCast<ZuWindowEvent>(e);
    if (!event)
        return;
    if (event->message() == MSG_UNINSTALL_PROGRESS)
    {
        double* fraction = reinterpret_cast<double*>(event->lParam());
        if (fraction)
        {
            m_progressBar->setValue(std::max(*fraction, m_progressBar->value()));
            delete fraction;
        }
    }
    else if (event->message() == MSG_UNINSTALL_FINISH)
    {
        setupLog(L"Clean finish, stop timer.");
        m_timer->stop();
        m_progressBar->setValue(m_progressBar->maximum());
        setupkit::setEnabled(m_closeButton, true);
        m_progressBar->setVisible(false);
        setupkit::setEnabled(m_okButton, true);
        m_okButton->setVisible(true);
        // The done picture only when the client is gone; otherwise the failure picture and what was left.
        m_outcome = int(event->wParam());
        auto* detail = reinterpret_cast<std::wstring*>(event->lParam());
        if (detail)
        {
            m_outcomeText->setText(ZuString(detail->c_str(), int(detail->size())));
            m_outcomeText->setVisible(true);
            delete detail;
        }
        m_picture->setImage(ZuImage::load(ZuUrl(m_outcome == int(UninstallRemoved) ? "uninstall:uninstall_done.png"
                                                                                  : "uninstall:uninstall_failed.png")));
        m_finished = true;
    }
}

void UninstMainWindow::onSysCommand(ZuRttiObject*, ZuEvent* e)
{
    auto* event = zuCast<ZuWinSysCommandEvent>(e);
    // Until the end, the system close is refused as the close button is: the deletion runs to its end.
    if (event && (event->wParam() & 0xFFF0) == SC_CLOSE && !m_finished)
        event->accept();
}

void UninstMainWindow::onResize(ZuRttiObject*, ZuEvent* e)
{
    auto* event = zuCast<ZuResizeEvent>(e);
    if (!event || event->sizeType() == SIZE_MINIMIZED || (width() == kWidth && height() == kHeight))
        return;
    resizeWH(kWidth, kHeight);
}

void UninstMainWindow::onProgressTick()
{
    m_progressBar->setValue(std::min(m_progressBar->value() + kCreepStep, m_progressBar->maximum()));
}
