// The host's windows in-process: the GDI renderer's view image (dirty rectangles, new sizes, pop-ups clipped in,
// what reaches the window), the key and mouse flags of off-screen input, the frameless helper's styles and the
// child hooks' hit-tests, and the window manager's table (a closed window leaves no entry, id 0 is kept until
// the last window goes).
#include "../../../talvohost/tests/logcapture.h"
#include "commandutil.h"
#include "fakev8/fakev8.h"
#include "framelesswindowhelper.h"
#include "jsbridge.h"
#include "pageorigin.h"
#include "hostglobals.h"
#include "rootwindow.h"
#include "talvo_osr_renderer.h"
#include "windowcallpolicy.h"
#include "windowmgr.h"

#include "talvotest/files.h"
#include "talvotest/process.h"
#include "talvotest/wait.h"
#include "include/cef_app.h"
#include "include/cef_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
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

namespace windowcallpolicy
{
// A refusal in a failure line by its words.
void PrintTo(Refusal refusal, std::ostream* out)
{
    *out << describe(refusal);
}
} // namespace windowcallpolicy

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
    using windowcallpolicy::Refusal;
    const std::wstring page = L"https://a.example/app/index.html";
    struct Case
    {
        const wchar_t* name;
        const wchar_t* args;
        Refusal expected;
    };
    const Case cases[] = {
        {L"minimize", L"", Refusal::None},
        {L"move", L"{\"x\":3,\"y\":4}", Refusal::None},
        {L"setCaptionArea", L"[{\"x\":0,\"y\":0,\"w\":9,\"h\":9}]", Refusal::None},
        {L"openUrl", L"{\"url\":\"https://b.example/\"}", Refusal::None},
        {L"regHotkey", L"{\"virtualKey\":112,\"scanCode\":2,\"callBack\":\"app.onKey\"}",
         Refusal::None}, // Ctrl+F1
        {L"maxWindow", L"{}", Refusal::NoSuchCommand},
        {L"move", L"not json", Refusal::ArgumentsNotAnObject},
        {L"setCaptionArea", L"{}", Refusal::ArgumentsNotAList},
        {L"openUrl", L"{\"url\":\"file:///C:/windows/win.ini\"}",
         Refusal::NotAWebAddress}, // a web page opens no file
        {L"openUrl", L"{\"url\":\"javascript:alert(1)\"}", Refusal::NotAWebAddress},
        {L"regHotkey", L"{\"virtualKey\":113,\"scanCode\":2,\"callBack\":\"alert(1)\"}",
         Refusal::CallbackNotAFunctionName},
        {L"regHotkey", L"{\"virtualKey\":67,\"scanCode\":2,\"callBack\":\"onKey\"}",
         Refusal::SystemOrEditorCombination}, // Ctrl+C
        {L"regHotkey", L"{\"virtualKey\":83,\"scanCode\":2,\"callBack\":\"onKey\"}",
         Refusal::CtrlOrAltAlone}, // Ctrl+S
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowcallpolicy::windowCall(c.name, c.args, true, page), c.expected)
            << CefString(c.name).ToString() << " " << CefString(c.args).ToString();
}

