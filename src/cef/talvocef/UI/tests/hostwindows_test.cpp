// The host's windows in-process: the GDI renderer's view image (dirty rectangles, new sizes, pop-ups clipped in,
// what reaches the window), the key and mouse flags of off-screen input, the frameless helper's styles and the
// child hooks' hit-tests, and the window manager's table (a closed window leaves no entry, id 0 is kept until
// the last window goes).
#include "framelesswindowhelper.h"
#include "hostglobals.h"
#include "rootwindow.h"
#include "talvo_osr_renderer.h"
#include "windowmgr.h"

#include "talvotest/files.h"
#include "talvotest/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
struct Frame
{
    int width, height;
    std::vector<uint32_t> pixels;
    Frame(int w, int h, uint32_t seed) : width(w), height(h), pixels((size_t)w * h)
    {
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | ((uint32_t)((i * 2654435761u) ^ seed) & 0x00FFFFFFu);
    }
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

uint32_t viewAt(const OsrRendererGDI& r, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(r.bits())[(size_t)y * r.viewWidth() + x];
}

LRESULT CALLBACK plainProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return DefWindowProcW(h, m, w, l);
}

HWND plainWindow(DWORD style, int width, int height, HWND parent = nullptr)
{
    static bool registered = false;
    if (!registered)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = plainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"hostwindows_test";
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateWindowExW(0, L"hostwindows_test", L"", style, 10, 10, width, height, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}
} // namespace

TEST(OsrRendererGDI, KeepsTheViewAndDrawsWhatChanged)
{
    HWND window = plainWindow(WS_POPUP | WS_VISIBLE, 64, 48);
    ASSERT_NE(window, nullptr);
    pump();
    OsrRendererGDI r;
    Frame first(64, 48, 1), second(64, 48, 2);
    // Without a window the view image is still kept; Render does nothing.
    r.OnPaint(nullptr, PET_VIEW, {CefRect(0, 0, 64, 48)}, first.pixels.data(), 64, 48);
    ASSERT_NE(r.bits(), nullptr);
    EXPECT_EQ(viewAt(r, 63, 47), first.at(63, 47));
    r.Render();
    r.setWindow(window);
    r.OnPaint(nullptr, PET_VIEW, {CefRect(0, 0, 64, 48)}, first.pixels.data(), 64, 48);
    r.Render();
    GdiFlush();
    HDC dc = GetDC(window);
    EXPECT_EQ(GetPixel(dc, 5, 7) & 0xFFFFFF, (first.at(5, 7) & 0xFF00) | ((first.at(5, 7) >> 16) & 0xFF) |
                                                 ((first.at(5, 7) & 0xFF) << 16))
        << "the window shows the frame (GetPixel answers 0x00BBGGRR)";

    // Same size, one dirty rectangle (and one running off the view): only those pixels change.
    r.OnPaint(nullptr, PET_VIEW, {CefRect(10, 5, 8, 4), CefRect(60, 40, 20, 20)}, second.pixels.data(), 64, 48);
    EXPECT_EQ(r.rectsToDraw().size(), 2u);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            bool dirty = (x >= 10 && x < 18 && y >= 5 && y < 9) || (x >= 60 && y >= 40);
            ASSERT_EQ(viewAt(r, x, y), (dirty ? second : first).at(x, y)) << x << "," << y;
        }

    // A pop-up frame is clipped into the view at its rectangle; pop-ups without one are ignored.
    Frame popup(20, 10, 3);
    r.OnPaint(nullptr, PET_POPUP, {}, popup.pixels.data(), 20, 10);
    EXPECT_TRUE(r.rectsToDraw().empty()) << "no pop-up rectangle yet";
    r.OnPopupSize(nullptr, CefRect(-5, 40, 20, 10));
    r.OnPopupSize(nullptr, CefRect(1, 1, 0, 5)); // empty: the previous one stays
    EXPECT_EQ(r.popupRect(), CefRect(-5, 40, 20, 10));
    r.OnPaint(nullptr, PET_POPUP, {}, popup.pixels.data(), 20, 10);
    ASSERT_EQ(r.rectsToDraw().size(), 1u);
    EXPECT_EQ(r.rectsToDraw()[0], CefRect(-5, 40, 20, 10)) << "the rectangle as stored, before clipping";
    EXPECT_EQ(viewAt(r, 0, 40), popup.at(5, 0)) << "the columns left of the view are cut off";
    EXPECT_EQ(viewAt(r, 14, 47), popup.at(19, 7)) << "and the rows below it";
    EXPECT_EQ(viewAt(r, 15, 40), first.at(15, 40)) << "nothing right of the pop-up changes";
    r.OnPopupShow(nullptr, false);
    EXPECT_EQ(r.popupRect(), CefRect());

    // A new size makes a new view image holding the whole frame.
    Frame bigger(80, 50, 4);
    r.OnPaint(nullptr, PET_VIEW, {CefRect(0, 0, 80, 50)}, bigger.pixels.data(), 80, 50);
    EXPECT_EQ(r.viewWidth(), 80);
    EXPECT_EQ(viewAt(r, 79, 49), bigger.at(79, 49));
    ReleaseDC(window, dc);
    DestroyWindow(window);
}

