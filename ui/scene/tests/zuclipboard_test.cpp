#include "../../foundation/tests/zutestpump.h"

#include "zuapplication.h"
#include "zuclipboardholder.h"
#include "zuclipboardwindow.h"
#include "zuframewindow.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zukeyevents.h"
#include "zusimpleedit.h"
#include "zutextdocument.h"
#include "zutimer.h"
#include "talvotest/process.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

// These tests use the real clipboard of the Wine session, read and written also by a second process: this
// program run again as "ClipboardChild.Run" with ZU_CLIPBOARD_CHILD set.

namespace {

const wchar_t kChildMode[] = L"ZU_CLIPBOARD_CHILD";
const wchar_t kChildFile[] = L"ZU_CLIPBOARD_FILE";

std::wstring envOf(const wchar_t* name)
{
    wchar_t buffer[1024];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

std::string readBytes(const std::wstring& path)
{
    std::string bytes;
    if (FILE* f = _wfopen(path.c_str(), L"rb"))
    {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.append(chunk, n);
        fclose(f);
    }
    return bytes;
}

void writeBytes(const std::wstring& path, const void* data, size_t size)
{
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fwrite(data, 1, size, f);
    fclose(f);
}

std::wstring tempFile()
{
    wchar_t dir[MAX_PATH];
    wchar_t file[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"zcb", 0, file);
    return file;
}

// Runs the second process in mode with file; its exit code.
DWORD runChild(const wchar_t* mode, const std::wstring& file)
{
    return talvotest::runSelf("ClipboardChild.Run", {{kChildMode, mode}, {kChildFile, file}});
}

std::wstring textOf(const ZuString& s)
{
    return std::wstring(s.data(), s.length());
}

// Another program's text put on the clipboard as mode ("unicode" or "ansi"), through the second process.
void placeFromOtherProcess(const wchar_t* mode, const void* data, size_t size)
{
    const std::wstring file = tempFile();
    writeBytes(file, data, size);
    EXPECT_EQ(runChild(mode, file), 0u);
    DeleteFileW(file.c_str());
}

struct Recorder
{
    HWND window = nullptr;
    HWND next = nullptr;
    int draws = 0;

    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<Recorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message == WM_DRAWCLIPBOARD)
        {
            ++self->draws;
            if (self->next)
                SendMessageW(self->next, message, wParam, lParam);
            return 0;
        }
        if (self && message == WM_CHANGECBCHAIN)
        {
            if (reinterpret_cast<HWND>(wParam) == self->next)
                self->next = reinterpret_cast<HWND>(lParam);
            else if (self->next)
                SendMessageW(self->next, message, wParam, lParam);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void join()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Recorder::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZuClipboardRecorder";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        next = SetClipboardViewer(window);
    }
    void leave()
    {
        ChangeClipboardChain(window, next);
        DestroyWindow(window);
        window = nullptr;
    }
};

} // namespace

// The second process: reads the clipboard's Unicode text into the file, or puts the file's text on it.
TEST(ClipboardChild, Run)
{
    if (!talvotest::inChildRun())
        return; // only run as the second process
    const std::wstring mode = envOf(kChildMode);
    const std::wstring file = envOf(kChildFile);
    ASSERT_TRUE(OpenClipboard(nullptr));
    if (mode == L"read")
    {
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        const wchar_t* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
        const std::wstring copy = text ? std::wstring(text) : std::wstring(L"<none>");
        if (text)
            GlobalUnlock(data);
        CloseClipboard();
        writeBytes(file, copy.data(), copy.size() * sizeof(wchar_t));
        return;
    }
    const std::string bytes = readBytes(file);
    const bool unicode = mode == L"unicode";
    const size_t zero = unicode ? 2 : 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size() + zero);
    memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    EmptyClipboard();
    EXPECT_NE(SetClipboardData(unicode ? CF_UNICODETEXT : CF_TEXT, block), nullptr);
    CloseClipboard();
}

