// The response filter road of the stand-in's network (cef_network.cpp).
#pragma once

#include "include/cef_request.h"

#include <string>

namespace cefstandin
{
// Feeds body through the filter in the configured chunks and replaces it with what the filter handed on.
// False (body unchanged) when the filter fails or stops making progress.
bool filterResponse(CefRefPtr<CefResponseFilter> filter, std::string& body);
} // namespace cefstandin
