// The stand-in SDK's local transport, shared by the SDK inside the host and the test client.
//
//   client                                   host (SDK)
//     | starts the host with  /sdktoken:<32 hex digits>
//     |                                      creates \\.\pipe\talvosdk.<host pid> (first and only instance,
//     |                                      local clients only, access for the current user only)
//     |--- connect ------------------------->|
//     |--- [Hello][16][token bytes] -------->|  wrong token, or none within 5 s: disconnected, next client
//     |<-- [Welcome][0] ---------------------|  admitted; from now on frames go both ways
//     |<-> [type][length][bytes] <---------->|  any other type is one transfer of channel `type`
//     |--- [Read][16][u64 frames][u64 bytes]>|  how much of what the host sent the client has read so far
//     |--- [Exit][4][i32 exit code] -------->|  the host gets OnExit (also when the pipe breaks: -1)
//
// Every frame is [u32 type][u32 length][length bytes], little-endian; a length above kMaxFrameBytes ends the
// link. The switch must not contain the host's own switch texts, which the host finds as substrings.
#pragma once

#include <cstdint>

namespace TalvoSdkWire
{
constexpr const wchar_t* kTokenSwitch = L"/sdktoken:";
constexpr unsigned kTokenBytes = 16;
constexpr const wchar_t* kPipePrefix = L"\\\\.\\pipe\\talvosdk.";
constexpr uint32_t kHello = 0x53444B01;
constexpr uint32_t kWelcome = 0x53444B02;
constexpr uint32_t kExit = 0x53444B03;
// The client's end reports what it has read (ReadReport): the host's end holds only a small window of frames the
// client has not read yet, and learns of the client's reads there, where the client reads.
constexpr uint32_t kRead = 0x53444B04;
constexpr uint32_t kMaxFrameBytes = 64u << 20;
constexpr unsigned kHelloTimeoutMs = 5000;
constexpr int kBrokenLinkExitCode = -1;
} // namespace TalvoSdkWire

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

namespace TalvoSdkWire
{
// Reads exactly `size` bytes from an overlapped pipe handle, waiting at most `timeoutMs` for each piece; `event`
// is a manual-reset event owned by the caller. Stops early (false) when `stop` is given and becomes true.
inline bool readExact(HANDLE pipe, HANDLE event, void* buffer, DWORD size, DWORD timeoutMs,
                      const std::atomic<bool>* stop = nullptr)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (size > 0)
    {
        if (stop && *stop)
            return false;
        OVERLAPPED ov = {};
        ov.hEvent = event;
        ResetEvent(event);
        DWORD got = 0;
        if (!ReadFile(pipe, p, size, &got, &ov))
        {
            if (GetLastError() != ERROR_IO_PENDING)
                return false;
            if (WaitForSingleObject(event, timeoutMs) != WAIT_OBJECT_0)
            {
                CancelIoEx(pipe, &ov);
                GetOverlappedResult(pipe, &ov, &got, TRUE);
                return false;
            }
            if (!GetOverlappedResult(pipe, &ov, &got, FALSE))
                return false;
        }
        if (got == 0)
            return false;
        p += got;
        size -= got;
    }
    return true;
}

// Reads the frames that follow on an overlapped pipe handle, one at a time, each read of the pipe taking
// whatever is there (up to kReadChunk bytes, more for a frame that is larger): a frame costs no more than one
// read, and frames that arrive together cost one read for all of them. On a loaded machine every read is a
// round trip through the system (under Wine, through its server, often with a thread switch on each side);
// reading the header and the body of each frame apart made a client's connect storm, one frame each way at a
// time, take twice as many of them. `event` as for readExact; the reader must be the only one reading the pipe.
class FrameReader
{
public:
    static constexpr DWORD kReadChunk = 64u << 10;

    FrameReader(HANDLE pipe, HANDLE event) : m_pipe(pipe), m_event(event) {}

