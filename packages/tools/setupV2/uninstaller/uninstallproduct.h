// What the uninstaller removes: the names the installer gave the client's files, registry entries and
// shortcuts. The product version and the registration name are settings of the build.
#pragma once

#include "talvo_build_config.h"

namespace uninstallproduct
{
constexpr const wchar_t* kVersion = TALVO_PRODUCT_VERSION;
constexpr const wchar_t* kRegisterName = TALVO_REGISTER_NAME;

constexpr const wchar_t* kClientExe = L"Talvo.exe";
constexpr const wchar_t* kUninstallExe = L"Uninstall.exe";
constexpr const wchar_t* kInstallStatExe = L"installstat.exe";
constexpr const wchar_t* kRegisterExe = L"talvorun.exe";
constexpr const wchar_t* kProductInfoFile = L"ProductInfo.txt";
// The language setting the installer puts into the per-install data folder.
constexpr const wchar_t* kLanguageFile = L"lang.config";

// All under HKEY_CURRENT_USER.
constexpr const wchar_t* kProductKey = L"Software\\kestrova\\talvo";
constexpr const wchar_t* kInstallDirValue = L"InstallDir";
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kRunValue = L"Talvo";
constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Shortcut names (files "<name>.lnk").
constexpr const wchar_t* kDesktopShortcuts[] = {L"Talvo语音",  L"Talvo游戏大厅", L"TalvoStarhollow",  L"ruv",
                                                L"Starhollow", L"Lopalopa游戏",  L"Pennow-神秘聊天室"};
constexpr const wchar_t* kProgramsGroup = L"Kestrova";
constexpr const wchar_t* kProgramsShortcuts[] = {L"Talvo语音", L"卸载Talvo语音"};
constexpr const wchar_t* kStartMenuShortcut = L"Talvo语音";

// The progress total every notice carries.
constexpr int kProgressTotal = 200;
} // namespace uninstallproduct
