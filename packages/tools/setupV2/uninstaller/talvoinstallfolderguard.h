// Decides whether the uninstaller may delete a folder. The uninstaller runs elevated and is told its folder
// on the command line, so it deletes only a folder that is the client's install folder:
//   - the folder exists and is a real folder, not a folder link;
//   - it is no protected folder (a drive root, the Windows, system or Program Files folders, the profiles
//     folder or a profile in it);
//   - it is the registered install folder ("InstallDir" under HKCU\Software\kestrova\talvo) or holds the
//     installed client ("Talvo.exe" and "Uninstall.exe").
// Stateless; any thread.
#pragma once

#include <string>

class TalvoInstallFolderGuard
{
public:
    enum Verdict
    {
        Allowed,
        NotAFolder,
        FolderLink,
        ProtectedFolder,
        NotTheClient
    };

    static Verdict check(const std::wstring& folder);
    // The reason a verdict gives in the log ("it is a protected folder", ...); empty for Allowed.
    static const wchar_t* reasonText(Verdict verdict);
};
