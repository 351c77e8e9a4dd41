// Stand-in for the shared setup library's log (same names and behaviour for what the uninstaller and the
// runtime-assembly installation use) until that library is part of the build.
#pragma once

#include <string>

// printf-style (wide format) line into the process log "<AppData>\kestrova\talvo\setup\<name>".
void setupLog(const wchar_t* format, ...);
// Names the process log's file before its first line ("setupV2.log" by default).
void setupLogSetFileName(const wchar_t* name);
std::wstring formatString(const wchar_t* format, ...);
