/*
 * Checks what a page passes to two native functions and hands it, with the page's current context,
 * to commandutil. Each handler answers false for a name other than its own, which tells CEF the
 * call was not handled. A refusal in dataRequest returns true with the exception text set, since
 * CEF throws that text only for a handled call.
 */
#include "v8handlers.h"

#include "commandutil.h"

#include <string>

bool SendCommandHandler::Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                                 CefRefPtr<CefV8Value>&, CefString&)
{
    if (name != CefString(L"sendCommand"))
        return false;
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    // A call with no arguments counts as handled and does nothing; the page gets undefined, as
    // retval stays unset.
    if (!arguments.empty())
        commandutil::sendCommand(context, arguments);
    return true;
}

bool DataRequestHandler::Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                                 CefRefPtr<CefV8Value>& retval, CefString& exception)
{
    if (name != CefString(L"dataRequest"))
        return false;
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    const std::string prefix = "Invalid arguments; ";
    if (arguments.size() != 1 || !arguments[0] || !arguments[0]->IsObject())
    {
        exception = CefString(prefix + "expecting a single object");
        return true;
    }
    CefRefPtr<CefV8Value> request = arguments[0];
    CefRefPtr<CefV8Value> onDo, onFailure;
    for (const char* member : {"onCallbackDo", "onCallbackFailure"})
    {
        // A missing callback stays null and is accepted, but a member present with the value null
        // or undefined fails the function check.
        if (!request->HasValue(member))
            continue;
        CefRefPtr<CefV8Value> fn = request->GetValue(member);
        if (!fn || !fn->IsFunction())
        {
            exception = CefString(prefix + "object member '" + member + "' must have type function");
            return true;
        }
        (std::string(member) == "onCallbackDo" ? onDo : onFailure) = fn;
    }
    // Read after the callbacks, so that a bad command can also be reported through onFailure. 3001
    // passes, 3001.5 does not.
    CefRefPtr<CefV8Value> command = request->GetValue("command");
    if (!command || !(command->IsInt() || command->IsString()))
    {
        const std::string text =
            prefix + "object member '" + "command" + "' is required and must have type int or type string";
        exception = CefString(text);
        // The page's callback runs with (-1, text) before the same text is thrown.
        if (onFailure)
            onFailure->ExecuteFunction(nullptr, CefV8ValueList{CefV8Value::CreateInt(-1), CefV8Value::CreateString(text)});
        return true;
    }
    CefRefPtr<CefV8Value> parameters;
    if (request->HasValue("parameters"))
    {
        parameters = request->GetValue("parameters");
        if (!parameters || !parameters->IsObject())
        {
            exception = CefString(prefix + "object member '" + "parameters" +
                                  "' is not required and if exsits, it must have type object");
            return true;
        }
    }
    commandutil::doCommand(command, parameters, retval, exception, context, onDo, onFailure);
    return true;
}
