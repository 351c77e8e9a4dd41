#include "commandutil.h"

#include "clientbridge.h"
#include "clientcommandrows.h"

#include "commandtable.h"
#include "hostglobals.h"
#include "jsbridge.h"
#include "pageorigin.h"
#include "pagesendbudget.h"
#include "logline.h"
#include "msghandlerregistry.h"
#include "axhosttaskmgr.h"
#include "include/cef_task.h"
#include "include/cef_values.h"
#include "windowmgr.h"
#include "talvohostmodulemgr.h"
#include "windowcallpolicy.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace commandutil
{
namespace
{
std::mutex g_bodiesLock;
std::map<int, CommandBody>& bodies()
{
    static std::map<int, CommandBody> table;
    return table;
}
thread_local const Call* t_currentCall = nullptr;

void addInnerBodies();

CommandBody findBody(int id)
{
    static std::once_flag inner;
    std::call_once(inner, addInnerBodies);
    std::lock_guard<std::mutex> hold(g_bodiesLock);
    auto it = bodies().find(id);
    return it == bodies().end() ? nullptr : it->second;
}

int browserIdOf(CefRefPtr<CefV8Context> context)
{
    CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
    return browser ? browser->GetIdentifier() : -1;
}

// The road of a client command whose own body is not built: the call goes to the client-command handler
// without parameters, and `ret` is the handler's status at index 0.
void clientCommand(Call& call)
{
    std::unique_ptr<MsgHandlerArgs> args(new MsgHandlerArgs);
    MsgHandlerRegistry::getInstance()->invoke(call.id, kClientCommand, args.get());
    if (args->result)
        *call.result = makeResult(call.context, args->result->GetInt(0));
}

// The parameters object as the body will see it, each member read from the page's object once: the bound is
// checked on the value read, and that same value is what the body gets. A getter that answered a short text
// to the check and a long one to the body walked around the bound when the body read the page's object again.
// Answers the page's value itself when it is no plain object or array; sets `overlong` when the command or a
// member is a string over the bound (the copy then stops there).
CefRefPtr<CefV8Value> readOnce(CefRefPtr<CefV8Value> command, CefRefPtr<CefV8Value> parameters,
                               CefRefPtr<CefV8Context> context, bool& overlong)
{
    overlong = overlongString(command);
    if (overlong || !parameters || !parameters->IsObject() || parameters->IsFunction())
        return parameters;
    std::vector<CefString> keys;
    parameters->GetKeys(keys);
    if (context)
        context->Enter();
    CefRefPtr<CefV8Value> copy = parameters->IsArray() ? CefV8Value::CreateArray((int)keys.size())
                                                       : CefV8Value::CreateObject(nullptr, nullptr);
    for (const CefString& key : keys)
    {
        CefRefPtr<CefV8Value> value = parameters->GetValue(key);
        if (overlongString(value))
        {
            overlong = true;
            break;
        }
        copy->SetValue(key, value ? value : CefV8Value::CreateUndefined(), V8_PROPERTY_ATTRIBUTE_NONE);
    }
    if (context)
        context->Exit();
    return copy;
}

// A member of the parameters object read by name, without presence or type test (undefined when unreadable).
CefRefPtr<CefV8Value> member(const Call& call, const char* name)
{
    CefRefPtr<CefV8Value> v = call.parameters ? call.parameters->GetValue(name) : nullptr;
    return v ? v : CefV8Value::CreateUndefined();
}

// The common refusal of a body that reads parameters and got none.
bool needParameters(Call& call)
{
    if (call.parameters)
        return true;
    *call.exception = CefString("need object parameter");
    *call.result = makeResult(call.context, -1, "need object parameter");
    return false;
}

// "talvo.inner.registermenuitem": one entry of the page's own context-menu items. A name over the table's
// length, or a new item beyond its count, is refused and changes nothing.
void registerMenuItem(Call& call)
{
    if (!needParameters(call))
        return;
    MenuItemRecord record;
    const int menuId = member(call, "menuid")->GetIntValue();
    const CefString name = member(call, "name")->GetStringValue();
    record.enable = member(call, "enable")->GetBoolValue();
    record.visible = member(call, "visible")->GetBoolValue();
    if (name.length() > MenuItemTable::kMaxNameChars)
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::registerMenuItem")
            << "refused: a name over " << (unsigned)MenuItemTable::kMaxNameChars << " characters";
        *call.result = makeResult(call.context, -1, "parameter too long");
        return;
    }
    record.name = name.ToWString();
    if (!g_menuItemTable.set(browserIdOf(call.context), menuId, record))
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::registerMenuItem")
            << "refused: the page has " << (unsigned)MenuItemTable::kMaxItems << " menu items";
        *call.result = makeResult(call.context, -1, "too many menu items");
        return;
    }
    *call.result = makeResult(call.context, 0);
}

