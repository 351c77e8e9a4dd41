// The inner commands that act on the calling page itself: navigation (within the page's budget), the full-window
// state, the page's window position (through a registered handler) and closing the client window that shows it.
// The context-menu items, showing or hiding, developer tools and window commands are in commandutil.
#include "actbudget.h"
#include "clientcommandrows.h"
#include "innercommands.h"
#include "logline.h"
#include "msghandlerregistry.h"
#include "pageorigin.h"
#include "talvohostmodulemgr.h"
#include "v8callargs.h"
#include "windowmgr.h"
#include "include/cef_task.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

namespace innercommands
{
namespace
{
using commandutil::Call;
using commandutil::makeResult;

// Nothing in the host switches a page to full window; the state is only reported.
std::atomic<bool> g_isFullWindow{false};

CefRefPtr<CefBrowser> browserOf(const Call& call)
{
    return call.context ? call.context->GetBrowser() : nullptr;
}

// A page calling the navigation commands in a loop would have the browser side navigate for every call: as
// browsers do against navigation floods, a page navigates through them at most kNavigations times in
// kNavigationWindowMs (all four commands together), the rest refused at the cost of a count.
constexpr unsigned kNavigations = 200;
constexpr uint64_t kNavigationWindowMs = 10000;

PageActBudgets& navigations()
{
    static PageActBudgets* budgets = new PageActBudgets(kNavigations, kNavigationWindowMs);
    return *budgets;
}

std::function<uint64_t()> g_clock; // tests only; null: the system's tick count

// True when the calling page may navigate now. Past its budget the call is answered -1, as a refused address is,
// and only the first refusal of a run is logged.
bool navigationAdmitted(Call& call, const char* command)
{
    const uint64_t now = g_clock ? g_clock() : GetTickCount64();
    switch (navigations().admit(browserIdOf(call.context), now))
    {
    case ActBudget::Go:
        return true;
    case ActBudget::Refused:
        TALVO_PAGE_LOG_IN("CEF", "innercommands::navigationAdmitted")
            << command << " refused: the page navigates more than " << kNavigations << " times in "
            << (unsigned)(kNavigationWindowMs / 1000) << " s (the rest of this run are counted only)";
        break;
    case ActBudget::RefusedAgain:
        break;
    }
    *call.result = makeResult(call.context, -1);
    return false;
}

// "talvo.inner.loadurl": a text without "http://", "https://" or "file://" gets "http://" in front. The result is
// read as the browser will read it (tabs and line breaks dropped, scheme case-folded) and only a web address
// goes, or a file address from a page that is itself a file of the install folder (a file address reads local
// files with the file pages' rights). The browser is handed what was judged.
void loadUrl(Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    std::wstring url = member(call, "url")->GetStringValue().ToWString();
    if (url.find(L"http://") == std::wstring::npos && url.find(L"https://") == std::wstring::npos &&
        url.find(L"file://") == std::wstring::npos)
        url = L"http://" + url;
    CefRefPtr<CefFrame> frame = call.context ? call.context->GetFrame() : nullptr;
    std::wstring canonical;
    if (!pageorigin::loadableUrl(url, frame ? frame->GetURL().ToWString() : std::wstring(), canonical))
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::doCommand") << "loadurl refused: not a web address";
        *call.result = makeResult(call.context, -1);
        return;
    }
    if (!navigationAdmitted(call, "loadurl"))
        return;
    CefRefPtr<CefBrowser> browser = browserOf(call);
    CefRefPtr<CefFrame> main = browser ? browser->GetMainFrame() : nullptr;
    if (main)
        main->LoadURL(canonical);
    *call.result = makeResult(call.context, 0);
}

void goForward(Call& call)
{
    if (!navigationAdmitted(call, "goforward"))
        return;
    if (CefRefPtr<CefBrowser> browser = browserOf(call))
        browser->GoForward();
    *call.result = makeResult(call.context, 0);
}

void goBack(Call& call)
{
    if (!navigationAdmitted(call, "goback"))
        return;
    if (CefRefPtr<CefBrowser> browser = browserOf(call))
        browser->GoBack();
    *call.result = makeResult(call.context, 0);
}

void reload(Call& call)
{
    if (!navigationAdmitted(call, "reload"))
        return;
    if (CefRefPtr<CefBrowser> browser = browserOf(call))
        browser->Reload();
    *call.result = makeResult(call.context, 0);
}

// "talvo.inner.setwindowpos": the handler under (200, 10100) gets the page's values and context.
void setWindowPos(Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    V8CallArgs args;
    args.values = {call.command, call.parameters, call.onCallbackDo, call.onCallbackFailure};
    args.context = call.context;
    const int status = MsgHandlerRegistry::getInstance()->invoke(200, commandutil::kClientCommand, &args);
    *call.result = makeResult(call.context, status == 0 ? 0 : -1);
}

// "talvo.inner.setfullwindow": `ret` is the handler's status; none registered (or no status left) is -1.
void setFullWindow(Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    std::unique_ptr<MsgHandlerArgs> args(new MsgHandlerArgs);
    args->args = CefListValue::Create();
    args->args->SetBool(0, member(call, "isfull")->GetBoolValue());
    const int status = MsgHandlerRegistry::getInstance()->invoke(309, commandutil::kClientCommand, args.get());
    const bool answered = status == 0 && args->result && args->result->GetSize() > 0;
    *call.result = makeResult(call.context, answered ? args->result->GetInt(0) : -1);
}

void getFullWindow(Call& call)
{
    *call.result = makeResult(call.context, 0);
    (*call.result)->SetValue("isfull", CefV8Value::CreateBool(g_isFullWindow.load()), V8_PROPERTY_ATTRIBUTE_NONE);
}

// The window manager and the client windows live on the UI thread: the close is asked for there.
void closeClientWindow(int browserId)
{
    if (!CefCurrentlyOn(TID_UI))
    {
        CefPostTask(TID_UI, CefCreateClosureTask([browserId] { closeClientWindow(browserId); }));
        return;
    }
    RootWindow* container = WindowMgr::getInstance()->getRootWindowByBrowserId(browserId);
    if (!container)
        return;
    if (HWND parent = TalvoHostModuleMgr::getInstance()->getParentWindow(container->id()))
        PostMessageW(parent, WM_CLOSE, 0, 0);
}

void closeApp(Call& call)
{
    *call.result = makeResult(call.context, 0);
    closeClientWindow(browserIdOf(call.context));
}
} // namespace

