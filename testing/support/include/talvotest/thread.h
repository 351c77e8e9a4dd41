// A test's own thread, joined on every way out of the test: a failed ASSERT_* returns from the test at once, and
// a std::thread still joinable then would end the whole test program (std::terminate) instead of reporting.
#pragma once

#include <functional>
#include <thread>
#include <utility>

namespace talvotest
{

// Runs `body` on a thread of its own; join() (or the end of the object) first calls `unblock`, which lets a
// thread still waiting for the test go on (sets the event it waits for, ends the process it waits on), then
// joins. `unblock` may run after the thread ended, and more than once.
class JoinedThread
{
public:
    template <typename Body>
    explicit JoinedThread(Body&& body, std::function<void()> unblock = {})
        : m_unblock(std::move(unblock)), m_thread(std::forward<Body>(body))
    {
    }
    ~JoinedThread() { join(); }
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;

    void join()
    {
        if (!m_thread.joinable())
            return;
        if (m_unblock)
            m_unblock();
        m_thread.join();
    }

private:
    std::function<void()> m_unblock;
    std::thread m_thread;
};

} // namespace talvotest
