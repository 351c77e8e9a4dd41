// Folders the installer never installs into: the Windows and system folders, the Program Files folders, the
// profiles folder and the user's profile. The install folder receives access rights for all users, and the
// clean-up and the uninstaller delete in it, so one of these would lose data or weaken the system.
#pragma once

#include <string>

bool isRefusedInstallFolder(const std::wstring& folder);
