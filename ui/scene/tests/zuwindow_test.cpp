// The native window's message translation: raw messages sent to a real window whose root view records the
// events it receives, with the answers Windows gets back.

#include "zuapplication.h"
#include "zueventhandler.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zuhostwindow_p.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zuwindow.h"
#include "zuwinevents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Seen
{
    std::string name;
    int button = 0;
    bool nonClient = false;
    ZuIntPoint client;
    ZuIntPoint view;
};

/// A view handler that records every event and answers the messages of WM_USER + 7 with 42.
class RecordingHandler : public ZuViewEventHandler
{
public:
    explicit RecordingHandler(ZuGraphicsView* view) : ZuViewEventHandler(view) {}
    void handleEvent(ZuEvent* event) override
    {
        Seen s;
        const ZuString& n = event->rttiClass()->className();
        for (int i = 0; i < n.length(); ++i)
            s.name += static_cast<char>(n.data()[i]);
        if (event->isA(ZuMouseEvent::staticRttiClass()))
        {
            auto* m = static_cast<ZuMouseEvent*>(event);
            s.button = m->button();
            s.nonClient = m->isNonClient();
            s.client = m->clientPoint();
            s.view = m->viewPoint();
        }
        if (auto* h = zuCast<ZuNcHitTestEvent>(event))
        {
            s.client = h->clientPoint();
            s.view = h->viewPoint();
            h->setResult(HTBOTTOM);
        }
        if (auto* w = zuCast<ZuWindowEvent>(event); w && w->message() == WM_USER + 7)
        {
            w->setResult(42);
            w->accept();
        }
        seen.push_back(s);
    }
    std::vector<std::string> names(const char* prefix = "ZuMouse") const
    {
        std::vector<std::string> out;
        for (const Seen& s : seen)
            if (s.name.rfind(prefix, 0) == 0)
                out.push_back(s.name);
        return out;
    }
    std::vector<Seen> seen;
};

class ZuWindowAdapterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        view = new ZuGraphicsView(&scene, nullptr, nullptr);
        handler = new RecordingHandler(view);
        view->setEventHandler(handler);
        view->showWindow(SW_SHOWNOACTIVATE, ZuIntRect::fromXYWH(100, 80, 200, 120));
        hwnd = view->window()->hwnd();
        ASSERT_NE(hwnd, nullptr);
        handler->seen.clear();
    }
    void TearDown() override
    {
        delete view;
        MSG m;
        while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    }
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageW(hwnd, message, wParam, lParam); }

    ZuApplication app;
    ZuGraphicsScene scene;
    ZuGraphicsView* view = nullptr;
    RecordingHandler* handler = nullptr;
    HWND hwnd = nullptr;
};

TEST_F(ZuWindowAdapterTest, DoubleClicksOfEachButton)
{
    struct Row
    {
        UINT down, up, dbl;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
         {"ZuMouseDownEvent", "ZuMouseUpEvent", "ZuMouseDbClickEvent", "ZuMouseDownEvent", "ZuMouseUpEvent"}},
        {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK,
         {"ZuMouseDownEvent", "ZuMouseUpEvent", "ZuMouseDownEvent", "ZuMouseUpEvent"}},
        {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK,
         {"ZuMouseDownEvent", "ZuMouseUpEvent", "ZuMouseDbClickEvent", "ZuMouseUpEvent"}},
    };
    for (const Row& row : rows)
    {
        handler->seen.clear();
        const LPARAM at = MAKELPARAM(20, 30);
        EXPECT_EQ(send(row.down, 0, at), 0);
        EXPECT_EQ(GetCapture(), hwnd);
        send(row.up, 0, at);
        EXPECT_EQ(GetCapture(), nullptr);
        send(row.dbl, 0, at);
        send(row.up, 0, at);
        EXPECT_EQ(handler->names(), row.expected) << row.down;
        EXPECT_EQ(handler->seen.front().client, ZuIntPoint(20, 30));
    }
}

