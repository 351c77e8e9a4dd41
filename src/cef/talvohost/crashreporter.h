// The crash reporter, bound by name at run time: from the host's own folder, else through the normal search.
// Each export is looked up once per process; a missing library or export makes its call do nothing.
#pragma once

#include <windows.h>

// The export `name` of the crash reporter, or null.
FARPROC crashReportProc(const char* name);

void crashReportInit(const wchar_t* appName, const wchar_t* version, const wchar_t* appName2);
void crashReportSetShowUI(int show);
// Releases the crash reporter; only the first call of the process reaches it (the client's exit and the
// shutdown both ask for it).
void crashReportDestroy();
