// The page API on test page contexts: dataRequest's argument checks, the dispatcher's answers over the whole
// command table, client commands reaching the registered handler, event subscriptions and their deliveries,
// replies carried by process messages, and the shutdown refusal.
#include "ceftalvoutils.h"
#include "clientbridge.h"
#include "hostglobals.h"
#include "commandtable.h"
#include "commandutil.h"
#include "eventconversion.h"
#include "fakev8/fakev8.h"
#include "include/cef_testing.h"
#include "jsbridge.h"
#include "msghandlerregistry.h"
#include "pageorigin.h"
#include "windowmgr.h"
#include "v8handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A page callback that records the one object it gets (or the arguments it gets, joined).
struct Callback : public CefV8Handler
{
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&,
                 CefString&) override
    {
        std::string line;
        for (size_t i = 0; i < arguments.size(); ++i)
            line += (i ? "," : "") + fakev8::dump(arguments[i]);
        calls.push_back(line);
        return true;
    }
    std::vector<std::string> calls;
    IMPLEMENT_REFCOUNTING(Callback);
};

// The client-command handler of the tests: keeps the argument list and answers with a canned list.
std::vector<std::string> g_seen;
int g_status = 0;
void clientHandler(MsgHandlerArgs* args, void*)
{
    std::string line;
    if (args->args)
        for (size_t i = 0; i < args->args->GetSize(); ++i)
        {
            line += i ? "," : "";
            switch (args->args->GetType(i))
            {
            case VTYPE_INT:
                line += "i" + std::to_string(args->args->GetInt(i));
                break;
            case VTYPE_STRING:
                line += "s\"" + args->args->GetString(i).ToString() + "\"";
                break;
            default:
                line += "?";
            }
        }
    g_seen.push_back(line);
    args->result = CefListValue::Create();
    args->result->SetInt(0, g_status);
}

const std::string kInvalid = "{ret:i-1,errorstr:s\"invalid command\"}";

class Page : public ::testing::Test
{
protected:
    // Page contexts and their values live on the renderer thread, where the bridge runs.
    void SetUp() override
    {
        g_exitFlag = false;
        g_seen.clear();
        g_status = 0;
        // The fixture's page is at the origin the client gave for its task.
        pageorigin::setBrowserOrigins(7, {L"http://127.0.0.1"});
        onRenderer([&] {
            browser = new fakev8::Browser(7);
            context = fakev8::page(browser.get());
            JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, context.get());
        });
    }
    void TearDown() override
    {
        onRenderer([&] {
            JsBridge::getInstance()->onContextReleased(context.get());
            context = nullptr;
        });
        MsgHandlerRegistry::getInstance()->clear(true);
    }
    static void onRenderer(const std::function<void()>& body) { fakev8::onRenderer(body); }

    // A frame of the fixture's browser at each URL calls a client command: it is answered, or told "invalid
    // command".
    void expectGate(const std::vector<std::pair<std::string, bool>>& rows)
    {
        onRenderer([&] {
            ASSERT_TRUE(
                MsgHandlerRegistry::getInstance()->registerHandler(3458, commandutil::kClientCommand, clientHandler, true));
            for (auto& [url, allowed] : rows)
            {
                CefRefPtr<CefV8Context> frame = fakev8::page(browser.get(), url);
                JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, frame);
                EXPECT_EQ(request({{"command", num(3458)}, {"parameters", params()}}, nullptr, frame),
                          allowed ? "{ret:i0}" : kInvalid)
                    << url;
                JsBridge::getInstance()->onContextReleased(frame);
                CefTestReleaseContext(frame);
            }
        });
    }

    // Calls the page's dataRequest with one request object built from (member, value) pairs; `thrown` gets
    // the exception text, if any. Returns the printed result.
    std::string request(std::vector<std::pair<const char*, CefRefPtr<CefV8Value>>> members, std::string* thrown = nullptr,
                        CefRefPtr<CefV8Context> page = nullptr)
    {
        if (!page)
            page = context;
        page->Enter();
        CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
        for (auto& m : members)
            object->SetValue(m.first, m.second, V8_PROPERTY_ATTRIBUTE_NONE);
        std::string out = call(page, {object}, thrown);
        page->Exit();
        return out;
    }
    std::string call(CefRefPtr<CefV8Context> page, const CefV8ValueList& arguments, std::string* thrown)
    {
        CefRefPtr<CefV8Value> fn = page->GetGlobal()->GetValue("dataRequest");
        CefRefPtr<CefV8Value> r = fn->ExecuteFunction(nullptr, arguments);
        if (thrown)
            *thrown = fn->HasException() ? fn->GetException()->GetMessage().ToString() : "";
        return r ? fakev8::dump(r) : "threw";
    }
    static CefRefPtr<CefV8Value> str(const char* s) { return CefV8Value::CreateString(s); }
    static CefRefPtr<CefV8Value> num(double d) { return CefV8Value::CreateDouble(d); }
    static CefRefPtr<CefV8Value> fn(CefRefPtr<Callback> cb) { return CefV8Value::CreateFunction("cb", cb.get()); }
    CefRefPtr<CefV8Value> params()
    {
        context->Enter();
        CefRefPtr<CefV8Value> p = CefV8Value::CreateObject(nullptr, nullptr);
        context->Exit();
        return p;
    }

    CefRefPtr<fakev8::Browser> browser;
    CefRefPtr<CefV8Context> context;
};

