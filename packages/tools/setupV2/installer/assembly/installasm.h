// Entry points of the runtime-assembly installation.
#pragma once

#include <string>

// Installs the runtime assembly in `runtimeFolder` for `program`: 0 installed, 1 failed, -1 bad arguments.
// Runs CoInitialize/CoUninitialize around the installation, so the calling thread must not be in a COM
// apartment of another kind.
int installAsm(const std::wstring& runtimeFolder, const std::wstring& program);

// The runtime-assembly thread's body for an install folder (with its closing '\'): installs
// "Microsoft.VC90.CRT" of that folder for its "talvo.exe". It owns and deletes `installFolderCopy`; without
// one it returns at once. Always answers 0.
unsigned installCrt(std::wstring* installFolderCopy);
