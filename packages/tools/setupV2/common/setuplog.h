// The setup log: one time-stamped UTF-16LE line per event in the setup folder of the user's
// application-data folder. Every part of the setup programs logs through setupLog().
#pragma once

#include "filestream.h"

#include <atomic>
#include <mutex>
#include <string>

// The log file: it starts with the byte-order mark FF FE; each line is
//     [YYYY-MM-DD hh:mm:ss] message\r\n
// in local time, UTF-16LE, with no terminating NUL. A message is cut at kLogMessageMax units; the line
// always keeps its CR LF (a message's own trailing CR/LF are dropped, so a line ends with exactly one).
//
// The process has one instance (instance()), built by a start-up initialiser before WinMain; it creates
// the folder "<AppData>\kestrova\talvo\setup\" then. The file is opened by the first line written, for
// appending; each line is one WriteFile at the end of the file, made while holding a lock named after
// the file, so several threads, and several processes sharing one log, never overwrite each other's
// lines. At that first open a file that is empty or larger than kLogRestartSize bytes is started afresh
// (cut to 0, mark written); a file of 1 to kLogRestartSize bytes is appended to. A failed open loses the
// line and is tried again at the next one. Failures of the log's own file are never written into the log.
class CSetupLog : public CFileStream
{
public:
    static constexpr int kLogMessageMax = 2047;         // units of a message kept
    static constexpr int64_t kLogRestartSize = 1048576; // larger files restart at the first open

    CSetupLog();
    ~CSetupLog() override;

    // The process-wide log.
    static CSetupLog& instance();

    // The file name inside the log folder ("setupV2.log" by default, "unistV2.log" for the uninstaller).
    // No effect once the file is open.
    void SetFileName(const std::wstring& name);
    // Writes one time-stamped line; opens the file first when needed.
    void WriteLine(const wchar_t* message);

    // Removes the file again when this object started it (it was missing, empty or restarted at the first
    // open) and no line told of a failure (none held "fail" or "error", in any case): a run that did nothing
    // leaves no log. Lines written after that are dropped. True when the file was removed.
    bool DiscardIfUneventful();

    const std::wstring& GetFilePath() const { return m_filePath; }
    const std::wstring& GetFolder() const { return m_folder; }

private:
    bool _Open();
    bool _restartIfNeeded();

    std::atomic<int> m_opened;
    bool m_startedFile = false;
    std::atomic<bool> m_failureLogged{false};
    std::atomic<bool> m_discarded{false};
    std::wstring m_filePath;
    std::wstring m_folder;
    std::mutex m_openLock;
    HANDLE m_lock; // named after the file: taken around the first open's restart and each write
};

// While one lives on a thread, what that thread logs does not count as a failure for DiscardIfUneventful: a failed
// step that is optional and changes nothing (the finish page's options list that could not be fetched) does not
// keep the log of a run that otherwise did nothing. The lines are written all the same. A worker thread that does
// part of such a step (an HTTP request's) enters one of its own when its starter was in one (active()).
class SetupLogOptionalStep
{
public:
    SetupLogOptionalStep();
    ~SetupLogOptionalStep();
    // Whether the calling thread is in an optional step.
    static bool active();
    SetupLogOptionalStep(const SetupLogOptionalStep&) = delete;
    SetupLogOptionalStep& operator=(const SetupLogOptionalStep&) = delete;
};

// printf-style (wide format; "%s" takes a wide string) line into the process log.
void setupLog(const wchar_t* format, ...);
// Names the process log's file; each program's WinMain calls it before its first line.
void setupLogSetFileName(const wchar_t* name);
// The same formatting into a wide string (at most CSetupLog::kLogMessageMax units).
std::wstring formatString(const wchar_t* format, ...);
// Outside text (a typed path, a command line) as it may go into a line: control characters (C0, DEL, C1) are
// written as \xHH and the line and paragraph separators as \uHHHH, so the text stays on its line and every
// character of it can be seen. Anything else, '\' too, is kept as it is.
std::wstring visibleText(const std::wstring& text);
