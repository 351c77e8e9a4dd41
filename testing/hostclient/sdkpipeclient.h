// The client end of the stand-in SDK's transport (see talvosdkwire.h): connects to the host's pipe, proves
// the token, then sends frames and collects what the host sends on a reader thread of its own.
#pragma once

#include <windows.h>

#include "clientanswers.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

struct TransferFrame
{
    uint32_t type = 0;
    std::string data;
};

class SdkPipeClient
{
public:
    SdkPipeClient() = default;
    ~SdkPipeClient();
    SdkPipeClient(const SdkPipeClient&) = delete;
    SdkPipeClient& operator=(const SdkPipeClient&) = delete;

    // Opens the pipe of the host with this process id, waiting for it to appear (while `hostProcess`, when
    // given, still runs) at most `timeoutMs`. Then sends the token and waits for the welcome.
    // Returns false with a reason in error().
    bool connect(DWORD hostPid, const uint8_t token[16], DWORD timeoutMs, HANDLE hostProcess = nullptr);
    // Opens the pipe only, waiting for it as connect does (for peers that speak the wire themselves).
    bool connectRaw(DWORD hostPid, DWORD timeoutMs, HANDLE hostProcess = nullptr);
    // The pipe, for such a peer's own reads and writes; it stays this client's to close.
    HANDLE pipe() const { return m_pipe; }
    bool sendRaw(const std::string& bytes);
    bool sendFrame(uint32_t type, const std::string& data);
    bool sendExit(int exitCode);
    // The next frame from the host; false on time-out or when the link has ended.
    bool receive(DWORD timeoutMs, TransferFrame& frame);
    // True once the host's end has closed (and everything before it has been received).
    bool closedByPeer(DWORD timeoutMs);
    // True once the host has closed the pipe.
    bool ended();
    void close();
    const std::string& error() const { return m_error; }
    // Stops or resumes reading the pipe (a client that is slow to read): what the host sends meanwhile waits in
    // the pipe and in the host. Once reading is off nothing more is read or reported read: a frame that arrives
    // then, and the frames that came in the same read of the pipe (up to 64 KiB), are received once reading
    // resumes; a report of an earlier read reaches the pipe ahead of anything the client writes afterwards.
    void setReading(bool reading);
    // The answerer of the pages' calls: each call is answered as it arrives (and still received).
    ClientAnswers& answers() { return m_answers; }

private:
    bool open(DWORD hostPid, DWORD timeoutMs, HANDLE hostProcess);
    bool readExact(void* buffer, DWORD size, DWORD timeoutMs);
    void readerLoop();

    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    HANDLE m_readEvent = nullptr;
    HANDLE m_writeEvent = nullptr;
    std::thread m_reader;
    std::mutex m_writeLock;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<TransferFrame> m_inbox;
    bool m_ended = false;
    bool m_paused = false;
    std::atomic<bool> m_stopping{false};
    std::string m_error;
    ClientAnswers m_answers;
};
