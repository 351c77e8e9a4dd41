// The former-file list: names relative to the install folder, without sub-folders.
#pragma once

#include <cstddef>

constexpr size_t kFormerFileCount = 143;
extern const wchar_t* const g_formerFiles[kFormerFileCount];
