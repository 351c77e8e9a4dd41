// "talvo.http.", "talvo.websocket." and "talvo.log.": an HTTP request handed to the client (the host makes
// none itself), the two websocket answers the host gives at once (it runs no websocket server), and the page
// log, whose body also serves "talvo.inner.log".
#include "clientcommandrows.h"
#include "hostglobals.h"
#include "pagelog.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

const Row kRows[] = {
    plain(3670, {S("type"), S("url"), B("cached"), I("cachedpolicy")}), // startrequest
};

CefRefPtr<CefV8Value> member(const commandutil::Call& call, const char* name)
{
    CefRefPtr<CefV8Value> value = call.parameters ? call.parameters->GetValue(name) : nullptr;
    return value ? value : CefV8Value::CreateUndefined();
}

// "talvo.websocket.startserver": no server is started; the answer always says so (once there are
// parameters).
void startServer(commandutil::Call& call)
{
    if (!requireParameters(call))
        return;
    CefRefPtr<CefV8Value> object = commandutil::makeObject(call.context);
    object->SetValue("realport", CefV8Value::CreateInt(-1), V8_PROPERTY_ATTRIBUTE_NONE);
    object->SetValue("ret", CefV8Value::CreateInt(-1), V8_PROPERTY_ATTRIBUTE_NONE);
    *call.result = object;
}

// "talvo.websocket.stopserver": nothing to stop; always a success.
void stopServer(commandutil::Call& call)
{
    *call.result = commandutil::makeResult(call.context, 0);
}

// "talvo.inner.log" and "talvo.log.print": one line of the page's category ("JavaScript" when it gives none).
// While logging is off the result stays unset, which answers "inner error".
void logBody(commandutil::Call& call)
{
    if (g_logMode == 0)
        return;
    if (!requireParameters(call, "NULL parameterval"))
        return;
    const std::wstring text = member(call, "log")->GetStringValue().ToWString();
    std::wstring type = member(call, "type")->GetStringValue().ToWString();
    if (type.empty())
        type = L"JavaScript";
    PageLog::instance().write(type, text);
    *call.result = commandutil::makeResult(call.context, 0);
}
} // namespace

extern const Family kHttpCommands = {kRows, std::size(kRows)};

std::vector<std::pair<int, commandutil::CommandBody>> ownBodies()
{
    return {{3890, startServer}, {3891, stopServer}, {3999, logBody}, {210, logBody}};
}
} // namespace clientcommands
