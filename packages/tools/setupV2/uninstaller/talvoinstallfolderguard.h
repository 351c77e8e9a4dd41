// Decides whether the uninstaller may delete a folder. The uninstaller runs elevated and is told its folder
// on the command line, so it deletes only a folder that is the client's install folder:
//   - the path names the folder of its place name (placename.h): a "\\?\" path with a part the system would
//     otherwise fold (ending in a dot or a blank, ".", "..", an empty part, '/') names another folder than the
//     one every check and every read goes to ("\\?\C:\Games\X." beside C:\Games\X), and is refused;
//   - the folder exists and is a real folder, not a link (checked on the path without a trailing separator,
//     and by the place its handle resolves to);
//   - it is no protected folder (isProtectedFolder: a drive root, the Windows folder and all in it, the
//     Program Files folders, the profiles folder or a profile in it, the system's known folders);
//   - it is the client's by the rule the installer judges a folder by too (productfolder.h): it holds the
//     installer's install record (installrecord.h); or a run of the installer made it and left it holding only
//     the journal's own entries; or it is the registered install folder ("InstallDir" under
//     HKCU\Software\kestrova\talvo) holding nothing but the names this build's installer writes there (a
//     damaged install whose record is gone). A registration alone, folder names or well-known file names are no
//     proof;
//   - this program does not run from inside it: a running program cannot delete itself, and a delete run from
//     the install folder would leave its own Uninstall.exe behind the registration and the record it needs.
//     The delete runs from the uninstaller's copy.
// Stateless; any thread.
#pragma once

#include "productfolder.h"

#include <string>
#include <vector>

class TalvoInstallFolderGuard
{
public:
    enum Verdict
    {
        Allowed,
        NotAFolder,
        FolderLink,
        ProtectedFolder,
        NotTheClient,
        HoldsThisProgram,
        NotItsPlace
    };

    // *ownership (when given) gets how the folder is the client's (NotTheProduct unless Allowed).
    static Verdict check(const std::wstring& folder, productfolder::Ownership* ownership = nullptr);
    // The same for the place the path names, made by the caller (`folder` is the path as given, for the one check
    // of its spelling); the caller then reads and deletes at `place` alone.
    static Verdict check(const std::wstring& folder, const Place& place, productfolder::Ownership* ownership);
    // Whether a path written with "\\?\" names another folder than its place name (see above).
    static bool namesAnotherPlace(const std::wstring& folder);
    // The files the installer of this build puts into the install folder, relative to it: the archive's names,
    // listed by the build from the same payload (talvo_payload_names.h).
    static const std::vector<std::wstring>& payloadFiles();
    // The reason a verdict gives in the log ("it is a protected folder", ...); empty for Allowed.
    static const wchar_t* reasonText(Verdict verdict);
};
