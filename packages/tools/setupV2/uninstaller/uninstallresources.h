// The uninstaller's pictures, embedded in the program as one file table (res/skin) and published under
// "dll:///res/..."; the windows reach them through the alias "uninstall". Registering again replaces the
// bytes under the same names.
#pragma once

bool registerUninstallResources();
