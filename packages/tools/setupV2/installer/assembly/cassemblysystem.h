// What the runtime-assembly installation asks of Windows: its version, the Windows and system folders, and
// the side-by-side store's assembly cache from sxs.dll. One process-wide instance answers; tests put one of
// their own in its place to play other Windows versions, folders and the store's answers.
#pragma once

#include "iassemblycache.h"

#include <string>

class CAssemblySystem
{
public:
    virtual ~CAssemblySystem() = default;

    virtual DWORD version();                 // as GetVersion: major in the low byte, minor in the next
    virtual std::wstring windowsDirectory(); // GetWindowsDirectoryW, as Windows gives it
    virtual std::wstring systemDirectory();  // GetSystemDirectoryW, as Windows gives it
    virtual HMODULE loadSxs();               // LoadLibraryW("sxs.dll")
    virtual CreateAssemblyCacheFunc findCreateAssemblyCache(HMODULE sxs); // its "CreateAssemblyCache"
    virtual void freeSxs(HMODULE sxs);

    // The instance in use; setCurrent(nullptr) puts the real system back.
    static CAssemblySystem& current();
    static void setCurrent(CAssemblySystem* system);
};
