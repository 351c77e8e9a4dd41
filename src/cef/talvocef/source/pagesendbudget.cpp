#include "pagesendbudget.h"

#include <windows.h>

#include <algorithm>

PageSendBudget& PageSendBudget::instance()
{
    static PageSendBudget* budget = new PageSendBudget;
    return *budget;
}

namespace
{
uint64_t systemClock()
{
    return GetTickCount64();
}
} // namespace

PageSendBudget::PageSendBudget() : m_clock(systemClock) {}

void PageSendBudget::setClockForTest(std::function<uint64_t()> clock)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_clock = clock ? std::move(clock) : systemClock;
    m_budgets.clear();
}

void PageSendBudget::refill(Budget& budget, uint64_t now)
{
    const double seconds = now > budget.refilledAt ? (double)(now - budget.refilledAt) / 1000.0 : 0.0;
    budget.refilledAt = now;
    budget.messages = std::min<double>(kMessagesPerSecond, budget.messages + seconds * kMessagesPerSecond);
    budget.chars = std::min<double>((double)kCharsPerSecond, budget.chars + seconds * (double)kCharsPerSecond);
}

bool PageSendBudget::take(int browserId, size_t chars, bool& firstRefusal)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const uint64_t now = m_clock();
    // The budgets of pages that have been quiet long enough to be full again are forgotten now and then, so
    // pages that come and go leave nothing behind.
    if (m_budgets.size() > 64)
        for (auto it = m_budgets.begin(); it != m_budgets.end();)
        {
            refill(it->second, now);
            const bool full = it->second.messages >= kMessagesPerSecond && it->second.chars >= (double)kCharsPerSecond;
            it = full && it->first != browserId ? m_budgets.erase(it) : std::next(it);
        }
    auto found = m_budgets.find(browserId);
    if (found == m_budgets.end())
    {
        found = m_budgets.emplace(browserId, Budget{}).first;
        found->second.refilledAt = now;
    }
    Budget& budget = found->second;
    refill(budget, now);
    // A run of refusals ends once the page has kept within its budget long enough to have all of it again.
    if (budget.messages >= kMessagesPerSecond && budget.chars >= (double)kCharsPerSecond)
        budget.refusing = false;
    firstRefusal = false;
    if (budget.messages >= 1.0 && budget.chars >= (double)chars)
    {
        budget.messages -= 1.0;
        budget.chars -= (double)chars;
        return true;
    }
    firstRefusal = !budget.refusing;
    budget.refusing = true;
    return false;
}
