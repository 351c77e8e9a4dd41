// How much one page may send its client on its own (`sendCommand`): per browser, kMessagesPerSecond commands
// and kCharsPerSecond characters a second, with at most a second's worth saved up. What goes beyond is refused
// before it leaves the page's thread, so a page sending in a loop can neither fill the way to the client (the
// UI thread's queue, the link) nor crowd out the other tasks' messages; the first refusal of each run of them is
// logged through the page log gate. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

class PageSendBudget
{
public:
    static constexpr uint32_t kMessagesPerSecond = 500;
    static constexpr uint64_t kCharsPerSecond = 4u << 20;

    static PageSendBudget& instance();

    // True when the page of `browserId` may send a command of `chars` characters now; it is then counted.
    // `firstRefusal` is set when this refusal starts a run of them: the first since the page last had its whole
    // budget, so a page that keeps sending beyond it is told of once.
    bool take(int browserId, size_t chars, bool& firstRefusal);

    // ---- Test hook: for test programs only, never the product's own path ----
    // The clock (milliseconds) the budget refills on (null: the system's); every budget starts full.
    void setClockForTest(std::function<uint64_t()> clock);

private:
    PageSendBudget();

    struct Budget
    {
        double messages = kMessagesPerSecond;
        double chars = (double)kCharsPerSecond;
        uint64_t refilledAt = 0;
        bool refusing = false;
    };
    void refill(Budget& budget, uint64_t now);

    std::mutex m_lock;
    std::function<uint64_t()> m_clock;
    std::map<int, Budget> m_budgets;
};
