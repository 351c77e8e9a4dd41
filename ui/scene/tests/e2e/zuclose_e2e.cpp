// A frame window that deletes itself from inside one of its own handlers, for the end-to-end driver: on a double
// click on its button, or on the first resize by its border. It logs where the driver must act, the deletion,
// the native window's end and the program's exit, one line each, flushed at once.
//
//   zuclose_e2e.exe -log <file> -close dblclick|resize

#include "zuapplication.h"
#include "zuargumentlist.h"
#include "zue2elog.h"
#include "zuframewindow.h"
#include "zumouseevents.h"
#include "zupushbutton.h"
#include "zusignalreceiver.h"
#include "zuwindow.h"
#include "zuwinevents.h"

#include <windows.h>

#include <cstdio>

namespace
{
using zue2e::g_log;
using zue2e::logLine;
ZuFrameWindow* g_frame = nullptr;

// Deletes the window (its scene, view and native window with it) in the middle of the message being handled.
void closeNow(ZuGraphicsItem*, ZuEvent* event)
{
    if (!g_frame)
        return;
    logLine("closing %s", zuCast<ZuResizeEvent>(event) ? "resize" : "dblclick");
    ZuFrameWindow* frame = g_frame;
    g_frame = nullptr;
    delete frame;
}

struct Final : ZuSignalReceiver
{
    void final() { logLine("final"); }
};
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    const ZuArgumentList args{ZuString(GetCommandLineW())};
    const ZuString log = args.valueOf(ZuString(L"-log"), ZuString());
    const ZuString mode = args.valueOf(ZuString(L"-close"), ZuString());
    if (!log.isEmpty())
        g_log = _wfopen(log.data(), L"w");
    ZuApplication app;
    Final final;

    g_frame = new ZuFrameWindow();
    g_frame->setTitle(ZuString(L"Close"));
    g_frame->setCentreOnShow(false);
    g_frame->setGeometryXYWH(100, 100, 400, 300);
    ZuPushButton* button = new ZuPushButton(g_frame);
    button->setPosition(40, 80);
    g_frame->show(SW_SHOW);
    // Armed once shown: the show itself sizes the window.
    if (mode == ZuString(L"resize"))
        g_frame->eventHandler()->addEventCallback(ZuResizeEvent::staticRttiClass(), &closeNow);
    else
        button->eventHandler()->addEventCallback(ZuMouseDbClickEvent::staticRttiClass(), &closeNow);
    g_frame->nativeWindow()->finalSignal().connect(&final, &Final::final);
    const ZuIntRect& r = g_frame->geometry();
    const ZuRealRect b = button->sceneRect();
    logLine("ready %d %d %d %d %d %d", r.left, r.top, r.width(), r.height(), r.left + static_cast<int>(b.x + b.width / 2),
            r.top + static_cast<int>(b.y + b.height / 2));
    const int result = app.exec();
    logLine("exit %d", result);
    delete g_frame;
    if (g_log)
        std::fclose(g_log);
    return result;
}