// "talvo.inner.setvisible", "talvo.inner.rundevtools", "talvo.inner.cefwindowscall": the answer is made before
// the window work, which runs on the UI thread.
void setVisibleBody(Call& call)
{
    if (!needParameters(call))
        return;
    *call.result = makeResult(call.context, 0);
    setWindowVisible(browserIdOf(call.context), member(call, "visible")->GetBoolValue());
}

void runDevToolsBody(Call& call)
{
    if (!needParameters(call))
        return;
    *call.result = makeResult(call.context, 0);
    showDevTools(browserIdOf(call.context), member(call, "isrun")->GetBoolValue());
}

// The answer says whether the window command was taken: a call the host refuses (a command it does not have,
// arguments of the wrong kind, an address the page may not open, a hot key that is not the page's to take or
// that the system did not give, no place for another page window) or cannot carry to the UI thread answers -1.
void windowsCallBody(Call& call)
{
    if (!needParameters(call))
        return;
    const std::wstring function = member(call, "fun")->GetStringValue().ToWString();
    const std::wstring arguments = member(call, "args")->GetStringValue().ToWString();
    CefRefPtr<CefBrowser> browser = call.context ? call.context->GetBrowser() : nullptr;
    CefRefPtr<CefFrame> main = browser ? browser->GetMainFrame() : nullptr;
    const std::wstring pageUrl = main ? main->GetURL().ToWString() : std::wstring();
    bool taken =
        windowcallpolicy::windowCall(function, arguments, true, pageUrl) == windowcallpolicy::Refusal::None;
    bool placeClaimed = false;
    if (taken && function == L"openUrl")
        taken = placeClaimed = WindowMgr::claimPageWindow();
    // A hot key is the page's only once the system gave it (another program may hold the combination), and it
    // gives back only what it holds: these calls are answered by what the UI thread made of them.
    if (taken && (function == L"regHotkey" || function == L"unregHotkey"))
        taken = callWindowFunctionAnswered(browserIdOf(call.context), function, arguments, pageUrl);
    else if (taken)
        taken = callWindowFunction(browserIdOf(call.context), function, arguments, pageUrl, placeClaimed);
    *call.result = makeResult(call.context, taken ? 0 : -1);
}

void addInnerBodies()
{
    std::lock_guard<std::mutex> hold(g_bodiesLock);
    bodies().emplace(304, registerMenuItem);
    bodies().emplace(317, setVisibleBody);
    bodies().emplace(318, runDevToolsBody);
    bodies().emplace(321, windowsCallBody);
    for (const auto& family : clientcommands::familyBodies())
        bodies().emplace(family.first, family.second);
}

void subscribe(Call& call)
{
    if (!call.onCallbackDo && !call.onCallbackFailure)
    {
        *call.result = makeResult(call.context, -1, "need right callback");
        return;
    }
    JsCallbackRecord* record = new JsCallbackRecord{call.command, call.onCallbackDo, call.onCallbackFailure};
    const int contextId = JsBridge::getInstance()->addCallback(call.id, call.context, record);
    const int browserId = browserIdOf(call.context);
    CefRefPtr<MsgHandlerRegistry> registry = MsgHandlerRegistry::getInstance();
    registry->getEventListeners()->add(call.id, browserId, contextId);
    std::unique_ptr<MsgHandlerArgs> args(new MsgHandlerArgs);
    args->args = CefListValue::Create();
    args->args->SetString(0, call.command->GetStringValue());
    args->args->SetInt(1, call.id);
    args->args->SetInt(2, browserId);
    args->args->SetInt(3, contextId);
    registry->invoke(call.id, kClientCommand, args.get());
    if (args->result)
        *call.result = makeResult(call.context, args->result->GetInt(0));
}
} // namespace

