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
constexpr uint32_t kMaxFrameBytes = 64u << 20;
constexpr unsigned kHelloTimeoutMs = 5000;
constexpr int kBrokenLinkExitCode = -1;
} // namespace TalvoSdkWire

#ifdef _WIN32
#include <windows.h>

#include <atomic>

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
