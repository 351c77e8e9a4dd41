// The delete worker of the copy: runs the client's statistics and unregistration programs for the last time,
// ends the processes whose program lies in the install folder (at any depth), deletes the install folder
// entry by entry with a progress notice per file, and reports the end. The uninstaller and its record are
// left to the last step, finishRemoval, which the control runs once the registration is gone; it removes the
// folder.
//
// It first makes sure the folder is one it may delete (TalvoInstallFolderGuard): a refused folder is left
// untouched, nothing of it is run or ended, and the refusal is logged (verdict() keeps why). What it deletes
// follows the install record (installrecord.h): the whole tree only of a folder the installer made; in a folder
// that held other things before, the recorded files, the record and the client's version folder, and then
// folders only when they are empty. A folder the guard takes for the client's without a record (a damaged install
// holding nothing but the client's own files, or a folder a run of the installer left half-made) goes whole, and
// only its removal completes the run. Links are never followed (nofollow.h): a link is removed as itself where
// the system allows it, else kept; its target is never touched.
//
// Owned by the uninstall core; runs on its own thread (windowed copy) or on the UI thread (silent copy).
// Its outcome is read after it has ended.
#pragma once

#include "talvoinstallfolderguard.h"
#include "threadbase.h"

#include <atomic>
#include <string>
#include <vector>

class IUninstallListener;

class TalvoFileCleaner : public CThreadBase
{
public:
    enum Outcome
    {
        NotRun,     // the deletion has not run (yet)
        Refused,    // the folder is not one the uninstaller may delete: nothing was touched
        Incomplete, // entries, or the folder itself, remain
        Emptied, // everything installed is gone but the uninstaller and its record: finishRemoval takes them
        Removed  // the install folder is gone
    };

    explicit TalvoFileCleaner(IUninstallListener* listener) : m_listener(listener) {}
    ~TalvoFileCleaner() override { stop(); }

    void setPath(const std::wstring& installFolder);
    void setListener(IUninstallListener* listener) { m_listener = listener; }
    Outcome outcome() const { return m_outcome; }
    // The guard's verdict on the folder (Allowed unless the run was Refused).
    TalvoInstallFolderGuard::Verdict verdict() const { return m_verdict; }
    // After a run that ended Emptied: deletes the uninstaller and its record, then the folder (Removed or
    // Incomplete). The caller runs it on the deleting thread once what registers the install is gone.
    void finishRemoval();

    // The number that follows '=' on the first line of a product information file (UTF-8 after a 3-byte
    // mark); 1 when the file is missing, has no '=' or the number is 0 or not a number.
    static int _readProductInfo(const std::wstring& file);

    // The progress notices given by all cleaners of this process so far.
    static int progressCount();

protected:
    void execute() override;

private:
    void _setWorkDirectory();
    void _startInstallstat();
    void _startTalvoRun();
    void _killProcessesInDirectory();
    void _deleteDirectory(const std::wstring& folder);
    void _deleteEntry(const std::wstring& path);
    void _deleteRecordedFiles();
    // The installer journal's copies of the installed files and of the folders on their way ("<file>.~setup<id>-
    // <n>.old" and ".new", "<folder>.~setup<id>-<n>.old") belong to the install as the files do: they go, with all
    // a folder holds, whatever their attributes (a read-only installed file leaves a read-only copy when a
    // reinstall moves it, or its folder, aside).
    void _deleteJournalCopies(const std::vector<std::wstring>& files);
    void _removeIfEmpty(const std::wstring& folder);
    void _removeMadeParents();
    // The uninstaller and the record go last, and only when everything else installed is gone: after an
    // incomplete run they stay, so the uninstall can be run again and still knows what to delete.
    bool _isRerunEntry(const std::wstring& path) const;
    bool _onlyRerunEntriesLeft() const;
    // Logs the uninstaller and the record that stay ("keep <path>: <why>, ...").
    void _logKeptRerunEntries(const wchar_t* why) const;
    void _deleteRerunEntries();
    // Removes the install folder when it is empty and sets the outcome.
    void _removeFolder();
    // The uninstaller in the install folder may be the running program of the process that started this one (a
    // silent start waits for this copy's outcome): it cannot be deleted while it runs, but it can be moved on
    // its own volume. It goes to this program's folder, or, on another volume, beside the install folder under a
    // name no user file has; either is deleted at the next start of Windows.
    bool _moveParentProgramAside(const std::wstring& path);
    void _notifyProgress(const std::wstring& item);

    std::wstring m_path;                   // as given; once the guard allowed it, its place's name with a closing '\'
    Place m_place;                         // the place the guard judged: everything read or deleted is below it
    Place m_uninstaller;                   // the uninstaller and the record in it
    Place m_recordFile;
    bool m_wholeTree = true;               // the installer made the folder
    int m_madeParents = 0;                 // and this many empty folders above it
    std::vector<std::wstring> m_recorded;  // else: the recorded files (full paths)
    std::vector<Place> m_recordedPlaces;   // and their places
    int m_failures = 0;
    IUninstallListener* m_listener;
    std::atomic<Outcome> m_outcome{NotRun};
    TalvoInstallFolderGuard::Verdict m_verdict = TalvoInstallFolderGuard::Allowed;
};
