#include "zutickcount.h"

#include <windows.h>

namespace
{

using TickCount64Function = ULONGLONG(WINAPI*)();

ZuTickSource g_tickSource = nullptr;
bool g_lookedUp = false;
TickCount64Function g_tickCount64 = nullptr;
ZuTickWrap g_wrap;

} // namespace

uint64_t ZuTickWrap::extend(uint32_t tick)
{
    if (tick < m_last)
        ++m_wraps;
    m_last = tick;
    return (static_cast<uint64_t>(m_wraps) << 32) + tick;
}

ZuTickSource zuSetTickSource(ZuTickSource source)
{
    const ZuTickSource previous = g_tickSource;
    g_tickSource = source;
    return previous;
}

uint64_t zuTickCount64()
{
    if (g_tickSource)
        return g_tickSource();
    if (!g_lookedUp)
    {
        if (HMODULE kernel = GetModuleHandleW(L"kernel32"))
        {
            g_tickCount64 = reinterpret_cast<TickCount64Function>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount64")));
            g_lookedUp = true;
        }
    }
    if (g_tickCount64)
        return g_tickCount64();
    return g_wrap.extend(GetTickCount());
}

void ZuElapsedTimer::start()
{
    m_start = static_cast<int64_t>(zuTickCount64());
    m_second = 0;
}

int64_t ZuElapsedTimer::elapsed() const
{
    return static_cast<int64_t>(zuTickCount64()) - m_start;
}