// First in this program, so that its viewer joins the chain here: a viewer that leaves right after ours is
// skipped, and later changes still reach the viewer after it.
TEST(Clipboard, ViewerChainSkipsAViewerThatLeftRightAfterOurs)
{
    Recorder first, second;
    first.join();
    second.join();
    ASSERT_EQ(second.next, first.window);
    ZuClipboardWindow* clipboard = ZuClipboardWindow::instance();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->nextViewer(), second.window);
    second.leave();
    EXPECT_EQ(clipboard->nextViewer(), first.window);

    const int before = first.draws;
    EXPECT_EQ(clipboard->setText(ZuString(L"chain")), 0);
    EXPECT_TRUE(zuPumpUntil([&] { return first.draws > before; }));
    first.leave();
}

// Our text read back by another process and by us, outside ASCII and with a surrogate pair.
TEST(Clipboard, RoundTripThroughAnotherProcess)
{
    const std::wstring text = L"C:\\\x5B89\x88C5 path \x4E2D \xD83D\xDE00 end";
    setClipboardText(ZuString(text.c_str()), false);
    EXPECT_EQ(textOf(clipboardText(false)), text);

    const std::wstring file = tempFile();
    ASSERT_EQ(runChild(L"read", file), 0u);
    const std::string bytes = readBytes(file);
    DeleteFileW(file.c_str());
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)), text);

    // And the other way round: Unicode and ANSI-only text placed by another program.
    const std::wstring theirs = L"\x5B89\x88C5 D:\\Talvo";
    placeFromOtherProcess(L"unicode", theirs.data(), theirs.size() * sizeof(wchar_t));
    EXPECT_EQ(textOf(clipboardText(false)), theirs);
    const char ansi[] = "D:\\ansi only";
    placeFromOtherProcess(L"ansi", ansi, sizeof ansi - 1);
    EXPECT_EQ(textOf(clipboardText(false)), L"D:\\ansi only");
    // Suppressed calls neither read nor write.
    EXPECT_TRUE(clipboardText(true).isEmpty());
    setClipboardText(ZuString(L"not written"), true);
    EXPECT_EQ(textOf(clipboardText(false)), L"D:\\ansi only");
}

