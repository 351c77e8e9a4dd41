// A renderer sub-process that closes its pipe is noticed by the browser side at once: the browsers drop their
// documents while the renderer may still be on its way out, and its end is told once it has ended, with its own
// exit code. The UI thread never waits for it meanwhile. This program is its own renderer sub-process: one that
// closed its pipe lingers until the browser side lets it go (from its UI thread), then ends with code 7.
#include "pagefile.h"
#include "pump.h"
#include "include/cef_app.h"
#include "include/cef_testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace
{
const wchar_t kLingerVariable[] = L"CEFSTANDIN_TEST_LINGER_EVENT";

class Client : public CefClient, public CefLoadHandler, public CefLifeSpanHandler, public CefRequestHandler
{
public:
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    void OnAfterCreated(CefRefPtr<CefBrowser> b) override { browser = b; }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) override { ++loads; }
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, TerminationStatus s) override
    {
        status = (int)s;
        onUi = CefCurrentlyOn(TID_UI);
    }
    CefRefPtr<CefBrowser> browser;
    int loads = 0;
    int status = -1;
    bool onUi = false;
    IMPLEMENT_REFCOUNTING(Client);
};

bool journalHas(const std::string& text)
{
    for (const std::string& line : CefTestJournal())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST(CefStandinRendererProcess, APipeClosedIsNoticedAtOnceAndTheEndToldWithItsOwnCode)
{
    const std::wstring name = L"cefstandin-linger-" + std::to_wstring(GetCurrentProcessId());
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_TRUE(release);
    SetEnvironmentVariableW(kLingerVariable, name.c_str());

    CefSettings settings;
    settings.windowless_rendering_enabled = 1;
    ASSERT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr));
    CefRefPtr<Client> client = new Client;
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, false);
    const std::string url = fileUrl("rendererprocess.html", "<html><head><title>Page</title></head><body></body></html>");
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), url, CefBrowserSettings(), nullptr));
    ASSERT_TRUE(pumpUntil([&] { return client->loads == 1; }, "the page's load"));

    ASSERT_TRUE(CefTestEndRendererProcess());
    // The renderer lingers after closing its pipe until this thread lets it go: a UI thread that waited for it
    // would only go on once the renderer had been ended from outside.
    ASSERT_TRUE(pumpUntil([&] { return !client->browser->HasDocument(); }, "the browser side noticing the closed pipe"));
    SetEvent(release);
    ASSERT_TRUE(pumpUntil([&] { return client->status >= 0; }, "OnRenderProcessTerminated"));
    EXPECT_EQ(client->status, (int)TS_ABNORMAL_TERMINATION) << "the renderer was ended from outside, not by itself";
    EXPECT_TRUE(client->onUi);
    EXPECT_TRUE(journalHas("RendererProcess terminated code=0x7 ")) << "the renderer's own exit code";

    // The next navigation starts a new renderer, as before.
    client->browser->GetMainFrame()->LoadURL(url);
    ASSERT_TRUE(pumpUntil([&] { return client->loads == 2; }, "the next load in a new renderer"));

    CefShutdown();
    CloseHandle(release);
}

int main(int argc, char** argv)
{
    const int code = CefExecuteProcess(CefMainArgs(GetModuleHandleW(nullptr)), nullptr, nullptr);
    if (code >= 0)
    {
        // The renderer sub-process: once its pipe is closed, it waits for the test to let it go (or for the test
        // program to end, whose id ends the event's name).
        wchar_t name[128] = {};
        if (GetEnvironmentVariableW(kLingerVariable, name, 128) > 0)
            if (HANDLE linger = OpenEventW(SYNCHRONIZE, FALSE, name))
            {
                const wchar_t* dash = wcsrchr(name, L'-');
                HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, dash ? (DWORD)_wtoi(dash + 1) : 0);
                HANDLE waits[] = {linger, parent};
                WaitForMultipleObjects(parent ? 2 : 1, waits, FALSE, INFINITE);
                return 7;
            }
        return code;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
