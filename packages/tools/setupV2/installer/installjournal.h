// What one install run changed on disk, so that a failed run can be undone and a good one tidied.
//
//   made folder   D:\Games\Talvo, D:\Games\Talvo\8.51.0.1   -> rollback removes them (when empty), last first
//   new file      D:\Games\Talvo\Talvo.exe                  -> rollback removes it
//   moved aside   Talvo.exe -> Talvo.exe.old                -> rollback puts it back; commit removes the .old
//                 (an older Talvo.exe.old -> .old.<n>)         (a busy one, e.g. a running program, stays)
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
    // Moves the existing entry `path` aside to "<path>.old", keeping an older "<path>.old" for a rollback.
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

    // The name an older "<path>.old" is kept under while process `pid` replaces `path` (its `n`th such move),
    // and whether `candidate` is such a name for `oldPath` (of any run: one ended half way leaves it behind).
    static std::wstring olderName(const std::wstring& oldPath, unsigned long pid, unsigned n);
    static bool isOlderName(const std::wstring& oldPath, const std::wstring& candidate);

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
        std::wstring moved;  // MovedAside: where it went ("<path>.old")
        std::wstring older;  // MovedAside: where an older "<path>.old" went, if there was one
        std::wstring within; // the folder below which no link is followed
        bool hadOld = false; // Replaced: whether there was a file, and its bytes
        std::string oldBytes;
    };
    static bool readAll(const std::wstring& path, std::string* bytes);
    bool writeNew(const std::wstring& path, const std::string& bytes, const std::wstring& within, DWORD* error,
                  bool journal);
    std::vector<Step> m_steps;
    unsigned m_olderCount = 0;
    // Folders this run made or found to be real, so that the items of one folder do not walk its chain again.
    std::set<std::wstring> m_knownFolders;
};
