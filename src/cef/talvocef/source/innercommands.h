// The inner commands of the page API that act in the host itself: on the page and its window
// (innerpagecommands), on the machine (innersystemcommands) and the subscriptions of the inner media commands
// (innermediacommands). Each file lists its bodies; clientcommands::innerBodies() gathers them.
#pragma once

#include "commandutil.h"

#include <cstdint>
#include <functional>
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
// Drops what is kept for the page of `browserId` (its navigation budget); its browser is gone.
void forgetPage(int browserId);

// ---- Test hooks: for test programs only, never the product's own path ----
// The pages a navigation budget is kept for.
size_t navigationPagesForTest();
// The clock (milliseconds) the navigation budgets count in (null: the system's).
void setNavigationClockForTest(std::function<uint64_t()> clock);
} // namespace innercommands
