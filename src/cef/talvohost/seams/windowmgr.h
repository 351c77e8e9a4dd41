// Stand-in for the container windows and their manager (see README.md): a record per client page in place of
// a window, kept in a map by id on the UI thread; the last removal arms the 10 s quit timer, closeAll the
// 100 ms one, and the timer ends the message loop when the map is still empty.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// One client page's container as far as the host's shell knows it.
struct RootWindow
{
    int id = 0;
    bool transparent = false;
    HWND parent = nullptr;
    std::wstring url;
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    int postedMessages = 0; // client window messages passed on to it
    int reloads = 0;
};

// Set when the last window went or all were closed; never cleared.
extern bool g_exitFlag;

class WindowMgr
{
public:
    static WindowMgr* getInstance();
    // The window of `id`; with `create`, a new one when absent.
    RootWindow* getRootWindow(int id, bool create, bool transparent = false);
    void delRootWindowInstance(int id);
    void closeAll();
    size_t count() const { return m_windows.size(); }

private:
    static void CALLBACK timerProc(HWND hwnd, UINT message, UINT_PTR timerId, DWORD time);
    std::map<int, std::unique_ptr<RootWindow>> m_windows;
};