// View points reach the screen through the window's client area, and back.
TEST_F(ZuWindowAdapterTest, ViewPointsOnTheScreen)
{
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(view->mapToScreen(ZuIntPoint(5, 6)), ZuIntPoint(origin.x + 5, origin.y + 6));
    EXPECT_EQ(view->mapFromScreen(ZuIntPoint(origin.x + 20, origin.y + 30)), ZuIntPoint(20, 30));
    ZuGraphicsView bare(&scene, nullptr, nullptr); // no window: device coordinates as they are
    EXPECT_EQ(bare.mapToScreen(ZuIntPoint(5, 6)), ZuIntPoint(5, 6));
    EXPECT_EQ(bare.mapFromScreen(ZuIntPoint(7, 8)), ZuIntPoint(7, 8));
}

TEST_F(ZuWindowAdapterTest, CaptionPressThenMoveIsARelease)
{
    // (HTNOWHERE: a caption code would start the system's own move loop, which these raw messages cannot end.)
    const LPARAM screen = MAKELPARAM(150, 90);
    send(WM_NCLBUTTONDOWN, HTNOWHERE, screen);
    send(WM_NCMOUSEMOVE, HTNOWHERE, screen);
    send(WM_NCMOUSEMOVE, HTNOWHERE, screen);
    EXPECT_EQ(handler->names(), (std::vector<std::string>{"ZuMouseDownEvent", "ZuMouseUpEvent", "ZuMouseMoveEvent"}));
    EXPECT_TRUE(handler->seen[0].nonClient);
    EXPECT_EQ(handler->seen[0].client, ZuIntPoint(50, 10));

    // Back in the client area: exactly one hand-over event before the move.
    handler->seen.clear();
    send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    send(WM_MOUSEMOVE, 0, MAKELPARAM(7, 6));
    EXPECT_EQ(handler->names("Zu"),
              (std::vector<std::string>{"ZuMouseNcToClientEvent", "ZuMouseMoveEvent", "ZuMouseMoveEvent"}));

    // A caption press whose loop ended with the pointer over the client area: its release comes before the
    // first client move, at that place, and only once.
    handler->seen.clear();
    send(WM_NCLBUTTONDOWN, HTNOWHERE, screen);
    send(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    send(WM_MOUSEMOVE, 0, MAKELPARAM(31, 40));
    EXPECT_EQ(handler->names(), (std::vector<std::string>{"ZuMouseDownEvent", "ZuMouseUpEvent", "ZuMouseMoveEvent",
                                                          "ZuMouseMoveEvent"}));
    ASSERT_EQ(handler->seen.size(), 4u);
    EXPECT_TRUE(handler->seen[1].nonClient);
    EXPECT_EQ(handler->seen[1].button, ZuMouseEvent::LeftButton);
    EXPECT_EQ(handler->seen[1].client, ZuIntPoint(30, 40));
}

TEST_F(ZuWindowAdapterTest, HitTestWheelAndKeys)
{
    // A point left of and above the primary monitor.
    SetWindowPos(hwnd, nullptr, -300, -200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    handler->seen.clear();
    EXPECT_EQ(send(WM_NCHITTEST, 0, MAKELPARAM(-290, -195)), HTBOTTOM);
    ASSERT_EQ(handler->seen.size(), 1u);
    EXPECT_EQ(handler->seen[0].client, ZuIntPoint(10, 5));
    EXPECT_EQ(handler->seen[0].view, ZuIntPoint(10, 5));

    // The wheel carries screen coordinates, the move client ones: the same spot.
    handler->seen.clear();
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(-280, -190));
    send(WM_MOUSEMOVE, 0, MAKELPARAM(20, 10));
    ASSERT_EQ(handler->seen.size(), 2u);
    EXPECT_EQ(handler->seen[0].client, handler->seen[1].client);

    // System keys are consumed (Alt+F4 does nothing unless the framework handles it).
    handler->seen.clear();
    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_F4, 0x20000000), 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(handler->names("ZuKey"), std::vector<std::string>{"ZuKeyDownEvent"});
}

