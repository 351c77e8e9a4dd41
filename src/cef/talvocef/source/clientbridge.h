// The road between pages and the client for client commands and events, which the host itself does not
// serve. The handler under (id, 10100) for every client command and every event subscription carries the
// page's call to the client of the page's task and waits, bounded, for the client's answer:
//
//   page script --dataRequest--> handler (script thread, waits) --{"Cmd": NAME, "Args": [CALL]}--> client
//   page script <--result list--- handler <---- {"Cmd": "reply", "Args": [SEQ, LIST]} ------------- client
//
// CALL is the JSON {"id": ID, "seq": SEQ, "parameters": {...}} of a command, or {"id": ID, "seq": SEQ,
// "subscribe": true, "browser": B, "context": C} of a subscription; SEQ (decimal text in the reply) names the
// call, LIST is the result list as a JSON array (whole numbers in int range are ints, other numbers doubles).
// Only the client of the page's task can answer a call. No client, no answer within [cfg] replytimeout ms, a
// late answer or one whose list lacks what the command's result reads leaves no result list, so the page gets
// {ret: -1, errorstr: "inner error"}.
//
// The answer is taken on the client link's thread (the UI thread) and handed to the waiting script thread
// directly in a single-process run; in a renderer sub-process it comes as kReplyMessage, taken off the
// channel before the blocked renderer thread's queue.
//
// The client raises events with its own JSON command "fireEvent" and the arguments [EVENT, LIST] or [EVENT,
// LIST, FAILED]: EVENT is an event id or name (or 2001, the late reply), LIST the event's positional list; the
// listening pages of the sending client's task get it, no other task's pages.
#pragma once

#include "include/cef_browser.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"

#include <cstdint>
#include <string>

namespace clientbridge
{
// In a renderer sub-process there is no UI thread to hop to: what a page sends to the client goes to the browser
// process in kToClientMessage [command, argument] (sendCommand) and kCallMessage [name, seq, call] (a call that
// waits; `call` is CALL without its closing brace and without "seq"), the answer comes back in kReplyMessage
// [seq, list] ([seq] alone: there is none), and the client's events come in kEventMessage [event id, failed,
// list] for the pages of the browser it arrives for.
const char* const kToClientMessage = "talvo.toClient";
const char* const kCallMessage = "talvo.clientCall";
const char* const kReplyMessage = "talvo.clientReply";
const char* const kEventMessage = "talvo.clientEvent";

// Sends {"Cmd": command, "Args": [argument]} to the client of the browser's page, from any thread of any host
// process; false when it cannot go anywhere.
bool toClient(CefRefPtr<CefBrowser> browser, const std::wstring& command, const std::wstring& argument);
// Browser side: kToClientMessage and kCallMessage; false for any other message.
bool onBrowserMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);
// Renderer side: kEventMessage delivered to the listening pages of the browser; false for any other message.
bool onRendererMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);

// Where pages run: registers the handler for every client command and event id that has none yet.
void registerHandlers();

// UI thread, from the client link: the client `clientId` answered call SEQ (decimal) with LIST (a JSON array).
// False when no call of that client waits for SEQ (unknown, late or another client's).
bool replyFromClient(int32_t clientId, const std::wstring& seq, const std::wstring& listJson);
// UI thread: the client of `clientId` is gone; its calls are answered with no result at once.
void clientGone(int32_t clientId);
// UI thread: the client `clientId` fired an event to its task's pages. False when EVENT is no event, LIST no
// list, or the client has no task with a page.
bool fireFromClient(int32_t clientId, const std::wstring& event, const std::wstring& listJson, int failed);
// The same for the pages of one browser.
bool fireToPages(CefRefPtr<CefBrowser> browser, const std::wstring& event, const std::wstring& listJson, int failed);
// A JSON array as a positional list: whole numbers in int range are ints, other numbers doubles, then strings,
// bools, nested lists; null when the text is not a JSON array.
CefRefPtr<CefListValue> listFromJson(const std::wstring& text);
} // namespace clientbridge
