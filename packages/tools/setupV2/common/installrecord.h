// The install record: a small text file the installer keeps in the install folder, and the uninstaller's proof
// of what it may delete there.
//
//   TalvoInstallRecord 1          <- first line, the format
//   CreatedFolder=1               <- 1: the installer made the install folder; 0: it already held other things
//   MadeParents=1                 <- how many folders right above the install folder the installer made too
//                                    (the uninstaller removes them when they are empty and no known user
//                                    folder); absent means 0; load() keeps it to the folders the install
//                                    folder's path has between its drive root and itself
//   File=Talvo.exe                <- every file the installer wrote, relative to the install folder,
//   File=8.51.0.1\installstat.exe    sorted, each once (case ignored)
//   EarlierName=C:\LONGGA~1\TALVOC~1\  <- a text an earlier build registered for this folder, with a key of its own:
//                                    the client's data may lie under its key too (clientdata.h); the uninstall
//                                    takes it while the text still names the folder
//
//   End                           <- last line: a record cut short is no record
//
// UTF-8 without a mark, CR LF line ends. A reinstall keeps the first install's CreatedFolder and adds its files
// to the earlier ones. A record that is a link, or reached through one, is no record.
#pragma once

#include "placename.h"

#include <string>
#include <vector>

class InstallRecord
{
public:
    static constexpr const wchar_t* kFileName = L"TalvoInstall.record";

    bool createdFolder = false;
    int madeParents = 0;
    std::vector<std::wstring> files;
    std::vector<std::wstring> earlierNames;

    // The record's path in an install folder (with or without its closing '\').
    static std::wstring pathIn(const std::wstring& installFolder);
    // A note in the install's own setup data folder, written right after the installer made the install folder
    // and removed when the run ends: a run ended before its record was written leaves the fact behind. The note
    // names the folder it was written for by its volume and file index, so a folder made later under the same
    // name (the user's own, after removing the half-made one) is not taken for it.
    static std::wstring madeNotePath(const std::wstring& installFolder);
    // Writes the note for the existing `installFolder` (just made by this run); false when it cannot.
    static bool noteMadeFolder(const std::wstring& installFolder);
    // Whether the note names `installFolder` as that run left it: the very folder it made (volume and file index),
    // holding entries of the journal's own names and nothing else (the record is the run's first write; a folder
    // without one that holds anything else is not only the installer's). An empty folder never counts: the file
    // system hands a freed index to the next folder made, so the user's own empty folder renamed into place may
    // carry the index the note names (and the uninstall removes an empty install folder anyway).
    static bool madeByInstaller(const std::wstring& installFolder);
    static bool madeByInstaller(const Place& installFolder);
    // The note in the install's setup data folder in which the installer's journal lists its own entries while
    // they exist (a run ended half-way leaves it for the next run to clear).
    static std::wstring journalNotePath(const std::wstring& installFolder);
    // The registered install folder ("InstallDir" under HKCU\Software\kestrova\talvo); empty when none.
    static std::wstring registeredFolder();
    // Reads the record of an install folder; false when there is none, it is a link or it is not a record.
    bool load(const std::wstring& installFolder);
    // The same for a place made already: the record is read at that place, the one its check judged.
    bool load(const Place& installFolder);
    bool parse(const std::string& bytes);
    std::string serialize() const;
    // Adds a relative path (separators made '\') unless it is already there, keeping the list sorted.
    void addFile(const std::wstring& relative);
    // Adds a registered text (its path key not yet among the earlier names').
    void addEarlierName(const std::wstring& text);
    // Whether a file name is one of the installer journal's own ("<name>.~setup<8 hex>-<n>.old" or ".new"):
    // copies of installed files it moved aside or wrote half-way, which belong to the install as the files do.
    static bool isJournalName(const std::wstring& path);
    // The most the journal adds to an item's name: ".~setup", 8 hex digits, "-", a counter of up to 10 digits,
    // ".old" or ".new". The install path check leaves room for it.
    static constexpr size_t kJournalSuffixMax = 7 + 8 + 1 + 10 + 4;
};
