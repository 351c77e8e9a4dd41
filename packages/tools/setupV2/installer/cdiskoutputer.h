// The disk writer of extracted items: maps each item's first path component to a folder and writes the file,
// moving a busy target aside to "<name>.old" and retrying a bounded number of times.
//
//   item "InstallDir\8.51.0.1\x.dll"  ->  <install folder>8.51.0.1\x.dll
//   item "AppData\lang.config"        ->  <per-install setup folder>lang.config
//   item "TEMP\a", "Kmq\b"            ->  %TEMP%\a, <app data>\kestrova\talvo\business\talvopip\b
//   anything else                     ->  <install folder><whole item path>
//
// The mapping of an item to its target only computes a path: it creates nothing (judging a folder, the space an
// install needs, the deepest item leave no trace); the target's folders are made where the item is written, each
// noted in the journal.
//
// Invariant: nothing is ever written outside the item's target folder. An item whose path has a "." or ".."
// component, a drive or stream colon, or a leading '\', or whose target folder is unknown (TEMP unset), is
// refused and fails the extraction. Nothing is written through a link below an item's target folder: an item
// whose folder, or whose existing file, is a link or lies behind one fails.
//
// All or nothing: begin() checks the free space of the install drive against the archive's unpacked size and
// writes the install record (installrecord.h) before any item; an existing target is moved aside to
// "<name>.old" and the new file created fresh; finish(false) undoes the run (InstallJournal), finish(true)
// removes the moved-aside files (a busy one stays as "<name>.old"). Every failure logs the file and the
// Windows error. Runs on the extracting thread.
#pragma once

#include "iarchiveoutput.h"
#include "installjournal.h"
#include "installrecord.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class ISetupListener;

class CDiskOutputer : public IArchiveOutput
{
public:
    CDiskOutputer(const std::wstring& baseFolder, ISetupListener* listener, ICancelSource* cancel);

    // The folders this run made before the extraction (from the top one down); the first of them may be the
    // install folder itself, which then counts as made by the installer.
    void adoptMadeFolders(const std::vector<std::wstring>& folders);
    // Entries of an earlier install that this run replaces (older version folders, former files): begin()
    // moves them aside, a good run removes them, a failed one puts them back. A folder that cannot be moved aside
    // (a busy file in it) is emptied as far as it can be, as before; a busy file stays.
    void replaceFolders(const std::vector<std::wstring>& entries) { m_oldFolders = entries; }
    // The first entry already in `folder` that the archive would write over or that the uninstaller would take
    // for the client's (a file of the archive below the folder, or a folder on its way), when no earlier install
    // of the client is known there (earlierInstall); empty when there is none, or the folder does not exist.
    // Such a folder is not installed into: nothing in it is replaced, moved aside or deleted.
    static std::wstring foreignEntry(const ArchiveSummary& summary, const std::wstring& folder);
    // The files of the archive that land in the install folder, relative to it: the payload's own names.
    static std::vector<std::wstring> payloadFiles(const ArchiveSummary& summary);
    // Whether an earlier install of the client is known in `folder`, by the rule both setup programs judge a
    // folder by (productfolder.h) with the archive's names: its record, a folder a run of this installer made and
    // left as it was, or the registered folder holding nothing but the payload's own names (a damaged install,
    // which this install repairs).
    static bool earlierInstall(const ArchiveSummary& summary, const std::wstring& folder);
    bool begin(const ArchiveSummary& summary) override;
    // Every file this run wrote is still there with its item's size (the decoder has checked the bytes).
    bool verify() override;
    void finish(bool ok) override;
    bool wantItem(const wchar_t* name) override;
    bool output(const wchar_t* name, bool isDir, const unsigned char* data, size_t* size) override;
    bool keepGoing() override;
    void progress(int32_t index, int32_t count) override;

    // The target path of an item name (with '\' separators); empty when the item is refused.
    // A bare prefix component ("InstallDir", ...) maps to an empty path with *skip set.
    std::wstring _mapItemPath(const std::wstring& name, bool* skip) const;
    static bool _isPrefixFolder(const std::wstring& name);
    static bool _isSafeItemPath(const std::wstring& name);
    // The longest path, below the install folder, of the items that land there.
    static size_t deepestInstallItem(const ArchiveSummary& summary);
    // The bytes an install of the archive needs free on the install drive before it starts: every file item in
    // whole 4 KiB clusters, and the install record written first. Nothing is freed before the run ends (what a
    // reinstall replaces is moved aside in place and removed only by a good run), so all of it counts at once.
    // begin() refuses a drive with less; the wizard shows it and asks for it before extracting.
    static uint64_t requiredBytes(const ArchiveSummary& summary);

private:
    // The target of an item and the folder below which it must not meet a link; makes nothing.
    std::wstring _mapItem(const std::wstring& name, bool* skip, std::wstring* within) const;
    bool _tryToDecompressItem(const std::wstring& path, const std::wstring& within, bool isDir,
                              const unsigned char* data, size_t size);
    bool _writeRecord(const ArchiveSummary& summary);
    // The files of the summary that land in the install folder, added to the record.
    void _recordFiles(const ArchiveSummary& summary, InstallRecord* record) const;

    std::wstring m_baseFolder;
    ISetupListener* m_listener;
    ICancelSource* m_cancel;
    InstallJournal m_journal;
    bool m_madeInstallFolder = false;
    // A run of this installer made the folder and left only its journal's entries there (read before this run
    // clears them, which leaves the folder empty).
    bool m_leftHalfMade = false;
    int m_madeParents = 0; // folders above the install folder this run made
    std::vector<std::wstring> m_oldFolders;
    std::vector<std::pair<std::wstring, uint64_t>> m_written; // each file this run wrote, with its item's size
};

// Test builds only: called at every step of a write (a folder made, a file created, half of it written, all of
// it written), so that a test can end the process at a chosen point of an extraction.
extern void (*g_diskStepHook)();
