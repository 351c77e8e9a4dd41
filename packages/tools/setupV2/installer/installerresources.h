// The installer's pictures and licence, embedded in the program as two file tables (res/skin: the skin
// images, res/loc: the licence text and the localised pictures) and published under "dll:///res/...". The
// first windows register both and map the alias "setup" to "dll:///res"; registering again replaces the
// bytes under the same names. Both answer true.
#pragma once

bool registerSkinImages();
bool registerLocalizedResources();

// Registers both tables and maps "setup" to "dll:///res": what the check window and the finished box do
// before they build.
void registerInstallerResources();
