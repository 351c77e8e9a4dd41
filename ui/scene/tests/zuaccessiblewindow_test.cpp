// A screen reader's view of a framework window. A child run of this program shows a frame window with one
// widget of each kind; this process, like a screen reader, reads it through AccessibleObjectFromWindow and
// oleacc: names, roles, states, locations, children, default actions, and how the answers change as the
// widgets change. Real clicks at the reported locations show that they are where the widgets are drawn.

#include "zuaccessible.h"
#include "zuapplication.h"
#include "zucheckbox.h"
#include "zudrawableitems.h"
#include "zueventsignaldispatch.h"
#include "zufont.h"
#include "zuframewindow.h"
#include "zumouseevents.h"
#include "zumessagebox.h"
#include "zuprogressbar.h"
#include "zuscrollarea.h"
#include "zusimpleedit.h"
#include "zupushbutton.h"
#include "zutitlebar.h"
#include "zuwidgetevents.h"
#include "zuwindow.h"

#include "talvotest/files.h"
#include "talvotest/process.h"
#include "talvotest/wait.h"

#include <windows.h>

#include <objidl.h>
#include <oleacc.h>

#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
const wchar_t kTitle[] = L"Accessibility check";

// ---- the window (child run) -------------------------------------------------------------------------------

// Where the widgets sit in the window item (whose top-left lies 8 pixels inside the native window).
struct Layout
{
    int x, y;
};
constexpr Layout kOk{40, 80};
constexpr Layout kLock{40, 130};
constexpr Layout kProgress{40, 170};
constexpr Layout kLabel{40, 210};
constexpr Layout kStatus{40, 250};
constexpr Layout kRemove{240, 250};
constexpr Layout kImage{300, 80};
constexpr Layout kEdit{240, 170};
constexpr Layout kAsk{150, 80};
constexpr Layout kArea{350, 130};
constexpr int kShadow = 8;

class Controller : public ZuSignalReceiver
{
public:
    ZuFrameWindow* frame = nullptr;
    ZuPushButton* ok = nullptr;
    ZuProgressBar* progress = nullptr;
    ZuGraphicsSimpleTextItem* status = nullptr;
    int clicks = 0;

    void okClicked(ZuRttiObject*, ZuEvent*)
    {
        ++clicks;
        wchar_t text[64];
        std::swprintf(text, 64, L"Clicked %d times", clicks);
        status->setText(ZuString(text));
    }
    void lockToggled(ZuRttiObject*, ZuEvent* e)
    {
        auto* event = zuCast<ZuCheckBoxEvent>(e);
        if (!event)
            return;
        const bool locked = event->state() == 1;
        ok->setEnabled(!locked);
        ok->background()->setDisabledState(locked);
    }
    void askClicked(ZuRttiObject*, ZuEvent*)
    {
        ZuMessageBox* box = new ZuMessageBox(frame->popupLayer());
        box->setText(ZuString(L"Quit the installation?"));
        box->eventSignals()->connect(ZuMessageBoxEvent::staticRttiClass(), this, &Controller::answered);
        box->popup();
    }
    void answered(ZuRttiObject*, ZuEvent* e)
    {
        auto* event = zuCast<ZuMessageBoxEvent>(e);
        wchar_t text[64];
        std::swprintf(text, 64, L"Clicked %d times, answered %d", clicks, event ? event->resultButton() : -1);
        status->setText(ZuString(text));
    }
    void removeClicked(ZuRttiObject*, ZuEvent*)
    {
        if (progress)
            progress->deleteLater();
        progress = nullptr;
    }
};

