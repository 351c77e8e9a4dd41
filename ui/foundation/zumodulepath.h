#pragma once

#include "zustring.h"
#include "zuwinhandles.h"

// Paths of the program and its modules.

// The full path of a module (null: the executable), at any length; the null string when it cannot be read.
ZuString zuModuleFileName(ZuModuleHandle module);

// The executable's path, read once per process and kept until exit (afterwards the null string).
// The string belongs to the GUI thread: copy it there.
const ZuString& zuApplicationFilePath();

// The executable's folder, without a trailing separator.
ZuString zuApplicationDirPath();

// The text before the later of the last '/' and the last '\'; the whole text when it has neither.
ZuString zuDirectoryPart(const ZuString& path);