const std::string kInner = "{ret:i-1,errorstr:s\"inner error\"}";
} // namespace

TEST_F(Page, EveryRowOfTheCommandTableIsServed)
{
    onRenderer([&] {
        CefRefPtr<Callback> cb(new Callback);
        for (size_t i = 0; i < g_commandTableSize; ++i)
        {
            const int id = g_commandTable[i].id;
            const bool event = commandutil::isEventId(id);
            std::string thrown;
            const std::string answer = request({{"command", num(id)}, {"parameters", params()}, {"onCallbackDo", fn(cb)}}, &thrown);
            if (id == 201)
                EXPECT_EQ(answer, kInvalid);
            else
                EXPECT_NE(answer, kInvalid) << id;
            if (event)
            {
                // The subscription road: with no client-command handler the answer is "inner error", yet the
                // listener is recorded.
                EXPECT_EQ(answer, kInner) << id;
                EXPECT_TRUE(MsgHandlerRegistry::getInstance()->getEventListeners()->hasListeners(id)) << id;
            }
        }
        EXPECT_TRUE(cb->calls.empty());
    });
}

TEST_F(Page, IdsAndNamesWithoutRowsAnswerAsTheDispatcherSays)
{
    onRenderer([&] {
        struct Case
        {
            CefRefPtr<CefV8Value> command;
            std::string answer;
        } cases[] = {
            {num(2), kInner},        {num(3), kInvalid},       {num(99999), kInvalid}, {num(3313), kInvalid},
            {num(-1), kInvalid},     {num(201), kInvalid},     {str("3458"), kInvalid}, {str("talvo.no.such"), kInvalid},
            {str(""), kInvalid},     {num(5015), kInvalid},    {str("TALVO.AUDIO.STOPRECORD"), kInner},
        };
        for (auto& c : cases)
            EXPECT_EQ(request({{"command", c.command}}), c.answer) << fakev8::dump(c.command);
    });
}