TEST(AccessibleWindowChild, Serve)
{
    if (!talvotest::inChildRun())
        return; // only in the child run
    ZuApplication app;
    ZuFont::setDefaultFamily(ZuString(L"SimSun"));
    Controller controller;
    ZuFrameWindow* frame = new ZuFrameWindow();
    frame->setTitle(ZuString(kTitle));
    frame->setCentreOnShow(false);
    frame->setGeometryXYWH(120, 90, 480, 340);

    new ZuTitleBar(frame);
    ZuPushButton* ok = new ZuPushButton(frame);
    ok->useTextOnly();
    ok->setText(ZuString(L"OK"));
    ok->setPosition(kOk.x, kOk.y);
    ok->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), &controller, &Controller::okClicked);
    ZuCheckBox* lock = new ZuCheckBox(frame);
    lock->setText(ZuString(L"Lock OK"));
    lock->setPosition(kLock.x, kLock.y);
    lock->eventSignals()->connect(ZuCheckBoxEvent::staticRttiClass(), &controller, &Controller::lockToggled);
    ZuProgressBar* progress = new ZuProgressBar(frame);
    progress->setPosition(kProgress.x, kProgress.y);
    progress->setBarImage(ZuUrl("zugui:slider_normal.png"));
    progress->setValue(0.25);
    ZuLabel* label = new ZuLabel(frame);
    label->setText(ZuString(L"Install path"));
    label->setPosition(kLabel.x, kLabel.y);
    ZuGraphicsSimpleTextItem* status = new ZuGraphicsSimpleTextItem(frame);
    status->setText(ZuString(L"Clicked 0 times"));
    status->setPosition(kStatus.x, kStatus.y);
    ZuPushButton* remove = new ZuPushButton(frame);
    remove->useTextOnly();
    remove->setText(ZuString(L"Remove bar"));
    remove->setPosition(kRemove.x, kRemove.y);
    remove->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), &controller, &Controller::removeClicked);
    ZuImageWidget* image = new ZuImageWidget(frame);
    image->setImage(ZuUrl("zugui:icon_notice.png"));
    image->setPosition(kImage.x, kImage.y);
    ZuLineEdit* edit = new ZuLineEdit(frame);
    edit->setPosition(kEdit.x, kEdit.y);
    ZuPushButton* ask = new ZuPushButton(frame);
    ask->useTextOnly();
    ask->setText(ZuString(L"Ask"));
    ask->setPosition(kAsk.x, kAsk.y);
    ask->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), &controller, &Controller::askClicked);
    ZuScrollArea* area = new ZuScrollArea(frame);
    area->setGeometry(ZuRealRect(kArea.x, kArea.y, 100, 80));
    ZuGraphicsSimpleTextItem* licence = new ZuGraphicsSimpleTextItem();
    licence->setText(ZuString(L"Licence"));
    licence->setLocalRect(ZuRealRect(0, 0, 90, 400));
    area->setContentItem(licence);
    controller.frame = frame;
    controller.ok = ok;
    controller.progress = progress;
    controller.status = status;

    frame->show(SW_SHOW);
    EXPECT_EQ(app.exec(), 0);
    delete frame;
}

// ---- the screen reader (this process) ---------------------------------------------------------------------

VARIANT self()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

