#include "sdklink.h"

#include "talvosdkwire.h"

#include <sddl.h>

#include <cstring>
#include <cwchar>

namespace
{
const UINT kDeliverMessage = WM_APP + 1;
const wchar_t* kWindowClass = L"talvosdk-link-window";

int hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// A DACL that lets only the current user open the pipe.
bool currentUserOnly(SECURITY_ATTRIBUTES& sa, PSECURITY_DESCRIPTOR& sd)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    BYTE buffer[256];
    DWORD size = 0;
    bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    if (!ok)
        return false;
    wchar_t* sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        return false;
    std::wstring sddl = std::wstring(L"D:P(A;;GA;;;") + sid + L")";
    LocalFree(sid);
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return false;
    sa.nLength = sizeof sa;
    sa.lpSecurityDescriptor = sd;
    sa.bInheritHandle = FALSE;
    return true;
}

uint32_t readU32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

void putU32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}
} // namespace

int SdkLink::parseToken(const wchar_t* commandLine, uint8_t token[16])
{
    if (!commandLine)
        return 1;
    const wchar_t* at = wcsstr(commandLine, TalvoSdkWire::kTokenSwitch);
    if (!at)
        return 1; // no switch: this process was not started by a client (a CEF sub-process, say)
    const wchar_t* hex = at + wcslen(TalvoSdkWire::kTokenSwitch);
    for (unsigned i = 0; i < TalvoSdkWire::kTokenBytes; ++i)
    {
        int hi = hexValue(hex[2 * i]);
        int lo = hi < 0 ? -1 : hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return 2;
        token[i] = (uint8_t)(hi * 16 + lo);
    }
    wchar_t after = hex[2 * TalvoSdkWire::kTokenBytes];
    if (after != 0 && after != L' ' && after != L'\t' && after != L'"')
        return 2;
    return 0;
}

SdkLink::SdkLink(const uint8_t token[16])
{
    memcpy(m_token, token, sizeof m_token);
    HINSTANCE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&SdkLink::windowProc), &module);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &SdkLink::windowProc;
    wc.hInstance = module;
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
    m_window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (m_window)
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

int SdkLink::start()
{
    if (m_started)
        return m_startError;
    m_started = true;
    if (!m_window)
        return m_startError = 10;
    SECURITY_ATTRIBUTES sa = {};
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!currentUserOnly(sa, sd))
        return m_startError = 11;
    std::wstring name = std::wstring(TalvoSdkWire::kPipePrefix) + std::to_wstring(GetCurrentProcessId());
    // The first and only instance: nobody can have taken the name before us or add an instance after us.
    m_pipe = CreateNamedPipeW(name.c_str(),
                              PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                              65536, 65536, 0, &sa);
    LocalFree(sd);
    if (m_pipe == INVALID_HANDLE_VALUE)
        return m_startError = 12;
    m_readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = m_readEvent && m_writeEvent
                        ? CreateThread(nullptr, 0, &SdkLink::pipeThread, this, 0, nullptr)
                        : nullptr;
    HANDLE writer = thread ? CreateThread(nullptr, 0, &SdkLink::writerThread, this, 0, nullptr) : nullptr;
    if (thread)
        CloseHandle(thread); // both live as long as the process
    if (!writer)
        return m_startError = 13;
    CloseHandle(writer);
    return 0;
}

DWORD WINAPI SdkLink::pipeThread(void* self)
{
    static_cast<SdkLink*>(self)->run();
    return 0;
}

DWORD WINAPI SdkLink::writerThread(void* self)
{
    static_cast<SdkLink*>(self)->writeLoop();
    return 0;
}

