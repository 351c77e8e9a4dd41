// One kind of change a page can make without limit and without the page API (its cursor, its title, its
// tooltip), as the host hands it on: to the UI thread's window calls and to the client. However fast the page
// changes it, at most one change of the kind waits, the newest replacing the one waiting; a value equal to the
// one last handed on is not handed on again; and a change is handed on at most once every kIntervalMs (the
// first after a quiet spell at once), so the client receives at most that many messages of the kind from one
// page, whatever the page does.
//
//   offer(v) ─► unchanged and nothing waits: nothing (-1)
//            ─► else v waits (replacing what waited); due now: 0, the caller hands it on (take)
//                                                   due later: the ms until then, the caller wakes up then (-1
//                                                   when a wait was already arranged)
//   take()   ─► the value that waits, once due, unless it is the one last handed on
//
// A wake-up that comes late (the thread was busy) costs nothing: the next change after the due time is handed on
// at once. One page's own, on one thread (the UI thread, or the renderer thread for what a page's renderer side
// tells the browser side); the clock is the caller's, in milliseconds.
#pragma once

#include <cstdint>
#include <utility>

template <typename T>
class MergedNotice
{
public:
    static constexpr uint64_t kIntervalMs = 16; // a frame at 60 Hz: no change can be shown sooner

    MergedNotice() = default;
    // As if `handedOn` had been handed on long ago: what the other side starts with is not handed on again.
    explicit MergedNotice(const T& handedOn) : m_last(handedOn), m_handedOn(true) {}

    // A new value at `now`. -1: nothing to do now (it replaced a waiting one whose wake-up is arranged, or it is
    // what was handed on and nothing waits); 0: hand it on now (take); else: arrange a wake-up that many ms from
    // now and take() then.
    int64_t offer(const T& value, uint64_t now)
    {
        if (m_waiting)
        {
            m_value = value;
            return now >= m_dueAt ? 0 : -1;
        }
        if (m_handedOn && value == m_last)
            return -1;
        m_value = value;
        m_waiting = true;
        m_dueAt = m_handedOn && m_handedAt + kIntervalMs > now ? m_handedAt + kIntervalMs : now;
        return (int64_t)(m_dueAt - now);
    }

    // While a value waits: the ms until it may be handed on (0: now); -1 when nothing waits.
    int64_t dueIn(uint64_t now) const
    {
        if (!m_waiting)
            return -1;
        return m_dueAt > now ? (int64_t)(m_dueAt - now) : 0;
    }

    // At `now`: true with the value to hand on once it is due; false while it is not due yet, when nothing waits,
    // or when what waited is what was handed on last (the page changed it back meanwhile: it waits no more).
    bool take(uint64_t now, T& out)
    {
        if (!m_waiting || now < m_dueAt)
            return false;
        m_waiting = false;
        if (m_handedOn && m_value == m_last)
            return false;
        m_last = std::move(m_value);
        m_value = T();
        m_handedOn = true;
        m_handedAt = now;
        out = m_last;
        return true;
    }

    bool waiting() const { return m_waiting; }

private:
    T m_value{};
    T m_last{};
    bool m_waiting = false;
    bool m_handedOn = false;
    uint64_t m_dueAt = 0;
    uint64_t m_handedAt = 0;
};