TEST(WindowCommands, HotKeysThatTakeWhatOtherProgramsNeedAreRefused)
{
    // (virtual key, modifier bits: 1 Alt, 2 Ctrl, 4 Shift, 8 Win); a US keyboard here. Ctrl or Alt alone goes
    // with a function key, or with Shift and a character key; Ctrl and Alt together with what types nothing.
    struct Case
    {
        int vk, modifiers;
        bool refused;
        const char* what;
    };
    const int ctrl = MOD_CONTROL, alt = MOD_ALT, shift = MOD_SHIFT;
    const Case cases[] = {
        {VK_F1, ctrl, false, "Ctrl+F1"},
        {VK_F5, alt, false, "Alt+F5"},
        {VK_F9, ctrl | shift, false, "Ctrl+Shift+F9"},
        {VK_F13, ctrl, false, "Ctrl+F13"},
        {VK_F24, alt | shift, false, "Alt+Shift+F24"},
        {'K', ctrl | shift, false, "Ctrl+Shift+K"},
        {'M', alt | shift, false, "Alt+Shift+M (a chat client's push-to-talk)"},
        {'7', ctrl | shift, false, "Ctrl+Shift+7"},
        {VK_OEM_3, ctrl | shift, false, "Ctrl+Shift+`"},
        {'Q', ctrl | alt, false, "Ctrl+Alt+Q types nothing on a US keyboard"},
        {'H', ctrl | alt | shift, false, "Ctrl+Alt+Shift+H (a show/hide key)"},
        {VK_HOME, ctrl | alt, false, "Ctrl+Alt+Home"},
        {VK_SPACE, ctrl | alt, false, "Ctrl+Alt+Space"},
        // No Ctrl or Alt, or no key
        {'A', 0, true, "a letter"},
        {'A', shift, true, "a capital letter"},
        {VK_F3, 0, true, "a function key alone"},
        {VK_F10, shift, true, "Shift+F10, the context menu"},
        {VK_CONTROL, ctrl, true, "Ctrl alone"},
        {VK_LMENU, alt | shift, true, "Alt+Shift, the layout switch"},
        {0, ctrl, true, "no key"},
        {0x1FF, ctrl, true, "no such key"},
        {VK_F1, ctrl | 0x4000, true, "an unknown modifier bit"},
        // Ctrl or Alt alone with a character, editing or moving key: every program's commands
        {'S', ctrl, true, "save"},
        {'P', ctrl, true, "print"},
        {'N', ctrl, true, "new"},
        {'O', ctrl, true, "open"},
        {'T', ctrl, true, "new tab"},
        {'F', ctrl, true, "find"},
        {'1', ctrl, true, "the first tab"},
        {VK_ADD, ctrl, true, "zoom in"},
        {VK_OEM_PLUS, ctrl, true, "zoom in"},
        {'F', alt, true, "the File menu"},
        {'E', alt, true, "the Edit menu"},
        {VK_TAB, ctrl, true, "the next tab"},
        {VK_TAB, ctrl | shift, true, "the tab before"},
        {VK_SPACE, ctrl, true, "the input method switch"},
        {VK_SPACE, ctrl | shift, true, "the input method's own"},
        {VK_RETURN, alt, true, "properties, full screen"},
        {VK_RETURN, ctrl, true, "send, a page break"},
        {VK_BACK, ctrl, true, "delete a word"},
        {VK_BACK, alt, true, "undo"},
        {VK_DELETE, ctrl, true, "delete a word ahead"},
        {VK_HOME, ctrl, true, "to the start"},
        {VK_END, ctrl | shift, true, "select to the end"},
        {VK_LEFT, ctrl, true, "a word back"},
        {VK_RIGHT, ctrl | shift, true, "select a word"},
        {VK_LEFT, alt, true, "back"},
        {VK_NEXT, ctrl, true, "the next page"},
        {VK_SNAPSHOT, alt, true, "a picture of the window"},
        {VK_APPS, ctrl, true, "the context menu key"},
        // The system's and every editor's own
        {'A', ctrl | shift, true, "select all (shifted)"},
        {'C', ctrl | shift, true, "copy (shifted)"},
        {'V', ctrl | shift, true, "paste as text"},
        {'Z', ctrl | shift, true, "redo"},
        {VK_INSERT, ctrl, true, "copy"},
        {VK_F4, alt, true, "close the window"},
        {VK_F4, ctrl, true, "close the document window"},
        {VK_F6, ctrl, true, "the next document window"},
        {VK_TAB, alt, true, "switch programs"},
        {VK_TAB, alt | shift, true, "switch programs back"},
        {VK_TAB, ctrl | alt, true, "switch programs and stay"},
        {VK_ESCAPE, ctrl, true, "start menu"},
        {VK_ESCAPE, ctrl | shift, true, "task manager"},
        {VK_ESCAPE, alt, true, "the next program"},
        {VK_SPACE, alt, true, "window menu"},
        {VK_DELETE, ctrl | alt, true, "secure attention"},
        {'L', MOD_WIN, true, "lock"},
        {VK_F1, MOD_WIN | ctrl, true, "the Windows key's"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowcallpolicy::hotkey(c.vk, c.modifiers) == windowcallpolicy::Refusal::None, !c.refused)
            << c.what;
}

namespace
{
// A page's main frame at an address the test moves (as a navigation moves it before the container hears of
// the address change); it records the script run in it.
class PageFrame : public CefFrame
{
public:
    explicit PageFrame(const std::string& url) : m_url(url) {}
    void moveTo(const std::string& url)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_url = url;
    }
    std::vector<std::string> scripts()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_scripts;
    }
    bool IsValid() override { return true; }
    bool IsMain() override { return true; }
    bool IsFocused() override { return true; }
    CefString GetName() override { return CefString(); }
    int64_t GetIdentifier() override { return 1; }
    CefRefPtr<CefFrame> GetParent() override { return nullptr; }
    // While set, a read of the address on the UI thread waits until `until` holds: the UI thread is held inside
    // the window call it is running (the container reads the page's address first).
    void holdUiReadsUntil(std::function<bool()> until)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_holdUntil = std::move(until);
    }
    CefString GetURL() override
    {
        std::function<bool()> until;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            until = m_holdUntil;
        }
        if (until && CefCurrentlyOn(TID_UI))
            talvotest::waitUntil(until, "the page's answer, the window thread inside its call");
        std::lock_guard<std::mutex> hold(m_lock);
        return m_url;
    }
    CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
    void LoadURL(const CefString&) override {}
    void ExecuteJavaScript(const CefString& code, const CefString&, int) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_scripts.push_back(code.ToString());
    }
    CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
    IMPLEMENT_REFCOUNTING(PageFrame);

