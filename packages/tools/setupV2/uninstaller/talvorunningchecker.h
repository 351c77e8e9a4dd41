// The running-client check of the first process: waits until no "Talvo.exe" runs from the install folder.
// While the client runs it reports onTalvoRunning and sleeps until the user asks for a retry (start again)
// or the check is stopped; then it reports onCheckPassed, on its own thread. Without a listener (the silent
// runs) it passes at once without looking.
//
// Owned by the uninstall core; start and stop come from the UI thread. The retry flag is a byte written by
// the UI thread and polled by the check thread every 10 ms.
#pragma once

#include "threadbase.h"

#include <atomic>
#include <string>

class IUninstallListener;

class TalvoRunningChecker : public CThreadBase
{
public:
    explicit TalvoRunningChecker(IUninstallListener* listener) : m_listener(listener) {}
    ~TalvoRunningChecker() override { stop(); }

    void setPath(const std::wstring& installFolder) { m_path = installFolder; }
    void setListener(IUninstallListener* listener) { m_listener = listener; }
    // Starts a check thread, or, while one waits for a retry, lets it look again.
    void start(const std::wstring& installFolder);

    // Whether a process named exactly "Talvo.exe" runs with the install folder's "Talvo.exe" as its program
    // (compared by their places, placename.h: case, short names and separators as the file system takes them).
    bool _isTalvoRunning() const;

protected:
    void execute() override;

private:
    bool _waitTalvoExit();
    void _waitRetry();

    std::atomic<bool> m_retry{false};
    std::wstring m_path;
    IUninstallListener* m_listener;
};

