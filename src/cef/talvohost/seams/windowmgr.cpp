#include "windowmgr.h"

#include "include/cef_app.h"
#include "logline.h"

#include <cwchar>

bool g_exitFlag = false;

namespace
{
// How long the host lives on after its last window went: 10 s. Tests that do not check this wait set it
// shorter with TALVO_TEST_HOST_QUIT_DELAY_MS.
UINT quitDelayMs()
{
    wchar_t text[16] = {};
    DWORD length = GetEnvironmentVariableW(L"TALVO_TEST_HOST_QUIT_DELAY_MS", text, 16);
    UINT ms = length && length < 16 ? (UINT)wcstoul(text, nullptr, 10) : 0;
    return ms ? ms : 10000;
}
} // namespace

WindowMgr* WindowMgr::getInstance()
{
    static WindowMgr* instance = new WindowMgr;
    return instance;
}

RootWindow* WindowMgr::getRootWindow(int id, bool create, bool transparent)
{
    auto it = m_windows.find(id);
    if (it != m_windows.end())
        return it->second.get();
    if (!create)
        return nullptr;
    auto window = std::make_unique<RootWindow>();
    window->id = id;
    window->transparent = transparent;
    RootWindow* raw = window.get();
    m_windows[id] = std::move(window);
    return raw;
}

void WindowMgr::delRootWindowInstance(int id)
{
    m_windows.erase(id);
    TALVO_LOG("RootWindow") << "delRootWindow => remove rootwindow id=" << id
                            << ", total=" << (unsigned)m_windows.size();
    if (!m_windows.empty())
        return;
    g_exitFlag = true;
    TALVO_LOG("RootWindow") << "delRootWindow => remove all windows size:" << 0;
    SetTimer(nullptr, 1, quitDelayMs(), &WindowMgr::timerProc);
}

void WindowMgr::closeAll()
{
    m_windows.clear();
    g_exitFlag = true;
    TALVO_LOG("RootWindow") << "closeAll => remove all windows size:" << 0;
    SetTimer(nullptr, 2, 100, &WindowMgr::timerProc);
}

void CALLBACK WindowMgr::timerProc(HWND hwnd, UINT, UINT_PTR timerId, DWORD)
{
    KillTimer(hwnd, timerId);
    // Both timers are armed only once g_exitFlag is set; a window that came back since keeps the loop going.
    if (g_exitFlag && getInstance()->m_windows.empty())
    {
        TALVO_LOG("CEF") << "====g_exitFlag = true and CefQuitMessageLoop====";
        CefQuitMessageLoop();
    }
}