private:
    std::mutex m_lock;
    std::string m_url;
    std::vector<std::string> m_scripts;
    std::function<bool()> m_holdUntil;
};

// A browser host that draws nothing and takes no input.
class QuietHost : public CefBrowserHost
{
public:
    CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
    void CloseBrowser(bool) override {}
    void SetFocus(bool) override {}
    HWND GetWindowHandle() override { return nullptr; }
    HWND GetOpenerWindowHandle() override { return nullptr; }
    CefRefPtr<CefClient> GetClient() override { return nullptr; }
    void ShowDevTools(const CefWindowInfo&, CefRefPtr<CefClient>, const CefBrowserSettings&, const CefPoint&) override {}
    void CloseDevTools() override {}
    bool IsWindowRenderingDisabled() override { return true; }
    void WasResized() override {}
    void WasHidden(bool) override {}
    void NotifyScreenInfoChanged() override {}
    void Invalidate(PaintElementType) override {}
    void SendKeyEvent(const CefKeyEvent&) override {}
    void SendMouseClickEvent(const CefMouseEvent&, MouseButtonType, bool, int) override {}
    void SendMouseMoveEvent(const CefMouseEvent&, bool) override {}
    void SendMouseWheelEvent(const CefMouseEvent&, int, int) override {}
    void SendFocusEvent(bool) override {}
    void SendCaptureLostEvent() override {}
    void NotifyMoveOrResizeStarted() override {}
    int GetWindowlessFrameRate() override { return 30; }
    void DragTargetDragEnter(CefRefPtr<CefDragData>, const CefMouseEvent&, DragOperationsMask) override {}
    void DragTargetDragOver(const CefMouseEvent&, DragOperationsMask) override {}
    void DragTargetDragLeave() override {}
    void DragTargetDrop(const CefMouseEvent&) override {}
    void DragSourceEndedAt(int, int, DragOperationsMask) override {}
    void DragSourceSystemDragEnded() override {}
    IMPLEMENT_REFCOUNTING(QuietHost);
};

// A container window of the host's window table showing a page of the browser's main frame, drawn nowhere.
struct PageContainer
{
    CefRefPtr<PageFrame> frame;
    RootWindow* window;
    PageContainer(int id, const std::string& url)
        : frame(new PageFrame(url)), window(WindowMgr::getInstance()->getRootWindow(id, true))
    {
        window->createWindow(0, 0, 120, 80);
        window->onAfterCreated(new fakev8::Browser(1000 - id, frame, new QuietHost));
    }
    ~PageContainer() { WindowMgr::getInstance()->delRootWindowInstance(window->id()); }
    bool reg(int vk, int modifiers, const char* callback = "onKey")
    {
        return window->onJsCall(L"regHotkey", "{\"virtualKey\":" + std::to_string(vk) + ",\"scanCode\":" +
                                                  std::to_string(modifiers) + ",\"callBack\":\"" + callback + "\"}",
                                frame->GetURL().ToWString());
    }
};

// The container's entry for a combination (null: it holds none), found by walking the map: the tests are built
// without optimisation, and a copy of the map's own lookup made here may be linked in place of the optimised
// host's, whose callers count on registers that copy does not keep.
const RootWindow::Hotkey* heldHotkey(RootWindow* window, int vk, int modifiers)
{
    for (const auto& entry : window->hotkeys())
        if (entry.first == std::make_pair(vk, modifiers))
            return &entry.second;
    return nullptr;
}

// Presses the combination on the keyboard as a person does: the modifiers down, the key, all up again.
void press(int vk, int modifiers)
{
    std::vector<INPUT> keys;
    auto key = [&](int k, bool up) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = (WORD)k;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        keys.push_back(in);
    };
    const int held[] = {modifiers & MOD_CONTROL ? VK_CONTROL : 0, modifiers & MOD_ALT ? VK_MENU : 0,
                        modifiers & MOD_SHIFT ? VK_SHIFT : 0};
    for (int m : held)
        if (m)
            key(m, false);
    key(vk, false);
    key(vk, true);
    for (int i = 2; i >= 0; --i)
        if (held[i])
            key(held[i], true);
    ASSERT_EQ(SendInput((UINT)keys.size(), keys.data(), sizeof(INPUT)), keys.size());
}

