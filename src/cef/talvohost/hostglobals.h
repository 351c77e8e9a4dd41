// The host's process-wide settings, written only while the module manager starts (before CEF starts any
// thread) and read-only afterwards, so they need no lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

extern bool g_offScreen;           // pages are rendered off screen
extern int32_t g_safeMode;         // 1 installs the response filter on page resources
extern bool g_multiProcess;        // CEF runs in multi-process mode
extern std::wstring g_performance; // "low" or "high"
extern std::wstring g_url;         // default page of a new container window
extern std::wstring g_renderMode;  // "auto", "gl", "gdi" or "dx"
extern int32_t g_rgbMode;          // 12, 24 or 32; only logged
extern int32_t g_flash;
extern int32_t g_captureMode;
extern int32_t g_canDebug;
extern int32_t g_logMode;
extern float g_deviceScale;
extern OSVERSIONINFOW g_osVersionInfo;

// The ANSI file name of the host module without its folder, set before the entry point runs.
extern char g_moduleFileName[512];
