// The names of every command and event of the window's dataRequest API, and the lookup by name. The table is
// put in order once during static initialisation, before any page can call, and only read afterwards, so
// lookups from any thread need no lock.
#pragma once

#include "include/cef_string.h"

#include <cstddef>

struct CommandTableRow
{
    const wchar_t* name; // zero-terminated UTF-16
    int id;
};

// 397 rows: inner commands 1-2001, inner events 101-106 and 1000-1002, client commands 3001-3999 and client
// events 5000-5515. In ascending order of the lower-cased names (wcscmp order) once static start-up has run.
extern CommandTableRow g_commandTable[];
extern const size_t g_commandTableSize;

namespace commandutil
{
// The id of the named command or event, compared without regard to letter case; -1 when no row has it.
int getCommandId(const CefString& name);
// The row of the id, or null when the table has none.
const CommandTableRow* findCommandRow(int id);
// True for the ids of events (the names under "talvo.event."); those take the subscription road.
bool isEventId(int id);
} // namespace commandutil
