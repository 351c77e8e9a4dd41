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
    void _cleanSingleDirectoryFiles(const std::wstring& folder);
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
    std::vector<std::wstring> m_versionFolders; // older version folders Launcher.xml names, to go on success
    volatile BYTE m_forceQuit;
};
