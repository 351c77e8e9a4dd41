#include "clientbridge.h"

#include "commandtable.h"
#include "commandutil.h"
#include "hostglobals.h"
#include "jsbridge.h"
#include "msghandlerregistry.h"

#include "include/cef_task.h"

#include <cmath>
#include <cstdio>

namespace clientbridge
{
namespace
{
void appendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            (out += '\\') += (char)c;
        else if (c < 0x20)
        {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
        else
            out += (char)c;
    }
    out += '"';
}

// A page's parameters as JSON, as JSON.stringify would write them (functions and undefined members left out).
// Nesting is cut at a depth no parameters object needs, and the text at a size no command needs, so an object
// that refers to itself many times cannot keep the renderer busy.
const size_t kMaxText = 256 * 1024;

void appendValue(std::string& out, CefRefPtr<CefV8Value> v, int depth)
{
    if (!v || v->IsUndefined() || v->IsNull() || v->IsFunction() || depth > 32 || out.size() > kMaxText)
        out += "null";
    else if (v->IsBool())
        out += v->GetBoolValue() ? "true" : "false";
    else if (v->IsInt())
        out += std::to_string(v->GetIntValue());
    else if (v->IsDouble())
    {
        double d = v->GetDoubleValue();
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", d);
        out += std::isfinite(d) ? buf : "null";
    }
    else if (v->IsString())
        appendQuoted(out, v->GetStringValue().ToString());
    else if (v->IsArray())
    {
        out += '[';
        for (int i = 0, n = v->GetArrayLength(); i < n && out.size() <= kMaxText; ++i)
        {
            if (i)
                out += ',';
            appendValue(out, v->GetValue(i), depth + 1);
        }
        out += ']';
    }
    else
    {
        std::vector<CefString> keys;
        v->GetKeys(keys);
        out += '{';
        bool first = true;
        for (const CefString& k : keys)
        {
            if (out.size() > kMaxText)
                break;
            CefRefPtr<CefV8Value> member = v->GetValue(k);
            if (!member || member->IsUndefined() || member->IsFunction())
                continue;
            if (!first)
                out += ',';
            first = false;
            appendQuoted(out, k.ToString());
            out += ':';
            appendValue(out, member, depth + 1);
        }
        out += '}';
    }
}

void forward(MsgHandlerArgs* args, void*)
{
    const commandutil::Call* call = commandutil::currentCall();
    if (!call || !args)
        return; // not a page's call: nothing to send, no answer
    CefRefPtr<CefBrowser> browser = call->context ? call->context->GetBrowser() : nullptr;
    const int browserId = browser ? browser->GetIdentifier() : -1;
    const CommandTableRow* row = commandutil::findCommandRow(call->id);
    std::string text = "{\"id\":" + std::to_string(call->id);
    if (commandutil::isEventId(call->id) && args->args)
        text += ",\"subscribe\":true,\"browser\":" + std::to_string(args->args->GetInt(2)) +
                ",\"context\":" + std::to_string(args->args->GetInt(3));
    else
    {
        text += ",\"parameters\":";
        appendValue(text, call->parameters, 0);
    }
    text += "}";
    (void)browserId;
    const bool reachable = toClient(browser, row ? std::wstring(row->name) : std::to_wstring(call->id),
                                    CefString(text).ToWString());
    args->result = CefListValue::Create();
    args->result->SetInt(0, reachable ? 0 : -1);
}
} // namespace

void registerHandlers()
{
    CefRefPtr<MsgHandlerRegistry> registry = MsgHandlerRegistry::getInstance();
    for (size_t i = 0; i < g_commandTableSize; ++i)
    {
        const int id = g_commandTable[i].id;
        if (commandutil::isEventId(id) || (id >= 3001 && id <= 3999))
            registry->registerHandler(id, commandutil::kClientCommand, forward, true);
    }
}

CefRefPtr<CefListValue> listFromJson(const std::wstring& text)
{
    CefRefPtr<CefValue> value = CefParseJSON(text, JSON_PARSER_RFC);
    if (!value || value->GetType() != VTYPE_LIST)
        return nullptr;
    return value->GetList();
}

bool fireFromClient(const std::wstring& event, const std::wstring& listJson, int failed)
{
    int id = -1;
    if (!event.empty() && event.find_first_not_of(L"0123456789") == std::wstring::npos && event.size() < 10)
        id = std::stoi(event);
    else
        id = commandutil::getCommandId(event);
    if (!(commandutil::isEventId(id) || id == 2001))
        return false;
    CefRefPtr<CefListValue> list = listFromJson(listJson);
    if (!list)
        return false;
    // Where the pages run in this process, the listener registry delivers; otherwise every open browser's
    // renderer gets the event for its own pages.
    if (CefPostTask(TID_RENDERER, CefCreateClosureTask([] {})))
    {
        MsgHandlerRegistry::getInstance()->getEventListeners()->fire(id, failed, list);
        return true;
    }
    for (CefRefPtr<CefBrowser> browser : g_openBrowsers)
    {
        CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kEventMessage);
        message->GetArgumentList()->SetInt(0, id);
        message->GetArgumentList()->SetInt(1, failed);
        message->GetArgumentList()->SetList(2, list->Copy());
        browser->SendProcessMessage(PID_RENDERER, message);
    }
    return true;
}

bool toClient(CefRefPtr<CefBrowser> browser, const std::wstring& command, const std::wstring& argument)
{
    const int browserId = browser ? browser->GetIdentifier() : -1;
    if (CefCurrentlyOn(TID_UI) || CefPostTask(TID_UI, CefCreateClosureTask([] {})))
    {
        commandutil::sendCommandToClient(browserId, command, argument);
        return true;
    }
    if (!browser)
        return false;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kToClientMessage);
    message->GetArgumentList()->SetString(0, command);
    message->GetArgumentList()->SetString(1, argument);
    return browser->SendProcessMessage(PID_BROWSER, message);
}

bool onBrowserMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message)
{
    if (!browser || !message || message->GetName().ToString() != kToClientMessage)
        return false;
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    commandutil::sendCommandToClient(browser->GetIdentifier(), args->GetString(0).ToWString(),
                                     args->GetString(1).ToWString());
    return true;
}

bool onRendererMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message)
{
    if (!browser || !message || message->GetName().ToString() != kEventMessage)
        return false;
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    const int id = args->GetInt(0), failed = args->GetInt(1), browserId = browser->GetIdentifier();
    CefRefPtr<CefListValue> list = args->GetList(2);
    if (!list || !(commandutil::isEventId(id) || id == 2001))
        return true;
    for (const JsEventListener& l : MsgHandlerRegistry::getInstance()->getEventListeners()->listeners(id))
        if (l.browserId == browserId)
            JsBridge::getInstance()->deliverReply(id, l.contextId, browserId, failed, list);
    return true;
}
} // namespace clientbridge