bool overlongString(CefRefPtr<CefV8Value> value)
{
    return value && value->IsString() && value->GetStringValue().length() > kMaxPageStringChars;
}

void registerBody(int id, CommandBody body)
{
    findBody(id); // the built-in bodies first, so a registration replaces them
    std::lock_guard<std::mutex> hold(g_bodiesLock);
    bodies()[id] = body;
}

const Call* currentCall()
{
    return t_currentCall;
}

CefRefPtr<CefV8Value> makeObject(CefRefPtr<CefV8Context> context)
{
    if (context)
        context->Enter();
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
    if (context)
        context->Exit();
    return object;
}

CefRefPtr<CefV8Value> makeResult(CefRefPtr<CefV8Context> context, int ret, const char* errorstr)
{
    CefRefPtr<CefV8Value> object = makeObject(context);
    if (!object)
        return nullptr;
    object->SetValue("ret", CefV8Value::CreateInt(ret), V8_PROPERTY_ATTRIBUTE_NONE);
    if (errorstr)
        object->SetValue("errorstr", CefV8Value::CreateString(errorstr), V8_PROPERTY_ATTRIBUTE_NONE);
    return object;
}

int doCommand(CefRefPtr<CefV8Value> command, CefRefPtr<CefV8Value> parameters, CefRefPtr<CefV8Value>& result,
              CefString& exception, CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> onCallbackDo,
              CefRefPtr<CefV8Value> onCallbackFailure)
{
    if (g_exitFlag)
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::doCommand") << "RootWindow Destroy so donot Execute JS";
        return 0;
    }
    // Only the task's own pages (and the install folder's) may use the API.
    if (!pageorigin::contextAllowed(context))
    {
        result = makeResult(context, -1, "invalid command");
        return 0;
    }
    bool overlong = false;
    parameters = readOnce(command, parameters, context, overlong);
    if (overlong)
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::doCommand")
            << "refused: a string over " << (unsigned)kMaxPageStringChars << " characters";
        result = makeResult(context, -1, "parameter too long");
        return 0;
    }
    int id = -1;
    if (command && command->IsInt())
        id = command->GetIntValue();
    else if (command && command->IsString())
        id = getCommandId(command->GetStringValue());

    Call call{id, command, parameters, context, onCallbackDo, onCallbackFailure, &result, &exception};
    const Call* outer = t_currentCall;
    t_currentCall = &call;
    if (CommandBody body = findBody(id))
        body(call);
    else if (isEventId(id))
        subscribe(call);
    else if (id >= 3001 && id <= 3999 && findCommandRow(id))
        clientCommand(call);
    else if (id == 201 || (id != 2 && !findCommandRow(id)))
        result = makeResult(context, -1, "invalid command");
    t_currentCall = outer;
    // Every other id (2, and inner commands whose bodies are elsewhere) reaches the common ending.
    if (!result)
        result = makeResult(context, -1, "inner error");
    return 0;
}

void sendCommand(CefRefPtr<CefV8Context> context, const CefV8ValueList& arguments)
{
    if (!pageorigin::contextAllowed(context))
        return;
    if ((arguments.size() > 0 && overlongString(arguments[0])) || (arguments.size() > 1 && overlongString(arguments[1])))
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::sendCommand")
            << "dropped: a string over " << (unsigned)kMaxPageStringChars << " characters";
        return;
    }
    std::wstring first, second;
    if (arguments.size() > 0 && arguments[0] && arguments[0]->IsString())
        first = arguments[0]->GetStringValue().ToWString();
    if (arguments.size() > 1 && arguments[1] && arguments[1]->IsString())
        second = arguments[1]->GetStringValue().ToWString();
    CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
    bool firstRefusal = false;
    if (!PageSendBudget::instance().take(browser ? browser->GetIdentifier() : -1, first.size() + second.size(),
                                         firstRefusal))
    {
        if (firstRefusal)
            TALVO_PAGE_LOG_IN("CEF", "commandutil::sendCommand")
                << "refused: the page sends its client more than " << (unsigned)PageSendBudget::kMessagesPerSecond
                << " commands or " << (unsigned)PageSendBudget::kCharsPerSecond << " characters a second";
        return;
    }
    clientbridge::toClient(browser, first, second);
}
} // namespace commandutil

