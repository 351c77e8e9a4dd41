// A frame window with one widget of each kind, for the end-to-end driver: it logs what the window reports
// (clicks, hover, check state, moves, resizes, the end of the native window) to the file named by -log, one
// line each, flushed at once.
//
//   zuwidgets_e2e.exe -log <file>

#include "zuapplication.h"
#include "zuargumentlist.h"
#include "zucheckbox.h"
#include "zueventsignaldispatch.h"
#include "zufont.h"
#include "zuframewindow.h"
#include "zuhoverevents.h"
#include "zumouseevents.h"
#include "zuprogressbar.h"
#include "zupushbutton.h"
#include "zutitlebar.h"
#include "zuwidgetevents.h"
#include "zuwindow.h"
#include "zuwinevents.h"

#include <windows.h>

#include <cstdio>

namespace
{
FILE* g_log = nullptr;

void logLine(const char* format, ...)
{
    if (!g_log)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(g_log, format, args);
    va_end(args);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

class Reporter : public ZuSignalReceiver
{
public:
    void clicked(ZuRttiObject*, ZuEvent*) { logLine("clicked button"); }
    void hover(ZuRttiObject*, ZuEvent*) { logLine("hover button"); }
    void toggled(ZuRttiObject*, ZuEvent* e)
    {
        if (auto* event = zuCast<ZuCheckBoxEvent>(e))
            logLine("checkbox %d", event->state());
    }
    void final() { logLine("final"); }
};

void frameGeometry(ZuGraphicsItem* item, ZuEvent* event)
{
    auto* frame = zuCast<ZuFrameWindow>(item);
    if (!frame)
        return;
    const ZuIntRect& r = frame->geometry();
    logLine("%s %d %d %d %d", zuCast<ZuMoveEvent>(event) ? "moved" : "resized", r.left, r.top, r.width(),
            r.height());
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    const ZuArgumentList args{ZuString(GetCommandLineW())};
    const ZuString log = args.valueOf(ZuString(L"-log"), ZuString());
    if (!log.isEmpty())
        g_log = _wfopen(log.data(), L"w");
    ZuApplication app;
    ZuFont::setDefaultFamily(ZuString(L"SimSun"));

    Reporter reporter;
    ZuFrameWindow* frame = new ZuFrameWindow();
    frame->setTitle(ZuString(L"Widgets"));
    frame->setCentreOnShow(false);
    frame->setGeometryXYWH(100, 100, 480, 320);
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

    frame->show(SW_SHOW);
    frame->nativeWindow()->finalSignal().connect(&reporter, &Reporter::final);
    const ZuIntRect& r = frame->geometry();
    logLine("ready %d %d %d %d", r.left, r.top, r.width(), r.height());
    const int result = app.exec();
    logLine("exit %d", result);
    delete frame;
    if (g_log)
        std::fclose(g_log);
    return result;
}
