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
