// Result objects of the client commands that test the client's status (entry 0) before reading a list: on
// status 0 `ret` 0, the count and, when the count is above 0, the array of that many entries (bounded by the
// entries the client really sent); otherwise `ret` and, for most, `errorstr` (entry 1).
#pragma once

#include "clientcommandrows.h"

namespace clientcommands
{
struct StatusList
{
    const char* before;     // a member read as an int from entry 1 ahead of the count, or null
    const char* countName;  // the count's member
    const char* listName;   // the array's member
    Result elementKind;     // how each element is read
    bool errorText;         // a status other than 0 also answers `errorstr` (entry 1)
};

CefRefPtr<CefV8Value> buildStatusList(const StatusList& layout, CefRefPtr<CefListValue> list);
// Whether a client's list holds what buildStatusList reads: on status 0 the member before the count and the
// count (ints); otherwise, with errorText, the error text (a string). A bare status is no list.
bool statusListFits(const StatusList& layout, CefRefPtr<CefListValue> list);
} // namespace clientcommands
