// jsbridge_bench: what the page API costs a page, on the renderer thread of the script engine: dataRequest
// calls answered at once (a client command whose handler answers in process) against a bare native function
// bound into the same engine, called the same way from the same loop; and client events per second from the
// client's JSON text to the page's callback (parse, fire, delivery on the renderer thread, conversion, call).
// Then the same through the host program (talvohost with the CEF stand-in) and a client of this program: a
// page's loop of client-answered commands (page -> host -> client -> reply -> page, one round trip each) side by
// side with its loop of bare dataRequest calls the host answers itself.
#include "clientbridge.h"
#include "clientmessages.h"
#include "commandutil.h"
#include "fakev8/fakev8.h"
#include "include/cef_task.h"
#include "include/cef_testing.h"
#include "talvotest/benchclock.h"
#include "hostprocess.h"
#include "jsbridge.h"
#include "msghandlerregistry.h"
#include "pageorigin.h"
#include "sdkpipeclient.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
const int kCalls = 50000;
const int kEvents = 20000;
const int kClientCalls = 2000, kHostCalls = 20000;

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
std::wstring windowsPath(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return L"Z:" + path;
}

// A page that, on the client's event [n, m], calls a client-answered command n times and a command the host
// answers m times, and then says "done".
std::wstring loopPage()
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + "jsbridge_bench.html";
    std::ofstream(path, std::ios::binary)
        << "<html><head><title>Bench</title></head><body><script>\n"
           "dataRequest({command: 'talvo.event.mic.onusermove', onCallbackDo: function (o) {\n"
           "  var ok = 0;\n"
           "  for (var i = 0; i < o.uid; i++) if (dataRequest({command: 'talvo.user.getuserinfo'}).ret === 0) ok++;\n"
           "  for (var j = 0; j < o.afteruid; j++) if (typeof dataRequest({command: 'talvo.inner.getscreeninfo'}).screenheith === 'number') ok++;\n"
           "  external.sendCommand('done', '' + ok);\n"
           "}});\n"
           "external.sendCommand('ready', '');\n"
           "</script></body></html>";
    std::wstring url = L"file:///" + std::wstring(path.begin(), path.end());
    std::replace(url.begin(), url.end(), L'\\', L'/');
    return url;
}

// Waits for the page's command NAME (a JSON message 113 for client 1); false when the host fell silent.
bool awaitPage(SdkPipeClient& pipe, const std::string& name, std::string& argument)
{
    TransferFrame f;
    const std::string cmd = "\"Cmd\":\"" + name + "\"";
    while (pipe.receive(120000, f))
    {
        const size_t at = f.data.find(cmd);
        if (f.type != 101 || at == std::string::npos)
            continue;
        const size_t open = f.data.find("[\"", at), close = f.data.find("\"]", at);
        argument = open != std::string::npos && close != std::string::npos ? f.data.substr(open + 2, close - open - 2) : "";
        return true;
    }
    return false;
}

// Milliseconds for the page's loop of `client` client-answered and `host` host-answered calls; -1 on failure.
double pageLoop(SdkPipeClient& pipe, int client, int host)
{
    const std::string fire = "{\"Cmd\":\"fireEvent\",\"Args\":[\"talvo.event.mic.onusermove\",\"[" +
                             std::to_string(client) + "," + std::to_string(host) + "]\"]}";
    const double t0 = talvotest::benchMs();
    std::string answered;
    if (!pipe.sendFrame(101, ClientMsg::frame(1, 113, ClientMsg::Writer().text(std::string("\0\0", 2) + fire).bytes())) ||
        !awaitPage(pipe, "done", answered))
        return -1;
    const double took = talvotest::benchMs() - t0;
    if (answered != std::to_string(client + host))
    {
        printf("  the page's loop answered %s of %d calls right\n", answered.c_str(), client + host);
        return -1;
    }
    return took;
}

// The two loops through the host, in microseconds per call.
bool throughTheHost(double& clientAnswered, double& hostAnswered)
{
    SetEnvironmentVariableW(L"APPLICATION_ROOT_PATH", windowsPath(TALVO_SDK_DIR).c_str());
    HostProcess host;
    SdkPipeClient pipe;
    if (!host.start(windowsPath(TALVO_HOST_EXE), L"-singleprocess") ||
        !pipe.connect(host.pid(), host.token(), 120000, host.handle()))
    {
        printf("  cannot start the host: %s%s\n", host.error().c_str(), pipe.error().c_str());
        return false;
    }
    pipe.answers().set("talvo.user.getuserinfo", "[0,1,2,3,\"name\",5,6,\"sign\",true,9,10,11]");
    pipe.answers().setMode(ClientAnswers::Mode::Answer, false);
    ClientMsg::Writer task;
    task.u32(0).u32(0).u32(0).wtext(loopPage()).wtext(L"0|0|320|240").wtext(L"");
    std::string ignored;
    bool ok = pipe.sendFrame(101, ClientMsg::frame(1, 1)) && pipe.sendFrame(101, ClientMsg::frame(1, 102, task.bytes())) &&
              awaitPage(pipe, "ready", ignored) && pageLoop(pipe, 200, 2000) > 0; // warm up
    const double c = ok ? pageLoop(pipe, kClientCalls, 0) : -1, h = ok ? pageLoop(pipe, 0, kHostCalls) : -1;
    pipe.sendExit(0);
    DWORD code = 0;
    if (!host.waitExit(60000, code))
        host.terminate();
    if (c <= 0 || h <= 0)
        return false;
    clientAnswered = c * 1000.0 / kClientCalls;
    hostAnswered = h * 1000.0 / kHostCalls;
    return true;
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
    double clientAnswered = 0, hostAnswered = 0;
    const bool hostRan = throughTheHost(clientAnswered, hostAnswered);
    printf("jsbridge_bench: a page's calls through the host and a client (%d and %d calls)\n", kClientCalls, kHostCalls);
    if (hostRan)
    {
        printf("  client-answered command:        %10.1f us a call (page -> host -> client -> reply -> page)\n",
               clientAnswered);
        printf("  bare dataRequest (host answers):%10.1f us a call\n", hostAnswered);
        printf("  the client's round trip costs:  %10.1f x a bare dataRequest\n", clientAnswered / hostAnswered);
    }
    return bridge > 0 && bare > 0 && delivered == kEvents && hostRan ? 0 : 1;
}
