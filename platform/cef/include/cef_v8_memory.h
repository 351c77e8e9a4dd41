// Entering and leaving a context by hand, for contexts made outside the renderer (tests of the page API).
#pragma once

#include "include/cef_v8.h"

namespace cefstandin
{
void pushEnteredContext(CefRefPtr<CefV8Context> context);
bool popEnteredContext();
} // namespace cefstandin
