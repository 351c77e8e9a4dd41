// The application object's switch policy, process types and settings, and the browser handler's context menu,
// load reports, pop-up and protocol rules and view geometry.
#include "fakev8/fakev8.h"
#include "hostconfine.h"
#include "hostglobals.h"
#include "talvo_app.h"
#include "talvo_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Sets the four globals that the switch policy is tested against, parses `commandLine`, and
// returns the switches the hook added, in order. The globals keep their values after the call, so
// the test has to put them back itself.
std::vector<std::wstring> appended(bool offScreen, int flash, const wchar_t* performance, int capture,
                                   const wchar_t* commandLine = L"talvohost.exe")
{
    g_offScreen = offScreen;
    g_flash = flash;
    g_performance = performance;
    g_captureMode = capture;
    CefRefPtr<CefCommandLine> c = CefCommandLine::CreateCommandLine();
    c->InitFromString(commandLine);
    // Switches already on the line are counted first and cut off the result, which works as long
    // as new ones go to the end of the order. In the second row `--disable-pdf-extension` is such
    // a switch, so the expected list doesn't name it.
    size_t before = c->switchOrder().size();
    // CEF passes an empty process type for the browser process.
    CefTalvoApp::getInstance()->OnBeforeCommandLineProcessing("", c);
    std::vector<std::wstring> all = c->switchOrder();
    return std::vector<std::wstring>(all.begin() + (std::ptrdiff_t)before, all.end());
}
} // namespace

TEST(CefTalvoApp, SwitchPolicyTable)
{
    using V = std::vector<std::wstring>;
    // Each row ends with these three in this order, whatever the globals are; `with` puts the
    // row's own switches in front.
    const V always = {L"enable-smooth-scrolling", L"enable-media-stream", L"enable-aggressive-domstorage-flushing"};
    auto with = [&](V head) {
        head.insert(head.end(), always.begin(), always.end());
        return head;
    };
    EXPECT_EQ(appended(true, 1, L"high", 1),
              with({L"off-screen-rendering-enabled", L"allow-access-from-files", L"enable-system-flash",
                    L"allow-outdated-plugins", L"disable-surfaces"}));
    // "low" with capture 0 turns the GPU off and brings `no-proxy-server` where the row above has
    // `disable-surfaces`.
    EXPECT_EQ(appended(true, 1, L"low", 0, L"talvohost.exe --disable-pdf-extension"),
              with({L"off-screen-rendering-enabled", L"allow-access-from-files", L"enable-system-flash",
                    L"allow-outdated-plugins", L"disable-gpu", L"disable-gpu-compositing", L"no-proxy-server"}));
    // Flash 0 swaps the two plug-in switches for `disable-extensions`; `disable-surfaces` is
    // absent too, although capture is 1.
    EXPECT_EQ(appended(true, 0, L"high", 1),
              with({L"off-screen-rendering-enabled", L"allow-access-from-files", L"disable-extensions"}));
    // Without off-screen rendering the flash and GPU switches go, even with flash 1 and "low", but
    // `no-proxy-server` stays.
    EXPECT_EQ(appended(false, 1, L"low", 0), with({L"no-proxy-server"}));
    // The last row left off-screen mode off and flash on, and these globals outlive the test.
    g_offScreen = true;
    g_flash = 0;
    g_captureMode = 0;
}

TEST(CefTalvoApp, ProcessTypeFromTheTypeSwitch)
{
    // This process has no "type" switch; the rule for the others is the command line's.
    EXPECT_EQ(getProcessType(), 0);
    for (auto [line, type] : std::vector<std::pair<const wchar_t*, std::string>>{
             {L"x.exe --type=renderer", "renderer"}, {L"x.exe -type=gpu-process", "gpu-process"},
             {L"x.exe /type=renderer", "renderer"}})
    {
        CefRefPtr<CefCommandLine> c = CefCommandLine::CreateCommandLine();
        c->InitFromString(line);
        EXPECT_EQ(c->GetSwitchValue("type").ToString(), type) << line;
    }
}

