// Stand-in for the shared setup library's program launcher (same names and behaviour).
#pragma once

#include <windows.h>

#include <string>

// Starts `program` with `parameters` as its whole command line; with `wait`, waits at most kRunExeWaitMs.
// The start, failures and a time-out go to the setup log.
void runExeFile(const std::wstring& program, const std::wstring& parameters, bool wait, DWORD creationFlags);

constexpr DWORD kRunExeWaitMs = 10000;
