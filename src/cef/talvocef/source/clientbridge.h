// The road between pages and the client for client commands and events, which the host itself does not
// serve: the handler under (id, 10100) for every client command and every event sends the page's call to the
// client of the page's window as a JSON command message {"Cmd": NAME, "Args": [TEXT]}, where TEXT is the JSON
// {"id": ID, "parameters": {...}} of a command, or {"id": ID, "subscribe": true, "browser": B, "context": C} of
// an event subscription, and answers {ret: 0} at once (-1 when the page's process cannot reach the client). The
// client answers and raises events with its own JSON command "fireEvent" and the arguments [EVENT, LIST] or
// [EVENT, LIST, FAILED]: EVENT is an event id or name (or 2001, the late reply), LIST the event's positional
// list as a JSON array (integers are ints, other numbers doubles); every page listening to EVENT gets it.
#pragma once

#include "include/cef_browser.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"

#include <string>

namespace clientbridge
{
// In a renderer sub-process there is no UI thread to hop to: what a page sends to the client goes to the browser
// process in this message [command, argument], and the client's events come to the renderer in kEventMessage
// [event id, failed, list] for the pages of the browser it arrives for.
const char* const kToClientMessage = "talvo.toClient";
const char* const kEventMessage = "talvo.clientEvent";

// Sends {"Cmd": command, "Args": [argument]} to the client of the browser's page, from any thread of any host
// process; false when it cannot go anywhere.
bool toClient(CefRefPtr<CefBrowser> browser, const std::wstring& command, const std::wstring& argument);
// Browser side: the two messages above; false for any other message.
bool onBrowserMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);
// Renderer side: kEventMessage delivered to the listening pages of the browser; false for any other message.
bool onRendererMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);

// Where pages run: registers the handler for every client command and event id that has none yet.
void registerHandlers();
// The command name for a fired event: the event's id or name; false when EVENT is no event or LIST no list.
bool fireFromClient(const std::wstring& event, const std::wstring& listJson, int failed);
// A JSON array as a positional list: whole numbers in int range are ints, other numbers doubles, then strings,
// bools, nested lists; null when the text is not a JSON array.
CefRefPtr<CefListValue> listFromJson(const std::wstring& text);
} // namespace clientbridge
