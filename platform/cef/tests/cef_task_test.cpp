// The stand-in's named threads: tasks run on one thread of their own, in posting order, after their delay.
#include "include/cef_task.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace
{
struct Recorder
{
    std::mutex mutex;
    std::vector<int> order;
    std::vector<DWORD> threads;
    std::vector<bool> onRenderer;
};

class RecordTask : public CefTask
{
public:
    RecordTask(Recorder& r, int n) : m_r(r), m_n(n) {}
    void Execute() override
    {
        std::lock_guard<std::mutex> lock(m_r.mutex);
        m_r.order.push_back(m_n);
        m_r.threads.push_back(GetCurrentThreadId());
        m_r.onRenderer.push_back(CefCurrentlyOn(TID_RENDERER));
    }
    IMPLEMENT_REFCOUNTING(RecordTask);

private:
    Recorder& m_r;
    int m_n;
};

bool waitFor(Recorder& r, size_t n)
{
    return talvotest::waitUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            return r.order.size() >= n;
        },
        "the renderer thread's tasks");
}
} // namespace

TEST(CefTask, RendererTasksRunInOrderOnTheRendererThread)
{
    Recorder r;
    EXPECT_FALSE(CefCurrentlyOn(TID_RENDERER));
    EXPECT_TRUE(CefPostDelayedTask(TID_RENDERER, new RecordTask(r, 3), 150));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(CefPostTask(TID_RENDERER, new RecordTask(r, i)));
    ASSERT_TRUE(waitFor(r, 3));
    EXPECT_EQ(r.order, (std::vector<int>{0, 1, 3}));
    EXPECT_NE(r.threads[0], GetCurrentThreadId());
    EXPECT_EQ(r.threads[0], r.threads[2]);
    EXPECT_EQ(r.onRenderer, (std::vector<bool>{true, true, true}));
}
