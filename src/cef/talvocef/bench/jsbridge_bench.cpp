// jsbridge_bench: what the page API costs a page, on the renderer thread of the script engine: dataRequest
// calls answered at once (a client command whose handler answers in process) against a bare native function
// bound into the same engine, called the same way from the same loop; and client events per second from the
// client's JSON text to the page's callback (parse, fire, delivery on the renderer thread, conversion, call).
#include "clientbridge.h"
#include "commandutil.h"
#include "fakev8/fakev8.h"
#include "include/cef_task.h"
#include "include/cef_testing.h"
#include "talvotest/benchclock.h"
#include "jsbridge.h"
#include "msghandlerregistry.h"
#include "pageorigin.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
const int kCalls = 50000;
const int kEvents = 20000;

void answerAtOnce(MsgHandlerArgs* args, void*)
{
    args->result = CefListValue::Create();
    args->result->SetInt(0, 0);
}

struct Bare : public CefV8Handler
{
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&, CefRefPtr<CefV8Value>& retval,
                 CefString&) override
    {
        retval = CefV8Value::CreateInt(0);
        return true;
    }
    IMPLEMENT_REFCOUNTING(Bare);
};

// Runs the loop calling `call` with the same request object literal; milliseconds, or -1 when it failed.
double timeLoop(CefRefPtr<CefV8Context> page, const std::string& call)
{
    std::string code = "var ok = 0; for (var i = 0; i < " + std::to_string(kCalls) + "; i++) { var r = " + call +
                       "({command: 'talvo.audio.setmicvolume', parameters: {volume: i}}); if (r === 0 || r.ret === 0) ok++; } ok";
    CefRefPtr<CefV8Value> out;
    CefRefPtr<CefV8Exception> error;
    double t0 = talvotest::benchMs();
    bool ran = page->Eval(code, out, error);
    double took = talvotest::benchMs() - t0;
    if (!ran || out->GetIntValue() != kCalls)
    {
        printf("  the %s loop failed: %s\n", call.c_str(), error ? error->GetMessage().ToString().c_str() : "wrong answers");
        return -1;
    }
    return took;
}
} // namespace

int main()
{
    CefRefPtr<CefV8Context> page;
    CefRefPtr<fakev8::Browser> browser;
    double bridge = -1, bare = -1;
    pageorigin::setBrowserOrigins(1, {L"http://127.0.0.1"});
    MsgHandlerRegistry::getInstance()->registerHandler(3458, commandutil::kClientCommand, answerAtOnce, true);
    fakev8::onRenderer([&] {
        browser = new fakev8::Browser(1);
        page = fakev8::page(browser.get(), "http://127.0.0.1/bench.html");
        JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, page);
        page->Enter();
        page->GetGlobal()->SetValue("bare", CefV8Value::CreateFunction("bare", new Bare), V8_PROPERTY_ATTRIBUTE_NONE);
        page->Exit();
        timeLoop(page, "bare"); // warm up
        bridge = timeLoop(page, "dataRequest");
        bare = timeLoop(page, "bare");
        CefRefPtr<CefV8Value> out;
        CefRefPtr<CefV8Exception> error;
        page->Eval("var events = 0; dataRequest({command: 'talvo.event.mic.onusermove', onCallbackDo: function (o) {"
                   " if (o.uid === 100 && o.afteruid === 4294967295) events++; }});",
                   out, error);
    });
    // Client events: the client's JSON text to the page's callback.
    double t0 = talvotest::benchMs();
    for (int i = 0; i < kEvents; ++i)
        clientbridge::fireToPages(browser.get(), L"5002", L"[100,4294967295.0]", 0);
    CefTestFlushThread(TID_RENDERER);
    double eventsTook = talvotest::benchMs() - t0;
    int delivered = 0;
    fakev8::onRenderer([&] {
        CefRefPtr<CefV8Value> out;
        CefRefPtr<CefV8Exception> error;
        if (page->Eval("events", out, error))
            delivered = out->GetIntValue();
        JsBridge::getInstance()->onContextReleased(page);
        page = nullptr;
    });

    printf("jsbridge_bench: page calls on the renderer thread (%d calls each)\n", kCalls);
    if (bridge > 0 && bare > 0)
    {
        printf("  dataRequest, answered at once:  %10.0f calls/s\n", kCalls * 1000.0 / bridge);
        printf("  bare native function:           %10.0f calls/s\n", kCalls * 1000.0 / bare);
        printf("  dataRequest costs:              %10.1f x a bare call  (goal: at most 5 x)\n", bridge / bare);
    }
    printf("  client events to page callbacks:%10.0f events/s (%d of %d delivered)\n",
           delivered * 1000.0 / eventsTook, delivered, kEvents);
    return bridge > 0 && bare > 0 && delivered == kEvents ? 0 : 1;
}