// A hot key of the test's own, on a window of this thread: once its press has come, every hot key pressed
// before it has been dispatched (one thread's posted messages come in order).
struct MarkerKey
{
    static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_HOTKEY)
            ++*reinterpret_cast<int*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        return DefWindowProcW(h, m, w, l);
    }
    HWND window = nullptr;
    int presses = 0;
    MarkerKey()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"hostwindows_test_marker";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, (LONG_PTR)&presses);
        EXPECT_TRUE(RegisterHotKey(window, 1, MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F12)) << GetLastError();
    }
    ~MarkerKey() { DestroyWindow(window); }
    // Presses the marker and dispatches this thread's messages until it has come, then lets the renderer
    // thread run what the hot keys before it posted there.
    void passed()
    {
        const int before = presses;
        press(VK_F12, MOD_CONTROL | MOD_ALT | MOD_SHIFT);
        talvotest::pumpUntil([&] { return presses > before; }, "the marker hot key");
        CefTestFlushThread(TID_RENDERER);
    }
};
} // namespace

// Each combination a page may take holds a registration of its own: F1 with every set of modifiers a page may use
// with it, and two whose key and modifiers give the same bits under a simple mix (Ctrl+Shift+F9 and Ctrl+F13), are
// all held and each reaches its own callback; giving one back leaves the others held and working. What the system
// would not give is answered as refused.
TEST(WindowCommands, EachHotKeyIsHeldOnItsOwn)
{
    struct Combination
    {
        int vk, modifiers;
        std::string callback;
    };
    const int ctrl = MOD_CONTROL, alt = MOD_ALT, shift = MOD_SHIFT;
    const std::vector<Combination> combinations = {
        {VK_F1, ctrl, "ctrlF1"},           {VK_F1, alt, "altF1"},
        {VK_F1, ctrl | shift, "ctrlShiftF1"}, {VK_F1, alt | shift, "altShiftF1"},
        {VK_F1, ctrl | alt, "ctrlAltF1"},   {VK_F1, ctrl | alt | shift, "ctrlAltShiftF1"},
        {VK_F9, ctrl | shift, "ctrlShiftF9"}, {VK_F13, ctrl, "ctrlF13"},
    };
    PageContainer page(-21, "https://a.example/app/");
    for (const Combination& c : combinations)
    {
        ASSERT_EQ(windowcallpolicy::hotkey(c.vk, c.modifiers), windowcallpolicy::Refusal::None) << c.callback;
        ASSERT_TRUE(page.reg(c.vk, c.modifiers, c.callback.c_str())) << c.callback;
    }
    EXPECT_EQ(page.window->hotkeys().size(), combinations.size());
    HWND other = plainWindow(WS_POPUP, 10, 10);
    MarkerKey marker;
    // Pressed one after another, each runs its own callback; every one is the container's (another window
    // cannot take it), or, once given back, free again and silent.
    auto check = [&](const char* when) {
        std::vector<std::string> expected;
        const size_t before = page.frame->scripts().size();
        for (const Combination& c : combinations)
        {
            const bool held = heldHotkey(page.window, c.vk, c.modifiers) != nullptr;
            const bool taken = RegisterHotKey(other, 1, (UINT)c.modifiers, (UINT)c.vk) != FALSE;
            if (taken)
                UnregisterHotKey(other, 1);
            EXPECT_EQ(taken, !held) << c.callback << " " << when << (held ? ": held, yet free" : ": still held");
            press(c.vk, c.modifiers);
            if (held)
                expected.push_back(c.callback + "(" + std::to_string(c.vk) + ", " + std::to_string(c.modifiers) + ")");
        }
        marker.passed();
        const std::vector<std::string> scripts = page.frame->scripts();
        EXPECT_EQ(std::vector<std::string>(scripts.begin() + (std::ptrdiff_t)before, scripts.end()), expected) << when;
    };
    check("all held");
    // One given back: Ctrl+Shift+F1; the others stay the container's and reach their callbacks.
    EXPECT_TRUE(page.window->onJsCall(L"unregHotkey", "{\"virtualKey\":112,\"scanCode\":6}"));
    EXPECT_EQ(page.window->hotkeys().size(), combinations.size() - 1);
    check("after Ctrl+Shift+F1 was given back");
    // A combination another window of the host holds is not the page's: refused, and nothing is kept of it.
    EXPECT_FALSE(page.reg(VK_F12, MOD_CONTROL | MOD_ALT | MOD_SHIFT)) << "the marker's combination";
    EXPECT_EQ(page.window->hotkeys().size(), combinations.size() - 1);
    DestroyWindow(other);
}

// Run only by the test below: another program that holds Ctrl+Alt+F11 until it is told to let go.
TEST(HotKeyHolderChild, HoldsCtrlAltF11)
{
    if (!talvotest::inChildRun())
        return; // only in the child run
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, talvotest::env(L"HOTKEY_HELD").c_str());
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, talvotest::env(L"HOTKEY_RELEASE").c_str());
    ASSERT_TRUE(held && release);
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT, VK_F11)) << GetLastError();
    SetEvent(held);
    talvotest::waitForHandle(release, "the parent's word to let go");
    UnregisterHotKey(nullptr, 1);
    CloseHandle(held);
    CloseHandle(release);
}

