// A frame window shown once and then left without a message loop: whatever reaches the screen came from the show
// itself. Logs "shown <left> <top> <width> <height>" and waits for a line on its standard input before it ends.
// The driver (zufirstpaint_e2e.py) checks that the whole window is on the screen.

#include "zuapplication.h"
#include "zuargumentlist.h"
#include "zuanchors.h"
#include "zufont.h"
#include "zuframewindow.h"
#include "zuprogressbar.h"
#include "zupushbutton.h"

#include <windows.h>

#include <cstdio>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    const ZuArgumentList args{ZuString(GetCommandLineW())};
    const ZuString logPath = args.valueOf(ZuString(L"-log"), ZuString());
    FILE* log = logPath.isEmpty() ? nullptr : _wfopen(logPath.data(), L"w");
    ZuApplication app;
    ZuFont::setDefaultFamily(ZuString(L"SimSun"));

    ZuFrameWindow* frame = new ZuFrameWindow();
    frame->setTitle(ZuString(L"First paint"));
    frame->setCentreOnShow(false);
    frame->setGeometryXYWH(100, 100, 520, 340);
    // Children anchored to the window's far edges: laid out only once the view knows its size.
    ZuPushButton* button = new ZuPushButton(frame);
    button->useTextOnly();
    button->setText(ZuString(L"OK"));
    button->anchors()->setRight(ZuAnchorLine(frame, ZuAnchors::AnchorRight));
    button->anchors()->setBottom(ZuAnchorLine(frame, ZuAnchors::AnchorBottom));
    button->anchors()->setRightMargin(20);
    button->anchors()->setBottomMargin(20);
    ZuLabel* label = new ZuLabel(frame);
    label->setText(ZuString(L"Shown whole"));
    label->setPosition(40, 40);

    frame->show(SW_SHOW);
    const ZuIntRect& r = frame->geometry();
    if (log)
    {
        std::fprintf(log, "shown %d %d %d %d\n", r.left, r.top, r.width(), r.height());
        std::fflush(log);
    }
    // No message is handled from here on: the driver looks at what the show left on the screen.
    char c = 0;
    DWORD read = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &read, nullptr);
    delete frame;
    if (log)
        std::fclose(log);
    return 0;
}
