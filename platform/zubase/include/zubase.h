// The client's base library: log lines and performance records.
#pragma once

#include <cstdint>

// True when lines of this level are wanted (asked once per line by the caller).
bool IsLogLevelEnabled(uint16_t level);

// Takes one finished line; callable from any thread.
void DoLog2(uint16_t level, const char* tag, const char* file, uint16_t line, const char* function,
            const wchar_t* text, const char* moduleName);

namespace Perf
{
// 0 when performance records are off.
int GetPerfLogLevel();
// Registers a name once and returns its 16-bit id (never 0).
uint16_t AddToStrTable(const char* text);
// type 1 begins a scope, 2 ends it.
void Record(int type, uint16_t level, uint16_t nameId, uint16_t tagId);
} // namespace Perf