TEST_F(Page, TheArgumentChecksThrowTheirTexts)
{
    onRenderer([&] {
        const std::string single = "Invalid arguments; expecting a single object";
        const std::string commandText =
            "Invalid arguments; object member 'command' is required and must have type int or type string";
        const std::string paramsText =
            "Invalid arguments; object member 'parameters' is not required and if exsits, it must have type object";
        std::string thrown;
        context->Enter();
        EXPECT_EQ(call(context, {}, &thrown), "threw");
        EXPECT_EQ(thrown, single);
        EXPECT_EQ(call(context, {str("x")}, &thrown), "threw");
        EXPECT_EQ(thrown, single);
        EXPECT_EQ(call(context, {params(), params()}, &thrown), "threw");
        EXPECT_EQ(thrown, single);
        context->Exit();

        CefRefPtr<Callback> failure(new Callback);
        struct Case
        {
            std::vector<std::pair<const char*, CefRefPtr<CefV8Value>>> members;
            std::string text;
        } cases[] = {
            {{{"onCallbackDo", num(1)}}, "Invalid arguments; object member 'onCallbackDo' must have type function"},
            {{{"command", num(1)}, {"onCallbackFailure", str("f")}},
             "Invalid arguments; object member 'onCallbackFailure' must have type function"},
            {{}, commandText},
            {{{"command", CefV8Value::CreateBool(true)}}, commandText},
            {{{"command", num(0.5)}}, commandText},
            {{{"command", num(3458)}, {"parameters", num(5)}}, paramsText},
            {{{"command", num(3458)}, {"parameters", CefV8Value::CreateNull()}}, paramsText},
        };
        for (auto& c : cases)
        {
            EXPECT_EQ(request(c.members, &thrown), "threw");
            EXPECT_EQ(thrown, c.text);
        }
        // A bad command also reaches the failure callback, with (-1, the text).
        EXPECT_EQ(request({{"onCallbackFailure", fn(failure)}}, &thrown), "threw");
        ASSERT_EQ(failure->calls.size(), 1u);
        EXPECT_EQ(failure->calls[0], "i-1,s\"" + commandText + "\"");
        // dataRequest cannot be replaced, deleted or listed by the page.
        CefRefPtr<CefV8Value> global = context->GetGlobal();
        CefRefPtr<CefV8Value> before = global->GetValue("dataRequest");
        EXPECT_FALSE(global->SetValue("dataRequest", num(1), V8_PROPERTY_ATTRIBUTE_NONE));
        EXPECT_FALSE(global->DeleteValue("dataRequest"));
        std::vector<CefString> keys;
        global->GetKeys(keys);
        for (const CefString& key : keys)
            EXPECT_NE(key.ToString(), "dataRequest");
        EXPECT_TRUE(global->GetValue("dataRequest")->IsSame(before));
    });
}

TEST_F(Page, ClientCommandsReachTheRegisteredHandler)
{
    onRenderer([&] {
        ASSERT_TRUE(MsgHandlerRegistry::getInstance()->registerHandler(3451, commandutil::kClientCommand, clientHandler, true));
        g_status = 5;
        EXPECT_EQ(request({{"command", str("Talvo.Audio.StopRecord")}}), "{ret:i5}");
        EXPECT_EQ(request({{"command", num(3459)}}), kInner) << "no handler for this one";
        ASSERT_EQ(g_seen.size(), 1u);
    });
}