TEST(OffScreenInput, KeyFlagsTellKeypadAndSides)
{
    const LPARAM extended = 1 << 24;
    struct Case
    {
        WPARAM vk;
        LPARAM lParam;
        bool keypad;
    } cases[] = {
        {VK_RETURN, extended, true},  {VK_RETURN, 0, false},  {VK_LEFT, 0, true},    {VK_LEFT, extended, false},
        {VK_DELETE, 0, true},         {VK_DELETE, extended, false}, {VK_NUMPAD5, 0, true}, {VK_ADD, extended, true},
        {VK_NUMLOCK, extended, true}, {'A', 0, false},        {VK_F1, extended, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ((keyModifiers(c.vk, c.lParam) & EVENTFLAG_IS_KEY_PAD) != 0, c.keypad) << c.vk << " " << c.lParam;
    EXPECT_TRUE(keyModifiers(VK_LWIN, 0) & EVENTFLAG_IS_LEFT);
    EXPECT_TRUE(keyModifiers(VK_RWIN, 0) & EVENTFLAG_IS_RIGHT);
    int buttons = mouseEventModifiers(MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(buttons & (EVENTFLAG_LEFT_MOUSE_BUTTON | EVENTFLAG_RIGHT_MOUSE_BUTTON | EVENTFLAG_MIDDLE_MOUSE_BUTTON |
                         EVENTFLAG_SHIFT_DOWN | EVENTFLAG_CONTROL_DOWN),
              EVENTFLAG_LEFT_MOUSE_BUTTON | EVENTFLAG_RIGHT_MOUSE_BUTTON | EVENTFLAG_SHIFT_DOWN |
                  EVENTFLAG_CONTROL_DOWN);
}

TEST(FramelessWindowHelper, StylesNeedATopLevelWindow)
{
    FramelessWindowHelper none;
    EXPECT_EQ(none.getHwnd(), FramelessWindowHelper::noWindow());
    EXPECT_EQ(none.getStyle(), 6);
    none.setStyle(3);
    EXPECT_EQ(none.getStyle(), 6) << "no window: the flags are not stored";
    none.setBounds(RECT{1, 2, 31, 42});
    EXPECT_EQ(none.getWidth(), 30) << "bounds are kept without a window";

    HWND parent = plainWindow(WS_POPUP, 200, 100);
    HWND child = plainWindow(WS_CHILD | WS_VISIBLE, 50, 50, parent);
    FramelessWindowHelper onChild(child);
    onChild.setStyle(1);
    EXPECT_EQ(onChild.getStyle(), 6) << "a child window keeps its flags";

    HWND top = plainWindow(WS_POPUP | WS_VISIBLE, 200, 100);
    {
        FramelessWindowHelper helper(top);
        helper.setStyle(1 | 16);
        EXPECT_EQ(helper.getStyle(), 17);
        EXPECT_TRUE(GetWindowLongW(top, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) << "no taskbar flag: a tool window";
        EXPECT_TRUE(GetWindowLongW(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
        helper.setStyle(1 | 2 | 4);
        EXPECT_TRUE(GetWindowLongW(top, GWL_STYLE) & WS_MAXIMIZEBOX) << "resizable again";
        EXPECT_FALSE(GetWindowLongW(top, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
        EXPECT_FALSE(GetWindowLongW(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
        helper.setStyle(1 | 4);
        EXPECT_FALSE(GetWindowLongW(top, GWL_STYLE) & WS_MAXIMIZEBOX);
        // Subclassed: the window answers hit-tests from the helper.
        RECT caption = {0, 0, 200, 20};
        helper.setBounds(RECT{10, 10, 210, 110});
        helper.setCaptionAreas(&caption, 1);
        EXPECT_EQ(SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(10 + 50, 10 + 5)), HTCAPTION);
        EXPECT_EQ(SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(10 + 0, 10 + 50)), HTBORDER)
            << "not resizable: the edge is a plain border";
        MINMAXINFO info = {};
        helper.setMinSize(120, 80);
        SendMessageW(top, WM_GETMINMAXINFO, 0, (LPARAM)&info);
        EXPECT_EQ(info.ptMinTrackSize.x, 120);
        EXPECT_EQ(info.ptMinTrackSize.y, 80);
    }
    // The helper gone, the window's own procedure answers again.
    EXPECT_EQ(GetWindowLongPtrW(top, GWLP_WNDPROC), (LONG_PTR)&plainProc);
    DestroyWindow(top);
    DestroyWindow(parent);
}

TEST(WindowCommands, APageIsToldWhichCallsTheHostRefuses)
{
    // A page at a web address; its window calls as they arrive (name, the JSON text of the arguments).
    const std::wstring page = L"https://a.example/app/index.html";
    struct Case
    {
        const wchar_t* name;
        const char* args;
        bool refused;
    };
    const Case cases[] = {
        {L"minimize", "", false},
        {L"move", "{\"x\":3,\"y\":4}", false},
        {L"setCaptionArea", "[{\"x\":0,\"y\":0,\"w\":9,\"h\":9}]", false},
        {L"openUrl", "{\"url\":\"https://b.example/\"}", false},
        {L"regHotkey", "{\"virtualKey\":112,\"scanCode\":2,\"callBack\":\"app.onKey\"}", false}, // Ctrl+F1
        {L"maxWindow", "{}", true},          // no such command
        {L"move", "not json", true},         // arguments of the wrong kind
        {L"setCaptionArea", "{}", true},     // a list is read
        {L"openUrl", "{\"url\":\"file:///C:/windows/win.ini\"}", true}, // a web page never opens a file
        {L"openUrl", "{\"url\":\"javascript:alert(1)\"}", true},
        {L"regHotkey", "{\"virtualKey\":113,\"scanCode\":2,\"callBack\":\"alert(1)\"}", true},
        {L"regHotkey", "{\"virtualKey\":67,\"scanCode\":2,\"callBack\":\"onKey\"}", true}, // Ctrl+C
    };
    for (const Case& c : cases)
        EXPECT_EQ(RootWindow::windowCallRefusal(c.name, c.args, true, page).empty(), !c.refused)
            << CefString(c.name).ToString() << " " << c.args;
}

TEST(WindowCommands, HotKeysThatTakeWhatOtherProgramsNeedAreRefused)
{
    // (virtual key, modifier bits: 1 Alt, 2 Ctrl, 4 Shift, 8 Win); a US keyboard here.
    struct Case
    {
        int vk, modifiers;
        bool refused;
        const char* what;
    };
    const Case cases[] = {
        {VK_F1, MOD_CONTROL, false, "Ctrl+F1"},
        {'K', MOD_CONTROL | MOD_SHIFT, false, "Ctrl+Shift+K"},
        {'Q', MOD_CONTROL | MOD_ALT, false, "Ctrl+Alt+Q types nothing on a US keyboard"},
        {VK_F5, MOD_ALT, false, "Alt+F5"},
        {'A', 0, true, "a letter"},
        {'A', MOD_SHIFT, true, "a capital letter"},
        {VK_CONTROL, MOD_CONTROL, true, "Ctrl alone"},
        {'A', MOD_CONTROL, true, "select all"},
        {'C', MOD_CONTROL, true, "copy"},
        {'V', MOD_CONTROL, true, "paste"},
        {'X', MOD_CONTROL, true, "cut"},
        {'Z', MOD_CONTROL, true, "undo"},
        {'Z', MOD_CONTROL | MOD_SHIFT, true, "redo"},
        {'Y', MOD_CONTROL, true, "redo"},
        {VK_INSERT, MOD_CONTROL, true, "copy"},
        {VK_F4, MOD_ALT, true, "close the window"},
        {VK_TAB, MOD_ALT, true, "switch programs"},
        {VK_TAB, MOD_ALT | MOD_SHIFT, true, "switch programs back"},
        {VK_ESCAPE, MOD_CONTROL, true, "start menu"},
        {VK_ESCAPE, MOD_CONTROL | MOD_SHIFT, true, "task manager"},
        {VK_SPACE, MOD_ALT, true, "window menu"},
        {VK_DELETE, MOD_CONTROL | MOD_ALT, true, "secure attention"},
        {'L', MOD_WIN, true, "lock"},
        {VK_F1, MOD_WIN, true, "the Windows key's"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RootWindow::hotkeyRefusal(c.vk, c.modifiers).empty(), !c.refused) << c.what;
}

TEST(WindowCommands, APagesHotKeysEndWhenItLeavesItsOrigin)
{
    RootWindow* container = new RootWindow(-7, nullptr, false);
    const CefString ctrlF1(L"{\"virtualKey\":112,\"scanCode\":2,\"callBack\":\"onKey\"}");
    ASSERT_TRUE(container->onJsCall(L"regHotkey", ctrlF1));
    ASSERT_EQ(container->hotkeys().size(), 1u);
    // The container's page goes to another site: the hot keys it registered end with it.
    container->onAddressChange(nullptr, L"https://other.example/");
    EXPECT_TRUE(container->hotkeys().empty()) << "a hot key outlived its page";
    delete container;
}

// Run by hotkeylayout_e2e with the display's keyboard German: what AltGr (Ctrl+Alt) types there is refused, as
// it would take the character from every other program; what it does not type stays a hot key.
TEST(GermanKeyboard, AltGrCharactersAreNoHotKeys)
{
    if (talvotest::env(L"HOSTWINDOWS_LAYOUT") != L"de")
        return; // only with the German keyboard
    struct Case
    {
        int vk, modifiers;
        bool refused;
        const char* what;
    };
    const Case cases[] = {
        {'Q', MOD_CONTROL | MOD_ALT, true, "AltGr+Q types @"},
        {'7', MOD_CONTROL | MOD_ALT, true, "AltGr+7 types {"},
        {'8', MOD_CONTROL | MOD_ALT, true, "AltGr+8 types ["},
        {VK_F5, MOD_CONTROL | MOD_ALT, false, "Ctrl+Alt+F5 types nothing"},
        {'Q', MOD_CONTROL, false, "Ctrl+Q types nothing"},
        {'Q', MOD_ALT, false, "Alt+Q types nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RootWindow::hotkeyRefusal(c.vk, c.modifiers).empty(), !c.refused) << c.what;
}

// The window table is the process's own and its last window ends the host (the exit flag, the quit of the
// message loop): the case runs in a process of its own, so it sees the table empty whatever ran before it and
// leaves nothing behind for the cases after it.
TEST(WindowMgr, AClosedWindowLeavesNoEntryAndIdZeroIsKeptToTheEnd)
{
    EXPECT_EQ(talvotest::runSelf("WindowMgrChild.AClosedWindowLeavesNoEntryAndIdZeroIsKeptToTheEnd"), 0u);
}

TEST(WindowMgrChild, AClosedWindowLeavesNoEntryAndIdZeroIsKeptToTheEnd)
{
    if (!talvotest::inChildRun())
        return; // only in the child run
    WindowMgr* mgr = WindowMgr::getInstance();
    ASSERT_EQ(mgr->count(), 0u);
    ASSERT_FALSE(g_exitFlag);
    RootWindow* zero = mgr->getRootWindow(0, true);
    RootWindow* page = mgr->createRootWindow(L"about:blank", 0, 0, 100, 80, false);
    ASSERT_NE(page, nullptr);
    EXPECT_LT(page->id(), 0) << "pages' windows take ids outside every client task's";
    zero->createWindow(0, 0, 50, 50);
    HWND zeroWindow = zero->hwnd();
    mgr->delRootWindowInstance(0);
    EXPECT_EQ(mgr->getRootWindow(0, false), nullptr);
    EXPECT_TRUE(IsWindow(zeroWindow)) << "id 0 is kept while other windows are left";
    EXPECT_FALSE(g_exitFlag);
    // The user (or the page) closes the last window: its WM_DESTROY still finds it, and it leaves the table.
    HWND pageWindow = page->hwnd();
    SendMessageW(pageWindow, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(pageWindow));
    EXPECT_EQ(mgr->count(), 0u);
    EXPECT_FALSE(IsWindow(zeroWindow)) << "the kept window goes with the last one";
    EXPECT_TRUE(g_exitFlag);

    // The client's next task before the host ended: pages are served again, and again until its window goes.
    mgr->getRootWindow(7, true);
    EXPECT_FALSE(g_exitFlag);
    mgr->delRootWindowInstance(7);
    EXPECT_TRUE(g_exitFlag);
    mgr->getRootWindow(8, true);
    EXPECT_FALSE(g_exitFlag);
    // After the client's exit (closeAll) the end is final.
    mgr->closeAll();
    mgr->getRootWindow(9, true);
    EXPECT_TRUE(g_exitFlag);
    mgr->delRootWindowInstance(9);
}

// Page windows: at most eight at once, wherever their ids lie in their range (which starts over at its end), and
// never an id of a developer-tools window. In a process of its own, as the table is the process's.
TEST(WindowMgr, EightPageWindowsAtMostWhateverTheirIds)
{
    EXPECT_EQ(talvotest::runSelf("WindowMgrPages.EightPageWindowsAtMostWhateverTheirIds"), 0u);
}

TEST(WindowMgrPages, EightPageWindowsAtMostWhateverTheirIds)
{
    if (!talvotest::inChildRun())
        return; // only in the child run
    WindowMgr* mgr = WindowMgr::getInstance();
    RootWindow* host = mgr->getRootWindow(3, true); // the host's own container: it opens what it names
    const CefString open(L"{\"url\":\"about:blank\",\"w\":40,\"h\":30}");
    // A long life of the host: 89,895 page windows opened and closed. The next eight ids cross the range's end.
    WindowMgr::skipPageWindowIds(89895);
    std::vector<int> ids;
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE(host->onJsCall(L"openUrl", open)) << "window " << i;
        int newest = 0;
        for (const auto& entry : mgr->windows())
            if (entry.first < 0 && std::find(ids.begin(), ids.end(), entry.first) == ids.end())
                newest = entry.first;
        ids.push_back(newest);
    }
    EXPECT_FALSE(host->onJsCall(L"openUrl", open)) << "a ninth page window";
    EXPECT_EQ(mgr->count(), 9u);
    for (int id : ids)
        EXPECT_TRUE(id <= -101 && id >= -89999) << "page window id " << id << " outside the page windows' range";
    // A closed page window gives its place back.
    SendMessageW(mgr->getRootWindow(ids[0], false)->hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(host->onJsCall(L"openUrl", open));
    EXPECT_FALSE(host->onJsCall(L"openUrl", open));
}
