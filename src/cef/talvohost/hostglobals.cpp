#include "hostglobals.h"

#include <cstring>

bool g_offScreen = true;
int32_t g_safeMode = 0;
bool g_multiProcess = false;
std::wstring g_performance;
std::wstring g_url;
std::wstring g_renderMode = L"auto";
int32_t g_rgbMode = 24;
int32_t g_flash = 0;
int32_t g_captureMode = 0;
int32_t g_canDebug = 0;
int32_t g_replyTimeoutMs = 3000;
int32_t g_logMode = 1;
float g_deviceScale = 1.0f;
OSVERSIONINFOW g_osVersionInfo = {};

char g_moduleFileName[512] = {};

const wchar_t* const g_extensionSource =
    L"var external; if (!external) { external = {}; } (function() { external = { sendCommand: function(command1, "
    L"command2) { native function sendCommand(); return sendCommand(command1, command2); } }; })();";

const ClipboardFormats g_clipboardFormats = {
    RegisterClipboardFormatW(L"text/x-moz-url"),
    RegisterClipboardFormatW(L"HTML Format"),
    RegisterClipboardFormatW(L"FileGroupDescriptorW"),
    RegisterClipboardFormatW(L"FileContents"),
};

std::list<CefRefPtr<CefBrowser>> g_openBrowsers;
MenuItemTable g_menuItemTable;

namespace
{
// Fills g_moduleFileName before the entry point (the array itself is zero from the start, so lines logged by
// earlier initialisers carry an empty name rather than garbage).
struct ModuleFileName
{
    ModuleFileName()
    {
        HMODULE module = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&g_moduleFileName), &module))
            return;
        char path[512] = {};
        if (GetModuleFileNameA(module, path, sizeof path) == 0)
            return;
        const char* name = strrchr(path, '\\');
        name = name ? name + 1 : path;
        size_t n = strlen(name);
        memcpy(g_moduleFileName, name, n < sizeof g_moduleFileName ? n : sizeof g_moduleFileName - 1);
    }
} g_moduleFileNameSetUp;
} // namespace
