#include "clientbridge.h"

#include "commandtable.h"
#include "commandutil.h"
#include "hostglobals.h"
#include "jsbridge.h"
#include "msghandlerregistry.h"

#include "include/cef_task.h"

#include "axhosttaskmgr.h"
#include "clientcommandrows.h"
#include "logline.h"
#include "talvohostmodulemgr.h"
#include "windowmgr.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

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
    {
        // A string deeper in the parameters that alone is over the text's size ends the text here: the call is
        // refused for its size without the string being converted.
        const CefString text = v->GetStringValue();
        if (text.length() > kMaxText)
            out.append(kMaxText + 1 - std::min(out.size(), kMaxText + 1), ' ');
        else
            appendQuoted(out, text.ToString());
    }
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

// ---- the waiting side (where pages run) ------------------------------------------------------------------------

// The calls whose script thread waits for the client, by their sequence number in this process.
struct Waiting
{
    bool settled = false;
    CefRefPtr<CefListValue> list; // null: no answer
};
std::mutex g_waitLock;
std::condition_variable g_waitChanged;
std::map<uint32_t, Waiting*> g_waiting;
uint32_t g_lastSeq = 0;

// The answer to call `seq` (null: there is none); an answer for a call no longer waiting is dropped.
void settle(uint32_t seq, CefRefPtr<CefListValue> list)
{
    std::lock_guard<std::mutex> hold(g_waitLock);
    auto it = g_waiting.find(seq);
    if (it == g_waiting.end())
        return;
    it->second->settled = true;
    it->second->list = list;
    g_waitChanged.notify_all();
}

// A renderer sub-process takes the answer off its channel: its renderer thread is the one waiting.
bool takeReply(const CefString& name, CefRefPtr<CefListValue> arguments)
{
    if (name.ToString() != kReplyMessage || !arguments)
        return false;
    settle((uint32_t)arguments->GetInt(0),
           arguments->GetType(1) == VTYPE_LIST ? arguments->GetList(1) : CefRefPtr<CefListValue>());
    return true;
}

// ---- the client's side (the browser process's UI thread) -----------------------------------------------------------

// A call sent to a client, by the sequence number the client sees: where its answer goes.
struct Outgoing
{
    uint32_t seq;                  // the call's number where it waits
    CefRefPtr<CefBrowser> replyTo; // the browser whose renderer sub-process waits; null: this process
    int32_t clientId;
    ULONGLONG sent;
};
std::map<uint32_t, Outgoing>& outgoing()
{
    static std::map<uint32_t, Outgoing>* calls = new std::map<uint32_t, Outgoing>;
    return *calls;
}
uint32_t g_lastClientSeq = 0;

void answer(uint32_t seq, CefRefPtr<CefBrowser> replyTo, CefRefPtr<CefListValue> list)
{
    if (!list)
        TALVO_PAGE_LOG_IN("CEF", "clientbridge::answer") << "a page's call ends unanswered: no client takes it";
    if (!replyTo)
    {
        settle(seq, list);
        return;
    }
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kReplyMessage);
    message->GetArgumentList()->SetInt(0, (int)seq);
    if (list)
        message->GetArgumentList()->SetList(1, list);
    replyTo->SendProcessMessage(PID_RENDERER, message);
}

