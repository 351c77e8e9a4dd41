// Shorthands for writing event layouts (eventconversion.h), shared by the families' table files.
#pragma once

#include "eventconversion.h"

// A scalar member read with `getter` at `index` (or kNext, at the cursor).
#define EV_FIELD(member, kind, getter, index) {member, eventconv::Kind::kind, getter, index, 0, false, false, nullptr, 0}
// An int member with a fixed value; no item is read.
#define EV_CONST(member, value) {member, eventconv::Kind::Constant, 'i', 0, value, false, false, nullptr, 0}
// Moves the read cursor to `index`.
#define EV_CURSOR(index) {nullptr, eventconv::Kind::Cursor, 0, index, 0, false, false, nullptr, 0}
// A collection whose count is read with `getter` at `index`; `items` are the element's fields.
#define EV_LIST(member, kind, getter, index, unsignedCount, keepEmpty, items)                                    \
    {member, eventconv::Kind::kind, getter, index, 0, unsignedCount, keepEmpty, items, (int)(sizeof items / sizeof *items)}
#define EV_STRINGS(member, getter, index, unsignedCount, keepEmpty)                                             \
    {member, eventconv::Kind::StringKeyedObject, getter, index, 0, unsignedCount, keepEmpty, nullptr, 0}

namespace eventconv
{
template <size_t N> Layout layoutOf(const Field (&fields)[N])
{
    return Layout{fields, (int)N};
}
} // namespace eventconv
