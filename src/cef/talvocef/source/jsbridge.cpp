#include "jsbridge.h"

#include "ceftalvoutils.h"
#include "msghandlerregistry.h"
#include "v8handlers.h"

const char* const JsBridge::kExtensionCode =
    "var external; if (!external) { external = {}; } (function() { external = { sendCommand: function(command1, "
    "command2) { native function sendCommand(); return sendCommand(command1, command2); } }; })();";

CefRefPtr<JsBridge> JsBridge::getInstance()
{
    static CefRefPtr<JsBridge>* instance = new CefRefPtr<JsBridge>(new JsBridge);
    return *instance;
}

JsBridge::~JsBridge()
{
    for (auto& e : m_callbacks)
        delete e.second;
}

void JsBridge::registerExtension()
{
    CefRegisterExtension("v8/talvoapp", kExtensionCode, new SendCommandHandler);
}

void JsBridge::onContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context)
{
    if (!context)
        return;
    context->GetGlobal()->SetValue("dataRequest", CefV8Value::CreateFunction("dataRequest", new DataRequestHandler),
                                   V8_PROPERTY_ATTRIBUTE_READONLY | V8_PROPERTY_ATTRIBUTE_DONTENUM |
                                       V8_PROPERTY_ATTRIBUTE_DONTDELETE);
}

int JsBridge::contextIdOf(CefRefPtr<CefV8Context> context)
{
    for (auto& e : m_contexts)
        if (e.second->IsSame(context))
            return e.first;
    return 0;
}

int JsBridge::addCallback(int eventId, CefRefPtr<CefV8Context> context, JsCallbackRecord* record)
{
    int contextId = contextIdOf(context);
    if (contextId == 0)
    {
        contextId = ++m_counter;
        m_contexts[contextId] = context;
    }
    CefRefPtr<CefBrowser> browser = context->GetBrowser();
    const int browserId = browser ? browser->GetIdentifier() : -1;
    auto key = std::make_tuple(eventId, browserId, contextId);
    auto it = m_callbacks.find(key);
    if (it != m_callbacks.end())
    {
        delete it->second;
        it->second = record;
    }
    else
        m_callbacks[key] = record;
    return contextId;
}

void JsBridge::onContextReleased(CefRefPtr<CefV8Context> context)
{
    for (auto it = m_contexts.begin(); it != m_contexts.end();)
    {
        if (!it->second->IsSame(context))
        {
            ++it;
            continue;
        }
        const int contextId = it->first;
        it = m_contexts.erase(it);
        MsgHandlerRegistry::getInstance()->getEventListeners()->removeByHandle(contextId);
        for (auto c = m_callbacks.begin(); c != m_callbacks.end();)
        {
            if (std::get<2>(c->first) == contextId)
            {
                delete c->second;
                c = m_callbacks.erase(c);
            }
            else
                ++c;
        }
    }
}

void JsBridge::deliverReply(int eventId, int contextId, int browserId, int failed, CefRefPtr<CefListValue> list)
{
    auto record = m_callbacks.find(std::make_tuple(eventId, browserId, contextId));
    if (record == m_callbacks.end() || !record->second)
        return;
    auto found = m_contexts.find(contextId);
    if (found == m_contexts.end() || !found->second || !list)
        return;
    // Hold the record's values: the callback may subscribe again and so replace the record while it runs.
    JsCallbackRecord held = *record->second;
    CefRefPtr<CefV8Context> context = found->second;
    context->Enter();
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
    if (object && object->IsValid())
    {
        CefRefPtr<CefV8Value> target = object;
        int id = eventId, failure = failed, browser = browserId;
        CefTalvoUtils::ArguementList2V8Object(id, failure, list, target, browser);
        if (context->IsValid())
        {
            CefRefPtr<CefV8Value> callback = failed ? held.onCallbackFailure : held.onCallbackDo;
            if (callback)
                callback->ExecuteFunction(nullptr, CefV8ValueList{object});
        }
    }
    context->Exit();
}

void JsBridge::onDataRequestReply(CefRefPtr<CefBrowser> browser, CefProcessId, CefRefPtr<CefProcessMessage> message)
{
    if (!browser || !message)
        return;
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (!args || args->GetSize() < 4 || args->GetType(3) != VTYPE_LIST)
        return;
    deliverReply(args->GetInt(0), args->GetInt(1), browser->GetIdentifier(), args->GetInt(2), args->GetList(3));
}