void SdkLink::writeLoop()
{
    for (;;)
    {
        AcquireSRWLockExclusive(&m_outLock);
        while (m_out.empty())
            SleepConditionVariableSRW(&m_outReady, &m_outLock, INFINITE, 0);
        // Frames that wait together go in one write (up to kWriteBatch bytes, or one larger frame): each write is
        // a round trip through the system, and a client's storm of requests is answered by as many frames.
        std::string frame = std::move(m_out.front());
        m_out.pop_front();
        while (!m_out.empty() && frame.size() + m_out.front().size() <= kWriteBatch)
        {
            frame += m_out.front();
            m_out.pop_front();
        }
        m_outBytes -= frame.size();
        ReleaseSRWLockExclusive(&m_outLock);
        std::lock_guard<std::mutex> lock(m_writeLock);
        if (!writeAll(frame.data(), (DWORD)frame.size()))
        {
            // The client is gone: what is still queued can never be delivered.
            AcquireSRWLockExclusive(&m_outLock);
            m_out.clear();
            m_outBytes = 0;
            ReleaseSRWLockExclusive(&m_outLock);
        }
    }
}

bool SdkLink::readExact(void* buffer, DWORD size, DWORD timeoutMs)
{
    return TalvoSdkWire::readExact(m_pipe, m_readEvent, buffer, size, timeoutMs);
}

bool SdkLink::writeAll(const void* buffer, DWORD size)
{
    return TalvoSdkWire::writeAll(m_pipe, m_writeEvent, buffer, size);
}

bool SdkLink::admit()
{
    uint8_t header[8];
    uint8_t token[TalvoSdkWire::kTokenBytes];
    if (!readExact(header, sizeof header, TalvoSdkWire::kHelloTimeoutMs) ||
        readU32(header) != TalvoSdkWire::kHello || readU32(header + 4) != TalvoSdkWire::kTokenBytes ||
        !readExact(token, sizeof token, TalvoSdkWire::kHelloTimeoutMs))
        return false;
    uint8_t diff = 0; // compared in constant time
    for (unsigned i = 0; i < TalvoSdkWire::kTokenBytes; ++i)
        diff |= (uint8_t)(token[i] ^ m_token[i]);
    if (diff != 0)
        return false;
    uint8_t welcome[8];
    putU32(welcome, TalvoSdkWire::kWelcome);
    putU32(welcome + 4, 0);
    std::lock_guard<std::mutex> lock(m_writeLock);
    if (!writeAll(welcome, sizeof welcome))
        return false;
    InterlockedExchange(&m_admitted, 1);
    return true;
}

void SdkLink::run()
{
    // Accept peers until one holds the token; the others are disconnected unheard.
    for (;;)
    {
        OVERLAPPED ov = {};
        ov.hEvent = m_readEvent;
        ResetEvent(m_readEvent);
        bool connected = ConnectNamedPipe(m_pipe, &ov);
        if (!connected)
        {
            DWORD err = GetLastError();
            DWORD ignored = 0;
            if (err == ERROR_PIPE_CONNECTED)
                connected = true;
            else if (err == ERROR_IO_PENDING)
                connected = GetOverlappedResult(m_pipe, &ov, &ignored, TRUE);
        }
        if (connected && admit())
            break;
        DisconnectNamedPipe(m_pipe);
        if (!connected)
            Sleep(50);
    }

    int exitCode = TalvoSdkWire::kBrokenLinkExitCode;
    TalvoSdkWire::FrameReader frames(m_pipe, m_readEvent);
    for (;;)
    {
        uint32_t type = 0;
        Item item;
        if (!frames.next(type, item.data, INFINITE))
            break;
        item.type = (int)type;
        if (type == TalvoSdkWire::kRead)
        {
            noteRead(item.data);
            continue;
        }
        if (type == TalvoSdkWire::kExit)
        {
            exitCode = item.data.size() >= 4 ? (int)readU32(reinterpret_cast<const uint8_t*>(item.data.data())) : 0;
            break;
        }
        enqueue(std::move(item));
    }
    InterlockedExchange(&m_admitted, 0);
    Item exit;
    exit.exit = true;
    exit.exitCode = exitCode;
    enqueue(std::move(exit));
}

