// Browsers and page contexts for the bridge's unit tests, and a printer of script values.
#pragma once

#include "include/cef_browser.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

#include <functional>
#include <string>
#include <vector>

namespace fakev8
{
// A browser with a chosen identifier that records the process messages sent from it; its main frame and host
// are those given (none by default).
class Browser : public CefBrowser
{
public:
    explicit Browser(int id, CefRefPtr<CefFrame> mainFrame = nullptr, CefRefPtr<CefBrowserHost> host = nullptr)
        : m_id(id), m_mainFrame(mainFrame), m_host(host)
    {
    }
    CefRefPtr<CefBrowserHost> GetHost() override { return m_host; }
    bool CanGoBack() override { return false; }
    void GoBack() override {}
    bool CanGoForward() override { return false; }
    void GoForward() override {}
    bool IsLoading() override { return false; }
    void Reload() override {}
    void ReloadIgnoreCache() override {}
    void StopLoad() override {}
    int GetIdentifier() override { return m_id; }
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
    bool IsPopup() override { return false; }
    bool HasDocument() override { return true; }
    CefRefPtr<CefFrame> GetMainFrame() override { return m_mainFrame; }
    CefRefPtr<CefFrame> GetFocusedFrame() override { return m_mainFrame; }
    size_t GetFrameCount() override { return 1; }
    bool SendProcessMessage(CefProcessId, CefRefPtr<CefProcessMessage> message) override
    {
        sent.push_back(message);
        return true;
    }
    std::vector<CefRefPtr<CefProcessMessage>> sent;
    IMPLEMENT_REFCOUNTING(Browser);

private:
    int m_id;
    CefRefPtr<CefFrame> m_mainFrame;
    CefRefPtr<CefBrowserHost> m_host;
};

// A frame of a browser at a URL.
class Frame : public CefFrame
{
public:
    Frame(CefRefPtr<CefBrowser> browser, const std::string& url, bool main = true)
        : m_browser(browser), m_url(url), m_main(main)
    {
    }
    bool IsValid() override { return true; }
    bool IsMain() override { return m_main; }
    bool IsFocused() override { return m_main; }
    CefString GetName() override { return CefString(); }
    int64_t GetIdentifier() override { return m_main ? 1 : 2; }
    CefRefPtr<CefFrame> GetParent() override { return nullptr; }
    CefString GetURL() override { return m_url; }
    CefRefPtr<CefBrowser> GetBrowser() override { return m_browser; }
    void LoadURL(const CefString&) override {}
    void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
    CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
    IMPLEMENT_REFCOUNTING(Frame);

private:
    CefRefPtr<CefBrowser> m_browser;
    std::string m_url;
    bool m_main;
};

// A page context of the script engine for a frame of the browser at the URL (its own global object).
CefRefPtr<CefV8Context> page(CefRefPtr<CefBrowser> browser, const std::string& url = "http://127.0.0.1/",
                             bool mainFrame = true);

// Runs the body on the renderer thread, where page contexts and their values live, and waits for it.
void onRenderer(const std::function<void()>& body);

// The value's members in enumeration order with kind tags: {ret:i0,errorstr:s"inner error"}, [i1,u4294967295],
// d0.5, b1; functions print as fn.
std::string dump(CefRefPtr<CefV8Value> value);
} // namespace fakev8