TEST(WindowCommands, AHotKeyAnotherProgramHoldsIsRefused)
{
    const std::wstring tag = std::to_wstring(GetCurrentProcessId());
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, (L"hostwindows-held-" + tag).c_str());
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, (L"hostwindows-release-" + tag).c_str());
    talvotest::ChildRun holder("HotKeyHolderChild.HoldsCtrlAltF11",
                               {{L"HOTKEY_HELD", L"hostwindows-held-" + tag},
                                {L"HOTKEY_RELEASE", L"hostwindows-release-" + tag}});
    HANDLE waits[] = {held, holder.process().handle()};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, talvotest::safetyNetMs()), WAIT_OBJECT_0)
        << "the other program never held the key";
    {
        PageContainer page(-22, "https://a.example/app/");
        EXPECT_FALSE(page.reg(VK_F11, MOD_CONTROL | MOD_ALT)) << "a key another program holds answered as taken";
        EXPECT_TRUE(page.window->hotkeys().empty());
        SetEvent(release);
        EXPECT_EQ(holder.exitCode(), 0u);
        // Let go, it is free for the page.
        EXPECT_TRUE(page.reg(VK_F11, MOD_CONTROL | MOD_ALT));
    }
    CloseHandle(held);
    CloseHandle(release);
}

// A page's call through the bridge is answered by what the system made of it: a hot key another window holds
// answers -1, one it gave answers 0; giving back a hot key the page does not hold answers -1. A window thread
// that does not come to the call before the page is answered (-1, "not now"), or that is still inside it then,
// leaves the page holding no hot key it was told it did not get, and a hot key it held keeps its callback. Run
// in a child process of its own, which starts CEF (its UI thread is the test's).
TEST(WindowCommands, APageIsAnsweredWhetherItsHotKeyWasTaken)
{
    EXPECT_EQ(talvotest::runSelf("WindowCommandsChild.APageIsAnsweredWhetherItsHotKeyWasTaken"), 0u);
}