int SdkLink::send(int type, const char* data, int length)
{
    if (length < 0 || (length > 0 && !data) || (uint32_t)length > TalvoSdkWire::kMaxFrameBytes)
        return 87; // ERROR_INVALID_PARAMETER
    if (!m_admitted)
        return 2; // no client
    std::string frame(8 + (size_t)length, '\0');
    putU32(reinterpret_cast<uint8_t*>(frame.data()), (uint32_t)type);
    putU32(reinterpret_cast<uint8_t*>(frame.data()) + 4, (uint32_t)length);
    if (length > 0)
        memcpy(frame.data() + 8, data, (size_t)length);
    AcquireSRWLockExclusive(&m_outLock);
    const uint64_t unreadFrames = m_sentFrames - m_readFrames, unreadBytes = m_sentBytes - m_readBytes;
    if (unreadFrames >= kWindowFrames || unreadBytes >= kWindowBytes)
    {
        ReleaseSRWLockExclusive(&m_outLock);
        return ITransfer::kBusy;
    }
    ++m_sentFrames;
    m_sentBytes += frame.size();
    bool wake = m_out.empty();
    m_outBytes += frame.size();
    m_out.push_back(std::move(frame));
    ReleaseSRWLockExclusive(&m_outLock);
    if (wake)
        WakeConditionVariable(&m_outReady);
    return 0;
}

// A client's report of what it has read so far (counts only grow, and never beyond what was sent: a report out of
// those bounds is ignored).
void SdkLink::noteRead(const std::string& report)
{
    if (report.size() != 16)
        return;
    uint64_t frames = 0, bytes = 0;
    memcpy(&frames, report.data(), 8);
    memcpy(&bytes, report.data() + 8, 8);
    AcquireSRWLockExclusive(&m_outLock);
    if (frames <= m_sentFrames && bytes <= m_sentBytes && frames >= m_readFrames && bytes >= m_readBytes &&
        (frames != m_readFrames || bytes != m_readBytes))
    {
        m_readFrames = frames;
        m_readBytes = bytes;
    }
    ReleaseSRWLockExclusive(&m_outLock);
}

uint64_t SdkLink::readBytes()
{
    AcquireSRWLockShared(&m_outLock);
    const uint64_t bytes = m_readBytes;
    ReleaseSRWLockShared(&m_outLock);
    return bytes;
}

void SdkLink::enqueue(Item item)
{
    bool wake;
    {
        std::unique_lock<std::mutex> lock(m_queueLock);
        // The exit always gets in: it is the last item the pipe thread queues. A frame gets in while less than
        // kMaxInBytes wait, so a frame of any allowed size can.
        if (!item.exit)
            m_queueRoom.wait(lock, [this] { return m_queue.size() < kMaxInFrames && m_queueBytes < kMaxInBytes; });
        wake = m_queue.empty();
        m_queueBytes += item.data.size();
        m_queue.push_back(std::move(item));
    }
    if (wake)
        PostMessageW(m_window, kDeliverMessage, 0, 0);
}

void SdkLink::deliverNext()
{
    // One item at a time: a receiver that runs a nested message loop still sees the frames in order. After a
    // batch the rest waits for the next turn of the message loop, so a flood does not hold up timers, paints
    // and windows.
    for (int taken = 0;; ++taken)
    {
        Item item;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            if (m_queue.empty())
                return;
            if (taken == kDeliverBatch)
            {
                PostMessageW(m_window, kDeliverMessage, 0, 0);
                return;
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_queueBytes -= item.data.size();
        }
        m_queueRoom.notify_one();
        if (item.exit)
        {
            if (m_sink)
                m_sink->OnExit(item.exitCode);
        }
        else if (m_receiver)
            m_receiver->OnRecv(item.type, item.data.data(), (unsigned)item.data.size());
    }
}

LRESULT CALLBACK SdkLink::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kDeliverMessage)
    {
        if (auto* self = reinterpret_cast<SdkLink*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            self->deliverNext();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
