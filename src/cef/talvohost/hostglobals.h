// The host's process-wide settings, written only while the module manager starts (before CEF starts any
// thread) and read-only afterwards, so they need no lock.
#pragma once

#include "include/cef_browser.h"

#include <windows.h>

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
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
extern int32_t g_replyTimeoutMs;   // how long a page's client command waits for the client's answer
extern float g_deviceScale;
extern OSVERSIONINFOW g_osVersionInfo;

// The ANSI file name of the host module without its folder, set before the entry point runs.
extern char g_moduleFileName[512];

// The page-side extension that gives pages `external.sendCommand`.
extern const wchar_t* const g_extensionSource;

// Clipboard formats of the drops into off-screen pages, registered before the entry point.
struct ClipboardFormats
{
    UINT mozUrl;               // "text/x-moz-url"
    UINT html;                 // "HTML Format"
    UINT fileGroupDescriptorW; // "FileGroupDescriptorW"
    UINT fileContents;         // "FileContents"
};
extern const ClipboardFormats g_clipboardFormats;

// Every browser the host's handlers have seen created and not yet closed, in creation order (UI thread).
extern std::list<CefRefPtr<CefBrowser>> g_openBrowsers;

// The context-menu items pages registered, each page (browser) its own: menu id -> {name, enable, visible},
// walked in ascending id for that page's menu only. A page keeps at most kMaxItems items, each name at most
// kMaxNameChars characters (the body of "talvo.inner.registermenuitem" refuses a longer one), so a page
// registering without end holds little. Pages write it on the renderer thread while the browser handler reads
// it on the UI thread, so every access goes through the lock.
struct MenuItemRecord
{
    std::wstring name;
    bool enable = false;
    bool visible = false;
};
class MenuItemTable
{
public:
    static const size_t kMaxItems = 64;
    static const size_t kMaxNameChars = 256;

    // Inserts or overwrites item `id` of the page in `browserId`; false, and nothing changed, when that page
    // has kMaxItems items already and `id` is none of them.
    bool set(int browserId, int32_t id, const MenuItemRecord& record)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::map<int32_t, MenuItemRecord>& items = m_items[browserId];
        if (items.size() >= kMaxItems && !items.count(id))
            return false;
        items[id] = record;
        return true;
    }
    // Forgets the items of one page.
    void clear(int browserId)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_items.erase(browserId);
    }
    std::map<int32_t, MenuItemRecord> snapshot(int browserId) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_items.find(browserId);
        return it == m_items.end() ? std::map<int32_t, MenuItemRecord>() : it->second;
    }

private:
    mutable std::mutex m_lock;
    std::map<int, std::map<int32_t, MenuItemRecord>> m_items;
};
extern MenuItemTable g_menuItemTable;
