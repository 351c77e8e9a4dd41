// What a page's windows and navigations set off in the host is bounded per page: the windows it opens are
// budgeted (past the budget a refusal costs a count, nothing else), and its address and load state are merged as
// its title is (the newest waits, an unchanged value is not handed on again, at most one an interval).
#include "actbudget.h"
#include "cefsingleprocessenv.h"
#include "fakev8/fakev8.h"
#include "recordingcontainer.h"
#include "hostconfine.h"
#include "include/cef_app.h"
#include "talvo_handler.h"
#include "talvotest/wait.h"
#include "../../../talvohost/tests/logcapture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(ActBudget, LetsTheBudgetThroughAWindowAndTellsTheFirstRefusal)
{
    // A budget of 3 in 100 ms: (at, verdict).
    struct Step
    {
        uint64_t at;
        ActBudget::Verdict verdict;
    };
    const Step steps[] = {
        {1000, ActBudget::Go},           {1000, ActBudget::Go},      {1050, ActBudget::Go},
        {1050, ActBudget::Refused},      {1099, ActBudget::RefusedAgain},
        {1100, ActBudget::Go}, // a new window: a new budget, and its first refusal is told again
        {1100, ActBudget::Go},           {1100, ActBudget::Go},      {1100, ActBudget::Refused},
        {1100, ActBudget::RefusedAgain},
    };
    ActBudget budget(3, 100);
    int i = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE("step " + std::to_string(i++));
        EXPECT_EQ(budget.admit(s.at), s.verdict);
    }
    EXPECT_EQ(budget.refused(), 4u);
}

namespace
{
std::vector<std::wstring> g_shell;
void recordShell(const std::wstring& file, const std::wstring&, int)
{
    g_shell.push_back(file);
}

// A main frame, as CEF hands it to OnAddressChange.
class MainFrame : public CefFrame
{
public:
    bool IsValid() override { return true; }
    bool IsMain() override { return true; }
    bool IsFocused() override { return true; }
    CefString GetName() override { return CefString(); }
    int64_t GetIdentifier() override { return 1; }
    CefRefPtr<CefFrame> GetParent() override { return nullptr; }
    CefString GetURL() override { return CefString(); }
    CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
    void LoadURL(const CefString&) override {}
    void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
    CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
    IMPLEMENT_REFCOUNTING(MainFrame);
};
} // namespace

// A window page `page` asks its handler for, with or without the user's gesture; whether it was cancelled (the
// host opens no window of its own for a page).
bool openWindow(CefRefPtr<CefTalvoHandler> h, int page, const std::string& url, bool gesture)
{
    CefWindowInfo info;
    CefRefPtr<CefClient> client;
    CefBrowserSettings settings;
    bool noScript = false;
    CefRefPtr<CefBrowser> browser = new fakev8::Browser(page);
    return h->OnBeforePopup(browser, nullptr, url, CefString(), WOD_NEW_FOREGROUND_TAB, gesture, info, client, settings,
                            &noScript);
}

// A page that opens windows in a loop: past its budget each refusal is only counted; within it, what a page may
// open still goes to the shell (a web address) or is refused (anything else), as before.
TEST(CefTalvoHandler, APagesWindowsMeetItsBudget)
{
    hostconfine::setShellOpen(recordShell);
    hostconfine::shellBudget().refillForTest();
    g_shell.clear();
    CefRefPtr<CefTalvoHandler> a = CefTalvoHandlerMgr::getInstance()->getHandler(43, true);
    CefRefPtr<CefTalvoHandler> b = CefTalvoHandlerMgr::getInstance()->getHandler(44, true);
    for (int i = 0; i < 100000; ++i)
        EXPECT_TRUE(openWindow(a, 1, "nowhere:" + std::to_string(i), true));
    EXPECT_EQ(a->popupsRefused(), 100000u - CefTalvoHandler::kPopups);
    // Another page's budget is its own: its web address still reaches the shell.
    EXPECT_TRUE(openWindow(b, 2, "https://b.test/", true));
    EXPECT_EQ(b->popupsRefused(), 0u);
    EXPECT_EQ(g_shell, std::vector<std::wstring>{L"https://b.test/"});
    CefTalvoHandlerMgr::getInstance()->removeHandler(43);
    CefTalvoHandlerMgr::getInstance()->removeHandler(44);
    hostconfine::setShellOpen(nullptr);
}