// One accessible object as a client holds it.
class Acc
{
public:
    Acc() = default;
    explicit Acc(IAccessible* acc) : m_acc(acc) {}
    explicit Acc(IDispatch* dispatch)
    {
        if (dispatch)
        {
            dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&m_acc));
            dispatch->Release();
        }
    }
    Acc(Acc&& other) noexcept : m_acc(other.m_acc) { other.m_acc = nullptr; }
    Acc& operator=(Acc&& other) noexcept
    {
        std::swap(m_acc, other.m_acc);
        return *this;
    }
    Acc(const Acc&) = delete;
    ~Acc()
    {
        if (m_acc)
            m_acc->Release();
    }
    explicit operator bool() const { return m_acc != nullptr; }
    IAccessible* operator->() const { return m_acc; }
    IAccessible* get() const { return m_acc; }

    std::wstring text(HRESULT (STDMETHODCALLTYPE IAccessible::*member)(VARIANT, BSTR*)) const
    {
        BSTR b = nullptr;
        if (!m_acc || (m_acc->*member)(self(), &b) != S_OK || !b)
            return L"<none>";
        std::wstring s(b, SysStringLen(b));
        SysFreeString(b);
        return s;
    }
    std::wstring name() const { return text(&IAccessible::get_accName); }
    std::wstring value() const { return text(&IAccessible::get_accValue); }
    std::wstring defaultAction() const { return text(&IAccessible::get_accDefaultAction); }
    LONG role() const
    {
        VARIANT v;
        VariantInit(&v);
        return m_acc && m_acc->get_accRole(self(), &v) == S_OK && v.vt == VT_I4 ? v.lVal : -1;
    }
    LONG state() const
    {
        VARIANT v;
        VariantInit(&v);
        return m_acc && m_acc->get_accState(self(), &v) == S_OK && v.vt == VT_I4 ? v.lVal : -1;
    }
    RECT location() const
    {
        LONG x = 0, y = 0, w = 0, h = 0;
        if (m_acc)
            m_acc->accLocation(&x, &y, &w, &h, self());
        return RECT{x, y, x + w, y + h};
    }
    LONG childCount() const
    {
        LONG n = -1;
        if (m_acc)
            m_acc->get_accChildCount(&n);
        return n;
    }
    // The children as AccessibleChildren hands them over.
    std::vector<Acc> children() const
    {
        std::vector<Acc> out;
        const LONG count = childCount();
        if (count <= 0)
            return out;
        std::vector<VARIANT> items(static_cast<size_t>(count));
        LONG obtained = 0;
        if (FAILED(AccessibleChildren(m_acc, 0, count, items.data(), &obtained)))
            return out;
        for (LONG i = 0; i < obtained; ++i)
        {
            if (items[i].vt == VT_DISPATCH)
                out.emplace_back(items[i].pdispVal);
            else
                VariantClear(&items[i]);
        }
        return out;
    }
    Acc parent() const
    {
        IDispatch* dispatch = nullptr;
        if (m_acc)
            m_acc->get_accParent(&dispatch);
        return Acc(dispatch);
    }
    Acc hit(LONG x, LONG y, HRESULT* hr = nullptr) const
    {
        VARIANT v;
        VariantInit(&v);
        const HRESULT result = m_acc->accHitTest(x, y, &v);
        if (hr)
            *hr = result;
        return v.vt == VT_DISPATCH ? Acc(v.pdispVal) : Acc();
    }

private:
    IAccessible* m_acc = nullptr;
};

POINT centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A real left click at a screen point, as the user's mouse gives it.
void clickAt(POINT p)
{
    SetCursorPos(p.x, p.y);
    INPUT input[2] = {};
    input[0].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].type = INPUT_MOUSE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

