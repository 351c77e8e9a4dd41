// What of a page address or a script may go into a log line: never a query string, a fragment, path
// parameters, user credentials, the body of a javascript: or data: URL or a script body, which can carry
// tickets and other secrets.
#pragma once

#include <string>

// The address without user credentials, with its query, fragment and path parameters replaced by "?***",
// "#***" and ";***"; a javascript: or data: URL, and one without an authority (an external protocol's
// "ms-foo:...", mailto:) but about: pages, keeps its scheme only.
std::wstring redactUrl(const std::wstring& url);
// A script stands in a log line as its length only: "<script, N chars>".
std::wstring scriptSummary(const std::wstring& code);
std::wstring scriptSummary(const std::string& code);
