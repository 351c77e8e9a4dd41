// The process-wide registry of container windows, keyed by id: it creates them for client tasks, developer
// tools and pages, finds them by id, browser identifier or window handle, removes them when their windows
// are destroyed, closes all of them when the client exits, and ends the message loop by timer: 10 s after the
// last window went (test programs may set it shorter) unless a new window comes before, 100 ms after
// closeAll.
//
// Windows opened by pages take ids below zero (-101, -102, ... -89999, then from -101 again, skipping ids in
// use), outside every id a client task can have and above the developer tools' (-90000 and below), so a client
// can neither take them over nor receive their frames. At most kMaxPageWindows page windows live at once: a
// page's call claims a place before its window exists (from any thread), the window holds it until it is
// deleted. The table: CEF UI thread only; no lock.
#pragma once

#include "rootwindow.h"

#include <atomic>
#include <deque>
#include <map>
#include <string>

// Set when the last window went or all were closed; cleared only when a new window comes while the quit armed
// by the last window's going is still pending. Read by the command dispatcher on the renderer thread.
extern std::atomic<bool> g_exitFlag;

class WindowMgr
{
public:
    static WindowMgr* getInstance();

    RootWindow* getRootWindow(int id, bool create, bool transparent = false);
    // The window of the handler's id; with `create`, a new one built around that handler.
    RootWindow* getRootWindowByHandler(CefRefPtr<CefTalvoHandler> handler, bool create, bool transparent = false);
    // A new window of a page, with a new id, its window created and the url kept for its browser. The window
    // takes over a place claimed with claimPageWindow: the place is free again when the window is deleted.
    // `ownerTask`: the container of the task whose page opened it (0: none); the window is deleted with it.
    RootWindow* createRootWindow(const std::wstring& url, int x, int y, int width, int height, bool transparent,
                                 int ownerTask = 0);
    // How many windows pages may have open at once, all pages together.
    static const int kMaxPageWindows = 8;
    // Claims a place for one more page window (any thread): false when kMaxPageWindows are open or claimed.
    static bool claimPageWindow();
    // Gives a claimed place back (the window was not made, or is gone).
    static void releasePageWindow();
    RootWindow* getRootWindowByBrowserId(int browserId);
    RootWindow* getRootWindowByHwnd(HWND hwnd);
    int getIdByHwnd(HWND hwnd);
    // Deletes the window of `id`, and with it the page windows its task's pages opened.
    void delRootWindowInstance(int id);
    void closeAll();

    // A copy of the table, for walks that may change it.
    std::map<int, RootWindow*> windows() const { return m_windows; }

    // ---- Test hooks: for test programs and the host's test settings only, never the product's own path ----
    // How many windows the table holds.
    size_t windowCountForTest() const { return m_windows.size(); }
    // The next page window id is taken `count` ids further on (a test reaches the end of the range quickly).
    static void skipPageWindowIdsForTest(int count);
    // How long the loop goes on after the last window went: 10 s unless set (test programs, and the host's
    // test setting TALVO_TEST_HOST_QUIT_DELAY_MS).
    static void setLastWindowQuitDelayMsForTest(UINT delayMs);

private:
    static void CALLBACK timerProc(HWND hwnd, UINT message, UINT_PTR timerId, DWORD time);
    // The timer's id (the system's own: a timer without a window does not keep the one asked for).
    UINT_PTR armQuitTimer(UINT_PTR timerId, UINT delayMs);
    void postRetireNext();
    void retireNext();

    std::map<int, RootWindow*> m_windows;
    // Destroying a shown window can take the system a while (it may wait for the window manager): closeAll
    // destroys one window per turn of the message loop, so the client link keeps answering meanwhile, and the
    // end of the loop does not wait for the rest (the process ends with them).
    std::deque<RootWindow*> m_retiring;
    bool m_retirePosted = false;
};
