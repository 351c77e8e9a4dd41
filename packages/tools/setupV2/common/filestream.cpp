#include "filestream.h"

#include "setuplog.h"

#include <atomic>

namespace
{
std::atomic<bool> g_reportFailures{true};
} // namespace

void CFileStream::setFailureLogging(bool on)
{
    g_reportFailures = on;
}

CFileStream::CFileStream() : m_handle(INVALID_HANDLE_VALUE) {}

CFileStream::~CFileStream()
{
    Close();
}

bool CFileStream::Create(const std::wstring& path, DWORD access)
{
    Close();
    m_path = path;
    // OPEN_ALWAYS: an existing file is opened as it is and a missing one created, in one step, so two
    // processes creating the same file at once never truncate each other's lines.
    m_handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
    {
        DWORD error = GetLastError();
        if (g_reportFailures)
            setupLog(L"CFileStream::Create, Open %s fail, Error: %d.\n", path.c_str(), (int)error);
        return false;
    }
    return true;
}

DWORD CFileStream::Write(const void* buffer, DWORD length)
{
    if (!IsOpen())
        return 0;
    DWORD written = 0;
    if (!WriteFile(m_handle, buffer, length, &written, nullptr))
    {
        DWORD error = GetLastError();
        if (g_reportFailures)
            setupLog(L"Write file %s error: %d.\n", m_path.c_str(), (int)error);
        return 0;
    }
    return written;
}

int64_t CFileStream::Seek(int64_t distance, SeekMethod method)
{
    if (!IsOpen())
        return 0;
    LARGE_INTEGER move, position;
    move.QuadPart = distance;
    if (!SetFilePointerEx(m_handle, move, &position, (DWORD)method))
    {
        DWORD error = GetLastError();
        if (g_reportFailures)
            setupLog(L"CFileStream::Seek, Seek file %s to %d error: %d.\n", m_path.c_str(), (int)distance,
                     (int)error);
        return -1;
    }
    return position.QuadPart;
}

int64_t CFileStream::GetSize()
{
    if (!IsOpen())
        return 0;
    int64_t old = Seek(0, SeekCurrent);
    int64_t size = Seek(0, SeekEnd);
    if (old >= 0)
        Seek(old, SeekBegin);
    return size < 0 ? 0 : size;
}

bool CFileStream::Truncate()
{
    if (!IsOpen())
        return false;
    if (Seek(0, SeekBegin) != 0)
        return false;
    return SetEndOfFile(m_handle) != FALSE;
}

void CFileStream::Close()
{
    if (m_handle != INVALID_HANDLE_VALUE)
    {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
}

bool isFileExist(const std::wstring& path)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    FILETIME local;
    WORD dosDate = 0, dosTime = 0;
    return FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) &&
           FileTimeToDosDateTime(&local, &dosDate, &dosTime);
}
