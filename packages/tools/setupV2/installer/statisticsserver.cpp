// The statistics and options servers' addresses. A test build (TALVO_TEST_BUILD) also takes them from the
// environment variables TALVO_TEST_STAT_SERVER and TALVO_TEST_OPTIONS_SERVER, so that end-to-end tests can use a loopback server on a port of their
// choosing; the shipped program only knows the build setting.
#include "statisticsrequest.h"

#include "talvo_build_config.h"

#include <windows.h>

namespace statistics
{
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
