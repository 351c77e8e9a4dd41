#ifndef ZUTICKCOUNT_H
#define ZUTICKCOUNT_H

#include <cstdint>

// Milliseconds since system start that do not wrap after 49.7 days: the system's 64-bit tick function when it
// exists, else the 32-bit tick extended by a count of its wraps. GUI thread (the wrap state is not locked).
uint64_t zuTickCount64();

// Where zuTickCount64 reads its time. Tests install a clock they advance themselves, so that animations and
// stopwatches move exactly as far as the test says, without waiting. Null restores the system clock.
// Returns the previous source.
using ZuTickSource = uint64_t (*)();
ZuTickSource zuSetTickSource(ZuTickSource source);

// The 32-bit fallback: a tick below the last one seen counts one wrap (4294967290 then 5 advances by 11).
class ZuTickWrap
{
public:
    uint64_t extend(uint32_t tick);

private:
    uint32_t m_last = 0;
    uint32_t m_wraps = 0;
};

// A stopwatch on zuTickCount64. Both stamps hold the smallest int64 while invalid.
class ZuElapsedTimer
{
public:
    static constexpr int64_t kInvalid = INT64_MIN;

    void invalidate() { m_start = m_second = kInvalid; }
    bool isValid() const { return m_start != kInvalid && m_second != kInvalid; }
    void start();
    // Milliseconds since start.
    int64_t elapsed() const;

private:
    int64_t m_start = kInvalid;
    int64_t m_second = kInvalid;
};

#endif // ZUTICKCOUNT_H
