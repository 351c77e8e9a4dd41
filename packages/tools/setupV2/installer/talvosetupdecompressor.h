// The extraction task: makes the install folder writable and clean (running client, processes of the version
// folder, caches and former files, older version folders), then extracts the archive resource into it.
//
// Wizard: a thread of its own (execute) that waits for the user when the client runs, and can be stopped
// between items. Silent run: inline on the GUI thread (_syncDecompress), without waiting and without cancel.
// The GUI thread only writes the stop flag (stop) and the force-quit flag (forceQuit); the thread polls them.
#pragma once

#include "iarchiveoutput.h"
#include "isetuptasks.h"
#include "threadbase.h"

#include <string>
#include <vector>

class TalvoSetupDecompressor : public CThreadBase, public ISetupDecompressTask, public ICancelSource
{
public:
    TalvoSetupDecompressor();
    ~TalvoSetupDecompressor() override;

    void launch(bool async) override;
    void stop() override;
    void setListener(ISetupListener* listener) override;
    void forceQuit() override;
    bool isCancelled() override;
    void setInstallDir(const std::wstring& folder);
    // Folders made for this run before the extraction (from the top one down): a failed run removes them.
    void setMadeFolders(const std::vector<std::wstring>& folders) { m_madeFolders = folders; }
    // The longest path below the install folder among the archive's items (0 without an archive).
    size_t deepestInstallItem();
    // The first entry of `folder` that is not the client's and that the install would replace (see
    // CDiskOutputer::foreignEntry); empty when there is none.
    std::wstring foreignEntry(const std::wstring& folder);
    // The bytes the install needs free on its drive (CDiskOutputer::requiredBytes; 0 without an archive).
    uint64_t requiredInstallBytes();
    const std::wstring& installDir() const { return m_installDir; }

    void execute() override;
    void _syncDecompress();

    // Running client and older versions.
    bool _isTalvoRunning(DWORD* processId) const;
    void _waitForQuit();
    void _quitAllTalvo();
    void _quitTalvo(DWORD processId);
    void _terminateVersionProcesses();
    void cleanUpFile();
    // Notes the former files present in the folder for the extraction to replace (links are left alone).
    void _cleanSingleDirectoryFiles(const std::wstring& folder);
    const std::vector<std::wstring>& replacedEntries() const { return m_versionFolders; }
    void _cleanOldVersionFolders(const std::wstring& folder);
    std::vector<std::wstring> _readLauncherXml(const std::wstring& folder);
    static bool _isSafeVersionPath(const std::wstring& talvoPath);

private:
    bool _decompress();
    bool _load7zDataFromResource(HGLOBAL* handle, const void** data, uint32_t* size);
    // The archive's item list and sizes, from its header only.
    bool _readSummary(ArchiveSummary* summary);

    ISetupListener* m_listener;
    std::wstring m_installDir; // ends in '\'
    std::vector<std::wstring> m_madeFolders;
    // Entries of an earlier install to go on success (put back on failure): "oem.txt", the former files and the
    // older version folders Launcher.xml names.
    std::vector<std::wstring> m_versionFolders;
    volatile BYTE m_forceQuit;
};