TEST_F(Page, SubscriptionsDeliverEventsToTheNewestCallbacksOfTheirContext)
{
    CefRefPtr<Callback> first(new Callback), second(new Callback), failure(new Callback);
    int contextId = 0;
    CefRefPtr<CefListValue> list = CefListValue::Create();
    onRenderer([&] {
        static const eventconv::Field fields[] = {
            {"uid", eventconv::Kind::UInt, 'd', 0, 0, false, false, nullptr, 0},
            {"afteruid", eventconv::Kind::UInt, 'd', 1, 0, false, false, nullptr, 0},
        };
        eventconv::registerLayout(5002, {fields, 2});
        ASSERT_TRUE(MsgHandlerRegistry::getInstance()->registerHandler(5002, commandutil::kClientCommand, clientHandler, true));

        EXPECT_EQ(request({{"command", str("talvo.event.mic.onusermove")}}), "{ret:i-1,errorstr:s\"need right callback\"}");
        EXPECT_EQ(request({{"command", str("talvo.event.mic.onusermove")}, {"onCallbackDo", fn(first)}}), "{ret:i0}");
        EXPECT_EQ(request({{"command", num(5002)}, {"onCallbackDo", fn(second)}, {"onCallbackFailure", fn(failure)}}),
                  "{ret:i0}");
        ASSERT_EQ(g_seen.size(), 2u);
        contextId = JsBridge::getInstance()->contextIdOf(context.get());
        EXPECT_EQ(g_seen[0], "s\"talvo.event.mic.onusermove\",i5002,i7,i" + std::to_string(contextId));
        EXPECT_EQ(g_seen[1], "s\"\",i5002,i7,i" + std::to_string(contextId)) << "an id given as a number has no name";

        list->SetDouble(0, 100);
        list->SetDouble(1, -1);
        JsBridge::getInstance()->deliverReply(5002, contextId, 7, 0, list);
        JsBridge::getInstance()->deliverReply(5002, contextId, 7, 1, list);
        JsBridge::getInstance()->deliverReply(5002, contextId, 8, 0, list); // another browser: nobody
        EXPECT_TRUE(first->calls.empty()) << "replaced by the second subscription";
        EXPECT_EQ(second->calls, std::vector<std::string>{"{uid:i100,afteruid:u4294967295}"});
        EXPECT_EQ(failure->calls, std::vector<std::string>{"{uid:i100,afteruid:u4294967295}"});

        // The same through the registry's road and through the process message.
        EXPECT_TRUE(MsgHandlerRegistry::getInstance()->getEventListeners()->fire(5002, 0, list));
    });
    ASSERT_TRUE(CefTestFlushThread(TID_RENDERER));
    onRenderer([&] {
        CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("dataRequst2RenderMessage");
        message->GetArgumentList()->SetInt(0, 5002);
        message->GetArgumentList()->SetInt(1, contextId);
        message->GetArgumentList()->SetInt(2, 0);
        message->GetArgumentList()->SetList(3, list->Copy());
        JsBridge::getInstance()->onDataRequestReply(browser.get(), PID_BROWSER, message);
        EXPECT_EQ(second->calls.size(), 3u);

        // A second page context of the browser gets a number of its own; releasing the first forgets its callbacks.
        CefRefPtr<CefV8Context> other = fakev8::page(browser.get());
        JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, other.get());
        EXPECT_EQ(request({{"command", num(5002)}, {"onCallbackDo", fn(first)}}, nullptr, other), "{ret:i0}");
        EXPECT_EQ(JsBridge::getInstance()->contextIdOf(other.get()), contextId + 1);
        JsBridge::getInstance()->onContextReleased(context.get());
        JsBridge::getInstance()->deliverReply(5002, contextId, 7, 0, list);
        EXPECT_EQ(second->calls.size(), 3u);
        JsBridge::getInstance()->deliverReply(5002, contextId + 1, 7, 0, list);
        EXPECT_EQ(first->calls.size(), 1u);
        JsBridge::getInstance()->onContextReleased(other.get());
    });
}

TEST_F(Page, AfterShutdownBeganNothingRuns)
{
    onRenderer([&] {
        ASSERT_TRUE(MsgHandlerRegistry::getInstance()->registerHandler(3458, commandutil::kClientCommand, clientHandler, true));
        g_exitFlag = true;
        EXPECT_EQ(request({{"command", num(3458)}}), "undefined");
        EXPECT_TRUE(g_seen.empty());
        g_exitFlag = false;
    });
}

TEST_F(Page, SendCommandOfAPageWithoutAContainerIsDropped)
{
    onRenderer([&] {
        // The extension's code is the one the pages run.
        EXPECT_STREQ(JsBridge::kExtensionCode,
                     "var external; if (!external) { external = {}; } (function() { external = { sendCommand: "
                     "function(command1, command2) { native function sendCommand(); return sendCommand(command1, "
                     "command2); } }; })();");
        // No UI thread in this test process: the hop cannot run, and nothing breaks.
        CefRefPtr<SendCommandHandler> handler(new SendCommandHandler);
        CefRefPtr<CefV8Value> retval;
        CefString exception;
        context->Enter();
        EXPECT_TRUE(handler->Execute("sendCommand", nullptr, {str("a")}, retval, exception));
        EXPECT_FALSE(handler->Execute("other", nullptr, {str("a")}, retval, exception));
        context->Exit();
        EXPECT_EQ(retval, nullptr);
        EXPECT_TRUE(exception.empty());
    });
}

