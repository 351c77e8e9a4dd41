// The statistics and options servers' addresses and request deadlines. A test build (TALVO_TEST_BUILD) also
// takes them from the environment variables TALVO_TEST_STAT_SERVER, TALVO_TEST_OPTIONS_SERVER,
// TALVO_TEST_STAT_DEADLINE_MS and TALVO_TEST_OPTIONS_DEADLINE_MS, so that end-to-end tests can use a loopback
// server on a port of their choosing and wait for short deadlines; the shipped program only knows the build
// settings.
#include "statisticsrequest.h"

#include "talvo_build_config.h"

#include <windows.h>

namespace statistics
{
namespace
{
unsigned long deadline(const wchar_t* testVariable, unsigned long shipped)
{
#ifdef TALVO_TEST_BUILD
    wchar_t buffer[16] = {};
    DWORD n = GetEnvironmentVariableW(testVariable, buffer, 16);
    if (n > 0 && n < 16 && _wtol(buffer) > 0)
        return (unsigned long)_wtol(buffer);
#else
    (void)testVariable;
#endif
    return shipped;
}
} // namespace

unsigned long statisticsDeadlineMs()
{
    return deadline(L"TALVO_TEST_STAT_DEADLINE_MS", kStatisticsDeadlineMs);
}

unsigned long optionsDeadlineMs()
{
    return deadline(L"TALVO_TEST_OPTIONS_DEADLINE_MS", kOptionsDeadlineMs);
}

std::wstring serverAddress()
{
#ifdef TALVO_TEST_BUILD
    wchar_t buffer[256] = {};
    DWORD n = GetEnvironmentVariableW(L"TALVO_TEST_STAT_SERVER", buffer, 256);
    if (n > 0 && n < 256)
        return buffer;
#endif
    return TALVO_STAT_SERVER;
}

std::wstring optionsServerAddress()
{
#ifdef TALVO_TEST_BUILD
    wchar_t buffer[256] = {};
    DWORD n = GetEnvironmentVariableW(L"TALVO_TEST_OPTIONS_SERVER", buffer, 256);
    if (n > 0 && n < 256)
        return buffer;
#endif
    return TALVO_OPTIONS_SERVER;
}
} // namespace statistics