TEST(WindowCommandsChild, APageIsAnsweredWhetherItsHotKeyWasTaken)
{
    if (!talvotest::inChildRun())
        return; // only in the child run
    CefSettings settings;
    settings.single_process = 1;
    settings.windowless_rendering_enabled = 1;
    ASSERT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr));
    // A page's call the client answers waits far longer than any run of this test: a hot-key call waits for
    // the window thread a second, never that long.
    g_replyTimeoutMs = 3600000;
    {
        const std::string url = "http://127.0.0.1/page.html";
        PageContainer page(-24, url);
        CefRefPtr<CefBrowser> browser = page.window->getBrowser();
        pageorigin::setBrowserOrigins(browser->GetIdentifier(), {L"http://127.0.0.1"});
        CefRefPtr<CefV8Context> context;
        fakev8::onRenderer([&] {
            context = fakev8::page(browser, url);
            JsBridge::getInstance()->onContextCreated(browser, nullptr, context.get());
        });
        // How the window thread (this one) meets the call.
        enum class Window
        {
            Serves,          // it runs the call while the page waits
            BusyTillAnswered, // it comes to the call only after the page was answered
            InsideTillAnswered, // it is inside the call when the page is answered
            DoneTillAnswered,   // it has made the call, but hands the answer over only after the page was answered
        };
        // Where the combination is after the call.
        enum class Held
        {
            ByPage,
            ByNobody,
            ByOther,
        };
        struct Step
        {
            const char* fun;
            int vk, modifiers;
            const char* callback;
            Window window;
            const char* answer;
            Held after;
            const char* what;
        };
        const int ctrlAlt = MOD_CONTROL | MOD_ALT;
        const Step steps[] = {
            {"regHotkey", VK_F9, ctrlAlt, "onKey", Window::Serves, "{ret:i-1}", Held::ByOther,
             "a hot key another window holds"},
            {"regHotkey", VK_F10, ctrlAlt, "onKey", Window::Serves, "{ret:i0}", Held::ByPage, "a free hot key"},
            {"regHotkey", 'S', MOD_CONTROL, "onKey", Window::Serves, "{ret:i-1}", Held::ByNobody, "save"},
            {"unregHotkey", VK_F11, ctrlAlt, "", Window::Serves, "{ret:i-1}", Held::ByNobody,
             "giving back a hot key the page does not hold"},
            {"regHotkey", VK_F10, ctrlAlt, "later", Window::InsideTillAnswered, "{ret:i-1}", Held::ByPage,
             "a held hot key taken again while the window thread is inside the call"},
            {"regHotkey", VK_F10, ctrlAlt, "later", Window::DoneTillAnswered, "{ret:i-1}", Held::ByPage,
             "a held hot key taken again, the call made when the page was answered"},
            {"unregHotkey", VK_F10, ctrlAlt, "", Window::InsideTillAnswered, "{ret:i-1}", Held::ByPage,
             "giving back a held hot key while the window thread is inside the call"},
            {"unregHotkey", VK_F10, ctrlAlt, "", Window::DoneTillAnswered, "{ret:i-1}", Held::ByPage,
             "giving back a held hot key, the call made when the page was answered"},
            {"unregHotkey", VK_F10, ctrlAlt, "", Window::Serves, "{ret:i0}", Held::ByNobody,
             "giving back a held hot key"},
            {"regHotkey", VK_F10, ctrlAlt, "onKey", Window::BusyTillAnswered, "{ret:i-1}", Held::ByNobody,
             "a free hot key while the window thread is busy"},
            {"regHotkey", VK_F10, ctrlAlt, "onKey", Window::InsideTillAnswered, "{ret:i-1}", Held::ByNobody,
             "a free hot key while the window thread is inside the call"},
            {"regHotkey", VK_F10, ctrlAlt, "onKey", Window::DoneTillAnswered, "{ret:i-1}", Held::ByNobody,
             "a free hot key, the call made when the page was answered"},
            {"regHotkey", VK_F10, ctrlAlt, "onKey", Window::Serves, "{ret:i0}", Held::ByPage,
             "a free hot key once the window thread serves again"},
        };
        // A window thread busy past a page's answer is remembered until it has taken that call: of three calls
        // made meanwhile only the first waits for it, the others are answered "not now" at once (the log says
        // which), so a busy window thread holds the pages' scripts for a second at most.
        {
            LogCapture capture;
            const std::string call = "dataRequest({command:'talvo.inner.cefwindowscall', parameters:{fun:'regHotkey', "
                                     "args:'{\"virtualKey\":123,\"scanCode\":3,\"callBack\":\"onKey\"}'}}).ret";
            std::string out;
            std::atomic<bool> done{false};
            CefPostTask(TID_RENDERER, CefCreateClosureTask([&] {
                CefRefPtr<CefV8Value> value;
                CefRefPtr<CefV8Exception> error;
                out = context->Eval("var a = " + call + "; var b = " + call + "; var c = " + call +
                                        "; a + ' ' + b + ' ' + c",
                                    value, error)
                          ? fakev8::dump(value)
                          : "throw";
                done = true;
            }));
            ASSERT_TRUE(talvotest::waitUntil([&] { return done.load(); }, "the page's answers, the window thread busy"));
            talvotest::pumpPending(); // the window thread comes to the calls
            EXPECT_EQ(out, "s\"-1 -1 -1\"");
            const auto lines = capture.texts("CEF");
            EXPECT_EQ(std::count(lines.begin(), lines.end(), L"regHotkey refused: the window thread is busy"), 1)
                << "each call waited for the window thread";
            EXPECT_EQ(std::count(lines.begin(), lines.end(),
                                 L"regHotkey refused: the window thread has not yet taken an earlier call"),
                      2);
            EXPECT_TRUE(page.window->hotkeys().empty());
        }
        HWND other = plainWindow(WS_POPUP, 10, 10);
        ASSERT_TRUE(RegisterHotKey(other, 1, ctrlAlt, VK_F9));
        HWND probe = plainWindow(WS_POPUP, 10, 10);
        for (const Step& step : steps)
        {
            std::string args = "{\"virtualKey\":" + std::to_string(step.vk) + ",\"scanCode\":" +
                               std::to_string(step.modifiers);
            if (*step.callback)
                args += std::string(",\"callBack\":\"") + step.callback + "\"";
            args += "}";
            const std::string script = std::string("dataRequest({command:'talvo.inner.cefwindowscall', parameters:") +
                                       "{fun:'" + step.fun + "', args:'" + args + "'}})";
            LogCapture capture;
            std::string out;
            std::atomic<bool> done{false};
            if (step.window == Window::InsideTillAnswered)
                page.frame->holdUiReadsUntil([&] { return done.load(); });
            if (step.window == Window::DoneTillAnswered)
                commandutil::setAfterWindowCallForTest(
                    [&] { talvotest::waitUntil([&] { return done.load(); }, "the page's answer, the call made"); });
            // The page's script runs on the renderer thread while this, the UI thread, serves the window call.
            CefPostTask(TID_RENDERER, CefCreateClosureTask([&] {
                CefRefPtr<CefV8Value> value;
                CefRefPtr<CefV8Exception> error;
                out = context->Eval(script, value, error) ? fakev8::dump(value) : "throw";
                done = true;
                CefPostTask(TID_UI, CefCreateClosureTask([] {})); // the pump looks again
            }));
            if (step.window == Window::BusyTillAnswered)
                talvotest::waitUntil([&] { return done.load(); }, "the page's answer, the window thread busy");
            CefTestPumpUntil([&] { return done.load(); });
            talvotest::pumpPending(); // the window thread comes to what is left of the call
            page.frame->holdUiReadsUntil(nullptr);
            commandutil::setAfterWindowCallForTest(nullptr);
            EXPECT_EQ(out, step.answer) << step.what;
            // A call the window thread was inside of when its page was answered does nothing (not something it
            // then has to undo).
            if (step.window == Window::InsideTillAnswered)
            {
                const auto lines = capture.texts("CEFTEMP");
                EXPECT_EQ(std::count(lines.begin(), lines.end(),
                                     std::wstring(step.fun, step.fun + strlen(step.fun)) +
                                         L" dropped: its page was answered before the window thread came"),
                          1)
                    << step.what;
            }
            // The page holds the combination exactly when it was told so (or held it before).
            const RootWindow::Hotkey* held = heldHotkey(page.window, step.vk, step.modifiers);
            EXPECT_EQ(held != nullptr, step.after == Held::ByPage) << step.what;
            if (held && step.window != Window::Serves)
            {
                EXPECT_EQ(held->callback, L"onKey") << step.what << ": the callback it had is gone";
            }
            const bool free = RegisterHotKey(probe, 1, (UINT)step.modifiers, (UINT)step.vk) != FALSE;
            if (free)
                UnregisterHotKey(probe, 1);
            EXPECT_EQ(free, step.after == Held::ByNobody) << step.what << ": the system's registration";
        }
        // A late unregHotkey (the page was told it still holds the key) whose page leaves for another origin
        // before the key is taken again: the key is not taken again for the page that left.
        {
            ASSERT_NE(heldHotkey(page.window, VK_F10, ctrlAlt), nullptr);
            std::string out;
            std::atomic<bool> done{false};
            commandutil::setAfterWindowCallForTest(
                [&]
                {
                    talvotest::waitUntil([&] { return done.load(); }, "the page's answer, the call made");
                    page.frame->moveTo("https://b.example/");
                    page.window->onAddressChange(nullptr, "https://b.example/");
                });
            CefPostTask(TID_RENDERER,
                        CefCreateClosureTask(
                            [&]
                            {
                                CefRefPtr<CefV8Value> value;
                                CefRefPtr<CefV8Exception> error;
                                out = context->Eval("dataRequest({command:'talvo.inner.cefwindowscall', "
                                                    "parameters:{fun:'unregHotkey', "
                                                    "args:'{\"virtualKey\":" +
                                                        std::to_string(VK_F10) +
                                                        ",\"scanCode\":" + std::to_string(ctrlAlt) + "}'}})",
                                                    value, error)
                                          ? fakev8::dump(value)
                                          : "throw";
                                done = true;
                                CefPostTask(TID_UI, CefCreateClosureTask([] {}));
                            }));
            CefTestPumpUntil([&] { return done.load(); });
            talvotest::pumpPending();
            commandutil::setAfterWindowCallForTest(nullptr);
            EXPECT_EQ(out, "{ret:i-1}");
            EXPECT_EQ(heldHotkey(page.window, VK_F10, ctrlAlt), nullptr)
                << "the key was taken again for a page that left";
            const bool free = RegisterHotKey(probe, 1, (UINT)ctrlAlt, VK_F10) != FALSE;
            if (free)
                UnregisterHotKey(probe, 1);
            EXPECT_TRUE(free) << "the system's registration was taken again for a page that left";
        }
        DestroyWindow(probe);
        DestroyWindow(other);
        fakev8::onRenderer([&] {
            JsBridge::getInstance()->onContextReleased(context.get());
            context = nullptr;
        });
    }
    CefShutdown();
}