TEST(PageOrigin, OriginsAreSchemeHostAndPortWithoutDefaults)
{
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {
        {L"http://127.0.0.1/page", L"http://127.0.0.1"},       {L"HTTP://Pages.Test:80/x?y#z", L"http://pages.test"},
        {L"https://pages.test:443", L"https://pages.test"},    {L"https://pages.test:8443/", L"https://pages.test:8443"},
        {L"http://user:pw@pages.test/", L"http://pages.test"}, {L"file:///C:/x.html", L"file:///c:"},
        {L"file:///C:/App/Pages/x.html?q#f", L"file:///c:/app/pages"},
        {L"file:///C:/App/Pages/../Other/x.html", L"file:///c:/app/other"},
        {L"FILE:C|\\App\\y.html", L"file:///c:/app"},   {L"file://server/share/x.html", L""},
        // As the browser reads the URL: a backslash ends the authority, the last '@' ends the user name.
        {L"http://127.0.0.1:8001\\@127.0.0.1:8002/k.html", L"http://127.0.0.1:8001"},
        {L"http://127.0.0.1:8001@127.0.0.1:8002/k.html", L"http://127.0.0.1:8002"},
        {L"ht\ttp://0x7f.1:80/", L"http://127.0.0.1"},     {L"http://pages.test:99999/", L""},
        {L"about:blank", L""},                                 {L"javascript:alert(1)", L""},
        {L"data:text/html,hi", L""},                           {L"custom-scheme://pages.test/", L""},
        {L"http:///nohost", L"http://nohost"},
    };
    for (auto& [url, origin] : rows)
        EXPECT_EQ(pageorigin::originOf(url), origin) << CefString(url).ToString();
}

TEST_F(Page, OnlyTheTasksOriginAndTheInstallFolderMayUseTheApi)
{
    std::string folder = CefString(CefTalvoUtils::getModuleDir()).ToString();
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const std::vector<std::pair<std::string, bool>> rows = {
        {"http://127.0.0.1/page.html", true},
        // Read as the browser reads them: a backslash ends the authority, the host follows the last '@'.
        {"http://127.0.0.1\\@evil.test/k.html", true},
        {"http://127.0.0.1@evil.test/k.html", false},
        {"http://evil.test\\@127.0.0.1/k.html", false},
        {"http://127.0.0.1:80/other/page.html?x=1", true},
        {"file:///" + folder + "/h5/page.html", true},
        {"file:///" + folder + "/h5/../../outside.html", false},
        {"file:///" + folder + "x/page.html", false},
        {"file:///C:/elsewhere/page.html", false},
        {"http://127.0.0.1:8080/page.html", false},
        {"https://127.0.0.1/page.html", false},
        {"http://127.0.0.1.evil.test/", false},
        {"http://evil.test/#http://127.0.0.1", false},
        {"about:blank", false},
        {"data:text/html,<script>1</script>", false},
    };
    expectGate(rows);
    EXPECT_EQ(g_seen.size(), 4u) << "refused frames reach no handler";
}

// A task on a file page allows that file's folder, not every local page: the origins travel from the task to
// the renderer side as they do for every browser.
TEST_F(Page, AFileTaskAllowsItsFolderOnly)
{
    pageorigin::allowForTask(61, L"file:///C:/users/u/AppData/Roaming/kestrova/talvo/pages/index.html?x");
    ASSERT_TRUE(pageorigin::takeOrigins(7, pageorigin::originsMessage(61)));
    const std::vector<std::pair<std::string, bool>> rows = {
        {"file:///C:/users/u/AppData/Roaming/kestrova/talvo/pages/other.html", true},
        {"FILE:///c:/USERS/u/appdata/roaming/kestrova/talvo/pages/x/../index.html#h", true},
        {"file:///C:/users/u/AppData/Roaming/kestrova/talvo/pages%20/index.html", false},
        {"file:///C:/users/u/AppData/Roaming/kestrova/talvo/pages/sub/index.html", false},
        {"file:///C:/users/u/AppData/Roaming/kestrova/talvo/index.html", false},
        {"file:///C:/users/u/Downloads/evil.html", false},
        {"file://server/share/index.html", false},
        {"http://127.0.0.1/page.html", false},
    };
    expectGate(rows);
    pageorigin::forgetTask(61);
}

