// A frame window with the installer's kind of line edit (Courier New 12, inset 4, 120 width units), for the
// end-to-end driver. It logs to the file named by -log, one UTF-8 line each, flushed at once:
//   ready <left> <top> <width> <height>     the window, on screen
//   edit <left> <top> <width> <height>      the edit, on screen
//   text <left> <top>                       the edit's text item, on screen
//   state <anchor> <pos> <offset> <text>    after every change of the text, and after every key, character
//                                           and mouse event the edit handled
//
//   clipboard waiting                       a copy, cut or paste found the clipboard held by another program
//   letting go                              (let-go mode) a key was pressed while the call waits
//
//   let go mode                             F9 switched to the mode below
//
// F9 switches to the let-go mode, given -letgo <event name> and -clipwait <ms>: a call waits up to that long
// for the clipboard, and checks on a timer of the window for a key pressed meanwhile; once there is one it sets
// the named event, on which a holder started with the same name lets go of the clipboard.
//
// The same program is the driver's other process on the clipboard, with plain Win32 calls:
//   zuedit_e2e.exe -setclip <file>   puts the UTF-8 text of the file on the clipboard as Unicode text
//   zuedit_e2e.exe -getclip <file>   writes the clipboard's Unicode text to the file in UTF-8 ("<none>" without)
//   zuedit_e2e.exe -holdclip <file> -event <name>
//                                    opens the clipboard, writes "held" to the file and keeps the clipboard
//                                    open until the named event is set
//   zuedit_e2e.exe -setevent <name>  sets the named event

#include "zuapplication.h"
#include "zuargumentlist.h"
#include "zuclipboardwindow.h"
#include "zudocumentvalidater.h"
#include "zueventsignaldispatch.h"
#include "zufont.h"
#include "zuframewindow.h"
#include "zugraphicsedittext.h"
#include "zugraphicsview.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zusimpleedit.h"
#include "zutextdocument.h"
#include "zutimer.h"
#include "zuwidgetevents.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
FILE* g_log = nullptr;

std::string utf8(const wchar_t* text, int length)
{
    if (length <= 0)
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

void logLine(const std::string& line)
{
    if (!g_log)
        return;
    std::fputs(line.c_str(), g_log);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

// Logs the edit's state after every change of its text, and once the input that reached it has been handled:
// an input event arms a short timer, whose tick comes after the messages already queued.
class Reporter : public ZuSignalReceiver
{
public:
    Reporter() { timer.timeout().connect(this, &Reporter::tick); }
    ~Reporter() override { timer.timeout().disconnectAll(); }
    void changed(ZuRttiObject*, ZuEvent*) { report(); }
    void input(ZuRttiObject*, ZuEvent*) { timer.start(1); }
    void tick()
    {
        timer.stop();
        report();
    }
    void report()
    {
        const ZuString text = edit->text();
        char head[64];
        std::snprintf(head, sizeof head, "state %d %d %d ", edit->anchorPosition(), edit->cursorPosition(),
                      edit->editTextItem()->textOffset().x);
        logLine(head + utf8(text.data(), text.length()));
    }
    ZuLineEdit* edit = nullptr;
    ZuTimer timer;
};

// Logs each wait for the clipboard; in the let-go mode, lets the holder go once a key waits in the queue: the
// timer ticks only while the window's timers run during the wait.
class ClipboardWatch : public ZuSignalReceiver
{
public:
    ClipboardWatch() { timer.timeout().connect(this, &ClipboardWatch::tick); }
    ~ClipboardWatch() override { timer.timeout().disconnectAll(); }
    void waiting()
    {
        logLine("clipboard waiting");
        if (letGoMode)
            timer.start(10);
    }
    void key(ZuRttiObject*, ZuEvent* e)
    {
        auto* key = zuCast<ZuKeyEvent>(e);
        ZuClipboardWindow* clipboard = ZuClipboardWindow::instance();
        if (!key || key->virtualKey() != VK_F9 || !letGo || !clipboard || letGoMode)
            return;
        letGoMode = true;
        clipboard->setWaitLimitMsForTest(waitMs);
        logLine("let go mode");
    }
    void tick()
    {
        if (!GetOpenClipboardWindow())
        {
            timer.stop(); // the wait is over
            return;
        }
        MSG key;
        if (!PeekMessageW(&key, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE))
            return;
        timer.stop();
        logLine("letting go");
        SetEvent(letGo);
    }
    HANDLE letGo = nullptr;
    int waitMs = 0;
    bool letGoMode = false;
    ZuTimer timer;
};

// Screen rectangle of an item through the view and the native window.
void logScreenRect(const char* what, ZuFrameWindow* frame, ZuGraphicsItem* item)
{
    const ZuRealRect scene = item->sceneRect();
    const ZuIntPoint view = frame->view()->mapFromScene(ZuIntPoint(roundToInt(scene.x), roundToInt(scene.y)));
    POINT p = {view.x, view.y};
    ClientToScreen(reinterpret_cast<HWND>(frame->nativeHandle()), &p);
    char line[96];
    std::snprintf(line, sizeof line, "%s %ld %ld %d %d", what, static_cast<long>(p.x), static_cast<long>(p.y),
                  roundToInt(scene.width), roundToInt(scene.height));
    logLine(line);
}

int setClip(const wchar_t* path)
{
    FILE* in = _wfopen(path, L"rb");
    if (!in)
        return 2;
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        bytes.append(buffer, n);
    std::fclose(in);
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    // A window of its own owns the clipboard (a null owner would make SetClipboardData fail).
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!owner || !OpenClipboard(owner))
        return 3;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (units + 1) * sizeof(wchar_t));
    int result = 4;
    if (block)
    {
        auto* text = static_cast<wchar_t*>(GlobalLock(block));
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text, units);
        text[units] = 0;
        GlobalUnlock(block);
        if (SetClipboardData(CF_UNICODETEXT, block))
            result = 0;
        else
            GlobalFree(block);
    }
    CloseClipboard();
    return result;
}

