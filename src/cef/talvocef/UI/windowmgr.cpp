#include "windowmgr.h"

#include "include/cef_app.h"
#include "include/cef_task.h"
#include "logline.h"

#include <vector>

std::atomic<bool> g_exitFlag{false};

namespace
{
// Page window ids count down from -101 to -kLastPageWindowNumber and start over; developer tools lie below.
int g_lastPageWindowNumber = 100;
const int kLastPageWindowNumber = 89999;
// Page windows alive or claimed.
std::atomic<int> g_pageWindows{0};
RootWindow* g_keptRootWindow = nullptr;
// The quit timer armed when the last window went, while it may still be called off by a new window (0: none).
UINT_PTR g_lastWindowTimer = 0;

// How long the host lives on after its last window went.
UINT g_lastWindowQuitDelayMs = 10000;
} // namespace

void WindowMgr::setLastWindowQuitDelayMsForTest(UINT delayMs)
{
    g_lastWindowQuitDelayMs = delayMs;
}

WindowMgr* WindowMgr::getInstance()
{
    static WindowMgr* instance = new WindowMgr;
    return instance;
}

RootWindow* WindowMgr::getRootWindow(int id, bool create, bool transparent)
{
    auto it = m_windows.find(id);
    if (it != m_windows.end())
        return it->second;
    if (!create)
        return nullptr;
    if (g_lastWindowTimer)
    {
        // A new window (the client's next task) after the last one went: the host goes on serving pages, and
        // the quit it had armed is called off. The end after closeAll stays final.
        KillTimer(nullptr, g_lastWindowTimer);
        g_lastWindowTimer = 0;
        g_exitFlag = false;
        TALVO_LOG("RootWindow") << "getRootWindow => a window came back, quit called off id=" << id;
    }
    RootWindow* window = new RootWindow(id, nullptr, transparent);
    m_windows[id] = window;
    return window;
}

RootWindow* WindowMgr::getRootWindowByHandler(CefRefPtr<CefTalvoHandler> handler, bool create, bool transparent)
{
    if (!handler)
        return nullptr;
    auto it = m_windows.find(handler->id());
    if (it != m_windows.end())
        return it->second;
    if (!create)
        return nullptr;
    RootWindow* window = new RootWindow(handler->id(), handler, transparent);
    m_windows[handler->id()] = window;
    return window;
}

bool WindowMgr::claimPageWindow()
{
    int open = g_pageWindows.load();
    while (open < kMaxPageWindows)
        if (g_pageWindows.compare_exchange_weak(open, open + 1))
            return true;
    return false;
}

void WindowMgr::releasePageWindow()
{
    g_pageWindows.fetch_sub(1);
}

void WindowMgr::skipPageWindowIdsForTest(int count)
{
    g_lastPageWindowNumber += count;
}

RootWindow* WindowMgr::createRootWindow(const std::wstring& url, int x, int y, int width, int height,
                                        bool transparent, int ownerTask)
{
    // At most kMaxPageWindows page windows and a few client tasks hold ids: a free one is always near.
    int id;
    do
    {
        g_lastPageWindowNumber = g_lastPageWindowNumber >= kLastPageWindowNumber ? 101 : g_lastPageWindowNumber + 1;
        id = -g_lastPageWindowNumber;
    } while (m_windows.count(id));
    RootWindow* window = getRootWindow(id, true, transparent);
    window->holdPageWindowPlace();
    window->setOwnerTask(ownerTask);
    window->loadUrl(url);
    window->createWindow(x, y, width, height);
    return window;
}

RootWindow* WindowMgr::getRootWindowByBrowserId(int browserId)
{
    for (auto& entry : m_windows)
    {
        CefRefPtr<CefBrowser> browser = entry.second->getBrowser();
        if (browser && browser->GetIdentifier() == browserId)
            return entry.second;
    }
    return nullptr;
}

RootWindow* WindowMgr::getRootWindowByHwnd(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    for (auto& entry : m_windows)
        if (entry.second->hwnd() == hwnd || entry.second->closingHwnd() == hwnd)
            return entry.second;
    return nullptr;
}

