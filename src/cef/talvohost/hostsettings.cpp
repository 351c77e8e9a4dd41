#include "hostsettings.h"

#include "hostbuildconfig.h"
#include "hostglobals.h"
#include "logline.h"
#include "logredact.h"
#include "devicescale.h"

#include <cwctype>

namespace
{
bool hasSwitch(const std::wstring& commandLine, const wchar_t* text)
{
    return commandLine.find(text) != std::wstring::npos;
}

int readInt(const std::wstring& ini, const wchar_t* section, const wchar_t* key, int fallback)
{
    return (int)GetPrivateProfileIntW(section, key, fallback, ini.c_str());
}

std::wstring readText(const std::wstring& ini, const wchar_t* section, const wchar_t* key,
                      const wchar_t* fallback)
{
    wchar_t buffer[260] = {};
    GetPrivateProfileStringW(section, key, fallback, buffer, 260, ini.c_str());
    return buffer;
}

std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = (wchar_t)towlower(c);
    return text;
}
} // namespace

void resetHostSettings()
{
    g_offScreen = true;
    g_safeMode = 0;
    g_multiProcess = false;
    g_performance.clear();
    g_url.clear();
    g_renderMode = L"auto";
    g_rgbMode = 24;
    g_flash = 0;
    g_captureMode = 0;
    g_canDebug = 0;
    g_logMode = 1;
    g_replyTimeoutMs = 3000;
    g_deviceScale = 1.0f;
}

void readHostSettings(const std::wstring& commandLine, const std::wstring& ini)
{
    g_offScreen =
        !hasSwitch(commandLine, L"-disable-off-screen") && readInt(ini, L"cfg", L"offscreen", 1) == 1;
    g_safeMode = hasSwitch(commandLine, L"-enable-safety") ? 1 : readInt(ini, L"cfg", L"safemode", 0);
    g_multiProcess =
        hasSwitch(commandLine, L"-multiprocess") || readInt(ini, L"cfg", L"multiprocess", 0) == 1;
    if (hasSwitch(commandLine, L"-enable-webgl"))
        g_performance = L"high";
    std::wstring main = readText(ini, L"urlfile", L"main", L"error.html");
    g_url = main != L"error.html" ? main : std::wstring(TALVO_HOST_ERROR_PAGE);
    if (g_performance.empty())
        g_performance = lower(readText(ini, L"cfg", L"performance", L"low"));
    g_renderMode = lower(readText(ini, L"cfg", L"render", L"auto"));
    if (g_renderMode != L"auto" && g_renderMode != L"gl" && g_renderMode != L"gdi" && g_renderMode != L"dx")
        g_renderMode = L"auto";
    g_rgbMode = readInt(ini, L"cfg", L"rgb", 24);
    if (g_rgbMode != 12 && g_rgbMode != 24 && g_rgbMode != 32)
        g_rgbMode = 24;
    g_flash = readInt(ini, L"cfg", L"flash", 0);
    g_captureMode = readInt(ini, L"cfg", L"capturemode", 0);
    g_canDebug = readInt(ini, L"cfg", L"candebug", 0);
    g_logMode = readInt(ini, L"cfg", L"log", 1);
    // A few seconds by default; a value outside 1 ms to a minute is not taken.
    const int replyTimeout = readInt(ini, L"cfg", L"replytimeout", 3000);
    g_replyTimeoutMs = replyTimeout >= 1 && replyTimeout <= 60000 ? replyTimeout : 3000;

    TALVO_LOG("CEFAPP") << "g_url=" << redactUrl(g_url) << " g_performance=" << g_performance
                        << " g_renderMode=" << g_renderMode << " g_rgbMode=" << (unsigned)g_rgbMode
                        << " g_logMode=" << (unsigned)g_logMode << " g_canDebug=" << (unsigned)g_canDebug
                        << " g_safeMode=" << (unsigned)g_safeMode;

    if (readInt(ini, L"cfg", L"devicescale", 0) != 0)
    {
        g_deviceScale = (float)GetDeviceScaleFactor();
        TALVO_LOG("CEFHOST") << "GetDeviceScaleFactor = " << (double)g_deviceScale;
    }
    else
        g_deviceScale = 1.0f;
}