TEST(CefTalvoApp, SettingsOpenTheDebugPortOnlyWhenDebuggingIsAllowed)
{
    CefRefPtr<CefTalvoApp> app = CefTalvoApp::getInstance();
    for (int canDebug : {0, 1})
    {
        g_canDebug = canDebug;
        // Both globals move together, so the second pass is also the multi-process one, where
        // `single_process` must be 0.
        g_multiProcess = canDebug == 1;
        CefSettings s;
        app->initCefSettings(s);
        EXPECT_EQ(s.single_process, canDebug == 1 ? 0 : 1);
        EXPECT_EQ(s.windowless_rendering_enabled, 1);
        EXPECT_EQ((int)s.log_severity, 4);
        std::wstring sub = s.browser_subprocess_path.ToWString();
        // Fourteen is the length of "/talvohost.exe". With a shorter path the unsigned subtraction
        // would wrap and `substr` would throw.
        EXPECT_EQ(sub.substr(sub.size() - 14), L"/talvohost.exe");
        EXPECT_NE(s.cache_path.ToWString().find(L"/Roaming/kestrova/talvo/cache/.cache"), std::wstring::npos);
        if (canDebug)
        {
            // Only the range is pinned, both ends included; the app must also remember the port it
            // put in the settings.
            EXPECT_GE(s.remote_debugging_port, 30000);
            EXPECT_LE(s.remote_debugging_port, 40098);
            EXPECT_EQ(app->remoteDebuggingPort(), s.remote_debugging_port);
        }
        else
            EXPECT_EQ(s.remote_debugging_port, 0);
    }
    g_canDebug = 0;
    g_multiProcess = false;
}

TEST(CefTalvoApp, NoBrowserBeforeTheContextIsInitialised)
{
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, false);
    // Nothing in this test initialises the CEF context, so the request has to be refused with
    // false.
    EXPECT_FALSE(CefTalvoApp::getInstance()->createBrowser(info, "about:blank", 7, 0xFFFFFFFF));
}

TEST(CefTalvoHandler, ContextMenuFromThePagesOwnItemsInAscendingId)
{
    CefRefPtr<CefTalvoHandler> h = CefTalvoHandlerMgr::getInstance()->getHandler(40, true);
    CefRefPtr<fakev8::Browser> page(new fakev8::Browser(11)), other(new fakev8::Browser(12));
    // The ids go in out of order (30, 10, 20, 25), so the ascending menu can't come from insertion
    // order. Of page 11's four items three remain: 10 greyed, 20 as a separator, 30. Item 25 is
    // dropped for its visible flag.
    g_menuItemTable.set(11, 30, {L"Third", true, true});
    g_menuItemTable.set(11, 10, {L"First", false, true});
    g_menuItemTable.set(11, 20, {L"-", true, false});
    g_menuItemTable.set(11, 25, {L"Hidden", true, false});
    g_menuItemTable.set(12, 15, {L"Another page's", true, true});
    CefRefPtr<CefMenuModel> model = new CefMenuModel();
    // Stands for an entry already in the model; the count of 3 below shows that the handler
    // removes it.
    model->AddItem(100, "Back");
    h->OnBeforeContextMenu(page.get(), nullptr, new CefContextMenuParams(0, 0, CM_TYPEFLAG_PAGE), model);
    ASSERT_EQ(model->GetCount(), 3);
    EXPECT_EQ(model->items()[0].commandId, 10);
    EXPECT_FALSE(model->items()[0].enabled);
    EXPECT_EQ(model->items()[1].commandId, -1) << "a separator whatever its visible flag";
    EXPECT_EQ(model->items()[2].label.ToWString(), L"Third");
    // The model still holds the three items of the call before, so 0 means it was emptied and not
    // just left unfilled.
    h->OnBeforeContextMenu(page.get(), nullptr, new CefContextMenuParams(0, 0, CM_TYPEFLAG_LINK), model);
    EXPECT_EQ(model->GetCount(), 0) << "a link alone shows no menu";
    EXPECT_TRUE(h->OnContextMenuCommand(page.get(), nullptr, nullptr, 10, EVENTFLAG_NONE))
        << "handled even without a listener";
    // A page closing takes its items along.
    h->OnBeforeClose(page.get());
    EXPECT_TRUE(g_menuItemTable.snapshot(11).empty());
    EXPECT_EQ(g_menuItemTable.snapshot(12).size(), 1u);
    g_menuItemTable.clear(12);
    CefTalvoHandlerMgr::getInstance()->removeHandler(40);
}

