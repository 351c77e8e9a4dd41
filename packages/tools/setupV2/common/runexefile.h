// runExeFile: starts one of the client's programs for the setup programs.
#pragma once

#include <windows.h>

#include <string>

// Starts `program` with `parameters` as its whole command line: the started program receives the
// parameter text alone, without its own path in front (at most 4095 characters are passed). The
// caller's environment and working folder are inherited; `creationFlags` go to CreateProcessW as they
// are (a priority class, CREATE_NO_WINDOW, ...). With `wait`, waits for the program at most
// runExeWaitMs() and then returns in any case (the program goes on running). Nothing is reported to the
// caller: the start, a failure and a time-out are written to the setup log. Callable from any thread.
void runExeFile(const std::wstring& program, const std::wstring& parameters, bool wait, DWORD creationFlags);
// Starts `program` as runExeFile does (same command line, same log lines) without waiting, and hands back
// the process handle for the caller to wait on and close; null when the program could not be started.
HANDLE startExeFile(const std::wstring& program, const std::wstring& parameters, DWORD creationFlags);

constexpr DWORD kRunExeWaitMs = 10000;

// The longest wait of runExeFile: kRunExeWaitMs unless set otherwise (tests set it).
DWORD runExeWaitMs();
void setRunExeWaitMs(DWORD ms);