// The screen as it is now, read through GDI, with an outline drawer and a PNG writer (GDI+).
class Screenshot
{
public:
    Screenshot()
    {
        m_width = GetSystemMetrics(SM_CXSCREEN);
        m_height = GetSystemMetrics(SM_CYSCREEN);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = m_width;
        info.bmiHeader.biHeight = -m_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        BitBlt(m_dc, 0, 0, m_width, m_height, screen, 0, 0, SRCCOPY);
        GdiFlush();
        ReleaseDC(nullptr, screen);
    }
    ~Screenshot()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    // (red, green, blue) at a screen point; black outside the screen.
    void rgb(int x, int y, int* r, int* g, int* b) const
    {
        const uint32_t p = x >= 0 && y >= 0 && x < m_width && y < m_height ? m_bits[y * m_width + x] : 0;
        *r = (p >> 16) & 0xFF;
        *g = (p >> 8) & 0xFF;
        *b = p & 0xFF;
    }
    bool isBlue(int x, int y) const
    {
        int r, g, b;
        rgb(x, y, &r, &g, &b);
        return b > r + 80;
    }
    bool isGreen(int x, int y) const
    {
        int r, g, b;
        rgb(x, y, &r, &g, &b);
        return g > r + 20 && g > b + 20;
    }
    void outline(const RECT& r)
    {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FrameRect(m_dc, &r, red);
        DeleteObject(red);
        GdiFlush();
    }
    // Saved in the current folder (the build tree); the path is printed.
    void save(const wchar_t* name) const
    {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
            return;
        {
            Gdiplus::Bitmap image(m_width, m_height, m_width * 4, PixelFormat32bppRGB,
                                  reinterpret_cast<BYTE*>(m_bits));
            const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
            if (image.Save(name, &png, nullptr) == Gdiplus::Ok)
            {
                wchar_t full[MAX_PATH] = {};
                GetFullPathNameW(name, MAX_PATH, full, nullptr);
                std::printf("screenshot: %ls\n", full);
            }
        }
        Gdiplus::GdiplusShutdown(token);
    }

private:
    int m_width = 0;
    int m_height = 0;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

class AccessibleWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        window = std::make_unique<talvotest::ChildRun>("AccessibleWindowChild.Serve");
        ASSERT_TRUE(window->process().started());
        ASSERT_TRUE(talvotest::waitUntil(
            [this] {
                hwnd = FindWindowW(L"DUI_HOST_WINDOW", kTitle);
                return hwnd && IsWindowVisible(hwnd);
            },
            "the window on screen"));
        IAccessible* acc = nullptr;
        ASSERT_EQ(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&acc)),
                  S_OK);
        root = Acc(acc);
        GetWindowRect(hwnd, &windowRect);
    }
    void TearDown() override
    {
        root = Acc();
        if (hwnd && IsWindow(hwnd))
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        if (window)
        {
            EXPECT_EQ(window->exitCode(), 0u) << "the window's own run";
        }
        window.reset();
        CoUninitialize();
    }

    // The child named name (first match), or none.
    Acc child(const std::wstring& name) const
    {
        for (Acc& c : root.children())
            if (c.name() == name)
                return std::move(c);
        return Acc();
    }
    // The first object named name below from (depth first), or none.
    static Acc find(const Acc& from, const std::wstring& name)
    {
        for (Acc& c : from.children())
        {
            if (c.name() == name)
                return std::move(c);
            if (Acc inner = find(c, name))
                return inner;
        }
        return Acc();
    }
    // A widget's expected top-left on the screen.
    POINT at(Layout l) const { return POINT{windowRect.left + kShadow + l.x, windowRect.top + kShadow + l.y}; }
    std::wstring status() const
    {
        for (const Acc& c : root.children())
        {
            const std::wstring value = c.value();
            if (value.size() > 7 && value.compare(0, 7, L"Clicked") == 0)
                return value;
        }
        return std::wstring(L"<no status>");
    }

    std::unique_ptr<talvotest::ChildRun> window;
    HWND hwnd = nullptr;
    RECT windowRect = {};
    Acc root;
};