int holdClip(const wchar_t* path, const wchar_t* eventName)
{
    HANDLE letGo = CreateEventW(nullptr, TRUE, FALSE, eventName);
    if (letGo)
        ResetEvent(letGo); // an earlier holder's event
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!letGo || !owner || !OpenClipboard(owner))
        return 3;
    FILE* f = _wfopen(path, L"wb");
    if (!f)
        return 2;
    std::fputs("held", f);
    std::fclose(f);
    // Until the event (the driver ends the holder at the latest with the prefix).
    WaitForSingleObject(letGo, INFINITE);
    CloseClipboard();
    return 0;
}

int setEvent(const wchar_t* eventName)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, eventName);
    return event && SetEvent(event) ? 0 : 3;
}

int getClip(const wchar_t* path)
{
    std::string out = "<none>";
    if (!OpenClipboard(nullptr))
        return 3;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
    {
        if (auto* text = static_cast<const wchar_t*>(GlobalLock(data)))
        {
            out = utf8(text, int(wcslen(text)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    FILE* f = _wfopen(path, L"wb");
    if (!f)
        return 2;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return 0;
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    const ZuArgumentList args{ZuString(GetCommandLineW())};
    const ZuString setPath = args.valueOf(ZuString(L"-setclip"), ZuString());
    if (!setPath.isEmpty())
        return setClip(setPath.data());
    const ZuString getPath = args.valueOf(ZuString(L"-getclip"), ZuString());
    if (!getPath.isEmpty())
        return getClip(getPath.data());
    const ZuString holdPath = args.valueOf(ZuString(L"-holdclip"), ZuString());
    if (!holdPath.isEmpty())
        return holdClip(holdPath.data(), args.valueOf(ZuString(L"-event"), ZuString()).data());
    const ZuString eventName = args.valueOf(ZuString(L"-setevent"), ZuString());
    if (!eventName.isEmpty())
        return setEvent(eventName.data());

    const ZuString log = args.valueOf(ZuString(L"-log"), ZuString());
    if (!log.isEmpty())
        g_log = _wfopen(log.data(), L"w");
    ZuApplication app;
    ZuFont::setDefaultFamily(ZuString(L"SimSun"));

    ZuFrameWindow* frame = new ZuFrameWindow();
    frame->setTitle(ZuString(L"Edit"));
    frame->setCentreOnShow(false);
    frame->setGeometryXYWH(100, 100, 480, 200);
    frame->setBackgroundColor(ZuColor(255, 255, 255, 255));

    // As the installer's path edit.
    ZuLineEdit* edit = new ZuLineEdit(frame);
    edit->setName(ZuString("setupPathEdit"));
    edit->setPosition(40, 60);
    edit->setSize(320, 26);
    ZuFont& font = edit->document()->charFormatAt(0)->font();
    font.setFamily(ZuString(L"Courier New"));
    font.setPixelSize(12);
    font.setColor(ZuColor(51, 51, 51));
    edit->editTextItem()->setInset(4);
    edit->document()->addValidater(new ZuNumWidthDocValidater(edit->document(), 120));

    ClipboardWatch watch;
    if (ZuClipboardWindow* clipboard = ZuClipboardWindow::instance())
        clipboard->waiting().connect(&watch, &ClipboardWatch::waiting);
    const ZuString letGoName = args.valueOf(ZuString(L"-letgo"), ZuString());
    if (!letGoName.isEmpty())
        watch.letGo = CreateEventW(nullptr, TRUE, FALSE, letGoName.data());
    const ZuString clipWait = args.valueOf(ZuString(L"-clipwait"), ZuString());
    if (!clipWait.isEmpty())
        watch.waitMs = _wtoi(clipWait.data());

    Reporter reporter;
    reporter.edit = edit;
    ZuEventSignalDispatch* signals = edit->eventSignals();
    signals->connect(ZuTextEditEvent::staticRttiClass(), &reporter, &Reporter::changed);
    for (const ZuRttiClass* input : {ZuKeyDownEvent::staticRttiClass(), ZuCharEvent::staticRttiClass(),
                                     ZuMouseDownEvent::staticRttiClass(), ZuMouseMoveEvent::staticRttiClass(),
                                     ZuMouseUpEvent::staticRttiClass(), ZuMouseDbClickEvent::staticRttiClass()})
        signals->connect(input, &reporter, &Reporter::input);
    signals->connect(ZuKeyDownEvent::staticRttiClass(), &watch, &ClipboardWatch::key);

    frame->show(SW_SHOW);
    const ZuIntRect& r = frame->geometry();
    char line[96];
    std::snprintf(line, sizeof line, "ready %d %d %d %d", r.left, r.top, r.width(), r.height());
    logScreenRect("edit", frame, edit);
    logScreenRect("text", frame, edit->editTextItem());
    logLine(line);
    const int result = app.exec();
    delete frame;
    if (g_log)
        std::fclose(g_log);
    return result;
}
