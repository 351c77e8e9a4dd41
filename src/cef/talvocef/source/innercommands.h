// The inner commands of the page API that act in the host itself: on the page and its window
// (innerpagecommands), on the machine (innersystemcommands) and the subscriptions of the inner media commands
// (innermediacommands). Each file lists its bodies; clientcommands::innerBodies() gathers them.
#pragma once

#include "commandutil.h"

#include <utility>
#include <vector>

namespace innercommands
{
typedef std::vector<std::pair<int, commandutil::CommandBody>> Bodies;
Bodies pageBodies();
Bodies systemBodies();
Bodies mediaBodies();

// A member of the parameters object read by name, without presence or type test (undefined when unreadable).
CefRefPtr<CefV8Value> member(const commandutil::Call& call, const char* name);
// The identifier of the calling context's browser, or -1.
int browserIdOf(CefRefPtr<CefV8Context> context);
} // namespace innercommands
