#include "sdkpipeclient.h"

#include "talvosdkwire.h"

#include <chrono>

namespace
{
void putU32(std::string& out, uint32_t v)
{
    out += (char)(v & 0xFF);
    out += (char)((v >> 8) & 0xFF);
    out += (char)((v >> 16) & 0xFF);
    out += (char)((v >> 24) & 0xFF);
}

uint32_t getU32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}
} // namespace

SdkPipeClient::~SdkPipeClient()
{
    close();
}

bool SdkPipeClient::open(DWORD hostPid, DWORD timeoutMs, HANDLE hostProcess)
{
    std::wstring name = std::wstring(TalvoSdkWire::kPipePrefix) + std::to_wstring(hostPid);
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;)
    {
        m_pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
        if (m_pipe != INVALID_HANDLE_VALUE)
            break;
        DWORD err = GetLastError();
        if (GetTickCount64() >= deadline)
        {
            m_error = "the host's pipe did not open (error " + std::to_string(err) + ")";
            return false;
        }
        if (hostProcess && WaitForSingleObject(hostProcess, 0) == WAIT_OBJECT_0)
        {
            m_error = "the host ended before its pipe opened";
            return false;
        }
        if (err == ERROR_PIPE_BUSY)
            WaitNamedPipeW(name.c_str(), 200);
        else
            Sleep(20);
    }
    m_readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return true;
}

bool SdkPipeClient::readExact(void* buffer, DWORD size, DWORD timeoutMs)
{
    return TalvoSdkWire::readExact(m_pipe, m_readEvent, buffer, size, timeoutMs, &m_stopping);
}

bool SdkPipeClient::connectRaw(DWORD hostPid, DWORD timeoutMs, HANDLE hostProcess)
{
    return open(hostPid, timeoutMs, hostProcess);
}

bool SdkPipeClient::connect(DWORD hostPid, const uint8_t token[16], DWORD timeoutMs, HANDLE hostProcess)
{
    if (!open(hostPid, timeoutMs, hostProcess))
        return false;
    std::string hello;
    putU32(hello, TalvoSdkWire::kHello);
    putU32(hello, TalvoSdkWire::kTokenBytes);
    hello.append(reinterpret_cast<const char*>(token), TalvoSdkWire::kTokenBytes);
    uint8_t header[8];
    if (!sendRaw(hello) || !readExact(header, sizeof header, timeoutMs) ||
        getU32(header) != TalvoSdkWire::kWelcome || getU32(header + 4) != 0)
    {
        m_error = "the host did not admit the client";
        return false;
    }
    m_reader = std::thread([this] { readerLoop(); });
    return true;
}

bool SdkPipeClient::sendRaw(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_writeLock);
    return TalvoSdkWire::writeAll(m_pipe, m_writeEvent, bytes.data(), (DWORD)bytes.size());
}

bool SdkPipeClient::sendFrame(uint32_t type, const std::string& data)
{
    std::string frame;
    frame.reserve(8 + data.size());
    putU32(frame, type);
    putU32(frame, (uint32_t)data.size());
    frame += data;
    return sendRaw(frame);
}

bool SdkPipeClient::sendExit(int exitCode)
{
    std::string code;
    putU32(code, (uint32_t)exitCode);
    return sendFrame(TalvoSdkWire::kExit, code);
}

void SdkPipeClient::setReading(bool reading)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_paused = !reading;
    m_changed.notify_all();
}

void SdkPipeClient::readerLoop()
{
    // Whatever has arrived is read at once (as the host's end reads): the frames already read wait here while
    // reading is off.
    TalvoSdkWire::FrameReader frames(m_pipe, m_readEvent);
    TalvoSdkWire::ReadReport reads;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [this] { return !m_paused || m_stopping; });
        }
        TransferFrame frame;
        if (!frames.next(frame.type, frame.data, INFINITE, &m_stopping))
            break;
        // A frame that arrives once reading is off (this thread was already waiting for the pipe) is read, and
        // reported, only when reading resumes: the host hears of no read after setReading(false). A report due
        // before that takes the write lock before letting setReading go on, so it goes into the pipe ahead of
        // anything the client writes after setReading(false) returned.
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return !m_paused || m_stopping; });
        if (m_stopping)
            break;
        std::string report;
        if (reads.read(frame.data.size(), report))
        {
            std::lock_guard<std::mutex> writing(m_writeLock);
            lock.unlock();
            TalvoSdkWire::writeAll(m_pipe, m_writeEvent, report.data(), (DWORD)report.size());
        }
        else
            lock.unlock();
        std::string reply;
        if (frame.type == 101 && m_answers.answerFor(frame.data, reply))
        {
            sendFrame(101, reply);
            if (!m_answers.keepCalls())
                continue;
        }
        lock.lock();
        m_inbox.push_back(std::move(frame));
        m_changed.notify_all();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_ended = true;
    m_changed.notify_all();
}

bool SdkPipeClient::receive(DWORD timeoutMs, TransferFrame& frame)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return !m_inbox.empty() || m_ended; }))
        return false;
    if (m_inbox.empty())
        return false;
    frame = std::move(m_inbox.front());
    m_inbox.pop_front();
    return true;
}

bool SdkPipeClient::ended()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ended;
}

bool SdkPipeClient::closedByPeer(DWORD timeoutMs)
{
    if (!m_reader.joinable())
    {
        // Not admitted: read until the host drops the pipe. A read that ran out of time (cancelled) or got bytes
        // is no drop: only a pipe the host closed counts.
        uint8_t byte;
        if (readExact(&byte, 1, timeoutMs))
            return false;
        const DWORD error = GetLastError();
        return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_NO_DATA;
    }
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_ended; });
}

void SdkPipeClient::close()
{
    if (m_pipe != INVALID_HANDLE_VALUE)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
            m_changed.notify_all();
        }
        CancelIoEx(m_pipe, nullptr);
        HANDLE pipe = m_pipe;
        if (m_reader.joinable())
        {
            CloseHandle(pipe);
            m_reader.join();
        }
        else
            CloseHandle(pipe);
        m_pipe = INVALID_HANDLE_VALUE;
    }
    if (m_readEvent)
        CloseHandle(m_readEvent);
    if (m_writeEvent)
        CloseHandle(m_writeEvent);
    m_readEvent = m_writeEvent = nullptr;
}