TEST(CefTalvoHandler, OnlyWebAddressesGoToTheShell)
{
    for (auto [url, web] : std::vector<std::pair<const wchar_t*, bool>>{
             {L"http://a.test/", true}, {L"HTTPS://a.test/x", true}, {L"file:///C:/Windows/notepad.exe", false},
             {L"javascript:alert(1)", false}, {L"custom:run", false}, {L"\\\\server\\share", false},
             {L"httpx://a", false}, {L"", false}, {L"ht\ttp://a.test/", true}, {L"fi\tle:///C:/x.exe#http://", false},
             {L"http:///", false}})
        EXPECT_EQ(CefTalvoHandler::isWebUrl(url), web) << CefString(url).ToString();
    CefRefPtr<CefTalvoHandler> h = CefTalvoHandlerMgr::getInstance()->getHandler(41, true);
    // Starts as true, so the false below must have been written by the handler.
    bool allow = true;
    h->OnProtocolExecution(nullptr, "custom:run", allow);
    EXPECT_FALSE(allow);
    CefTalvoHandlerMgr::getInstance()->removeHandler(41);
}

namespace
{
std::vector<std::wstring> g_shell;
void recordShell(const std::wstring& file, const std::wstring&, int)
{
    g_shell.push_back(file);
}
} // namespace

// Pop-ups and external protocols share the shell's launch budget: a page cannot start things without limit,
// and what reaches the shell is the address as the browser reads it.
TEST(CefTalvoHandler, PopupsAndProtocolsShareTheShellsBudget)
{
    hostconfine::setShellOpen(recordShell);
    // The budget is shared by the whole process; without the refill, launches of earlier tests
    // would count against this one.
    hostconfine::shellBudget().refillForTest();
    CefRefPtr<CefTalvoHandler> h = CefTalvoHandlerMgr::getInstance()->getHandler(42, true);
    int allowed = 0;
    // Each round makes two attempts, so 100 in all. Launched pop-ups show up in `g_shell`,
    // permitted protocols in `allowed`, and the sum is what the budget let through.
    // `OnBeforePopup` returns true each time, which cancels CEF's own pop-up whether or not the
    // shell got the address.
    for (int i = 0; i < 50; ++i)
    {
        CefWindowInfo info;
        CefRefPtr<CefClient> client;
        CefBrowserSettings settings;
        bool noScript = false;
        EXPECT_TRUE(h->OnBeforePopup(nullptr, nullptr, "HTTP://A.test:80/p\t" + std::to_string(i), CefString(),
                                     WOD_NEW_FOREGROUND_TAB, true, info, client, settings, &noScript));
        bool allow = false;
        h->OnProtocolExecution(nullptr, "https://a.test/" + std::to_string(i), allow);
        allowed += allow;
    }
    EXPECT_GE(g_shell.size() + allowed, hostconfine::kPageLaunchBurst) << "a page's share of two (README)";
    EXPECT_LT(g_shell.size() + allowed, 100u);
    ASSERT_FALSE(g_shell.empty());
    EXPECT_EQ(g_shell[0], L"http://a.test/p0");
    CefTalvoHandlerMgr::getInstance()->removeHandler(42);
    hostconfine::setShellOpen(nullptr);
}