TEST_F(AccessibleWindowTest, TheTreeAsAScreenReaderReadsIt)
{
    // The window itself: its title, a client area that moves and sizes, inside the shadow.
    EXPECT_EQ(root.name(), kTitle);
    EXPECT_EQ(root.role(), ROLE_SYSTEM_CLIENT);
    EXPECT_EQ(root.state() & (STATE_SYSTEM_MOVEABLE | STATE_SYSTEM_SIZEABLE),
              STATE_SYSTEM_MOVEABLE | STATE_SYSTEM_SIZEABLE);
    const RECT client = root.location();
    EXPECT_EQ(client.left, windowRect.left + kShadow);
    EXPECT_EQ(client.top, windowRect.top + kShadow);
    EXPECT_EQ(client.right, windowRect.right - kShadow);
    EXPECT_EQ(client.bottom, windowRect.bottom - kShadow);
    IOleWindow* ole = nullptr;
    ASSERT_EQ(root->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(&ole)), S_OK);
    HWND reported = nullptr;
    EXPECT_EQ(ole->GetWindow(&reported), S_OK);
    EXPECT_EQ(reported, hwnd);
    ole->Release();
    wchar_t text[64] = {};
    SendMessageW(hwnd, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, kTitle);
    // Only the client area is served; the window's other objects are the system's.
    EXPECT_EQ(SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_WINDOW)), 0);

    // Its children in order, each named, with its role, state and place.
    struct Row
    {
        const wchar_t* name;
        LONG role;
        LONG state; // the bits among unavailable, focusable, checked and invisible
        bool placed;
        Layout layout;
        const wchar_t* value;
    };
    const LONG focusable = STATE_SYSTEM_FOCUSABLE;
    const Row rows[] = {
        {L"NoNameWidget", ROLE_SYSTEM_TITLEBAR, focusable, false, {0, 0}, L""},
        {L"OK", ROLE_SYSTEM_PUSHBUTTON, focusable, true, kOk, L"OK"},
        {L"Lock OK", ROLE_SYSTEM_PUSHBUTTON, focusable, true, kLock, L"UncheckedLock OK"},
        {L"NoNameWidget", ROLE_SYSTEM_PROGRESSBAR, focusable, true, kProgress, L"25"},
        {L"NoNameWidget", ROLE_SYSTEM_STATICTEXT, 0, true, kLabel, L""},
        {L"NoNameWidget", ROLE_SYSTEM_CLIENT, 0, true, kStatus, L"Clicked 0 times"},
        {L"Remove bar", ROLE_SYSTEM_PUSHBUTTON, focusable, true, kRemove, L"Remove bar"},
        {L"NoNameWidget", 53, focusable, true, kImage, L""},
        {L"NoNameWidget", ROLE_SYSTEM_TEXT, focusable, true, kEdit, L""},
        {L"Ask", ROLE_SYSTEM_PUSHBUTTON, focusable, true, kAsk, L"Ask"},
        {L"NoNameWidget", ROLE_SYSTEM_CLIENT, focusable, true, kArea, L""},
    };
    std::vector<Acc> children = root.children();
    ASSERT_EQ(children.size(), std::size(rows));
    EXPECT_EQ(root.childCount(), static_cast<LONG>(std::size(rows)));
    const LONG watched = STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED |
                         STATE_SYSTEM_INVISIBLE;
    for (size_t i = 0; i < children.size(); ++i)
    {
        const Row& r = rows[i];
        const Acc& c = children[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.name(), r.name);
        EXPECT_EQ(c.role(), r.role);
        EXPECT_EQ(c.state() & watched, r.state);
        EXPECT_EQ(c.value(), r.value);
        const RECT place = c.location();
        EXPECT_GT(place.right, place.left);
        EXPECT_GT(place.bottom, place.top);
        if (r.placed)
        {
            EXPECT_EQ(place.left, at(r.layout).x);
            EXPECT_EQ(place.top, at(r.layout).y);
        }
        // The object under the middle of its place is the child itself, and its parent is the window.
        Acc hit = root.hit(centre(place).x, centre(place).y);
        EXPECT_EQ(hit.name(), r.name);
        EXPECT_EQ(hit.role(), r.role);
        EXPECT_EQ(c.parent().name(), kTitle);
    }
    // The title bar spans the window item's top; its caption, icon and buttons are inside it.
    const RECT bar = children[0].location();
    EXPECT_EQ(bar.left, client.left);
    EXPECT_EQ(bar.right, client.right);
    EXPECT_EQ(bar.top, client.top);
    bool caption = false;
    for (const Acc& part : children[0].children())
        caption = caption || part.role() == ROLE_SYSTEM_STATICTEXT;
    EXPECT_TRUE(caption);
    EXPECT_EQ(children[1].defaultAction(), L"SetFocus");
    // On the screen: the buttons' blue skins fill their reported places, the window's green background lies
    // just beside them. The capture, with every reported place outlined, is kept for a person to look at.
    Screenshot shot;
    for (size_t i : {size_t{1}, size_t{6}})
    {
        const RECT place = children[i].location();
        const POINT mid = centre(place);
        SCOPED_TRACE(rows[i].name);
        EXPECT_TRUE(shot.isBlue(mid.x, place.top + 3)); // above the text
        EXPECT_TRUE(shot.isGreen(place.left - 3, mid.y));
        EXPECT_TRUE(shot.isGreen(place.right + 2, mid.y));
    }
    for (const Acc& c : children)
        shot.outline(c.location());
    shot.save(L"accessible-window.png");

    // Outside the window nothing answers; the window's empty background is the window itself.
    HRESULT hr = S_OK;
    EXPECT_FALSE(root.hit(windowRect.right + 50, windowRect.bottom + 50, &hr));
    EXPECT_EQ(hr, S_FALSE);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(root->accHitTest(client.right - 20, client.bottom - 20, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, CHILDID_SELF);

    // Above the window's layers stands the application, whose one child is this window.
    Acc app = root.parent().parent().parent();
    ASSERT_TRUE(app);
    EXPECT_EQ(app.role(), ROLE_SYSTEM_APPLICATION);
    EXPECT_EQ(app.childCount(), 1);
    EXPECT_EQ(app.hit(centre(windowRect).x, centre(windowRect).y).name(), kTitle);
    // Its name is the active window's title, and nothing while another window is active.
    EXPECT_EQ(app.name(), (app.state() & STATE_SYSTEM_FOCUSED) ? std::wstring(kTitle) : std::wstring(L"<none>"));
    EXPECT_EQ(app->accDoDefaultAction(self()), S_OK); // activates the window
    EXPECT_EQ(app.state() & STATE_SYSTEM_FOCUSED, STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(app.name(), kTitle);
    // While a window of another program is active the application has no name. Without a window manager the X
    // server's focus events reach Wine in their own time: a late one can give the foreground back to the window
    // activated above, or to the desktop while that window stays active in its program's thread (where a
    // foreground taken elsewhere afterwards is not announced). So the person's two steps, the program's window to
    // the front and then the other program's, are repeated until the other program holds the front after the
    // application has answered, unfocused and without a name.
    HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_POPUP | WS_VISIBLE, 700, 500, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    LONG state = -1;
    std::wstring name;
    bool front = false;
    EXPECT_TRUE(talvotest::pumpUntil(
        [&] {
            if (GetForegroundWindow() != other || (app.state() & STATE_SYSTEM_FOCUSED) != 0)
            {
                SetForegroundWindow(hwnd);
                SetForegroundWindow(other);
            }
            state = app.state();
            name = app.name();
            front = GetForegroundWindow() == other;
            return front && (state & STATE_SYSTEM_FOCUSED) == 0 && name == L"<none>";
        },
        "the other program active, the application unfocused and without a name"))
        << "last answers: state " << std::hex << state << ", name " << testing::PrintToString(name)
        << (front ? ", the other program in front" : ", the other program not in front");
    DestroyWindow(other);
}

TEST_F(AccessibleWindowTest, DefaultActionsAndRealClicksChangeWhatItReports)
{
    Acc ok = child(L"OK");
    Acc lock = child(L"Lock OK");
    ASSERT_TRUE(ok);
    ASSERT_TRUE(lock);

    // The default action clicks the button once.
    EXPECT_EQ(ok->accDoDefaultAction(self()), S_OK);
    EXPECT_TRUE(talvotest::waitUntil([&] { return status() == L"Clicked 1 times"; }, "the first click"));
    EXPECT_EQ(ok.state() & STATE_SYSTEM_FOCUSED, STATE_SYSTEM_FOCUSED);

    // Checking the box locks the button: the box reads checked, the button unavailable, and the button's
    // default action no longer clicks.
    EXPECT_EQ(lock->accDoDefaultAction(self()), S_OK);
    EXPECT_EQ(lock.state() & STATE_SYSTEM_CHECKED, STATE_SYSTEM_CHECKED);
    EXPECT_EQ(lock.value(), L"$CheckedLock OK");
    EXPECT_EQ(ok.state() & STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_UNAVAILABLE);
    EXPECT_EQ(ok->accDoDefaultAction(self()), S_FALSE);
    EXPECT_EQ(status(), L"Clicked 1 times");

    // A real click in the middle of where the box is reported clears it; one in the middle of the button
    // clicks it: the reported places are where the widgets are on the screen.
    clickAt(centre(lock.location()));
    EXPECT_TRUE(talvotest::waitUntil([&] { return (lock.state() & STATE_SYSTEM_CHECKED) == 0; }, "the box cleared"));
    EXPECT_EQ(lock.value(), L"UncheckedLock OK");
    EXPECT_EQ(ok.state() & STATE_SYSTEM_UNAVAILABLE, 0);
    clickAt(centre(ok.location()));
    EXPECT_TRUE(talvotest::waitUntil([&] { return status() == L"Clicked 2 times"; }, "the real click"));

    // A value given to the edit is its text.
    Acc edit;
    for (Acc& c : root.children())
        if (c.role() == ROLE_SYSTEM_TEXT)
            edit = std::move(c);
    ASSERT_TRUE(edit);
    BSTR path = SysAllocString(L"C:\\Games\\Talvo");
    EXPECT_EQ(edit->put_accValue(self(), path), S_OK);
    SysFreeString(path);
    EXPECT_EQ(edit.value(), L"C:\\Games\\Talvo");

    // The scroll area shows its bar as a scroll bar inside the area.
    Acc area;
    for (Acc& c : root.children())
        if (c.location().left == at(kArea).x && c.location().top == at(kArea).y)
            area = std::move(c);
    ASSERT_TRUE(area);
    bool scrollBar = false;
    const RECT areaPlace = area.location();
    for (const Acc& part : area.children())
    {
        if (part.role() != ROLE_SYSTEM_SCROLLBAR)
            continue;
        scrollBar = true;
        const RECT place = part.location();
        EXPECT_GE(place.left, areaPlace.left);
        EXPECT_LE(place.right, areaPlace.right);
        EXPECT_EQ(part.childCount() >= 1, true); // its thumb
    }
    EXPECT_TRUE(scrollBar);

    // A message box comes into the window's children; the user reads it and answers it with OK.
    const LONG withoutBox = root.childCount();
    EXPECT_EQ(child(L"Ask")->accDoDefaultAction(self()), S_OK);
    EXPECT_TRUE(talvotest::waitUntil([&] { return root.childCount() == withoutBox + 1; }, "the message box"));
    EXPECT_EQ(find(root, L"msgBoxText").value(), L"Quit the installation?");
    Acc yes = find(root, L"msgBoxOkBtn");
    ASSERT_TRUE(yes);
    EXPECT_EQ(yes.role(), ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(yes->accDoDefaultAction(self()), S_OK);
    EXPECT_TRUE(talvotest::waitUntil([&] { return status() == L"Clicked 2 times, answered 0"; }, "the answer"));
    EXPECT_TRUE(talvotest::waitUntil([&] { return root.childCount() == withoutBox; }, "the message box gone"));

    // An object whose widget is gone answers E_FAIL; the window has one child less.
    Acc bar;
    for (Acc& c : root.children())
        if (c.role() == ROLE_SYSTEM_PROGRESSBAR)
            bar = std::move(c);
    ASSERT_TRUE(bar);
    const LONG before = root.childCount();
    EXPECT_EQ(child(L"Remove bar")->accDoDefaultAction(self()), S_OK);
    EXPECT_TRUE(talvotest::waitUntil([&] { return root.childCount() == before - 1; }, "the bar removed"));
    BSTR name = nullptr;
    EXPECT_EQ(bar->get_accName(self(), &name), E_FAIL);
    LONG x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(bar->accLocation(&x, &y, &w, &h, self()), E_FAIL);

    // The title bar's last button closes the window, and with it the program.
    Acc close;
    for (Acc& part : root.children().front().children())
    {
        VARIANT last;
        VariantInit(&last);
        if (part.childCount() > 0 && part->accNavigate(NAVDIR_LASTCHILD, self(), &last) == S_OK &&
            last.vt == VT_DISPATCH)
            close = Acc(last.pdispVal);
    }
    ASSERT_TRUE(close);
    EXPECT_EQ(close.role(), ROLE_SYSTEM_PUSHBUTTON);
    // The program may end before its answer to this last call has left it.
    const HRESULT closed = close->accDoDefaultAction(self());
    EXPECT_TRUE(closed == S_OK || closed == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED) || closed == RPC_E_DISCONNECTED)
        << std::hex << closed;
    EXPECT_TRUE(talvotest::waitUntil([&] { return !IsWindow(hwnd); }, "the window closed"));
}
} // namespace