TEST_F(Page, ASubFrameOfAnotherOriginCannotTakeTheMainFramesEvents)
{
    CefRefPtr<Callback> mainCallback(new Callback), sameOrigin(new Callback), foreign(new Callback);
    CefRefPtr<CefV8Context> sub, ad;
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetDouble(0, 100);
    list->SetDouble(1, 200);
    onRenderer([&] {
        sub = fakev8::page(browser.get(), "http://127.0.0.1/frame.html", false);
        ad = fakev8::page(browser.get(), "http://ads.test/frame.html", false);
        for (auto c : {sub, ad})
            JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, c);
        EXPECT_EQ(request({{"command", str("talvo.event.mic.onusermove")}, {"onCallbackDo", fn(mainCallback)}}), kInner);
        EXPECT_EQ(request({{"command", num(5002)}, {"onCallbackDo", fn(sameOrigin)}}, nullptr, sub), kInner);
        EXPECT_EQ(request({{"command", num(5002)}, {"onCallbackDo", fn(foreign)}}, nullptr, ad), kInvalid);
        MsgHandlerRegistry::getInstance()->getEventListeners()->fire(5002, 0, list);
    });
    CefTestFlushThread(TID_RENDERER);
    onRenderer([&] {
        EXPECT_EQ(mainCallback->calls, std::vector<std::string>{"{uid:i100,afteruid:i200}"});
        EXPECT_EQ(sameOrigin->calls, std::vector<std::string>{"{uid:i100,afteruid:i200}"});
        EXPECT_TRUE(foreign->calls.empty());
        // The same-origin sub-frame going takes nothing from the main frame.
        JsBridge::getInstance()->onContextReleased(sub);
        JsBridge::getInstance()->onContextReleased(ad);
        MsgHandlerRegistry::getInstance()->getEventListeners()->fire(5002, 0, list);
    });
    CefTestFlushThread(TID_RENDERER);
    onRenderer([&] {
        EXPECT_EQ(mainCallback->calls.size(), 2u);
        EXPECT_EQ(sameOrigin->calls.size(), 1u);
        sub = ad = nullptr;
    });
}

