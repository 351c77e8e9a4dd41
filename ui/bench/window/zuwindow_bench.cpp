// zuwindow_bench: what a mouse move over a button costs until the window shows the new skin, against a full
// repaint of the same window.
//
// The window is a setup-like frame window of 640 x 480: title bar, eight text buttons, six check boxes, a
// progress bar, labels and a scroll area of forty text lines. One hover update is a WM_MOUSEMOVE sent to the
// window (message translation, hover search, the button's hover state), the scene's repaint queue flushed at
// once (its 16 ms timer is waiting, not work), and the WM_PAINT that follows (the dirty area cleared and
// redrawn, UpdateLayeredWindow). The pointer goes over a button and away again, so half the updates are hover
// enters and half leaves. A full repaint invalidates the whole window and serves the same WM_PAINT.
// Also printed: a repaint of one pixel, which is mostly the cost of pushing the window to the screen.
//
// Goal: the hover update at most a quarter of the full repaint's time.

#include "zuanchors.h"
#include "zuapplication.h"
#include "zucheckbox.h"
#include "zudrawableitems.h"
#include "zufont.h"
#include "zuframewindow.h"
#include "zugraphicsscene.h"
#include "zupositioners.h"
#include "zuprogressbar.h"
#include "zupushbutton.h"
#include "zuscrollarea.h"
#include "zutitlebar.h"
#include "zuwindow.h"

#include "talvotest/benchclock.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

void pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// The median of `runs` timings of one piece of work, in milliseconds.
double medianMs(const std::function<void()>& work, int runs)
{
    std::vector<double> t;
    t.reserve(runs);
    for (int i = 0; i < runs; ++i)
    {
        const double start = talvotest::benchSeconds();
        work();
        t.push_back((talvotest::benchSeconds() - start) * 1000.0);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

ZuFrameWindow* buildWindow()
{
    auto* frame = new ZuFrameWindow();
    frame->setTitle(ZuString(L"Setup"));
    frame->setCentreOnShow(false);
    frame->setGeometryXYWH(60, 60, 640, 480);
    new ZuTitleBar(frame);
    for (int i = 0; i < 8; ++i)
    {
        auto* button = new ZuPushButton(frame);
        button->useTextOnly();
        button->setText(ZuString(L"Button"));
        button->setPosition(20 + (i % 4) * 100, 330 + (i / 4) * 50);
    }
    for (int i = 0; i < 6; ++i)
    {
        auto* box = new ZuCheckBox(frame);
        box->setText(ZuString(L"Create a desktop shortcut"));
        box->setPosition(20, 70 + i * 28);
        box->setChecked(i % 2 == 0);
    }
    auto* progress = new ZuProgressBar(frame);
    progress->setGeometry(ZuRealRect(20, 250, 400, 22));
    progress->setBarImage(ZuUrl("zugui:slider_normal.png"));
    progress->setValue(0.4);
    for (int i = 0; i < 3; ++i)
    {
        auto* label = new ZuLabel(frame);
        label->setText(ZuString(L"Install path: C:\\Program Files\\Talvo"));
        label->setPosition(20, 280 + i * 16);
    }
    auto* area = new ZuScrollArea(frame);
    area->setGeometry(ZuRealRect(300, 60, 300, 180));
    auto* column = new ZuColumnPositioner();
    column->anchors()->setMargins(6);
    column->setPosition(6, 6);
    for (int i = 0; i < 40; ++i)
    {
        auto* line = new ZuGraphicsSimpleTextItem(column);
        line->setText(ZuString(L"Licence line of the agreement the user reads before installing."));
    }
    area->setContentItem(column);
    return frame;
}

} // namespace

int main()
{
    // Each line is out as soon as it is known: a run on a busy machine shows how far it has come.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ZuApplication app;
    ZuFont::setDefaultFamily(ZuString(L"SimSun"));
    ZuFrameWindow* frame = buildWindow();
    frame->show(SW_SHOWNOACTIVATE);
    HWND hwnd = frame->nativeHandle();
    if (!hwnd)
    {
        std::printf("zuwindow_bench: the window could not be created (no display?)\n");
        return 1;
    }
    pump();
    ZuGraphicsScene* scene = frame->frameScene();
    ZuWindow* window = frame->nativeWindow();

    // Client coordinates: the window item starts at the shadow margin (8).
    const LPARAM overButton = MAKELPARAM(8 + 20 + 40, 8 + 330 + 15);
    const LPARAM awayFromIt = MAKELPARAM(8 + 500, 8 + 400);
    bool over = false;
    auto hoverUpdate = [&] {
        over = !over;
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, over ? overButton : awayFromIt);
        scene->flushUpdates();
        UpdateWindow(hwnd);
    };
    auto fullRepaint = [&] {
        window->invalidateRect(0, 0, -1, -1);
        UpdateWindow(hwnd);
    };
    auto onePixel = [&] {
        window->invalidateRect(300, 300, 300, 300);
        UpdateWindow(hwnd);
    };

    // Warm up the caches (images, fonts, the backing store) first.
    for (int i = 0; i < 20; ++i)
    {
        hoverUpdate();
        fullRepaint();
    }
    const int runs = 200;
    double hover = 0, full = 0, pixel = 0;
    // Interleaved rounds keep a busy machine fair to all three.
    std::vector<double> h, f, p;
    for (int round = 0; round < 5; ++round)
    {
        h.push_back(medianMs(hoverUpdate, runs));
        f.push_back(medianMs(fullRepaint, runs / 4));
        p.push_back(medianMs(onePixel, runs / 4));
        pump();
        std::printf("round %d of 5: hover %.3f, full %.3f, one pixel %.3f ms\n", round + 1, h.back(), f.back(),
                    p.back());
    }
    hover = *std::min_element(h.begin(), h.end());
    full = *std::min_element(f.begin(), f.end());
    pixel = *std::min_element(p.begin(), p.end());

    std::printf("window of 640 x 480, 30 widgets       ms per update\n");
    std::printf("hover update (move -> on screen)      %8.3f\n", hover);
    std::printf("full repaint of the window            %8.3f\n", full);
    std::printf("one-pixel repaint (pushing the window)%8.3f\n", pixel);
    std::printf("hover / full                          %8.2f   goal: at most 0.25 -> %s\n", hover / full,
                hover <= full / 4 ? "met" : "NOT met");
    frame->close();
    pump();
    delete frame;
    return 0;
}
