// What is left of the product outside its install folder once an uninstall has removed that folder: the
// per-install data folders with all they hold (the language setting, the client's product information and its
// temp and update folders, the installer's notes), the install's update cache, the setup logs, the
// uninstaller's own copy and the per-user data folders that are then empty.
//
// Files nobody holds go at once. This program's log and its running copy cannot go while it runs: they are
// registered for deletion at the next start of Windows (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT), with the
// folders above them, which Windows removes then only when they are empty. The shared logs stay while another
// install of the product has its data folder here; the program itself is scheduled only when it runs from a
// copy folder under "setup\uninstall\".
#pragma once

#include <string>
#include <vector>

// `dataKeys` are the keys of the install's data, read before the uninstall removed anything (installDataKeys,
// clientdata.h): the client's data under each goes.
void removeSetupLeftovers(const std::vector<std::wstring>& dataKeys);
