#ifndef ZUCLIPBOARDWINDOW_H
#define ZUCLIPBOARDWINDOW_H

// The clipboard of the edit widgets: one hidden window (a subclassed "STATIC" window in the clipboard viewer
// chain) that owns the clipboard only between opening and closing it inside one call. Only Unicode text is
// written; Unicode or ANSI text is read. Failures come back only as the return value 1.
//
// Another program may hold the clipboard open for a moment; a call then waits for it, up to about a second.
// While it waits the thread's timers run and its windows paint, so the window stays alive; input and posted
// messages stay queued, so keys pressed meanwhile are handled after the copy, cut or paste, in their order.
// A timer handler run while waiting may delete or change the caller's objects: callers check theirs afterwards
// (an edit's cut takes nothing out of a text or selection that changed meanwhile).
//
// Process singleton, created on first use, destroyed at exit. GUI thread only.

#include "zusignal.h"
#include "zustring.h"

#include <cstdint>

class ZuClipboardWindow
{
public:
    // Null after the exit handler ran, or when the window could not be made.
    static ZuClipboardWindow* instance();

    // 0 on success, 1 on failure (clipboard busy, or no text on it).
    int text(ZuString& out);
    // 0 on success, 1 on failure. An empty text only empties the clipboard.
    int setText(const ZuString& text);

    // How long a call waits for another holder to close the clipboard, in milliseconds: 1000 unless a test set
    // another.
    int waitLimitMs() const { return m_waitLimitMs; }
    // Emitted when a call found the clipboard held by another program and starts waiting for it.
    ZuSignal& waiting() { return m_waiting; }

    // ---- Test hook: for test programs only, never the product's own path ----
    // Another wait limit (a test whose holder lets go on an event, not within a second).
    void setWaitLimitMsForTest(int ms) { m_waitLimitMs = ms < 0 ? 0 : ms; }

    // The window's handle (an HWND), for tests of the viewer chain.
    void* windowHandle() const { return m_window; }
    void* nextViewer() const { return m_next; }

private:
    template <class T> friend class ZuSingleton;
    ZuClipboardWindow();
    ~ZuClipboardWindow();

    static intptr_t __stdcall viewerProc(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);
    // Opens the clipboard, waiting for another holder as described above; false when it stayed held.
    bool open();

    void* m_window = nullptr;
    void* m_next = nullptr;
    int m_waitLimitMs = 1000;
    ZuSignal m_waiting;
};

// The clipboard's text; empty when suppress is set or nothing could be read.
ZuString clipboardText(bool suppress);
// Puts text on the clipboard unless suppress is set; true when the text is on it.
bool setClipboardText(const ZuString& text, bool suppress);

#endif // ZUCLIPBOARDWINDOW_H