void commandutil::sendCommandToClient(int browserId, const std::wstring& command, const std::wstring& argument)
{
    if (!CefCurrentlyOn(TID_UI))
    {
        CefPostTask(TID_UI, CefCreateClosureTask([browserId, command, argument] {
                        sendCommandToClient(browserId, command, argument);
                    }));
        return;
    }
    // A page whose browser has no container has no client to speak to: its command is dropped rather than
    // sent to an unknown client.
    RootWindow* container = WindowMgr::getInstance()->getRootWindowByBrowserId(browserId);
    ZuAxHostTaskMgr* taskMgr = TalvoHostModuleMgr::getInstance()->taskMgr();
    if (!container || !taskMgr)
        return;
    taskMgr->sendJsonCmd(container->id(), command, argument, MessageKind::Page);
}

bool commandutil::onDataRequest2Browser(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message)
{
    CefRefPtr<CefListValue> items = message ? message->GetArgumentList() : nullptr;
    if (!items || items->GetSize() != 6 || items->GetInt(0) < 1)
        return false;
    if (items->GetInt(0) != 200)
        return true;
    MsgHandlerArgs args;
    args.args = items->GetList(5);
    // The move handler acts on the handler it is given: the one of the browser the message came from (with
    // none, it moves nothing).
    RootWindow* container = browser ? WindowMgr::getInstance()->getRootWindowByBrowserId(browser->GetIdentifier())
                                    : nullptr;
    CefRefPtr<CefTalvoHandler> handler = container ? container->handler() : nullptr;
    args.target = handler.get();
    return MsgHandlerRegistry::getInstance()->invoke(200, 10201, &args) == 0;
}

void commandutil::setWindowVisible(int browserId, bool visible)
{
    if (!CefCurrentlyOn(TID_UI))
    {
        CefPostTask(TID_UI, CefCreateClosureTask([browserId, visible] { setWindowVisible(browserId, visible); }));
        return;
    }
    RootWindow* container = WindowMgr::getInstance()->getRootWindowByBrowserId(browserId);
    TalvoHostModuleMgr::getInstance()->show(container ? container->id() : -1, visible);
}

void commandutil::showDevTools(int browserId, bool show)
{
    if (!CefCurrentlyOn(TID_UI))
    {
        CefPostTask(TID_UI, CefCreateClosureTask([browserId, show] { showDevTools(browserId, show); }));
        return;
    }
    // Developer tools run script in the page: only where debugging is switched on.
    if (g_canDebug != 1)
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::showDevTools") << "rundevtools refused: candebug is not 1";
        return;
    }
    RootWindow* container = WindowMgr::getInstance()->getRootWindowByBrowserId(browserId);
    if (!container || !container->getBrowser())
        return;
    if (CefRefPtr<CefTalvoHandler> handler = CefTalvoHandlerMgr::getInstance()->getHandler(container->id(), false))
        handler->showDevTools(container->getBrowser(), show);
}

namespace
{
// How long a page's script waits for the UI thread to run a window call it is answered by. In single-process mode
// every page's scripts run on one thread: a longer wait would hold all of them while the UI thread is busy.
const int kWindowCallAnswerMs = 1000;
// Window calls whose pages were answered before the UI thread had run them. While one of them is still
// waiting there, the UI thread is busy: the next call is answered at once instead of holding every page again.
std::atomic<int> g_lateWindowCalls{0};
// Tests: runs on the UI thread after a window call a page is answered by was made, before its answer is given.
std::function<void()> g_afterWindowCall;

std::pair<int, int> hotkeyOf(const std::wstring& arguments)
{
    CefRefPtr<CefValue> parsed = CefParseJSON(arguments, JSON_PARSER_ALLOW_TRAILING_COMMAS);
    CefRefPtr<CefDictionaryValue> args =
        parsed && parsed->GetType() == VTYPE_DICTIONARY ? parsed->GetDictionary() : nullptr;
    return args ? std::make_pair(args->GetInt("virtualKey"), args->GetInt("scanCode")) : std::make_pair(0, 0);
}
} // namespace

