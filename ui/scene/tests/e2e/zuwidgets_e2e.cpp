// A frame window with one widget of each kind, for the end-to-end driver: it logs what the window reports
// (clicks, hover, check state, scrolling, message box results, moves, resizes, the end of the native window)
// to the file named by -log, one line each, flushed at once. Places the driver must hit are logged in screen
// coordinates.
//
//   zuwidgets_e2e.exe -log <file>

#include "zuanchors.h"
#include "zuapplication.h"
#include "zuargumentlist.h"
#include "zucheckbox.h"
#include "zudrawableitems.h"
#include "zue2elog.h"
#include "zueventsignaldispatch.h"
#include "zufont.h"
#include "zuframewindow.h"
#include "zuhoverevents.h"
#include "zuimage.h"
#include "zumessagebox.h"
#include "zumouseevents.h"
#include "zuprogressbar.h"
#include "zupainter.h"
#include "zupushbutton.h"
#include "zuscrollarea.h"
#include "zutitlebar.h"
#include "zuwidgetevents.h"
#include "zuwindow.h"
#include "zuwinevents.h"

#include <windows.h>

#include <cstdio>

namespace
{
using zue2e::g_log;
using zue2e::logLine;

// Builds one window of widgets, connects their signals to receivers that turn events into log
// lines, and runs the application loop until it ends. Reporter takes the widget signals,
// ScrollReporter the position changes of the scrolled content, and frameGeometry the frame's moves
// and resizes; all three write through the shared logLine. The coordinate helpers read g_frame, so
// wWinMain sets it before a callback is installed or the window is shown. Places are logged after
// the show, and the log is closed after the frame is deleted, so that lines written during
// teardown still reach it.
ZuFrameWindow* g_frame = nullptr;

// A scene point of the frame window's scene on the screen (the view shows the scene at the window's origin).
ZuIntPoint toScreen(const ZuRealPoint& scenePoint)
{
    // The scene point is added to the window's corner without scaling, so the result holds only
    // while one scene unit is one screen pixel. The casts drop fractions: scene x 40.9 in a window
    // at 100 gives 140.
    const ZuIntRect& r = g_frame->geometry();
    return ZuIntPoint(r.left + static_cast<int>(scenePoint.x), r.top + static_cast<int>(scenePoint.y));
}

ZuIntPoint centreOnScreen(ZuGraphicsItem* item)
{
    // The centre is computed in real numbers and cut to whole pixels last. An item at (40, 80) of
    // 60 by 20 has its centre at (70, 90), which is (170, 190) on the screen for a window at (100,
    // 100).
    const ZuRealRect s = item->sceneRect();
    return toScreen(ZuRealPoint(s.x + s.width / 2, s.y + s.height / 2));
}

// Scrolled content: stripes of 30 pixels in four colours, so a screenshot shows how far it scrolled.
class Stripes : public ZuGraphicsItem
{
public:
    explicit Stripes(ZuGraphicsItem* parent = nullptr) : ZuGraphicsItem(parent) {}
    void draw(ZuPainter* painter) override
    {
        static const ZuColor colors[] = {ZuColor(200, 40, 40, 255), ZuColor(40, 160, 40, 255),
                                         ZuColor(40, 40, 200, 255), ZuColor(230, 200, 30, 255)};
        // A stripe is drawn as long as its top lies above the bottom edge: a height of 330 gives i
        // from 0 to 10, eleven stripes. The colours repeat after 120 pixels, so a screenshot tells
        // scroll offsets apart only within that distance.
        for (int i = 0; i * 30 < height(); ++i)
            painter->fillRect(ZuRealRect(0, i * 30, width(), 30), colors[i % 4]);
    }
};

// Logs each move of the scrolled content: the bar's value, the content's place and the thumb's centre.
class ScrollReporter : public ZuItemChangeListener
{
public:
    // Turns position watching on but names no item; wWinMain does that with watchItem once the
    // content is in the area.
    explicit ScrollReporter(ZuScrollArea* area) : m_area(area) { setWatchMask(ZuGraphicsItem::WatchPosition, true); }
    ~ScrollReporter() override { unwatchAll(); }
    void onItemChange(uint32_t, ZuGraphicsItem* item, const ZuVariant&, const ZuVariant&) override
    {
        ZuScrollBar* bar = m_area->verticalBar();
        // Without a bar there is no value or thumb to report, so the move goes unlogged.
        if (!bar)
            return;
        const ZuIntPoint thumb = centreOnScreen(bar->thumb());
        logLine("scrolled %.2f %d %d %d", bar->value(), static_cast<int>(item->y()), thumb.x, thumb.y);
    }

private:
    // Borrowed: the listener is a local of wWinMain and outlives the area, which is why watching
    // stops before the frame is deleted.
    ZuScrollArea* m_area;
};

// Keeps no state of its own, so one object can serve the buttons, the check box, the native window
// and any number of message boxes.
class Reporter : public ZuSignalReceiver
{
public:
    void clicked(ZuRttiObject*, ZuEvent*) { logLine("clicked button"); }
    void hover(ZuRttiObject*, ZuEvent*) { logLine("hover button"); }
    void toggled(ZuRttiObject*, ZuEvent* e)
    {
        // The cast gives null for another kind of event, which is then ignored.
        if (auto* event = zuCast<ZuCheckBoxEvent>(e))
            logLine("checkbox %d", event->state());
    }
    void final() { logLine("final"); }
    void answered(ZuRttiObject*, ZuEvent* e)
    {
        if (auto* event = zuCast<ZuMessageBoxEvent>(e))
            logLine("msgbox %d", event->resultButton());
    }
    // "Ask" opens a message box; its OK button's and panel's places go to the log.
    void ask(ZuRttiObject*, ZuEvent*)
    {
        auto* box = new ZuMessageBox(g_frame);
        box->titleTextItem()->setText(ZuString(L"Question"));
        box->setText(ZuString(L"Go on with the install?"));
        box->messageIconItem()->setImage(ZuImage::load(ZuUrl("zugui:icon_notice.png")));
        box->backgroundItem()->setImage(ZuImage::load(ZuUrl("zugui:edit_normal.png")));
        box->backgroundItem()->setMargins(ZuIntRect(6, 6, 6, 6));
        // Connected before the popup, so that no answer can come before there is a receiver for
        // it.
        box->eventSignals()->connect(ZuMessageBoxEvent::staticRttiClass(), this, &Reporter::answered);
        box->popup();
        // The places are read once the box is up. The driver can take the "asked" line as the sign
        // that OK can be clicked at the logged point.
        const ZuIntPoint ok = centreOnScreen(box->button(ZuMessageBox::OkButton));
        const ZuIntPoint panel = toScreen(ZuRealPoint(box->panel()->sceneRect().x, box->panel()->sceneRect().y));
        logLine("asked %d %d %d %d", ok.x, ok.y, panel.x, panel.y);
    }
};

void frameGeometry(ZuGraphicsItem* item, ZuEvent* event)
{
    auto* frame = zuCast<ZuFrameWindow>(item);
    if (!frame)
        return;
    const ZuIntRect& r = frame->geometry();
    // Registered for move and resize events alone, so whatever is not a move is a resize. The
    // numbers are the frame's geometry at the time of the call, not values taken from the event.
    logLine("%s %d %d %d %d", zuCast<ZuMoveEvent>(event) ? "moved" : "resized", r.left, r.top, r.width(),
            r.height());
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    const ZuArgumentList args{ZuString(GetCommandLineW())};
    const ZuString log = args.valueOf(ZuString(L"-log"), ZuString());
    // Without -log, or when the file can't be opened, g_log stays null and logLine drops its
    // lines; the window works the same.
    if (!log.isEmpty())
        g_log = _wfopen(log.data(), L"w");
    ZuApplication app;
    ZuFont::setDefaultFamily(ZuString(L"SimSun"));

    Reporter reporter;
    ZuFrameWindow* frame = new ZuFrameWindow();
    g_frame = frame;
    frame->setTitle(ZuString(L"Widgets"));
    frame->setCentreOnShow(false);
    frame->setGeometryXYWH(100, 100, 520, 340);
    // Installed before the show, so geometry events sent by the show itself are logged too and may
    // come before the "ready" line.
    frame->eventHandler()->addEventCallback(ZuMoveEvent::staticRttiClass(), &frameGeometry);
    frame->eventHandler()->addEventCallback(ZuResizeEvent::staticRttiClass(), &frameGeometry);

    ZuTitleBar* title = new ZuTitleBar(frame);
    (void)title;

    ZuPushButton* button = new ZuPushButton(frame);
    button->setName(ZuString("button"));
    button->useTextOnly();
    button->setText(ZuString(L"OK"));
    button->setPosition(40, 80);
    button->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), &reporter, &Reporter::clicked);
    button->eventSignals()->connect(ZuHoverEnterEvent::staticRttiClass(), &reporter, &Reporter::hover);
    frame->setAccelerator('B', button);

    ZuCheckBox* box = new ZuCheckBox(frame);
    box->setText(ZuString(L"Start with Windows"));
    box->setPosition(40, 130);
    box->eventSignals()->connect(ZuCheckBoxEvent::staticRttiClass(), &reporter, &Reporter::toggled);

    ZuProgressBar* progress = new ZuProgressBar(frame);
    progress->setPosition(40, 170);
    progress->setBarImage(ZuUrl("zugui:slider_normal.png"));
    progress->bar()->setPosition(2, 2);
    progress->setValue(0.5);

    ZuLabel* label = new ZuLabel(frame);
    label->setText(ZuString(L"Install path"));
    label->setPosition(40, 210);

    ZuImageWidget* image = new ZuImageWidget(frame);
    image->setImage(ZuUrl("zugui:icon_notice.png"));
    image->setPosition(300, 80);

    ZuScrollArea* area = new ZuScrollArea(frame);
    area->setGeometry(ZuRealRect(300, 130, 160, 120));
    Stripes* stripes = new Stripes();
    // At 330 high the content is far taller than the 120 of the area, so there is something to
    // scroll. The code after the show relies on that: it uses verticalBar() without a null check.
    stripes->setGeometry(ZuRealRect(4, 4, 140, 330));
    stripes->anchors()->setMargins(4);
    stripes->setItemFlags(ZuGraphicsItem::ItemClipsSelf, true);
    area->setContentItem(stripes);
    ScrollReporter scrolls(area);
    scrolls.watchItem(stripes);

    ZuPushButton* ask = new ZuPushButton(frame);
    ask->setName(ZuString("ask"));
    ask->useTextOnly();
    ask->setText(ZuString(L"Ask"));
    ask->setPosition(40, 260);
    ask->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), &reporter, &Reporter::ask);

    frame->show(SW_SHOW);
    // Connected after the show because the signal belongs to the native window, which a frame that
    // was never shown does not have.
    frame->nativeWindow()->finalSignal().connect(&reporter, &Reporter::final);
    const ZuIntRect& r = frame->geometry();
    // "ready" is written before "area" and "ask", so a driver that needs those places has to wait
    // for their lines as well.
    logLine("ready %d %d %d %d", r.left, r.top, r.width(), r.height());
    const ZuRealRect a = area->sceneRect();
    const ZuIntPoint areaAt = toScreen(ZuRealPoint(a.x, a.y));
    const ZuIntPoint thumb = centreOnScreen(area->verticalBar()->thumb());
    logLine("area %d %d %d %d %d %d", areaAt.x, areaAt.y, static_cast<int>(a.width), static_cast<int>(a.height),
            thumb.x, thumb.y);
    logLine("ask %d %d", centreOnScreen(ask).x, centreOnScreen(ask).y);
    const int result = app.exec();
    logLine("exit %d", result);
    // Watching ends while the stripes still exist; the listener's destructor runs only after the
    // frame is gone.
    scrolls.unwatchAll();
    delete frame;
    if (g_log)
        std::fclose(g_log);
    return result;
}
