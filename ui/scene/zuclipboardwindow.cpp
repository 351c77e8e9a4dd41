#include "zuclipboardwindow.h"

#include "zusingleton.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

ZuClipboardWindow* ZuClipboardWindow::instance()
{
    ZuClipboardWindow* clipboard = ZuSingleton<ZuClipboardWindow>::instance();
    return clipboard && clipboard->m_window ? clipboard : nullptr;
}

ZuClipboardWindow::ZuClipboardWindow()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                                  nullptr);
    if (!window)
        return;
    m_window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ZuClipboardWindow::viewerProc));
    m_next = SetClipboardViewer(window);
}

ZuClipboardWindow::~ZuClipboardWindow()
{
    if (!m_window)
        return;
    HWND window = static_cast<HWND>(m_window);
    ChangeClipboardChain(window, static_cast<HWND>(m_next));
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

intptr_t __stdcall ZuClipboardWindow::viewerProc(void* window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    HWND hwnd = static_cast<HWND>(window);
    auto* self = reinterpret_cast<ZuClipboardWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self)
    {
        if (message == WM_CHANGECBCHAIN)
        {
            if (reinterpret_cast<HWND>(wParam) == self->m_next)
                self->m_next = reinterpret_cast<HWND>(lParam);
            else if (self->m_next)
                SendMessageW(static_cast<HWND>(self->m_next), message, wParam, lParam);
        }
        else if (message == WM_DRAWCLIPBOARD && self->m_next)
        {
            SendMessageW(static_cast<HWND>(self->m_next), message, wParam, lParam);
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

namespace {

// Another program may hold the clipboard open for a moment: a clipboard manager does after every change, to take
// it in or hand it on (Wine's desktop process does, mirroring it to the display's selection). A copy or paste
// then waits for it a little rather than failing: a cut would lose its text. It tries again every few
// milliseconds, and sooner when a timer or a paint of this thread is due.
const DWORD kOpenPauseMs = 20;

// Runs this thread's due timers and paints, and answers messages sent to its windows (PeekMessage does that
// by itself), until none is left or the time is up. Input and posted messages stay queued, so nothing the
// user does meanwhile reaches a window before the call that waits is done.
void runTimersAndPaints(DWORD start, DWORD limit)
{
    for (const UINT kind : {UINT(WM_TIMER), UINT(WM_PAINT)})
    {
        MSG message;
        while (GetTickCount() - start < limit && PeekMessageW(&message, nullptr, kind, kind, PM_REMOVE))
            DispatchMessageW(&message);
    }
}

} // namespace

bool ZuClipboardWindow::open()
{
    HWND window = static_cast<HWND>(m_window);
    if (OpenClipboard(window))
        return true;
    const DWORD start = GetTickCount();
    const DWORD limit = static_cast<DWORD>(m_waitLimitMs);
    m_waiting.emit();
    for (;;)
    {
        const DWORD waited = GetTickCount() - start;
        if (waited >= limit)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min(kOpenPauseMs, limit - waited),
                                  QS_TIMER | QS_PAINT | QS_SENDMESSAGE);
        runTimersAndPaints(start, limit);
        if (OpenClipboard(window))
            return true;
    }
}

int ZuClipboardWindow::text(ZuString& out)
{
    if (!open())
        return 1;
    if (!IsClipboardFormatAvailable(CF_TEXT) && !IsClipboardFormatAvailable(CF_UNICODETEXT))
    {
        CloseClipboard();
        return 1;
    }
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
    {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data)))
        {
            // Bounded by the block's size: a text without its terminating zero must not be read past its end.
            const SIZE_T size = GlobalSize(data) / sizeof(wchar_t);
            SIZE_T n = 0;
            while (n < size && units[n])
                ++n;
            out = ZuString::fromUtf16(units, static_cast<int>(n));
            GlobalUnlock(data);
        }
    }
    else if (HANDLE ansi = GetClipboardData(CF_TEXT))
    {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(ansi)))
        {
            const SIZE_T size = GlobalSize(ansi);
            SIZE_T n = 0;
            while (n < size && bytes[n])
                ++n;
            out = ZuString::fromAnsi(bytes, static_cast<int>(n));
            GlobalUnlock(ansi);
        }
    }
    CloseClipboard();
    return 0;
}

int ZuClipboardWindow::setText(const ZuString& text)
{
    if (!open())
        return 1;
    EmptyClipboard();
    int result = 0;
    if (!text.isEmpty())
    {
        const SIZE_T bytes = (static_cast<SIZE_T>(text.length()) + 1) * sizeof(wchar_t);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        void* p = block ? GlobalLock(block) : nullptr;
        if (!p)
        {
            if (block)
                GlobalFree(block);
            result = 1;
        }
        else
        {
            std::memcpy(p, text.data(), bytes - sizeof(wchar_t));
            static_cast<wchar_t*>(p)[text.length()] = 0;
            GlobalUnlock(block);
            // The clipboard owns the block only once it took it; a refused block is ours to free.
            if (!SetClipboardData(CF_UNICODETEXT, block))
            {
                GlobalFree(block);
                result = 1;
            }
        }
    }
    CloseClipboard();
    return result;
}

ZuString clipboardText(bool suppress)
{
    ZuString text(L"");
    if (!suppress)
    {
        if (ZuClipboardWindow* clipboard = ZuClipboardWindow::instance())
            clipboard->text(text);
    }
    return text;
}

bool setClipboardText(const ZuString& text, bool suppress)
{
    if (suppress)
        return false;
    ZuClipboardWindow* clipboard = ZuClipboardWindow::instance();
    return clipboard && clipboard->setText(text) == 0;
}