void commandutil::setAfterWindowCallForTest(std::function<void()> hook)
{
    g_afterWindowCall = std::move(hook);
}

bool commandutil::callWindowFunctionAnswered(int browserId, const std::wstring& function,
                                             const std::wstring& arguments, const std::wstring& pageUrl)
{
    if (CefCurrentlyOn(TID_UI))
        return callWindowFunction(browserId, function, arguments, pageUrl);
    if (g_lateWindowCalls.load() > 0)
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::callWindowFunctionAnswered")
            << function << " refused: the window thread has not yet taken an earlier call";
        return false;
    }
    // The page is answered by what the UI thread made of the call, or, when the UI thread has not made anything
    // of it within the wait, refused. A call the UI thread comes to after that is not run, and a hot key is not
    // taken once the page was answered; one taken in the moment between is given back: the page holds no hot key
    // it was told it did not get.
    struct Answer
    {
        std::mutex lock;
        std::condition_variable changed;
        bool answered = false, done = false, taken = false;
    };
    auto answer = std::make_shared<Answer>();
    const bool posted = CefPostTask(TID_UI, CefCreateClosureTask([answer, browserId, function, arguments, pageUrl] {
        {
            std::lock_guard<std::mutex> hold(answer->lock);
            if (answer->answered)
            {
                g_lateWindowCalls.fetch_sub(1);
                return;
            }
        }
        RootWindow* container = WindowMgr::getInstance()->getRootWindowByBrowserId(browserId);
        const bool hotkey = function == L"regHotkey" || function == L"unregHotkey";
        // What the container held before, to put back should the page be answered before the call is done.
        const auto before =
            container && hotkey ? container->hotkeys() : std::map<std::pair<int, int>, RootWindow::Hotkey>();
        const bool taken = callWindowFunction(browserId, function, arguments, pageUrl, false, [answer] {
            std::lock_guard<std::mutex> hold(answer->lock);
            return !answer->answered;
        });
        if (g_afterWindowCall)
            g_afterWindowCall();
        bool late;
        {
            std::lock_guard<std::mutex> hold(answer->lock);
            late = answer->answered;
            answer->taken = taken;
            answer->done = true;
            answer->changed.notify_all();
        }
        if (!late)
            return;
        // The hot key the page was told it did not get is given back, and the one it was told it still holds is
        // taken again, at the UI thread's next turn, before any later call of a page can reach it (the count
        // below lets them post again). Given back in the same turn as its registration, after the thread had
        // been held, Wine refused it as not registered.
        if (taken && hotkey)
            CefPostTask(TID_UI, CefCreateClosureTask([browserId, arguments, before] {
                if (RootWindow* container = WindowMgr::getInstance()->getRootWindowByBrowserId(browserId))
                    container->restoreHotkey(hotkeyOf(arguments), before);
            }));
        g_lateWindowCalls.fetch_sub(1);
    }));
    if (!posted)
        return false;
    std::unique_lock<std::mutex> hold(answer->lock);
    if (answer->changed.wait_for(hold, std::chrono::milliseconds(kWindowCallAnswerMs), [&] { return answer->done; }))
        return answer->taken;
    answer->answered = true;
    g_lateWindowCalls.fetch_add(1);
    TALVO_PAGE_LOG_IN("CEF", "commandutil::callWindowFunctionAnswered")
        << function << " refused: the window thread is busy";
    return false;
}

bool commandutil::callWindowFunction(int browserId, const std::wstring& function, const std::wstring& arguments,
                                     const std::wstring& pageUrl, bool placeClaimed,
                                     const std::function<bool()>& stillAsked)
{
    if (!CefCurrentlyOn(TID_UI))
    {
        if (CefPostTask(TID_UI, CefCreateClosureTask([browserId, function, arguments, pageUrl, placeClaimed] {
                            callWindowFunction(browserId, function, arguments, pageUrl, placeClaimed);
                        })))
            return true;
        if (placeClaimed)
            WindowMgr::releasePageWindow();
        return false;
    }
    if (RootWindow* container = WindowMgr::getInstance()->getRootWindowByBrowserId(browserId))
        return container->onJsCall(function, arguments, pageUrl, placeClaimed, stillAsked);
    if (placeClaimed)
        WindowMgr::releasePageWindow();
    return false;
}
