// Installs the client's runtime assembly (a folder with DLLs, one manifest and one publisher policy) for the
// client program: into the side-by-side store from Windows XP on, tied to the program by a file-path install
// reference; on Windows 2000 and older, which have no store, by copying the DLLs into the system folder.
//
// Used on the runtime-assembly thread only (see installAsm); the thread runs its own COM apartment.
#pragma once

#include <string>

class CInstallAssembly
{
public:
    // (manifest path, policy path, program path) -> installed
    typedef bool (*InstallRoutine)(const std::wstring& manifest, const std::wstring& policy,
                                   const std::wstring& program);

    // Chooses the routine by the Windows version.
    CInstallAssembly();

    // Both paths must exist, the runtime path as a folder and the program as a file; then their full paths
    // are kept (the folder's with a closing '\').
    bool checkArguments(const std::wstring& runtimeFolder, const std::wstring& program);

    // One job of the folder's first manifest and first policy; true only when it ran and succeeded.
    bool Install();

    InstallRoutine installRoutine() const { return m_installRoutine; }
    const std::wstring& program() const { return m_program; }
    const std::wstring& runtimeFolder() const { return m_runtimeFolder; }

    static bool _installSideBySide(const std::wstring& manifest, const std::wstring& policy,
                                   const std::wstring& program);
    static bool _copyToSystemFolder(const std::wstring& manifest, const std::wstring& policy,
                                    const std::wstring& program);

private:
    InstallRoutine m_installRoutine = nullptr;
    std::wstring m_program;
    std::wstring m_runtimeFolder;
};
