#include "cassemblysystem.h"

namespace
{

CAssemblySystem g_realSystem;
CAssemblySystem* g_system = &g_realSystem;

} // namespace

DWORD CAssemblySystem::version()
{
    return GetVersion();
}

std::wstring CAssemblySystem::windowsDirectory()
{
    wchar_t path[MAX_PATH] = {};
    GetWindowsDirectoryW(path, MAX_PATH);
    return path;
}

std::wstring CAssemblySystem::systemDirectory()
{
    wchar_t path[MAX_PATH] = {};
    GetSystemDirectoryW(path, MAX_PATH);
    return path;
}

HMODULE CAssemblySystem::loadSxs()
{
    return LoadLibraryW(L"sxs.dll");
}

CreateAssemblyCacheFunc CAssemblySystem::findCreateAssemblyCache(HMODULE sxs)
{
    return reinterpret_cast<CreateAssemblyCacheFunc>(
        reinterpret_cast<void*>(GetProcAddress(sxs, "CreateAssemblyCache")));
}

void CAssemblySystem::freeSxs(HMODULE sxs)
{
    FreeLibrary(sxs);
}

CAssemblySystem& CAssemblySystem::current()
{
    return *g_system;
}

void CAssemblySystem::setCurrent(CAssemblySystem* system)
{
    g_system = system ? system : &g_realSystem;
}
