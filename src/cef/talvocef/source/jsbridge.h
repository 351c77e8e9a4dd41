// The renderer side of the page API: the extension that gives pages `external.sendCommand`, the window's
// `dataRequest` in every context, the numbering of page contexts, the callbacks pages leave with their event
// subscriptions, and the delivery of events and late replies to those callbacks. Renderer thread only.
#pragma once

#include "include/cef_browser.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"

#include <map>
#include <tuple>

// The callbacks of one subscription; destroying the record lets go of all three values.
struct JsCallbackRecord
{
    CefRefPtr<CefV8Value> command;
    CefRefPtr<CefV8Value> onCallbackDo;
    CefRefPtr<CefV8Value> onCallbackFailure;
};

class JsBridge : public CefBaseRefCounted
{
public:
    static CefRefPtr<JsBridge> getInstance();

    // The extension's code, which always replaces `external` with an object holding only `sendCommand`.
    static const char* const kExtensionCode;

    void registerExtension();
    // Puts a read-only, hidden, undeletable `dataRequest` on the context's global object.
    void onContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context);
    // Stores the record under (event, the context's browser, the context's number) and returns that number;
    // a record already there is replaced. Takes ownership of `record`.
    int addCallback(int eventId, CefRefPtr<CefV8Context> context, JsCallbackRecord* record);
    // Forgets the context: its number, its callbacks and its event listeners.
    void onContextReleased(CefRefPtr<CefV8Context> context);
    // Calls the page's success (failed == 0) or failure callback with the object made from `list`.
    void deliverReply(int eventId, int contextId, int browserId, int failed, CefRefPtr<CefListValue> list);
    // "dataRequst2RenderMessage": [id, context number, failure flag, list] for the browser it arrived for.
    void onDataRequestReply(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                            CefRefPtr<CefProcessMessage> message);

    // The number of the context, or 0 when it has none yet.
    int contextIdOf(CefRefPtr<CefV8Context> context);

    IMPLEMENT_REFCOUNTING(JsBridge);

private:
    JsBridge() = default;
    ~JsBridge() override;

    std::map<std::tuple<int, int, int>, JsCallbackRecord*> m_callbacks; // (event, browser, context)
    std::map<int, CefRefPtr<CefV8Context>> m_contexts;
    int m_counter = 0;
};
