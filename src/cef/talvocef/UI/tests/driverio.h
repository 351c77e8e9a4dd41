// What the host's window test drivers share: their answers, one line each, to the file the e2e script reads
// (standard output until main names the file), and the text conversions of their commands.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace driverio
{
inline FILE* answers = stdout;

inline void say(const std::string& line)
{
    fprintf(answers, "%s\n", line.c_str());
    fflush(answers);
}

inline std::wstring widen(const std::string& s)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), (int)s.size(), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), (int)s.size(), &w[0], n);
    return w;
}
} // namespace driverio