TEST(Clipboard, EmptyTextEmptiesTheClipboard)
{
    ZuClipboardWindow* clipboard = ZuClipboardWindow::instance();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_EQ(clipboard->setText(ZuString(L"something")), 0);
    EXPECT_EQ(clipboard->setText(ZuString(L"")), 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    ZuString out(L"kept");
    EXPECT_EQ(clipboard->text(out), 1);
    EXPECT_EQ(textOf(out), L"kept");
}

namespace
{

// Watches a call that finds the clipboard held: once the call says it waits (its first attempt failed), a
// framework timer is started, and only its tick, which needs the window's timers to run while the call waits,
// makes the holder let go. A message may be posted to a window when the wait starts, to see when it is handled,
// and the tick may change something (as any timer of the program may) before the holder lets go.
class LetGoOnTick : public ZuSignalReceiver
{
public:
    explicit LetGoOnTick(ClipboardHolder& holder) : m_holder(holder)
    {
        ZuClipboardWindow::instance()->waiting().connect(this, &LetGoOnTick::onWaiting);
        m_timer.timeout().connect(this, &LetGoOnTick::onTick);
    }
    ~LetGoOnTick() override { m_timer.timeout().disconnectAll(); }
    void postOnWaiting(HWND window, UINT message, WPARAM wParam)
    {
        m_window = window;
        m_message = message;
        m_wParam = wParam;
    }
    void onTickDo(std::function<void()> change) { m_change = std::move(change); }
    void onWaiting()
    {
        ++waits;
        if (m_window)
            PostMessageW(m_window, m_message, m_wParam, 0);
        m_timer.start(1);
    }
    void onTick()
    {
        ++ticks;
        m_timer.stop();
        if (m_change)
            m_change();
        m_holder.letGo();
    }
    int waits = 0;
    int ticks = 0;

private:
    ClipboardHolder& m_holder;
    ZuTimer m_timer;
    HWND m_window = nullptr;
    UINT m_message = 0;
    WPARAM m_wParam = 0;
    std::function<void()> m_change;
};

// The time a call waits for another holder, for one test; what it was before afterwards.
struct WaitLimit
{
    explicit WaitLimit(int ms) : before(ZuClipboardWindow::instance()->waitLimitMs())
    {
        ZuClipboardWindow::instance()->setWaitLimitMsForTest(ms);
    }
    ~WaitLimit() { ZuClipboardWindow::instance()->setWaitLimitMsForTest(before); }
    int before;
};

// A line edit in a frame window, with the focus; Ctrl+key sent as the window's view would send it. The key
// state shows Ctrl only while the key event is made (it reads the modifiers then), so that whatever else is
// handled meanwhile sees no Ctrl.
struct EditInWindow
{
    explicit EditInWindow(const wchar_t* text)
    {
        frame.setGeometryXYWH(0, 0, 300, 120);
        edit = new ZuLineEdit(&frame);
        edit->setPosition(20, 40);
        edit->setSize(202, 23);
        edit->document()->insertText(ZuString(text));
        edit->takeFocus();
    }
    void ctrlKey(int vk)
    {
        BYTE state[256];
        GetKeyboardState(state);
        state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
        SetKeyboardState(state);
        ZuKeyDownEvent event;
        state[VK_CONTROL] = state[VK_LCONTROL] = 0;
        SetKeyboardState(state);
        event.setVirtualKey(vk);
        frame.view()->sendEvent(&event);
    }
    void select(int anchor, int pos)
    {
        edit->document()->anchorCursor()->setPosition(anchor);
        edit->document()->positionCursor()->setPosition(pos);
    }
    std::wstring text() const { return textOf(edit->text()); }

    ZuApplication app;
    ZuFrameWindow frame;
    ZuLineEdit* edit = nullptr;
};

} // namespace

// Another program holding the clipboard open for a moment (as a clipboard manager does after each change) delays a
// copy or a paste; neither fails nor loses its text, and the window's timers run while it waits.
TEST(Clipboard, WaitsForAnotherHolderToCloseIt)
{
    ZuClipboardWindow* clipboard = ZuClipboardWindow::instance();
    ASSERT_NE(clipboard, nullptr);
    // The holder lets go on an event, whenever it comes: the time a call waits is not what is tested here.
    WaitLimit limit(int(talvotest::safetyNetMs()));
    for (const bool paste : {false, true})
    {
        SCOPED_TRACE(paste ? "paste" : "copy");
        ClipboardHolder holder;
        ASSERT_TRUE(holder.holding()) << "the holder thread could not open the clipboard";
        LetGoOnTick watch(holder);
        ZuString out;
        const int result = paste ? clipboard->text(out) : clipboard->setText(ZuString(L"copied while held"));
        EXPECT_EQ(watch.waits, 1);
        EXPECT_EQ(watch.ticks, 1) << "the window's timers did not run while the call waited";
        EXPECT_EQ(result, 0);
        if (paste)
        {
            EXPECT_EQ(textOf(out), L"copied while held");
        }
    }
}

// A cut whose text cannot be put on the clipboard (another program keeps it open longer than a call waits)
// leaves the text and its selection as they were; the clipboard keeps what it held.
TEST(Clipboard, CutKeepsTheTextWhenTheClipboardStaysHeld)
{
    ZuClipboardWindow* clipboard = ZuClipboardWindow::instance();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_EQ(clipboard->setText(ZuString(L"before")), 0);
    for (const bool selected : {true, false})
    {
        SCOPED_TRACE(selected ? "a selection" : "the whole text");
        EditInWindow f(L"C:\\Talvo\\x");
        f.select(selected ? 3 : 10, 10);
        int waits = 0;
        {
            ClipboardHolder holder;
            ASSERT_TRUE(holder.holding()) << "the holder thread could not open the clipboard";
            struct Count : ZuSignalReceiver
            {
                int* n;
                void onWaiting() { ++*n; }
            } count;
            count.n = &waits;
            clipboard->waiting().connect(&count, &Count::onWaiting);
            f.ctrlKey('X');
        }
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(f.text(), L"C:\\Talvo\\x");
        EXPECT_EQ(f.edit->anchorPosition(), selected ? 3 : 10);
        EXPECT_EQ(f.edit->cursorPosition(), 10);
        EXPECT_EQ(textOf(clipboardText(false)), L"before");
    }
}

// What reaches the window while a cut waits for the clipboard (here a character's message) is handled after
// the cut, in its order: the character goes into the emptied edit (handled first, the cut would take it with
// the rest).
TEST(Clipboard, InputWhileACutWaitsIsHandledAfterIt)
{
    WaitLimit limit(int(talvotest::safetyNetMs()));
    EditInWindow f(L"abcdef");
    f.frame.show(SW_SHOWNOACTIVATE);
    HWND window = f.frame.nativeHandle();
    ASSERT_NE(window, nullptr);
    f.edit->takeFocus(); // the show gave the focus to the window's own item
    ASSERT_EQ(f.frame.scene()->focusItem(), f.edit);
    f.select(6, 6);
    {
        ClipboardHolder holder;
        ASSERT_TRUE(holder.holding()) << "the holder thread could not open the clipboard";
        LetGoOnTick watch(holder);
        watch.postOnWaiting(window, WM_CHAR, L'q');
        f.ctrlKey('X');
        EXPECT_EQ(watch.waits, 1);
        EXPECT_EQ(watch.ticks, 1) << "the window's timers did not run while the cut waited";
        EXPECT_EQ(f.text(), L"");
        MSG queued;
        EXPECT_TRUE(PeekMessageW(&queued, window, WM_CHAR, WM_CHAR, PM_NOREMOVE))
            << "the character typed while the cut waited was handled before the cut";
    }
    talvotest::pumpPending();
    EXPECT_EQ(f.text(), L"q");
    EXPECT_EQ(textOf(clipboardText(false)), L"abcdef");
}

// A timer run while a cut waits for the clipboard may change the edit's text or selection: what the cut would take
// out afterwards is then not what reached the clipboard, so it takes nothing out; the edit stays as the timer left
// it, and the clipboard holds what was copied.
TEST(Clipboard, CutTakesNothingOutWhenATimerChangedTheEditMeanwhile)
{
    WaitLimit limit(int(talvotest::safetyNetMs()));
    struct Case
    {
        const char* name;
        int anchor, pos;                      // the selection when Ctrl+X is pressed, in "C:\Talvo\x"
        const wchar_t* copied;                // what reaches the clipboard
        void (*change)(EditInWindow&);        // what the timer does
        const wchar_t* text;                  // the edit afterwards
        int anchorAfter, posAfter;
    };
    const Case cases[] = {
        {"a new text, selected in the same place", 3, 10, L"Talvo\\x",
         [](EditInWindow& f) {
             f.edit->document()->clear();
             f.edit->document()->insertText(ZuString(L"D:\\Games\\y"));
             f.select(3, 10);
         },
         L"D:\\Games\\y", 3, 10},
        {"a new text, nothing selected", 10, 10, L"C:\\Talvo\\x",
         [](EditInWindow& f) {
             f.edit->document()->clear();
             f.edit->document()->insertText(ZuString(L"D:\\Games\\y"));
             f.select(10, 10);
         },
         L"D:\\Games\\y", 10, 10},
        {"the same text, another selection", 3, 10, L"Talvo\\x", [](EditInWindow& f) { f.select(0, 2); },
         L"C:\\Talvo\\x", 0, 2},
        {"the same text and caret, only the anchor moved", 3, 10, L"Talvo\\x",
         [](EditInWindow& f) { f.select(6, 10); }, L"C:\\Talvo\\x", 6, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditInWindow f(L"C:\\Talvo\\x");
        f.select(c.anchor, c.pos);
        {
            ClipboardHolder holder;
            ASSERT_TRUE(holder.holding()) << "the holder thread could not open the clipboard";
            LetGoOnTick watch(holder);
            watch.onTickDo([&] { c.change(f); });
            f.ctrlKey('X');
            EXPECT_EQ(watch.waits, 1);
            EXPECT_EQ(watch.ticks, 1) << "the window's timers did not run while the cut waited";
        }
        EXPECT_EQ(textOf(clipboardText(false)), c.copied);
        EXPECT_EQ(f.text(), c.text);
        EXPECT_EQ(f.edit->anchorPosition(), c.anchorAfter);
        EXPECT_EQ(f.edit->cursorPosition(), c.posAfter);
    }
}

// Only a picture on the clipboard: failure, and the clipboard is closed again for other programs.
TEST(Clipboard, ImageOnlyClipboardFailsAndIsLeftClosed)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_BITMAP, bitmap), nullptr);
    CloseClipboard();

    ZuClipboardWindow* clipboard = ZuClipboardWindow::instance();
    ZuString out(L"kept");
    EXPECT_EQ(clipboard->text(out), 1);
    EXPECT_EQ(textOf(out), L"kept");
    EXPECT_TRUE(clipboardText(false).isEmpty());
    ASSERT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}