// Sends call `seq` of the page in browser `browserId` to the client of its task: {"id": ID, "seq": N, BODY}.
// Without a task or a client, or when the send fails, the call is answered with nothing at once.
void sendCall(int browserId, const std::wstring& name, int id, uint32_t seq, const std::string& body,
              CefRefPtr<CefBrowser> replyTo)
{
    RootWindow* container = WindowMgr::getInstance()->getRootWindowByBrowserId(browserId);
    ZuAxHostTaskMgr* taskMgr = TalvoHostModuleMgr::getInstance()->taskMgr();
    if (!container || !taskMgr)
    {
        answer(seq, replyTo, nullptr);
        return;
    }
    // Calls whose waiting side has long given up (the client never answered) are forgotten.
    const ULONGLONG now = GetTickCount64();
    auto& calls = outgoing();
    for (auto it = calls.begin(); it != calls.end();)
        it = now - it->second.sent > 2ull * (ULONGLONG)g_replyTimeoutMs + 1000 ? calls.erase(it) : std::next(it);
    uint32_t clientSeq = ++g_lastClientSeq;
    if (clientSeq == 0)
        clientSeq = ++g_lastClientSeq;
    calls[clientSeq] = Outgoing{seq, replyTo, container->id(), now};
    const std::string call = "{\"id\":" + std::to_string(id) + ",\"seq\":" + std::to_string(clientSeq) + "," +
                             body + "}";
    // A call that cannot reach the client (no link, or a client taken as gone) is answered with nothing at once.
    if (!taskMgr->sendJsonCmd(container->id(), name, CefString(call).ToWString(), MessageKind::Call) &&
        calls.erase(clientSeq) != 0)
        answer(seq, replyTo, nullptr);
}

// The handler under (id, 10100): the call goes to the client and the script thread waits for its answer.
void forward(MsgHandlerArgs* args, void*)
{
    const commandutil::Call* call = commandutil::currentCall();
    if (!call || !args)
        return; // not a page's call: nothing to send, no answer
    CefRefPtr<CefBrowser> browser = call->context ? call->context->GetBrowser() : nullptr;
    const CommandTableRow* row = commandutil::findCommandRow(call->id);
    const std::wstring name = row ? std::wstring(row->name) : std::to_wstring(call->id);
    std::string body;
    if (commandutil::isEventId(call->id) && args->args)
        body = "\"subscribe\":true,\"browser\":" + std::to_string(args->args->GetInt(2)) +
               ",\"context\":" + std::to_string(args->args->GetInt(3));
    else
    {
        body = "\"parameters\":";
        appendValue(body, call->parameters, 0);
        if (body.size() > kMaxText)
        {
            TALVO_PAGE_LOG_IN("CEF", "clientbridge::forward")
                << "refused " << name << ": parameters over " << (unsigned)kMaxText << " bytes";
            return; // the common ending answers "inner error"
        }
    }

    Waiting waiting;
    uint32_t seq;
    {
        std::lock_guard<std::mutex> hold(g_waitLock);
        seq = ++g_lastSeq;
        if (seq == 0)
            seq = ++g_lastSeq;
        g_waiting[seq] = &waiting;
    }
    const int browserId = browser ? browser->GetIdentifier() : -1;
    bool sent = false;
    if (CefCurrentlyOn(TID_UI))
    {
        sendCall(browserId, name, call->id, seq, body, nullptr);
        sent = true;
    }
    else if (CefPostTask(TID_UI, CefCreateClosureTask([browserId, name, id = call->id, seq, body] {
                             sendCall(browserId, name, id, seq, body, nullptr);
                         })))
        sent = true;
    else if (browser)
    {
        CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kCallMessage);
        CefRefPtr<CefListValue> items = message->GetArgumentList();
        items->SetString(0, name);
        items->SetInt(1, call->id);
        items->SetInt(2, (int)seq);
        items->SetString(3, body);
        sent = browser->SendProcessMessage(PID_BROWSER, message);
    }
    CefRefPtr<CefListValue> list;
    {
        std::unique_lock<std::mutex> hold(g_waitLock);
        if (sent)
            g_waitChanged.wait_for(hold, std::chrono::milliseconds(g_replyTimeoutMs),
                                   [&waiting] { return waiting.settled; });
        g_waiting.erase(seq);
        list = waiting.list;
    }
    if (!waiting.settled)
        TALVO_PAGE_LOG_IN("CEF", "clientbridge::forward") << "no answer from the client to " << name;
    else if (list && !clientcommands::replyFits(call->id, list))
        TALVO_PAGE_LOG_IN("CEF", "clientbridge::forward") << "malformed answer from the client to " << name;
    else if (list)
        args->result = list;
}
} // namespace

