// What a page may do at any rate, with the page API or without, and that is not a state to merge but an act
// (opening a window, navigating), as the host takes it: up to `limit` acts in a window of `windowMs` go on, the
// rest are refused at the cost of a count. Only the first refusal of a window is to be told (one log line for a
// run of refusals, however long the page goes on). One page's own, on one thread; the clock is the caller's, in
// milliseconds.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

class ActBudget
{
public:
    enum Verdict
    {
        Go,
        Refused,      // the window's first refusal: tell it
        RefusedAgain, // counted only
    };

    ActBudget(unsigned limit, uint64_t windowMs) : m_limit(limit), m_windowMs(windowMs) {}

    Verdict admit(uint64_t now)
    {
        if (!m_started || now - m_start >= m_windowMs)
        {
            m_started = true;
            m_start = now;
            m_count = 0;
            m_told = false;
        }
        if (m_count < m_limit)
        {
            ++m_count;
            return Go;
        }
        ++m_refused;
        if (m_told)
            return RefusedAgain;
        m_told = true;
        return Refused;
    }

    // Every refusal so far.
    uint64_t refused() const { return m_refused; }

private:
    unsigned m_limit;
    uint64_t m_windowMs;
    bool m_started = false;
    uint64_t m_start = 0;
    unsigned m_count = 0;
    bool m_told = false;
    uint64_t m_refused = 0;
};

// One ActBudget a page (keyed by its browser id) for one kind of act: made at the page's first act and dropped
// when the page's browser goes, so pages that come and go leave nothing behind. Any thread.
class PageActBudgets
{
public:
    PageActBudgets(unsigned limit, uint64_t windowMs) : m_limit(limit), m_windowMs(windowMs) {}

    ActBudget::Verdict admit(int browserId, uint64_t now)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_pages.emplace(browserId, ActBudget(m_limit, m_windowMs)).first->second.admit(now);
    }
    void forget(int browserId)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pages.erase(browserId);
    }
    // The pages a budget is kept for.
    size_t pages()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_pages.size();
    }

private:
    const unsigned m_limit;
    const uint64_t m_windowMs;
    std::mutex m_lock;
    std::map<int, ActBudget> m_pages;
};
