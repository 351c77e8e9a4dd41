// The host end of the stand-in SDK's transport (see talvosdkwire.h).
//
// One per process. Created on the thread that calls GetOpenApiInterface (the host's main thread), which owns
// a message-only window: the pipe thread queues what the client sends and wakes that window, and the window
// hands the frames and the exit to the registered receivers one at a time, in arrival order, on the main
// thread. Send queues the frame for a writer thread, which writes frames in the order they were sent, so the
// caller never waits on the pipe; it fails at once while no client is admitted. Frames that wait together
// are written in one write of up to kWriteBatch bytes, and the pipe thread reads whatever has arrived in one
// read (TalvoSdkWire::FrameReader): on a loaded machine each read or write is a costly round trip.
//
// Both ways are bounded, so a client that stops reading, or floods the host, cannot make the host's memory grow
// without end, and the pipe thread stops reading while kMaxInBytes or kMaxInFrames wait for the main thread (the
// client's writes then wait in the pipe). The main thread takes at most kDeliverBatch frames at a time before its
// message loop runs again.
//
// What goes to the client is bounded by what the client has read, as its end reports (TalvoSdkWire::ReadReport:
// frames and bytes read so far), not by what the writer has written: the pipe's own buffer and a write batch hold
// many small frames, and a client reading one message every 50 ms takes minutes to read them. Send refuses with
// ITransfer::kBusy while kWindowFrames or kWindowBytes sent are not read yet (a frame of any size gets in below
// that), so the link holds only a small window for a client and the host's own queue, where page traffic can be
// shed, calls whose pages stopped waiting are let go and what is waited for goes ahead, does the ordering. The
// reports themselves are what tells that the client reads (readBytes, the export GetClientReadCount), not Send's
// success: a client that reads small messages slowly behind a large one reads, though its window stays full.
#pragma once

#include "talvoplatformsdk.h"

#include <windows.h>

#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

class SdkLink
{
public:
    static constexpr uint64_t kWindowFrames = 256;
    static constexpr uint64_t kWindowBytes = 256u << 10;
    static constexpr size_t kMaxInBytes = 8u << 20;
    static constexpr size_t kMaxInFrames = 4096;
    static constexpr int kDeliverBatch = 256;
    static constexpr size_t kWriteBatch = 64u << 10;

    // Reads the token from the command line: 0 when present and well formed, else a nonzero code.
    static int parseToken(const wchar_t* commandLine, uint8_t token[16]);

    explicit SdkLink(const uint8_t token[16]);

    // Creates the pipe and starts the pipe thread; 0 on success (also when already started).
    int start();
    int startError() const { return m_startError; }
    int send(int type, const char* data, int length);
    void setReceiver(ITransferEvent* receiver) { m_receiver = receiver; }
    void setEventSink(ITalvoEvent* sink) { m_sink = sink; }
    // How many bytes of what Send took the client has reported read so far: it only grows, with every report of
    // a read, whatever is still unread. Any thread.
    uint64_t readBytes();

private:
    struct Item
    {
        bool exit = false;
        int type = 0;
        int exitCode = 0;
        std::string data;
    };

    static DWORD WINAPI pipeThread(void* self);
    static DWORD WINAPI writerThread(void* self);
    void writeLoop();
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void run();
    bool admit();
    bool readExact(void* buffer, DWORD size, DWORD timeoutMs);
    bool writeAll(const void* buffer, DWORD size);
    void enqueue(Item item);
    void deliverNext();
    void noteRead(const std::string& report);

    uint8_t m_token[16];
    HWND m_window = nullptr;
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    HANDLE m_readEvent = nullptr;
    HANDLE m_writeEvent = nullptr;
    bool m_started = false;
    int m_startError = 0;
    volatile LONG m_admitted = 0;
    ITransferEvent* m_receiver = nullptr;
    ITalvoEvent* m_sink = nullptr;
    std::mutex m_writeLock; // one writer on the pipe at a time (the welcome, then the writer thread)
    std::mutex m_queueLock;
    std::condition_variable m_queueRoom; // the pipe thread waits here while the queue is full
    std::deque<Item> m_queue;
    size_t m_queueBytes = 0; // the frames' bytes in m_queue
    // Frames waiting for the writer thread, under a slim lock: posting one costs no system call.
    SRWLOCK m_outLock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_outReady = CONDITION_VARIABLE_INIT;
    std::deque<std::string> m_out;
    size_t m_outBytes = 0;
    // Under m_outLock: what Send took for the client, and what the client reported read of it.
    uint64_t m_sentFrames = 0, m_sentBytes = 0;
    uint64_t m_readFrames = 0, m_readBytes = 0;
};