int WindowMgr::getIdByHwnd(HWND hwnd)
{
    if (!hwnd)
        return -1;
    for (auto& entry : m_windows)
        if (entry.second->hwnd() == hwnd || entry.second->closingHwnd() == hwnd)
            return entry.first;
    return -1;
}

void WindowMgr::delRootWindowInstance(int id)
{
    auto it = m_windows.find(id);
    if (it != m_windows.end())
    {
        RootWindow* window = it->second;
        m_windows.erase(it);
        if (id == 0)
        {
            delete g_keptRootWindow;
            g_keptRootWindow = window;
        }
        else
            delete window;
        // The page windows its task's pages opened go with it: they would hold the page windows' places for the
        // other tasks.
        std::vector<int> owned;
        for (const auto& entry : m_windows)
            if (id != 0 && entry.second->ownerTask() == id)
                owned.push_back(entry.first);
        for (int pageWindow : owned)
            delRootWindowInstance(pageWindow);
    }
    TALVO_LOG("RootWindow") << "delRootWindow => remove rootwindow id=" << id
                            << ", total=" << (unsigned)m_windows.size();
    if (!m_windows.empty())
        return;
    if (g_keptRootWindow)
    {
        RootWindow* kept = g_keptRootWindow;
        g_keptRootWindow = nullptr;
        delete kept;
    }
    g_exitFlag = true;
    TALVO_LOG("RootWindow") << "delRootWindow => remove all windows size:" << 0;
    // Armed once: the task's page windows go inside the removal of their task, which finds the table empty
    // again. A second timer would be one the next window does not call off, and it would end the host while a
    // task that came and went meanwhile still had its grace.
    if (!g_lastWindowTimer)
        g_lastWindowTimer = armQuitTimer(1, g_lastWindowQuitDelayMs);
}

void WindowMgr::closeAll()
{
    // The table is emptied first: the windows' WM_DESTROY then finds nothing left to remove. Each page's
    // browser is closed at once; the windows go one per turn of the message loop.
    std::map<int, RootWindow*> gone;
    gone.swap(m_windows);
    for (auto& entry : gone)
    {
        entry.second->closeBrowser();
        m_retiring.push_back(entry.second);
    }
    if (g_keptRootWindow)
    {
        g_keptRootWindow->closeBrowser();
        m_retiring.push_back(g_keptRootWindow);
        g_keptRootWindow = nullptr;
    }
    postRetireNext();
    g_exitFlag = true;
    if (g_lastWindowTimer)
        KillTimer(nullptr, g_lastWindowTimer);
    g_lastWindowTimer = 0;
    TALVO_LOG("RootWindow") << "closeAll => remove all windows size:" << 0;
    armQuitTimer(2, 100);
}

void WindowMgr::postRetireNext()
{
    if (m_retirePosted || m_retiring.empty())
        return;
    m_retirePosted = true;
    CefPostTask(TID_UI, CefCreateClosureTask([] { getInstance()->retireNext(); }));
}

void WindowMgr::retireNext()
{
    m_retirePosted = false;
    if (m_retiring.empty())
        return;
    RootWindow* window = m_retiring.front();
    m_retiring.pop_front();
    delete window;
    postRetireNext();
}

UINT_PTR WindowMgr::armQuitTimer(UINT_PTR timerId, UINT delayMs)
{
    return SetTimer(nullptr, timerId, delayMs, &WindowMgr::timerProc);
}

void CALLBACK WindowMgr::timerProc(HWND hwnd, UINT, UINT_PTR timerId, DWORD)
{
    KillTimer(hwnd, timerId);
    if (timerId == g_lastWindowTimer)
        g_lastWindowTimer = 0;
    if (!g_exitFlag)
    {
        TALVO_LOG("CEF") << "====g_exitFlag = False error====";
        return;
    }
    // A window that came back since keeps the loop going; its later removal arms a new timer.
    if (getInstance()->m_windows.empty())
    {
        TALVO_LOG("CEF") << "====g_exitFlag = true and CefQuitMessageLoop====";
        CefQuitMessageLoop();
    }
}
