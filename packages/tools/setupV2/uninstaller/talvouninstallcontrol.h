// The uninstaller's control flow. It chooses one of four run models from the command line and starts it:
//
//   model 0  windowed start  (no switch)                   prompt -> running-client check -> self-copy
//   model 1  silent start    "-silence"                    self-copy at once, no window
//   model 2  windowed delete "-delete -path <folder>"      progress window, deletion on the delete thread
//   model 3  silent delete   "-silencedelete -path <folder>" deletion on the UI thread, no window
//
// Switches are whole tokens, matched with case; a delete model needs an existing "-path" and otherwise falls
// back to the next row. The start models take the running program's folder as the install folder; the
// self-copy starts the copy with model 2 (windowed) or 3 (silent). The silent start waits for its copy (at
// most kCopyWaitMs) and ends with the copy's exit code, a 0 only when nothing of the install that a complete
// uninstall removes is left; the windowed start ends once the copy runs, and the copy's window shows the
// outcome. A run with "-silence" or "-silencedelete" never shows a window, whatever its path.
//
// The silent delete also removes the registry entries and shortcuts (like the windowed one), so that no
// uninstall entry is left pointing at a deleted program.
//
// The control lives on the UI thread and is what the windows call (IUninstallControl) and what the workers
// report to (IUninstallListener, on their threads). It owns the core and the UI bridge; its destructor
// destroys the core first (joining the check and delete threads) and then the bridge.
#pragma once

#include "iuninstallcontrol.h"
#include "iuninstalllistener.h"
#include "talvoinstallfolderguard.h"

#include <string>
#include <vector>

class IUninstallUI;
class TalvoUninstallCore;

// Exit codes of Uninstall.exe (installer/README.md lists them with the installer's).
enum UninstallExitCode
{
    UninstallCancelled = -2,     // the user cancelled the prompt: nothing was changed
    UninstallSucceeded = 0,      // done (the windowed start: the copy runs and shows the outcome)
    UninstallRefused = 1,        // the folder is not one the uninstaller may delete: nothing was changed
    UninstallIncomplete = 2,     // entries of the install folder, or the folder itself, remain
    UninstallCopyFailed = 3,     // the self-copy could not be made or started
    UninstallBusy = 4,           // an installer or another uninstaller is at work: nothing was changed
    UninstallCopyUnfinished = 5, // the silent start's copy did not end within kCopyWaitMs; it goes on
    UninstallNoWindow = 6        // the prompt could not be shown (no desktop): nothing was changed
};

// The silent start's longest wait for its copy: far beyond the copy's own bounded steps (two client
// programs of at most 10 s each, the processes of the folder, the deletion).
constexpr unsigned long kCopyWaitMs = 5 * 60 * 1000;

class TalvoUninstallControl : public IUninstallControl, public IUninstallListener
{
public:
    TalvoUninstallControl();
    // For tests: a UI bridge of the caller's (owned by the control from then on).
    explicit TalvoUninstallControl(IUninstallUI* ui);
    ~TalvoUninstallControl() override;
    TalvoUninstallControl(const TalvoUninstallControl&) = delete;
    TalvoUninstallControl& operator=(const TalvoUninstallControl&) = delete;

    // Chooses the run model from the process command line and starts it (UI thread, once).
    void uninstall();
    // The same with `commandLine` (whole, program first) for the process's.
    void uninstallWith(const std::wstring& commandLine);

    // IUninstallControl
    void startCheck() override;

    // IUninstallListener
    void onTalvoRunning() override;
    void onCheckPassed() override;
    void onProgress(const std::wstring& item, int count, int total) override;
    void onFinished() override;

    // Joins the workers (after the message loop) so that their outcome is final.
    void waitForWorkers();
    // The run's exit code; final after waitForWorkers.
    int exitCode() const;

    TalvoUninstallCore* core() const { return m_core; }
    int runModel() const { return m_runModel; }

    // For tests only: while the object lives, a delete run calls `hook` with the install folder right after the
    // registration went, before the uninstaller and its record go, so that a test can change the registry at that
    // very point. One at a time; the one before is back when it goes.
    class ScopedRegistrationRemovedHookForTests
    {
    public:
        using Hook = void (*)(const std::wstring& installFolder);
        explicit ScopedRegistrationRemovedHookForTests(Hook hook);
        ~ScopedRegistrationRemovedHookForTests();
        ScopedRegistrationRemovedHookForTests(const ScopedRegistrationRemovedHookForTests&) = delete;
        ScopedRegistrationRemovedHookForTests& operator=(const ScopedRegistrationRemovedHookForTests&) = delete;

    private:
        Hook m_before;
    };

    // The run model of a command line (whole process command line, program first), the "-path" option and
    // whether "-silencedelete" is among the switches (the one reading of the command line).
    static int _getRunModel(const std::wstring& commandLine, std::wstring* pathOption, bool* silentDelete = nullptr);

    // What the progress window tells at the end of a run with `outcome` (UninstallRefused or
    // UninstallIncomplete) on `folder`: what happened (for a refused folder, `refusal`, the reason the folder
    // guard gave the cleaner), the folder, and the first entries left in it. After an incomplete run the folder
    // is named only while it is there, and `keysLeft` (full names of registry keys that failed to go) follow it.
    // Empty for a complete run.
    static std::wstring _outcomeText(int outcome, const std::wstring& folder,
                                     TalvoInstallFolderGuard::Verdict refusal,
                                     const std::vector<std::wstring>& keysLeft = {});

private:
    void _initPath();
    // The keys of the install's data, read at the start of a delete run, before anything is removed.
    void _readDataKeys();
    // After the delete, in this order: the registration and the shortcuts, then the uninstaller and its
    // record (the registration is put back when those cannot go, or when some of it had to stay), then the
    // setup data; all only with the files. Judges the run's outcome by what is left.
    void _finishClean();
    // The delete as a silent run does it, in this thread, then the end of the run.
    void _deleteWithoutWindow();

    TalvoUninstallCore* m_core;
    IUninstallUI* m_ui;
    int m_runModel = 0;
    bool m_copyFailed = false;
    bool m_silentPathMissing = false;
    bool m_noWindow = false; // the prompt could not be shown
    bool m_busy = false;
    bool m_handedOver = false; // the windowed start has started its copy
    int m_copyExitCode = UninstallSucceeded;
    int m_deleteOutcome = -1; // the delete models' outcome, judged by _finishClean (-1 before)
    // The registry keys (full names) still naming the folder after a run whose files all went: what made it
    // incomplete.
    std::vector<std::wstring> m_keysLeft;
    // The keys of the install's data (installDataKeys), read at the start of a delete run.
    std::vector<std::wstring> m_dataKeys;
};
