// Browsers and page contexts for the bridge's unit tests, and a printer of script values.
#pragma once

#include "include/cef_browser.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

#include <string>
#include <vector>

namespace fakev8
{
// A browser with a chosen identifier that records the process messages sent from it.
class Browser : public CefBrowser
{
public:
    explicit Browser(int id) : m_id(id) {}
    CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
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
    CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
    CefRefPtr<CefFrame> GetFocusedFrame() override { return nullptr; }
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
};

// A page context of a browser, with its own global object; `valid` can be cleared to model release.
class Context : public CefV8Context
{
public:
    explicit Context(CefRefPtr<CefBrowser> browser, const std::string& url = "http://127.0.0.1/");
    bool IsValid() override { return valid; }
    CefRefPtr<CefBrowser> GetBrowser() override { return m_browser; }
    CefRefPtr<CefFrame> GetFrame() override { return nullptr; }
    CefRefPtr<CefV8Value> GetGlobal() override;
    bool Enter() override;
    bool Exit() override;
    bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }
    bool Eval(const CefString&, CefRefPtr<CefV8Value>&, CefRefPtr<CefV8Exception>&) override { return false; }
    bool valid = true;
    std::string url;
    IMPLEMENT_REFCOUNTING(Context);

private:
    CefRefPtr<CefBrowser> m_browser;
    CefRefPtr<CefV8Value> m_global;
};

// The value's members in enumeration order with kind tags: {ret:i0,errorstr:s"inner error"}, [i1,u4294967295],
// d0.5, b1; functions print as fn.
std::string dump(CefRefPtr<CefV8Value> value);
} // namespace fakev8