// The browser process tells its renderers whose shell-launch budget they take from, and a renderer told so spends
// that budget: the browser process's side of it sees the launches.
TEST(CefTalvoApp, RenderersTakeFromTheBrowserProcessesShellBudget)
{
    CefRefPtr<CefTalvoApp> app = CefTalvoApp::getInstance();
    CefRefPtr<CefListValue> handed = CefListValue::Create();
    app->OnRenderProcessThreadCreated(handed);
    ASSERT_EQ(handed->GetType(0), VTYPE_INT);
    EXPECT_EQ((DWORD)handed->GetInt(0), GetCurrentProcessId());

    const DWORD browser = GetCurrentProcessId() + 100000; // another host's browser process
    // Refills are off on both sides, so the counts below are exact however long the test takes.
    hostconfine::LaunchBudget browserSide(hostconfine::kShellBurst, INFINITE, 2000, hostconfine::kPageLaunchBurst,
                                          INFINITE); // shares of two (README)
    ASSERT_TRUE(browserSide.share(hostconfine::shellBudgetName(browser)));
    browserSide.refillForTest();
    hostconfine::shellBudget().setRefillMsForTest(INFINITE, INFINITE);
    // Replaces this process's id in the list, so the renderer hook joins the budget that
    // `browserSide` opened under the same name.
    handed->SetInt(0, (int)browser);
    app->OnRenderThreadCreated(handed);
    // Two launches each use up the shares of pages 1 and 2. Page 3 then gets one launch from
    // either side and is refused a third, which shows that the counts are shared in both
    // directions.
    for (int page : {1, 1, 2, 2})
        EXPECT_TRUE(hostconfine::shellLaunchAllowed(page));
    EXPECT_FALSE(browserSide.take(1, GetTickCount())) << "the renderer spent page 1's share";
    EXPECT_TRUE(browserSide.take(3, GetTickCount()));
    EXPECT_TRUE(hostconfine::shellLaunchAllowed(3));
    EXPECT_FALSE(hostconfine::shellLaunchAllowed(3)) << "the browser side took from page 3's share";

    // Goes back to this process's own budget first, so that the refill below lands there and later
    // tests find it full.
    ASSERT_TRUE(hostconfine::shareShellBudget(GetCurrentProcessId()));
    hostconfine::shellBudget().setRefillMsForTest(hostconfine::kShellRefillMs, hostconfine::kPageLaunchRefillMs);
    hostconfine::shellBudget().refillForTest();
}

TEST(CefTalvoHandler, ViewRectFollowsTheClientRectangleAndTheScale)
{
    CefRefPtr<CefTalvoHandler> h = CefTalvoHandlerMgr::getInstance()->getHandler(42, true);
    CefRect r(1, 1, 1, 1);
    EXPECT_TRUE(h->GetViewRect(nullptr, r));
    EXPECT_EQ(r, CefRect(0, 0, 0, 0));
    // A WS_POPUP window without a border has a client area of its full size, 301 by 151. Divided
    // by 1.5 that is 200.67 by 100.67, cut down to 200 by 100.
    HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 301, 151, nullptr, nullptr, nullptr, nullptr);
    h->setWindow(w);
    h->updateClientRect();
    // Set after `updateClientRect`, so the view rectangle has to follow a scale that changes
    // later.
    g_deviceScale = 1.5f;
    h->GetViewRect(nullptr, r);
    EXPECT_EQ(r, CefRect(0, 0, 200, 100));
    CefScreenInfo info;
    EXPECT_TRUE(h->GetScreenInfo(nullptr, info));
    EXPECT_EQ(info.device_scale_factor, 1.5f);
    g_deviceScale = 1.0f;
    DestroyWindow(w);
    // The handler was never told that the window is gone; it has to notice the dead handle itself.
    EXPECT_FALSE(h->GetScreenInfo(nullptr, info)) << "no valid painting window";
    CefTalvoHandlerMgr::getInstance()->removeHandler(42);
    EXPECT_EQ(CefTalvoHandlerMgr::getInstance()->getHandler(42, false), nullptr);
}
