// The name of the folder the side-by-side store keeps an assembly in, computed from the assembly's manifest:
//
//   <arch>_<name>_<publicKeyToken>_<version>_<language>_<hash>
//   x86_Microsoft.VC90.CRT_1fc8b3b9a1e18e3b_9.0.30729.6161_x-ww_31a54e43
//
// A missing language is written "x-ww", any other missing part "none"; <hash> folds every identity attribute
// (those whose value is "*" left out) in the order of their names, as 8 lower-case hex digits.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

// The store's text hash: h = h * 65599 + c over the UTF-16 units, a to z counted as upper case.
uint32_t assemblyTextHash(const std::wstring& text);

// The folder name for a manifest text (without byte-order mark); empty when the text declares no usable
// identity (no document element, no "name", no attribute besides "name", or a scanning error first).
std::wstring assemblyStoreFolderNameOfText(const std::wstring& text);

// The same for a manifest file in UTF-8 (a leading byte-order mark is dropped); empty when the file cannot
// be read or is empty.
std::wstring assemblyStoreFolderName(const std::wstring& manifestPath);
