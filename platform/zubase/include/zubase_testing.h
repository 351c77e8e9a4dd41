// Test hooks of the zubase stand-in (the real library has none): watch every DoLog2 call, choose the enabled
// levels and the performance level, read the performance counters.
#pragma once

#include <cstdint>
#include <string>

namespace ZuBaseTesting
{
using LogObserver = void (*)(uint16_t level, const char* tag, const char* file, uint16_t line,
                             const char* function, const wchar_t* text, const char* moduleName);

// Called for every DoLog2 call, enabled or not, before the line is written; null removes it.
void setLogObserver(LogObserver observer);
// Highest enabled log level (overrides ZUBASE_LOG_LEVEL); -1 returns to the environment's value.
void setLogLevel(int level);
// Performance level (overrides ZUBASE_PERF_LEVEL); -1 returns to the environment's value.
void setPerfLevel(int level);
// Number of Record calls of this type (1 begin, 2 end) for the name registered as `name`.
int perfRecordCount(const std::string& name, int type);
} // namespace ZuBaseTesting