TEST_F(ZuWindowAdapterTest, UserMessagesMinMaxAndWindowText)
{
    EXPECT_EQ(send(WM_USER + 7, 0, 0), 42);
    EXPECT_EQ(send(WM_USER + 8, 0, 0), 0); // nobody accepts: the default handling answers

    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    MINMAXINFO info = {};
    send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxSize.x, work.right - work.left + 4);
    EXPECT_EQ(info.ptMaxSize.y, work.bottom - work.top + 4);
    EXPECT_EQ(info.ptMaxPosition.x, work.left - 2);
    EXPECT_EQ(info.ptMaxPosition.y, work.top - 2);

    // With a frame window item, the text is its name; a zero-sized buffer is never written.
    ZuGraphicsItem* frame = new ZuGraphicsItem();
    scene.addItem(frame);
    scene.setTrackedItem(ZuGraphicsScene::FrameWindowItem, frame);
    wchar_t buffer[8] = {L'x', L'x', L'x', 0};
    EXPECT_EQ(send(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(std::wstring(buffer), L"xxx");
    // A name that is copied goes on to the default handling, which copies the window's title over it.
    frame->setName(ZuString(L"abcdefghij"));
    view->window()->setTitle(ZuString(L"Talvo"));
    EXPECT_EQ(send(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(std::wstring(buffer), L"Tal");
    scene.setTrackedItem(ZuGraphicsScene::FrameWindowItem, nullptr);
}

class Recorder : public ZuSignalReceiver
{
public:
    void created() { log += "created "; }
    void destroyed() { log += "destroyed "; }
    void final() { log += "final "; }
    std::string log;
};

TEST(ZuWindowTest, SignalsInOrderAndTheHostGoesWithItsWindow)
{
    ZuApplication app;
    const int before = ZuHostWindow::liveCount();
    {
        ZuWindow never; // its window never exists: the host is freed with it
        EXPECT_EQ(ZuHostWindow::liveCount(), before + 1);
    }
    EXPECT_EQ(ZuHostWindow::liveCount(), before);

    Recorder recorder;
    ZuWindow window;
    window.created().connect(&recorder, &Recorder::created);
    window.destroyed().connect(&recorder, &Recorder::destroyed);
    window.finalSignal().connect(&recorder, &Recorder::final);
    window.show(SW_HIDE, ZuIntRect::fromXYWH(0, 0, 50, 50));
    EXPECT_EQ(app.windows().size(), 1);
    window.destroy();
    EXPECT_EQ(recorder.log, "created destroyed final ");
    EXPECT_EQ(window.hwnd(), nullptr);
    EXPECT_EQ(ZuHostWindow::liveCount(), before);
    EXPECT_EQ(app.windows().size(), 0);
    MSG m;
    while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}

LRESULT CALLBACK destroyOnCreate(int code, WPARAM wParam, LPARAM lParam)
{
    auto* message = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_CREATE)
        DestroyWindow(message->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(ZuWindowTest, AWindowWhoseCreationFailsShowsNothingQuietly)
{
    // The window dies inside its own creation (as a failed creation ends it): the host is gone by the time
    // the show goes on, and the show answers like ShowWindow on no window.
    ZuApplication app;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &destroyOnCreate, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    ZuWindow window;
    EXPECT_EQ(window.show(SW_SHOW, ZuIntRect::fromXYWH(0, 0, 50, 50)), 0);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(window.hwnd(), nullptr);
    EXPECT_EQ(window.show(SW_SHOW, ZuIntRect::fromXYWH(0, 0, 50, 50)), 0);
    MSG m;
    while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}

TEST(ZuWindowTest, AWindowLeavesTheThreadsOwnComApartmentAlone)
{
    // A thread already in the multithreaded apartment: the window's own initialisation fails, so its end
    // must not take the thread's initialisation with it.
    HRESULT after = E_FAIL;
    struct Body
    {
        static DWORD WINAPI run(void* out)
        {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            {
                ZuWindow window;
            }
            *static_cast<HRESULT*>(out) = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            CoUninitialize();
            CoUninitialize();
            return 0;
        }
    };
    HANDLE thread = CreateThread(nullptr, 0, &Body::run, &after, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(after, S_FALSE); // still initialised
}
} // namespace
