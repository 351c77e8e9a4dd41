// UTF-8 and UTF-16 conversions of the host (invalid sequences become U+FFFD).
#pragma once

#include <string>

std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);