CefRefPtr<CefV8Value> member(const commandutil::Call& call, const char* name)
{
    CefRefPtr<CefV8Value> value = call.parameters ? call.parameters->GetValue(name) : nullptr;
    return value ? value : CefV8Value::CreateUndefined();
}

int browserIdOf(CefRefPtr<CefV8Context> context)
{
    CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
    return browser ? browser->GetIdentifier() : -1;
}

void forgetPage(int browserId)
{
    navigations().forget(browserId);
}

size_t navigationPagesForTest()
{
    return navigations().pages();
}

void setNavigationClockForTest(std::function<uint64_t()> clock)
{
    g_clock = std::move(clock);
}

Bodies pageBodies()
{
    return {{200, setWindowPos}, {300, loadUrl},       {301, goForward},     {302, goBack},
            {303, reload},       {309, setFullWindow}, {310, getFullWindow}, {313, closeApp}};
}
} // namespace innercommands

namespace clientcommands
{
std::vector<std::pair<int, commandutil::CommandBody>> innerBodies()
{
    std::vector<std::pair<int, commandutil::CommandBody>> out;
    for (auto* list : {innercommands::pageBodies, innercommands::systemBodies, innercommands::mediaBodies})
        for (const auto& body : list())
            out.push_back(body);
    return out;
}
} // namespace clientcommands
