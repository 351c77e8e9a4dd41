// A browser's back and forward list keeps the newest 50 addresses: a page that navigates for ever does not make
// the browser keep every address it went through.
#include "pagefile.h"
#include "pump.h"
#include "include/cef_app.h"
#include "include/cef_testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace
{
class Client : public CefClient, public CefLifeSpanHandler, public CefDisplayHandler
{
public:
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    void OnAfterCreated(CefRefPtr<CefBrowser> b) override { browser = b; }
    void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url) override
    {
        address = url.ToString();
    }
    CefRefPtr<CefBrowser> browser;
    std::string address;
    IMPLEMENT_REFCOUNTING(Client);
};

// The page number a history address carries ("...?n=12" is 12).
int pageOf(const std::string& address)
{
    size_t at = address.rfind("?n=");
    return at == std::string::npos ? -1 : std::stoi(address.substr(at + 3));
}
} // namespace

TEST(CefStandinHistory, KeepsTheNewestFiftyAddresses)
{
    CefSettings settings;
    settings.single_process = 1;
    settings.windowless_rendering_enabled = 1;
    ASSERT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr));
    const std::string url = fileUrl("cefstandin_history.html", "<html><body></body></html>") + "?n=";
    CefRefPtr<Client> client = new Client;
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, false);
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), url + "0", CefBrowserSettings(), nullptr));
    ASSERT_TRUE(pumpUntil([&] { return client->browser != nullptr && pageOf(client->address) == 0; }, "page 0"));
    CefRefPtr<CefBrowser> browser = client->browser;
    // Pages 1..79 after page 0: the list holds 30..79.
    for (int n = 1; n < 80; ++n)
        browser->GetMainFrame()->LoadURL(url + std::to_string(n));
    ASSERT_TRUE(pumpUntil([&] { return pageOf(client->address) == 79; }, "page 79")) << client->address;

    int back = 0;
    for (; browser->CanGoBack(); ++back)
        browser->GoBack();
    EXPECT_EQ(back, 49);
    EXPECT_EQ(pageOf(client->address), 30);
    int forward = 0;
    for (; browser->CanGoForward(); ++forward)
        browser->GoForward();
    EXPECT_EQ(forward, 49);
    EXPECT_EQ(pageOf(client->address), 79);
    // Going back and loading another page drops the pages ahead, as before.
    browser->GoBack();
    browser->GoBack();
    browser->GetMainFrame()->LoadURL(url + "80");
    EXPECT_FALSE(browser->CanGoForward());
    browser->GoBack();
    EXPECT_EQ(pageOf(client->address), 77);

    browser = nullptr;
    client->browser = nullptr;
    CefShutdown();
}