// A page's hot keys are its origin's: a page of the same origin keeps them (their callbacks run there), a page
// of another origin ends them, and a key pressed after the page left but before the container heard of it (the
// address change comes later) runs nothing in the new page.
TEST(WindowCommands, APagesHotKeysEndWhenItLeavesItsOrigin)
{
    PageContainer page(-23, "https://a.example/app/index.html");
    ASSERT_TRUE(page.reg(VK_F1, MOD_CONTROL));
    MarkerKey marker;
    page.frame->moveTo("https://a.example/app/other.html?x=1");
    page.window->onAddressChange(nullptr, "https://a.example/app/other.html?x=1");
    EXPECT_EQ(page.window->hotkeys().size(), 1u) << "a page of the same origin lost the keys";
    press(VK_F1, MOD_CONTROL);
    marker.passed();
    EXPECT_EQ(page.frame->scripts(), std::vector<std::string>{"onKey(112, 2)"}) << "on a page of the same origin";
    // The page goes to another site; its key is pressed before the container hears of it.
    page.frame->moveTo("https://b.example/");
    press(VK_F1, MOD_CONTROL);
    marker.passed();
    EXPECT_EQ(page.frame->scripts().size(), 1u) << "the key of the page that left ran in its successor";
    page.window->onAddressChange(nullptr, "https://b.example/");
    EXPECT_TRUE(page.window->hotkeys().empty()) << "a hot key outlived its page";
    HWND other = plainWindow(WS_POPUP, 10, 10);
    EXPECT_TRUE(RegisterHotKey(other, 1, MOD_CONTROL, VK_F1)) << "the key was not given back";
    DestroyWindow(other);
}

