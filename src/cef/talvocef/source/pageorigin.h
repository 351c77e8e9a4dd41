// Which frames may use the page API. `sendCommand` and `dataRequest` answer a frame only when its URL's origin
// is the origin of a URL the client gave for the frame's task (the task's page, or a page the client navigated
// it to; for a file page, a file in the same folder), or when it is a file under the host's install folder; any
// other frame (an advertisement in a sub-frame, a site the page navigated to) gets "invalid command". The
// browser side knows the client's URLs; it hands the origins to the renderer side in the process message
// kMessageName before a page of the browser runs, so the check works in the renderer process as well.
#pragma once

#include "include/cef_process_message.h"
#include "include/cef_v8.h"

#include <string>
#include <vector>

namespace pageorigin
{
const char* const kMessageName = "talvo.pageOrigins";

// Every URL is read as the browser reads it (include/cef_url.h), so the gate judges the address the page was
// really loaded from. "scheme://host[:port]" in lower case without a default port, for http and https;
// "file:///" followed by the file's folder ("file:///c:/app/pages") for a file URL of a drive path: file pages
// are one site per folder, never all one "file://"; empty for anything else (about:, data:, javascript:, custom
// schemes, shares), which no task can allow.
std::wstring originOf(const std::wstring& url);

// Whether a page at `callerUrl` may send its browser to `url`, and the URL as the browser will read it: http and
// https addresses with a host, and file URLs only from a page that is itself a file under the install folder.
bool loadableUrl(const std::wstring& url, const std::wstring& callerUrl, std::wstring& canonical);

// Browser side (UI thread): the client gave `url` for task `clientId`; the task's pages may use its origin.
void allowForTask(int clientId, const std::wstring& url);
void forgetTask(int clientId);
// The message that tells the renderer side the origins of task `clientId`'s browser.
CefRefPtr<CefProcessMessage> originsMessage(int clientId);

// Renderer side: takes the origins from that message for the browser it came for.
bool takeOrigins(int browserId, CefRefPtr<CefProcessMessage> message);
void setBrowserOrigins(int browserId, const std::vector<std::wstring>& origins);
void forgetBrowser(int browserId);

// Whether a frame of this browser at this URL, or the frame of this context, may use the API.
bool urlAllowed(int browserId, const std::wstring& url);
bool contextAllowed(CefRefPtr<CefV8Context> context);
// Whether the URL is a file URL of a file under the host's install folder.
bool fileUnderInstallFolder(const std::wstring& url);
} // namespace pageorigin