void registerHandlers()
{
    cef_set_renderer_message_filter(takeReply);
    CefRefPtr<MsgHandlerRegistry> registry = MsgHandlerRegistry::getInstance();
    for (size_t i = 0; i < g_commandTableSize; ++i)
    {
        const int id = g_commandTable[i].id;
        if (commandutil::isEventId(id) || (id >= 3001 && id <= 3999))
            registry->registerHandler(id, commandutil::kClientCommand, forward, true);
    }
}

bool replyFromClient(int32_t clientId, const std::wstring& seq, const std::wstring& listJson)
{
    if (seq.empty() || seq.size() > 10 || seq.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    const unsigned long long number = std::stoull(seq);
    auto& calls = outgoing();
    auto it = calls.find((uint32_t)number);
    if (number > 0xFFFFFFFFull || it == calls.end() || it->second.clientId != clientId)
        return false;
    Outgoing call = it->second;
    calls.erase(it);
    // A list that is no JSON array is an answer without entries: the call ends now, and holds no result.
    CefRefPtr<CefListValue> list = listFromJson(listJson);
    answer(call.seq, call.replyTo, list ? list : CefListValue::Create());
    return true;
}

void clientGone(int32_t clientId)
{
    auto& calls = outgoing();
    for (auto it = calls.begin(); it != calls.end();)
    {
        if (clientId != 0 && it->second.clientId != clientId)
        {
            ++it;
            continue;
        }
        answer(it->second.seq, it->second.replyTo, nullptr);
        it = calls.erase(it);
    }
}

CefRefPtr<CefListValue> listFromJson(const std::wstring& text)
{
    CefRefPtr<CefValue> value = CefParseJSON(text, JSON_PARSER_RFC);
    if (!value || value->GetType() != VTYPE_LIST)
        return nullptr;
    return value->GetList();
}

bool fireFromClient(int32_t clientId, const std::wstring& event, const std::wstring& listJson, int failed)
{
    // Only the pages of the client's own task hear it.
    RootWindow* container = WindowMgr::getInstance()->getRootWindow(clientId, false);
    return fireToPages(container ? container->getBrowser() : nullptr, event, listJson, failed);
}

bool fireToPages(CefRefPtr<CefBrowser> browser, const std::wstring& event, const std::wstring& listJson, int failed)
{
    if (!browser)
        return false;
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
    // Where the pages run in this process, the listener registry delivers; otherwise the task's renderer gets
    // the event for its own pages.
    if (CefPostTask(TID_RENDERER, CefCreateClosureTask([] {})))
    {
        MsgHandlerRegistry::getInstance()->getEventListeners()->fire(id, failed, list, browser->GetIdentifier());
        return true;
    }
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kEventMessage);
    message->GetArgumentList()->SetInt(0, id);
    message->GetArgumentList()->SetInt(1, failed);
    message->GetArgumentList()->SetList(2, list);
    browser->SendProcessMessage(PID_RENDERER, message);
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
    if (!browser || !message)
        return false;
    const std::string name = message->GetName().ToString();
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (name == kToClientMessage)
        commandutil::sendCommandToClient(browser->GetIdentifier(), args->GetString(0).ToWString(),
                                         args->GetString(1).ToWString());
    else if (name == kCallMessage)
    {
        // The body was written by the page's renderer; it goes to the client as the members of one object.
        std::string body = args->GetString(3).ToString();
        if (body.size() > kMaxText + 64)
            body.clear();
        if (body.empty())
            answer((uint32_t)args->GetInt(2), browser, nullptr);
        else
            sendCall(browser->GetIdentifier(), args->GetString(0).ToWString(), args->GetInt(1),
                     (uint32_t)args->GetInt(2), body, browser);
    }
    else
        return false;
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
