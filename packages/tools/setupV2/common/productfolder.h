// Which folder holds the client's install: one rule, used by the installer (an earlier install is known in the
// folder, so what it holds may be replaced, cleaned up or repaired) and by the uninstaller (the folder it may
// delete, and how much of it).
//
//   Recorded      the folder holds the install record (installrecord.h), which says what in it is the client's;
//   HalfMade      a run of the installer made this very folder and ended before its record was kept: the note it
//                 left names the folder, which holds entries of the journal's own names and nothing else
//                 (InstallRecord::madeByInstaller; an empty folder is never taken for one);
//   Damaged       the registered install folder ("InstallDir"), its record gone, empty or unreadable, holding
//                 nothing, at any depth, but the names the payload itself writes there (its files and the
//                 folders on their way), Uninstall.exe, the record's name and entries of the journal's own names:
//                 the client's own install, which a reinstall may repair and the uninstaller may remove whole;
//   NotTheProduct anything else. A registration alone, a folder name, a file name, or a file index the system
//                 may hand out again is no proof.
//
// The payload's names are paths relative to the install folder ('\' or '/' separators, case ignored): the
// installer takes them from its archive's listing, the uninstaller from the list the build makes of the same
// payload (talvo_payload_names.h). Stateless; any thread.
#pragma once

#include "placename.h"

#include <string>
#include <vector>

namespace productfolder
{

enum Ownership
{
    NotTheProduct,
    Recorded,
    HalfMade,
    Damaged
};

// `registeredFolder` is the registered install folder (empty when none).
Ownership judge(const std::wstring& folder, const std::vector<std::wstring>& payloadFiles,
                const std::wstring& registeredFolder);
// The same with the registration of this user (InstallRecord::registeredFolder).
Ownership judge(const std::wstring& folder, const std::vector<std::wstring>& payloadFiles);

// The same for places made already (`registeredFolder` empty: none registered).
Ownership judge(const Place& folder, const std::vector<std::wstring>& payloadFiles, const Place& registeredFolder);
Ownership judge(const Place& folder, const std::vector<std::wstring>& payloadFiles);

// Whether `folder` holds nothing but the payload's names, Uninstall.exe, the record's name and the journal's own
// entries (an entry of the journal's names is not looked into; a link is never the payload's).
bool holdsOnlyPayload(const std::wstring& folder, const std::vector<std::wstring>& payloadFiles);
bool holdsOnlyPayload(const Place& folder, const std::vector<std::wstring>& payloadFiles);

} // namespace productfolder
