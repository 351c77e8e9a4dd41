// Test helper: an uninstall listener that records every report (from any thread) and lets a test wait for
// one.
#pragma once

#include "iuninstalllistener.h"

#include "talvotest/wait.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

class FakeUninstallListener : public IUninstallListener
{
public:
    struct Progress
    {
        std::wstring item;
        int count;
        int total;
    };

    void onTalvoRunning() override { add(m_running); }
    void onCheckPassed() override { add(m_passed); }
    void onProgress(const std::wstring& item, int count, int total) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_progress.push_back({item, count, total});
    }
    void onFinished() override { add(m_finished); }

    int running() const { return read(m_running); }
    int passed() const { return read(m_passed); }
    int finished() const { return read(m_finished); }
    std::vector<Progress> progress() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_progress;
    }

    // Waits until `counter()` reaches `value`; false (and a failure) after the safety net.
    template <typename Counter> bool waitFor(Counter counter, int value) const
    {
        return talvotest::waitUntil([&] { return (this->*counter)() >= value; }, "the listener's report");
    }

private:
    void add(int& counter)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++counter;
    }
    int read(const int& counter) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return counter;
    }

    mutable std::mutex m_lock;
    int m_running = 0;
    int m_passed = 0;
    int m_finished = 0;
    std::vector<Progress> m_progress;
};
