// Files and text of a test: bytes in and out, host paths handed in through the environment, UTF-16 text.
#pragma once

#include <string>

namespace talvotest
{

// The text as UTF-16 with each byte widened (ASCII only: paths and names the tests make up).
std::wstring widen(const std::string& text);
// UTF-16 text as UTF-8.
std::string narrow(const std::wstring& text);

// A variable of this process's environment ("" when unset).
std::wstring env(const wchar_t* name);
// A host path handed in through the environment, as the program under Wine sees it ("Z:\..."); "" when unset.
std::wstring hostPathFromEnv(const wchar_t* name);

// The whole file ("" when it cannot be opened); opened with every sharing mode, so a file another process
// holds open can be read.
std::string readBytes(const std::wstring& path);
// Creates or replaces the file with exactly these bytes; whether that worked.
bool writeBytes(const std::wstring& path, const std::string& bytes);
bool exists(const std::wstring& path);
bool isFolder(const std::wstring& path);

// UTF-16LE bytes from byte `from` on as text (an odd last byte is left out).
std::wstring utf16(const std::string& bytes, size_t from = 0);

} // namespace talvotest
