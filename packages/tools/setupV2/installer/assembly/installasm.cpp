/*
 * Checks the two paths, runs the installer inside a COM apartment and turns the outcome into a
 * number; the thread body builds both paths from one folder and just logs that number.
 */
#include "installasm.h"

#include "cinstallassembly.h"
#include "setuplog.h"

#include <objbase.h>

int installAsm(const std::wstring& runtimeFolder, const std::wstring& program)
{
    CInstallAssembly installer;
    if (!installer.checkArguments(runtimeFolder, program))
    {
        setupLog(L"[installAsm] check fail");
        return -1;
    }
    setupLog(L"[installAsm] parOK");
    HRESULT com = CoInitialize(nullptr);
    bool installed = installer.Install();
    // S_FALSE, for a thread that was already initialized, counts as success too and needs its own
    // CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return installed ? 0 : 1;
}

unsigned installCrt(std::wstring* installFolderCopy)
{
    if (!installFolderCopy)
        return 0;
    setupLog(L"----------------begin install crt----------------------");
    int result = installAsm(*installFolderCopy + L"Microsoft.VC90.CRT", *installFolderCopy + L"talvo.exe");
    setupLog(L"TalvoSetupCore::_installCrt, installAsm return-value is %d.", result);
    setupLog(L"----------------end install crt----------------------");
    delete installFolderCopy;
    return 0;
}
