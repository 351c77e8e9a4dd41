// CFileStream: a thin wrapper over one Win32 file handle, the layer under the setup log.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Owns at most one open file handle (INVALID_HANDLE_VALUE while closed) and remembers the path it was
// opened with. Not thread-safe for Create/Close; Write may be called from several threads on one open
// stream (each call is one WriteFile). Failures are logged through setupLog unless switched off with
// setFailureLogging(false) (the uninstaller does so); failures of the log's own file are never logged.
class CFileStream
{
public:
    enum SeekMethod
    {
        SeekBegin = FILE_BEGIN,
        SeekCurrent = FILE_CURRENT,
        SeekEnd = FILE_END
    };

    CFileStream();
    virtual ~CFileStream();
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Opens `path` with the given access (GENERIC_WRITE, FILE_APPEND_DATA, ...), sharing read and write.
    // An existing file is opened as it is, a missing one created. Closes a stream that is already open.
    bool Create(const std::wstring& path, DWORD access);
    // One WriteFile; the number of bytes written, 0 when closed or on failure.
    DWORD Write(const void* buffer, DWORD length);
    // Moves the file pointer; the new position, -1 on failure, 0 when closed.
    int64_t Seek(int64_t distance, SeekMethod method);
    // The file size (the position is kept); 0 when closed.
    int64_t GetSize();
    // Cuts the file to 0 bytes (needs write access).
    bool Truncate();
    void Close();

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE GetHandle() const { return m_handle; }
    const std::wstring& GetPath() const { return m_path; }

    // Process-wide: whether failures are written to the setup log (default true).
    static void setFailureLogging(bool on);

protected:
    HANDLE m_handle;
    std::wstring m_path;
};

// True when `path` names an existing file (not a folder) whose last write time converts to a local DOS
// date and time.
bool isFileExist(const std::wstring& path);