    // The next frame; false when the pipe failed, ended, or named a length above kMaxFrameBytes, or `stop`
    // (when given) became true. `timeoutMs` bounds each read of the pipe.
    bool next(uint32_t& type, std::string& data, DWORD timeoutMs, const std::atomic<bool>* stop = nullptr)
    {
        if (!fill(8, timeoutMs, stop))
            return false;
        const uint32_t length = u32(m_start + 4);
        if (length > kMaxFrameBytes || !fill(8 + (size_t)length, timeoutMs, stop))
            return false;
        type = u32(m_start);
        data.assign(m_buffer, m_start + 8, length);
        m_start += 8 + (size_t)length;
        return true;
    }

private:
    uint32_t u32(size_t at) const
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(m_buffer.data()) + at;
        return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
    }

    // Until `bytes` unread bytes are buffered.
    bool fill(size_t bytes, DWORD timeoutMs, const std::atomic<bool>* stop)
    {
        while (m_buffer.size() - m_start < bytes)
        {
            if (stop && *stop)
                return false;
            m_buffer.erase(0, m_start); // what was taken goes; what is left moves to the front
            m_start = 0;
            const size_t have = m_buffer.size();
            const size_t room = bytes - have > kReadChunk ? bytes - have : kReadChunk;
            m_buffer.resize(have + room);
            DWORD got = 0;
            const bool ok = readSome(&m_buffer[have], (DWORD)room, timeoutMs, got);
            m_buffer.resize(have + got);
            if (!ok)
                return false;
        }
        return true;
    }

    // One read of at most `size` bytes; true with `got` > 0 when some came.
    bool readSome(char* buffer, DWORD size, DWORD timeoutMs, DWORD& got)
    {
        OVERLAPPED ov = {};
        ov.hEvent = m_event;
        ResetEvent(m_event);
        got = 0;
        if (!ReadFile(m_pipe, buffer, size, &got, &ov))
        {
            if (GetLastError() != ERROR_IO_PENDING)
                return false;
            if (WaitForSingleObject(m_event, timeoutMs) != WAIT_OBJECT_0)
            {
                // The read ends here either way: what it took before the cancel still counts.
                CancelIoEx(m_pipe, &ov);
                GetOverlappedResult(m_pipe, &ov, &got, TRUE);
                return false;
            }
            if (!GetOverlappedResult(m_pipe, &ov, &got, FALSE))
                return false;
        }
        return got > 0;
    }

    HANDLE m_pipe;
    HANDLE m_event;
    std::string m_buffer;
    size_t m_start = 0; // where the unread bytes of m_buffer begin
};

// The client's count of what it has read of the host's frames (each frame's header and body, after the welcome),
// and when to tell the host: after a read once kReportMs passed since the last report, or at once when a quarter
// of the host's window (SdkLink) has been read since. A client that reads slowly reports each read; one that
// reads fast, one report for many frames.
class ReadReport
{
public:
    static constexpr DWORD kReportMs = 50;
    static constexpr uint64_t kReportFrames = 64;
    static constexpr uint64_t kReportBytes = 64u << 10;

    // One whole frame of `bodyBytes` was read; true with the report frame to write in `report` when it is due.
    bool read(size_t bodyBytes, std::string& report)
    {
        ++m_frames;
        m_bytes += 8 + bodyBytes;
        const ULONGLONG now = GetTickCount64();
        if (now - m_reportedAt < kReportMs && m_frames - m_reportedFrames < kReportFrames &&
            m_bytes - m_reportedBytes < kReportBytes)
            return false;
        m_reportedAt = now;
        m_reportedFrames = m_frames;
        m_reportedBytes = m_bytes;
        report.assign(24, '\0');
        const uint32_t head[2] = {kRead, 16};
        memcpy(&report[0], head, 8);
        memcpy(&report[8], &m_frames, 8);
        memcpy(&report[16], &m_bytes, 8);
        return true;
    }

private:
    uint64_t m_frames = 0, m_bytes = 0;
    uint64_t m_reportedFrames = 0, m_reportedBytes = 0;
    ULONGLONG m_reportedAt = 0;
};

// Writes all `size` bytes to an overlapped pipe handle, waiting for each piece; `event` as for readExact.
inline bool writeAll(HANDLE pipe, HANDLE event, const void* buffer, DWORD size)
{
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    while (size > 0)
    {
        OVERLAPPED ov = {};
        ov.hEvent = event;
        ResetEvent(event);
        DWORD put = 0;
        if (!WriteFile(pipe, p, size, &put, &ov))
        {
            if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(pipe, &ov, &put, TRUE))
                return false;
        }
        if (put == 0)
            return false;
        p += put;
        size -= put;
    }
    return true;
}
} // namespace TalvoSdkWire
#endif
