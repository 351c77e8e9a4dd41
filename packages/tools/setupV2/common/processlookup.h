// The programs of processes and their windows: this program's own path, the program a process runs, a running
// program found by its place, the process that started this one, and a process's top-level window by class.
// Stateless; any thread. Failures give empty or zero results.
#pragma once

#include "placename.h"

#include <windows.h>

#include <string>

// The first top-level window of process `processId` whose class name equals `className` exactly.
HWND findWindowByProcess(DWORD processId, const std::wstring& className);
// The full path of this process's program file, spelt in long names (a program started through an 8.3 short name
// gets its long path); the buffer grows as the path needs, so a long path is never cut. Empty when it cannot be
// read.
std::wstring modulePath();
// The program of process `processId` (the full path of its first module, as the process was started: a program
// started through an 8.3 path is spelt so); empty when its modules cannot be read.
std::wstring programOfProcess(DWORD processId);
// The id of a running process named exactly `exeName` whose program is at the place `program` (compared by place
// names, placename.h: case, 8.3 names and separators as the file system takes them); 0 when none runs.
DWORD processRunningAt(const wchar_t* exeName, const Place& program);
// The id of the process that started this one (it may have ended since); 0 when it cannot be read.
DWORD parentProcessId();
