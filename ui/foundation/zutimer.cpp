#include "zutimer.h"

#include "zusingleton.h"

#include <windows.h>

ZU_IMPLEMENT_CLASS(ZuTimer, ZuRttiObject, 'TIMR')

ZuTimer::ZuTimer(ZuTreeObject* parent) : ZuTreeObject(parent) {}

ZuTimer::~ZuTimer()
{
    stop();
}

void ZuTimer::start(int32_t interval)
{
    if (isActive())
    {
        if (interval == m_interval)
            return;
        stop();
    }
    ZuTimerServiceWindow* service = ZuTimerServiceWindow::instance();
    const int32_t id = service ? service->setTimer(this, interval) : -1;
    m_id = id;
    m_interval = id == -1 ? -1 : interval;
}

void ZuTimer::stop()
{
    if (!isActive())
        return;
    if (ZuTimerServiceWindow* service = ZuSingleton<ZuTimerServiceWindow>::existing())
        service->killTimer(m_id);
    m_id = -1;
    m_interval = -1;
}

// ---- the hidden window -----------------------------------------------------------------------------------

namespace
{

const wchar_t kClassName[] = L"ZuTimerServiceWindow";

} // namespace

struct ZuTimerServiceWindowProc
{
    static LRESULT CALLBACK call(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
        {
            const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<ZuTimerServiceWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        switch (message)
        {
        case WM_TIMER:
            if (self)
                self->onTimer(static_cast<int32_t>(wParam));
            return 0;
        case WM_DESTROY:
            return 1;
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    }
};

ZuTimerServiceWindow* ZuTimerServiceWindow::instance()
{
    return ZuSingleton<ZuTimerServiceWindow>::instance();
}

ZuTimerServiceWindow::~ZuTimerServiceWindow()
{
    // Timers still running at exit lose their system timers with the window.
    destroyWindow();
}

bool ZuTimerServiceWindow::createWindow()
{
    static bool s_registered = false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!s_registered)
    {
        WNDCLASSW wc = {};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = &ZuTimerServiceWindowProc::call;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = kClassName;
        s_registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        if (!s_registered)
            return false;
    }
    m_hwnd = CreateWindowExW(0, kClassName, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, instance, this);
    return m_hwnd != nullptr;
}

void ZuTimerServiceWindow::destroyWindow()
{
    if (!m_hwnd)
        return;
    DestroyWindow(static_cast<HWND>(m_hwnd));
    m_hwnd = nullptr;
}

int32_t ZuTimerServiceWindow::setTimer(ZuTimer* timer, int32_t interval)
{
    if (!m_hwnd && !createWindow())
        return -1;
    int32_t id = m_nextId;
    while (m_timers.contains(id))
        ++id;
    m_nextId = id + 1;
    // A refused system timer must not look like a running one (it would never fire, and its 0 would become a
    // map key that a later failure overwrites).
    if (SetTimer(static_cast<HWND>(m_hwnd), static_cast<UINT_PTR>(id),
                 static_cast<UINT>(interval < 0 ? 0 : interval), nullptr) == 0)
    {
        if (m_timers.isEmpty())
            destroyWindow();
        return -1;
    }
    m_timers.insert(id, timer);
    return id;
}

void ZuTimerServiceWindow::killTimer(int32_t id)
{
    m_timers.remove(id);
    if (m_hwnd)
        KillTimer(static_cast<HWND>(m_hwnd), static_cast<UINT_PTR>(id));
    if (m_timers.isEmpty())
        destroyWindow();
}

void ZuTimerServiceWindow::onTimer(int32_t id)
{
    // A WM_TIMER queued before its timer stopped finds no entry and is ignored.
    ZuTimer* timer = m_timers.value(id, nullptr);
    if (timer)
        timer->timeout().emit();
}