// The German keyboard's case: hotkeylayout_e2e runs it (as the only case, with the display's keyboard German)
// and it proves that it ran, so a run that checks nothing fails.
TEST(GermanKeyboard, DISABLED_AltGrCharactersAreNoHotKeys)
{
    EXPECT_EQ(talvotest::runSelf("GermanKeyboardChild.AltGrCharactersAreNoHotKeys"), 0u);
}

// What AltGr (Ctrl+Alt) types on a German keyboard is refused, as it would take the character from every other
// program; what it does not type stays a hot key.
TEST(GermanKeyboardChild, AltGrCharactersAreNoHotKeys)
{
    if (!talvotest::inChildRun())
        return; // only in the child run
    // The keyboard is German: '@' is AltGr+Q (shift state 6: Ctrl and Alt).
    ASSERT_EQ(VkKeyScanW(L'@'), MAKEWORD('Q', 6)) << "the keyboard is not German";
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
        {'Q', MOD_CONTROL | MOD_SHIFT, false, "Ctrl+Shift+Q types nothing"},
        {'Q', MOD_ALT | MOD_SHIFT, false, "Alt+Shift+Q types nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowcallpolicy::hotkey(c.vk, c.modifiers),
                  c.refused ? windowcallpolicy::Refusal::TypesCharacter : windowcallpolicy::Refusal::None)
            << c.what;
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
    ASSERT_EQ(mgr->windowCountForTest(), 0u);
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
    EXPECT_EQ(mgr->windowCountForTest(), 0u);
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

namespace
{
int g_graceTicks = 0;
void CALLBACK graceTick(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_graceTicks;
}
} // namespace

// The page windows of the last task go with it, inside its removal: the host's quit is armed once all the same.
// A second timer would be one the next task does not call off: a task that comes and goes meanwhile would see the
// host end before the grace of its own going, and the host would quit twice. In a process of its own, as the
// table is the process's.
TEST(WindowMgr, TheLastTaskWithPageWindowsArmsOneQuit)
{
    EXPECT_EQ(talvotest::runSelf("WindowMgrQuit.TheLastTaskWithPageWindowsArmsOneQuit"), 0u);
}

TEST(WindowMgrQuit, TheLastTaskWithPageWindowsArmsOneQuit)
{
    if (!talvotest::inChildRun())
        return; // only in the child run
    const UINT delayMs = 100;
    WindowMgr::setLastWindowQuitDelayMsForTest(delayMs);
    WindowMgr* mgr = WindowMgr::getInstance();
    mgr->getRootWindow(5, true);
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(mgr->createRootWindow(L"about:blank", 0, 0, 40, 30, false, 5), nullptr);
    mgr->delRootWindowInstance(5);
    ASSERT_EQ(mgr->windowCountForTest(), 0u) << "the task's page windows outlived it";
    ASSERT_TRUE(g_exitFlag);
    // The client's next task comes, and goes.
    mgr->getRootWindow(6, true);
    ASSERT_FALSE(g_exitFlag);
    mgr->delRootWindowInstance(6);
    // The quit (CefQuitMessageLoop posts it) is taken off the queue as soon as the timer that made it has run.
    int quits = 0;
    auto countQuits = [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            ++quits;
    };
    talvotest::pumpUntil(
        [&] {
            countQuits();
            return quits > 0;
        },
        "the host's quit");
    // A timer of the same delay started now ticks twice only after every quit timer armed before it has run.
    g_graceTicks = 0;
    const UINT_PTR marker = SetTimer(nullptr, 0, delayMs, graceTick);
    talvotest::pumpUntil(
        [&] {
            countQuits();
            return g_graceTicks >= 2;
        },
        "two ticks of a timer of the quit's delay");
    KillTimer(nullptr, marker);
    EXPECT_EQ(quits, 1) << "the quit was armed more than once";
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
    WindowMgr::skipPageWindowIdsForTest(89895);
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
    EXPECT_EQ(mgr->windowCountForTest(), 9u);
    for (int id : ids)
        EXPECT_TRUE(id <= -101 && id >= -89999) << "page window id " << id << " outside the page windows' range";
    // A closed page window gives its place back.
    SendMessageW(mgr->getRootWindow(ids[0], false)->hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(host->onJsCall(L"openUrl", open));
    EXPECT_FALSE(host->onJsCall(L"openUrl", open));
}
