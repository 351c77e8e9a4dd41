#ifndef ZUE2ELOG_H
#define ZUE2ELOG_H

// The log of an end-to-end program for its driver: the file the program opens from its -log argument, one line
// per call, flushed at once so that the driver can wait for it.

#include <cstdarg>
#include <cstdio>

namespace zue2e
{
inline FILE* g_log = nullptr;

inline void logLine(const char* format, ...)
{
    if (!g_log)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(g_log, format, args);
    va_end(args);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}
} // namespace zue2e

#endif // ZUE2ELOG_H
