// The response filter road of the stand-in's network (cef_network.cpp).
#pragma once

#include "include/cef_request.h"

#include <string>

namespace cefstandin
{
// Feeds body through the filter in the configured chunks and replaces it with what the filter handed on.
// False (body unchanged) when the filter fails or stops making progress.
bool filterResponse(CefRefPtr<CefResponseFilter> filter, std::string& body);
// A page's synchronous request (renderer side): an http(s) GET of `ref` read against the page's address, redirects
// followed. False when it is no web address or the request failed.
bool fetchForPage(const std::string& documentUrl, const std::string& ref, int& status, std::string& body);
} // namespace cefstandin
