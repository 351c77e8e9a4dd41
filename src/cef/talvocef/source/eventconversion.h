// Turning an event's positional argument list into the one object a page's callback receives. Each event id
// has a layout: the members in the order they are set, each read from the list at a fixed index or at the
// read cursor. Runs on the renderer thread inside the page's context.
#pragma once

#include "include/cef_v8.h"
#include "include/cef_values.h"

#include <cstdint>
#include <map>

namespace eventconv
{
// A double truncated toward zero, its low 32 bits: -1.0 gives 4294967295, 4294967296.5 gives 0, 2.9 gives 2.
// Non-finite values give 0 (a plain cast would be undefined for them and for |x| >= 2^63).
uint32_t doubleToUInt32(double value);
int32_t doubleToInt32(double value);

enum class Kind
{
    Int,               // from i unchanged, or from d by the low 32 bits
    UInt,              // from d by the low 32 bits, or from i read as unsigned
    Double,            // from d
    Bool,              // from b
    String,            // from s
    Constant,          // the int `constant`, no item read
    Cursor,            // moves the read cursor to `index`; sets nothing
    Array,             // a count, then one value per element (items[0])
    ObjectArray,       // a count, then per element an object of the members `items`
    IntKeyedObject,    // a count, then per entry a key (items[0]) and a value (items[1]) set under the int key
    StringKeyedObject, // a count, then per entry a string key and a string value
};

const int kNext = -1; // read at the cursor, which then moves on by one

struct Field
{
    const char* member; // the member's name (unused for array elements and keys)
    Kind kind;
    char getter;        // 'i', 'd', 's' or 'b'; for collections the count's getter
    int index;          // a fixed index, or kNext; for Cursor the new cursor position
    int constant;       // Constant only
    bool unsignedCount; // collections: no elements only when the count is 0 (else when it is 0 or below)
    bool keepEmpty;     // collections: the member is set (empty) when there are no elements
    const Field* items; // collections: the element's fields
    int itemCount;
};

struct Layout
{
    const Field* fields;
    int count;
};

// An event whose object no layout describes (parallel arrays, video frames, a log line) is built by a function.
using Converter = void (*)(CefRefPtr<CefListValue> args, CefRefPtr<CefV8Value> target);

// The layouts the host knows from the start, one function per family (eventtables.cpp: inner, window,
// microphone, audio, security and HTTP; then one file per family); findLayout finds them unless replaced.
void addBuiltInLayouts(std::map<int, Layout>& layouts);
void addVideoEvents(std::map<int, Layout>& layouts, std::map<int, Converter>& converters);
void addChannelEvents(std::map<int, Layout>& layouts, std::map<int, Converter>& converters);
void addTransferEvents(std::map<int, Layout>& layouts, std::map<int, Converter>& converters);
void addPropsEvents(std::map<int, Layout>& layouts, std::map<int, Converter>& converters);
void addChannelPageEvents(std::map<int, Layout>& layouts, std::map<int, Converter>& converters);
// The function that builds `id`'s object, or null when its layout (if any) does.
Converter findConverter(int id);
// Makes `layout` the table of `id`; later registrations of the same id replace earlier ones.
void registerLayout(int id, Layout layout);
// The table of `id`, or null when it has none (the page then gets an empty object).
const Layout* findLayout(int id);

// Fills `target` from `args` following `layout`. Counts are bounded by the items left in the list, so a
// count taken from outside cannot make the renderer read billions of items.
void convert(const Layout& layout, CefRefPtr<CefListValue> args, CefRefPtr<CefV8Value> target);
} // namespace eventconv
