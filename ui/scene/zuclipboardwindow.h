#ifndef ZUCLIPBOARDWINDOW_H
#define ZUCLIPBOARDWINDOW_H

// The clipboard of the edit widgets: one hidden window (a subclassed "STATIC" window in the clipboard viewer
// chain) that owns the clipboard only between opening and closing it inside one call. Only Unicode text is
// written; Unicode or ANSI text is read. Failures come back only as the return value 1.
//
// Process singleton, created on first use, destroyed at exit. GUI thread only.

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

    // The window's handle (an HWND), for tests of the viewer chain.
    void* windowHandle() const { return m_window; }
    void* nextViewer() const { return m_next; }

private:
    template <class T> friend class ZuSingleton;
    ZuClipboardWindow();
    ~ZuClipboardWindow();

    static intptr_t __stdcall viewerProc(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);

    void* m_window = nullptr;
    void* m_next = nullptr;
};

// The clipboard's text; empty when suppress is set or nothing could be read.
ZuString clipboardText(bool suppress);
// Puts text on the clipboard unless suppress is set.
void setClipboardText(const ZuString& text, bool suppress);

#endif // ZUCLIPBOARDWINDOW_H
