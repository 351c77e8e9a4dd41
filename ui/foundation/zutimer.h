#ifndef ZUTIMER_H
#define ZUTIMER_H

#include "zurtti.h"
#include "zusignal.h"
#include "zutreeobject.h"

#include <cstdint>

// An interval timer: its timeout signal is emitted every interval until the timer is stopped. All timers are
// run by one hidden window of the GUI thread (ZuTimerServiceWindow), so they fire from the message loop and
// only while messages are pumped. Idle: id and interval -1; running: id >= 1. Deleted with its parent. GUI
// thread.
class ZuTimer : public ZuTreeObject, public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuTimer)

public:
    explicit ZuTimer(ZuTreeObject* parent = nullptr);
    ~ZuTimer() override;

    // Starting with the running interval does nothing (the running period is not restarted); another
    // interval stops the timer first. When the system refuses the timer it stays idle.
    void start(int32_t interval);
    void stop();
    bool isActive() const { return m_id != -1; }
    int32_t interval() const { return m_interval; }
    int32_t timerId() const { return m_id; }

    ZuSignal& timeout() { return m_timeout; }

private:
    ZuSignal m_timeout;
    int32_t m_id = -1;
    int32_t m_interval = -1;
};

// The hidden window that owns every Windows timer of the framework and turns each WM_TIMER into the timeout
// of its timer. The window (class "ZuTimerServiceWindow", WS_POPUP, never shown) exists exactly while a timer
// runs. Timer ids start at 1, skip ids in use and only grow. A process-wide singleton, destroyed at exit.
// GUI thread.
class ZuTimerServiceWindow
{
public:
    static ZuTimerServiceWindow* instance();

    // The id of the timer now running, or -1 when the window or the system timer could not be made.
    int32_t setTimer(ZuTimer* timer, int32_t interval);
    void killTimer(int32_t id);

    // The hidden window, null while no timer runs.
    void* windowHandle() const { return m_hwnd; }
    int timerCount() const { return m_timers.size(); }

private:
    template <class T> friend class ZuSingleton;
    ZuTimerServiceWindow() = default;
    ~ZuTimerServiceWindow();

    bool createWindow();
    void destroyWindow();
    void onTimer(int32_t id);
    friend struct ZuTimerServiceWindowProc;

    void* m_hwnd = nullptr;
    ZuSharedMap<int32_t, ZuTimer*> m_timers;
    int32_t m_nextId = 1;
};

#endif // ZUTIMER_H
