// Reading the host's settings: switches found anywhere in the command line (case-sensitive substrings) and
// keys of h5.ini, in the order and with the rules of the settings table; the result lands in the globals of
// hostglobals.h and in one log line.
#pragma once

#include <string>

// Sets the globals to their values before any reading (what a fresh process has).
void resetHostSettings();
// Reads the switches and keys (including the device scale) into the globals and logs the result.
void readHostSettings(const std::wstring& commandLine, const std::wstring& iniPath);
