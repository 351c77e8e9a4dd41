// What the installer fixes about the installed client, which lies outside this program: its main window,
// the quit request, its program names and their arguments.
#pragma once

#include "talvo_build_config.h"

#include <windows.h>

namespace installedclient
{
constexpr const wchar_t* kMainWindowClass =
    L"KESTROVA SPEAK MAIN FRAME | A73F0E52-1B9C-4D86-B5E4-2C8D07F19A3B";
constexpr UINT kQuitMessage = WM_APP + 601;
constexpr DWORD kQuitWaitMs = 2000;
constexpr const wchar_t* kClientExe = L"Talvo.exe";
constexpr const wchar_t* kUninstallExe = L"Uninstall.exe";
constexpr const wchar_t* kWizardExe = L"talvowizard.exe";
constexpr const wchar_t* kInstallStatExe = L"installstat.exe";
constexpr const wchar_t* kRegisterExe = L"talvorun.exe";
constexpr const wchar_t* kExternalExe = L"talvoexternal.exe";
constexpr const wchar_t* kAdHelperDll = L"talvoadhelper.dll";
constexpr const wchar_t* kVersion = TALVO_PRODUCT_VERSION;
} // namespace installedclient