// Past the page's budget a window goes nowhere, the first refused as well as the rest: a web address the shell
// would take (the launch budget given back before each) reaches neither the address check nor the shell.
TEST(CefTalvoHandler, AWindowPastThePagesBudgetReachesNoShell)
{
    hostconfine::setShellOpen(recordShell);
    g_shell.clear();
    CefRefPtr<CefTalvoHandler> h = CefTalvoHandlerMgr::getInstance()->getHandler(46, true);
    std::vector<std::wstring> within;
    for (unsigned i = 0; i < CefTalvoHandler::kPopups + 3; ++i)
    {
        hostconfine::shellBudget().refillForTest(); // only the page's window budget decides
        const std::string url = "http://a.test/" + std::to_string(i);
        EXPECT_TRUE(openWindow(h, 3, url, true));
        if (i < CefTalvoHandler::kPopups)
            within.push_back(std::wstring(url.begin(), url.end()));
    }
    EXPECT_EQ(g_shell, within);
    EXPECT_EQ(h->popupsRefused(), 3u);
    CefTalvoHandlerMgr::getInstance()->removeHandler(46);
    hostconfine::shellBudget().refillForTest();
    hostconfine::setShellOpen(nullptr);
}

// As browsers' pop-up blockers do, a page opens a window only from the user's click or key press: without one
// the window is refused, counted, and told once a window of time however many follow; nothing reaches the shell.
// The windows a page opens on its own, more than its budget, spend none of it: its user's click still opens one.
TEST(CefTalvoHandler, AWindowOpensOnlyFromTheUsersGesture)
{
    hostconfine::setShellOpen(recordShell);
    g_shell.clear();
    LogCapture capture(1);
    CefRefPtr<CefTalvoHandler> h = CefTalvoHandlerMgr::getInstance()->getHandler(45, true);
    const unsigned own = 2 * CefTalvoHandler::kPopups;
    for (unsigned i = 0; i < own; ++i)
        EXPECT_TRUE(openWindow(h, 4, "https://a.test/own", false));
    struct Open
    {
        const char* url;
        bool gesture;
    };
    const Open opens[] = {
        {"https://a.test/loaded", false}, // a script on its own: at load, from a timer, on a message
        {"http://a.test/timer", false},
        {"https://a.test/click", true}, // the user's click or key press
        {"http://a.test/again", false},
    };
    for (const Open& o : opens)
    {
        hostconfine::shellBudget().refillForTest(); // only the gesture decides
        EXPECT_TRUE(openWindow(h, 4, o.url, o.gesture)) << o.url;
    }
    EXPECT_EQ(g_shell, std::vector<std::wstring>{L"https://a.test/click"});
    EXPECT_EQ(h->popupsWithoutGesture(), own + 3);
    EXPECT_EQ(h->popupsRefused(), 0u);
    const std::vector<std::wstring> lines = capture.texts("CEF");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::wstring& l) { return l.rfind(L"OnBeforePopup refused: no user gesture", 0) == 0; }),
              1);
    CefTalvoHandlerMgr::getInstance()->removeHandler(45);
    hostconfine::shellBudget().refillForTest();
    hostconfine::setShellOpen(nullptr);
}

// A page that navigates in a loop: its container hears of its address and load state merged, the newest last.
TEST(CefTalvoHandler, APagesAddressAndLoadStateAreMerged)
{
    RecordingContainer container;
    CefRefPtr<CefTalvoHandler> h = new CefTalvoHandler(-70101); // outside the client tasks: nothing goes to a client
    h->setRootWindow(&container);
    CefRefPtr<CefFrame> frame = new MainFrame;
    // The first of each kind goes at once.
    h->OnLoadingStateChange(nullptr, true, false, false);
    h->OnAddressChange(nullptr, frame, L"http://a.test/#0");
    EXPECT_EQ(container.addresses, std::vector<std::wstring>{L"http://a.test/#0"});
    EXPECT_EQ(container.states, std::vector<int>{4});
    const ULONGLONG start = GetTickCount64();
    for (int i = 1; i <= 20000; ++i)
    {
        h->OnLoadingStateChange(nullptr, i % 2 == 0, true, false);
        h->OnAddressChange(nullptr, frame, L"http://a.test/#" + std::to_wstring(i));
    }
    h->OnLoadingStateChange(nullptr, false, true, false);
    ASSERT_TRUE(talvotest::pumpUntil(
        [&] { return container.addresses.back() == L"http://a.test/#20000" && container.states.back() == 2; },
        "the newest address and load state"));
    const size_t intervals = (size_t)((GetTickCount64() - start) / MergedNotice<std::wstring>::kIntervalMs);
    EXPECT_LE(container.addresses.size(), 2 + intervals);
    EXPECT_LE(container.states.size(), 2 + intervals);
    // Unchanged values are not handed on again.
    const size_t addresses = container.addresses.size(), states = container.states.size();
    h->OnAddressChange(nullptr, frame, L"http://a.test/#20000");
    h->OnLoadingStateChange(nullptr, false, true, false);
    EXPECT_EQ(container.addresses.size(), addresses);
    EXPECT_EQ(container.states.size(), states);
    h->setRootWindow(nullptr);
}
