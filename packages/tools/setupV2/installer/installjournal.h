// What one install run changed on disk, so that a failed run can be undone and a good one tidied.
//
//   made folder   D:\Games\Talvo, D:\Games\Talvo\8.51.0.1   -> rollback removes them (when empty), last first
//   new file      D:\Games\Talvo\Talvo.exe                  -> rollback removes it
//   moved aside   Talvo.exe -> Talvo.exe.~setup<run>-<n>.old  -> rollback puts it back; commit removes it
//                                                             (a busy one, e.g. a running program, stays)
//
// The journal's own names ("<name>.~setup<run>-<n>.old" aside, "<name>.~setup<run>-<n>.new" half-written) are
// made of this run's process id and a counter, and a name already taken is never used: no user file (a
// "Talvo.exe.old" of the user's, say) is ever written over, moved or deleted under one. While such an entry
// exists the journal lists it in its note (setNote): a run that ended half-way leaves the note behind, and the
// next run removes what it lists (removeLeftovers), and only entries of the journal's own names.
//
// Every step acts through handles on the entries themselves (nofollow.h): nothing is created, moved or removed
// through a link below the item's target folder. Owned by the disk writer; one thread.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

class InstallJournal
{
public:
    // Makes `folder` and any missing folder above it. Existing folders below `within` must be real folders
    // (not links, not reached through one). False with *error set when a folder cannot be made or is a link.
    bool makeFolders(const std::wstring& folder, const std::wstring& within, DWORD* error);
    // Notes a folder this run made before the journal began (the install folder made for its access rights).
    void adoptMadeFolder(const std::wstring& folder, const std::wstring& within);
    // The file in which the journal lists its own entries while they exist (one "<path>\t<within>" line each).
    // Its folder is made when the first line is written.
    void setNote(const std::wstring& notePath)
    {
        m_note = notePath;
        m_noteFolderMade = false;
    }
    // Removes what an earlier run that ended half-way left under the journal's names (as its note lists them),
    // only below one of `folders` (the item target folders of this install).
    void removeLeftovers(const std::vector<std::wstring>& folders);
    // Whether a file name is one of the journal's own ("<name>.~setup<hex>-<n>.old" or ".new").
    static bool isJournalName(const std::wstring& path);

    // Moves the existing entry `path` aside under a journal name, for a rollback to put it back.
    bool moveAside(const std::wstring& path, const std::wstring& within, DWORD* error);
    // Creates `path` as a new file (never opening an existing entry, so never a link) and notes it.
    HANDLE createNewFile(const std::wstring& path, const std::wstring& within, DWORD* error);

    // Puts `bytes` into `path` at once (a complete file under a temporary name, then renamed over it), so that
    // the file is always either the old one or the new one. A rollback writes the old bytes back, or removes the
    // file when there was none.
    bool replaceFile(const std::wstring& path, const std::string& bytes, const std::wstring& within, DWORD* error);

    // Keeps this run's writes: the moved-aside files and older ".old" files are removed where they can be.
    void commit();
    // Undoes this run: new files removed, moved-aside files put back, made folders removed when empty.
    void rollback();

    bool empty() const { return m_steps.empty(); }

private:
    enum Kind
    {
        MadeFolder,
        NewFile,
        MovedAside,
        Replaced
    };
    struct Step
    {
        Kind kind;
        std::wstring path;   // the folder or file made, or the entry moved aside
        std::wstring moved;  // MovedAside: where it went (a journal name)
        std::wstring within; // the folder below which no link is followed
        bool hadOld = false; // Replaced: whether there was a file, and its bytes
        std::string oldBytes;
    };
    static bool readAll(const std::wstring& path, std::string* bytes);
    bool writeNew(const std::wstring& path, const std::string& bytes, const std::wstring& within, DWORD* error,
                  bool journal);
    // A free journal name beside `path` ("<path>.~setup<run>-<n><suffix>"), listed in the note before use.
    std::wstring journalName(const std::wstring& path, const wchar_t* suffix, const std::wstring& within);
    // Rewrites the note with the journal entries that still exist (removes it when none does).
    void rewriteNote();
    // Opens the note for writing, its folder made first.
    HANDLE openNote(DWORD access, DWORD disposition);
    std::vector<Step> m_steps;
    std::vector<std::pair<std::wstring, std::wstring>> m_named; // journal entries made: path, within
    std::wstring m_note;
    bool m_noteFolderMade = false;
    unsigned m_nameCount = 0;
    // Folders this run made or found to be real, so that the items of one folder do not walk its chain again.
    std::set<std::wstring> m_knownFolders;
};