// 100,000 calls with random commands, parameters and callbacks from a page's own script: every call is answered
// (a result object or a thrown error with one of the known texts), and the renderer survives them.
TEST_F(Page, ASeededFuzzOfPageCallsIsAnsweredCallByCall)
{
    // No client answers here: the calls that go to it end at once as unanswered.
    const int32_t bound = g_replyTimeoutMs;
    g_replyTimeoutMs = 0;
    onRenderer([&] {
        clientbridge::registerHandlers();
        const char* script = R"JS(
var seed = 20261215;
function rnd(n) { seed = (seed * 16807) % 2147483647; return seed % n; }
var names = ['talvo.audio.setmicvolume', 'TALVO.INNER.GETSCREENINFO', 'talvo.event.mic.onusermove',
             'talvo.inner.registermenuitem', 'talvo.inner.setvisible', 'talvo.inner.rundevtools',
             'talvo.inner.cefwindowscall', 'talvo.inner.hidewindow', 'talvo.no.such', '', ' talvo.log.print',
             'talvo.event.inner.menucommand', '\u4e2d\ud800'];
function anyValue(depth) {
  switch (rnd(depth > 2 ? 9 : 12)) {
    case 0: return rnd(100000) - 50000;
    case 1: return rnd(1000) / 7;
    case 2: return names[rnd(names.length)];
    case 3: return rnd(2) == 0;
    case 4: return null;
    case 5: return undefined;
    case 6: return 4294967296 * rnd(3) - 1;
    case 7: return function () { return 1; };
    case 8: return NaN;
    case 9: var o = {}; for (var i = rnd(5); i > 0; i--) o[['menuid','name','enable','visible','isrun','fun','args','volume'][rnd(8)]] = anyValue(depth + 1); return o;
    case 10: var a = []; for (var j = rnd(4); j > 0; j--) a.push(anyValue(depth + 1)); return a;
    default: return { get menuid() { throw new Error('getter'); }, name: 'x' };
  }
}
var answered = 0, thrown = 0, results = 0, odd = [];
var known = /^(Invalid arguments; |need object parameter$|NULL parameterval$)/;
function fuzz(calls) {
for (var n = 0; n < calls; n++) {
  var request = {};
  var shape = rnd(10);
  if (shape != 0) request.command = rnd(3) == 0 ? [1, 2, 5, 201, 304, 317, 318, 321, 3458, 5002, 1000, 99999][rnd(12)] : anyValue(0);
  if (rnd(2)) request.parameters = anyValue(0);
  if (rnd(3) == 0) request.onCallbackDo = rnd(4) ? function () {} : anyValue(1);
  if (rnd(4) == 0) request.onCallbackFailure = rnd(4) ? function () {} : anyValue(1);
  var args = shape == 1 ? [] : shape == 2 ? [request, request] : shape == 3 ? [anyValue(0)] : [request];
  try {
    var r = dataRequest.apply(null, args);
    // Every answer carries `ret` but the screen size's, which has only its two members.
    if (r && (typeof r.ret == 'number' || typeof r.screenheith == 'number')) { results++; answered++; }
    else if (odd.length < 5) odd.push('no result for ' + JSON.stringify(request));
  } catch (e) {
    if (known.test(e.message)) { thrown++; answered++; }
    else if (odd.length < 5) odd.push('unknown error ' + e.message);
  }
}
}
)JS";
        // The calls go in scripts of 10,000: the engine stops a script that runs for over 30 s, which all 100,000
        // in one script may on a loaded machine.
        const char* last = R"JS(
// Parameters that refer to themselves many times are sent on cut short, not walked for ever.
var cyc = {volume: 1}; cyc.a = cyc; cyc.b = cyc; cyc.c = [cyc, cyc, cyc];
var rc = dataRequest({command: 'talvo.audio.setmicvolume', parameters: cyc});
answered + ' ' + (results > 1000) + ' ' + (thrown > 1000) + ' ' + typeof rc.ret + ' ' + odd.join('; ');
)JS";
        CefRefPtr<CefV8Value> out;
        CefRefPtr<CefV8Exception> error;
        ASSERT_TRUE(context->Eval(script, out, error)) << (error ? error->GetMessage().ToString() : "");
        for (int part = 0; part < 10; ++part)
            ASSERT_TRUE(context->Eval("fuzz(10000)", out, error)) << (error ? error->GetMessage().ToString() : "");
        ASSERT_TRUE(context->Eval(last, out, error)) << (error ? error->GetMessage().ToString() : "");
        EXPECT_EQ(out->GetStringValue().ToString(), "100000 true true number ");
    });
    g_replyTimeoutMs = bound;
}

// A client command's parameters go to the client as JSON text of at most 256 KiB: a call whose text would be
// larger is answered "inner error" without being sent, one just below the bound is sent. ("tag" holds N
// characters: the text is "parameters":{"tag":"..."} with the characters, 23 + N bytes.)
TEST_F(Page, ParametersOver256KiBAreNotSent)
{
    const int32_t bound = g_replyTimeoutMs;
    g_replyTimeoutMs = 0; // no client answers here: a sent call ends at once as unanswered
    struct Case
    {
        size_t characters;
        bool sent;
        const char* answer;
    };
    // Over 2 Mi characters a page string is refused before anything else looks at it.
    const Case cases[] = {{1000, true, "inner error"},
                          {262144 - 23, true, "inner error"},
                          {262144 - 22, false, "inner error"},
                          {3u << 20, false, "parameter too long"}};
    onRenderer([&] {
        clientbridge::registerHandlers();
        for (const Case& c : cases)
        {
            const size_t before = browser->sent.size();
            CefRefPtr<CefV8Value> out;
            CefRefPtr<CefV8Exception> error;
            const std::string script = "var r = dataRequest({command: 'talvo.audio.setmicvolume', parameters: {tag: "
                                       "new Array(" + std::to_string(c.characters + 1) + ").join('x')}}); r.errorstr";
            ASSERT_TRUE(context->Eval(script, out, error)) << (error ? error->GetMessage().ToString() : "");
            EXPECT_EQ(fakev8::dump(out), "s\"" + std::string(c.answer) + "\"") << c.characters;
            EXPECT_EQ(browser->sent.size() - before, c.sent ? 1u : 0u) << c.characters << " characters";
        }
    });
    g_replyTimeoutMs = bound;
}
