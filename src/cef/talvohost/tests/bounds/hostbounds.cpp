// A client that keeps going for a long time, against the host: the host's memory and handle count must stay
// flat and it must still answer a connect. Started by tests/e2e/bounds_e2e.py (short runs in the suite) and by
// tools/host-endurance.sh (long runs).
//
//   hostbounds HOST PAGE SCENARIO COUNT
//
//   frames   8 animated pages whose frames the client never acknowledges, until COUNT paint messages came
//   cursors  a page cycling its cursor, until COUNT cursor messages came
//   noread   a client that stops reading its pipe while it navigates a page to a long address (each answered with
//            load-status messages) until the host drops what it cannot keep, then COUNT times more, then reads again
//   nocef    a CEF that never gets ready (TALVO_CEF_NO_CONTEXT=1) while the client asks for a connect, COUNT
//            times and until the host's log says the container gave up asking CEF
//   mouse    COUNT mouse moves for a page in one burst, a click after every 1000, then a connect
//   sparse   a page that calls a command taking a list COUNT times, each time with a sparse array whose length
//            says millions or billions (every call refused before a list is made)
//   slowread eight pages flood the client with their commands (of 40 characters) and a ninth calls it without end (each call waits
//            1 ms, the driver's h5.ini), while the client reads one message every 50 ms and answers the calls it
//            reads: COUNT messages (four minutes for 4,800), then it reads everything and must find the host there;
//            slowreadmulti: the same with each page in a renderer process of its own (the calls come much faster)
//   bigcalls eight pages flood the client with their commands (of 40 characters) and a ninth calls it without end
//            with calls of about 512 KB (each waits the reply time, 3 s), while the client reads one message every
//            50 ms (bigcalls10: every 10 ms) and answers the calls it reads: COUNT messages, then it reads
//            everything and must find the host there. A client that reads is never taken as gone, however much
//            waits for it and whatever the size of what waits first.
//   slowreader1, slowreader5
//            the same with calls of about 512 KB and a client that reads one whole message a second (every 5 s),
//            reporting every read, for COUNT seconds, beside a tenth task's quiet page that sends the client a
//            short command every 300 ms: the messages read and the host's memory every 10 s, when each of the
//            quiet page's messages came, and whether and when the host took the client as gone (it never may)
//   quietpage
//            the same with a client reading one message every 10 ms for COUNT seconds while the eight pages flood
//            for the first 40 s: the quiet page's messages must not wait behind the floods. When the client has
//            read for COUNT seconds, every message the quiet page had sent by then (its title counts them, read
//            from its window and not through the link the floods fill) must reach the client within the next
//            1,000 messages it reads, however many the floods left waiting
//   focus, focusturns, focusmulti, focusturnsmulti
//            a page that uses no page API and has no gesture moves the focus between an input and a div for
//            COUNT seconds, as fast as it can (focus) or once a turn of its thread (focusturns), with every page
//            in the host's process or (…multi) in a renderer process of its own: the host's memory every 3 s,
//            and how long after the loop the page's last title reached its window
//   storm    a client's connect storm: COUNT connects of new client ids, each answered before the next, then
//            COUNT connect and disconnect pairs; then the same written in one go before the client reads a single
//            answer (the host's answers and the client's frames cross in the pipe at once, both ends busy)
//
// Each run measures the host after a fifth of COUNT (for noread: a fifth of COUNT after the host said it drops
// what it cannot keep for the client; the queues and caches it may fill are full by then) and at
// the end, prints both, and fails when memory grew by more than kMemorySlack or handles (the host's entries in the
// system's handle table, as GetProcessHandleCount reads 0 under Wine), the file descriptors of the Linux process
// that runs it, or its window-system objects by more than kHandleSlack. Then the client exits and the host must end. Exit code 0 when everything held.
#include "clientanswers.h"
#include "clientmessages.h"
#include "hostprocess.h"
#include "hostusage.h"
#include "sdkpipeclient.h"
#include "talvosdkwire.h"
#include "talvotest/files.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
const int32_t kProbeId = 99991;
const size_t kMemorySlack = 24u << 20;
const long kHandleSlack = 64;

// How long a wait for the host may take before it counts as hung, in ms: only a hang fails, a busy machine may be
// slow. TALVO_TEST_SAFETY_NET seconds, as the drivers take it; 120 without.
DWORD safetyNetMs()
{
    const char* seconds = std::getenv("TALVO_TEST_SAFETY_NET");
    const double s = seconds ? std::atof(seconds) : 0.0;
    return (DWORD)((s > 0 ? s : 120.0) * 1000.0);
}
const DWORD kSafetyNetMs = safetyNetMs();

struct Figures
{
    SIZE_T privateBytes = 0;
    long handles = -1;
    long unixFds = -1;
    DWORD userObjects = 0;
    DWORD gdiObjects = 0;
};

Figures measure(const HostProcess& host, HANDLE process)
{
    Figures f;
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        f.privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.WorkingSetSize;
    HostUsage usage;
    readHostUsage(host, usage);
    f.handles = usage.handles;
    f.unixFds = usage.unixFds;
    f.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    f.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    return f;
}

void print(const char* when, const Figures& f)
{
    printf("%-8s memory %8.1f MiB  handles %6ld  file descriptors %6ld  user objects %6lu  gdi objects %6lu\n",
           when, f.privateBytes / 1048576.0, f.handles, f.unixFds, (unsigned long)f.userObjects,
           (unsigned long)f.gdiObjects);
    fflush(stdout);
}

bool flat(const Figures& before, const Figures& after)
{
    bool ok = true;
    if (after.privateBytes > before.privateBytes + kMemorySlack)
    {
        printf("FAIL: memory grew by %.1f MiB\n", (after.privateBytes - before.privateBytes) / 1048576.0);
        ok = false;
    }
    auto grew = [&ok](const char* what, long a, long b) {
        if (b > a + kHandleSlack)
        {
            printf("FAIL: %s grew from %ld to %ld\n", what, a, b);
            ok = false;
        }
    };
    if (before.handles < 0 || after.handles < 0)
    {
        printf("FAIL: the host's handle count cannot be read\n");
        ok = false;
    }
    grew("handles", before.handles, after.handles);
    grew("file descriptors", before.unixFds, after.unixFds);
    grew("user objects", (long)before.userObjects, (long)after.userObjects);
    grew("gdi objects", (long)before.gdiObjects, (long)after.gdiObjects);
    return ok;
}

// The host's memory as the figures print it.
double mebibytes(const Figures& f)
{
    return f.privateBytes / 1048576.0;
}

// The machine's clock in ms since 1970, as a page's Date.now() reads it.
uint64_t epochMs()
{
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const uint64_t hundredNs = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    return (hundredNs - 116444736000000000ull) / 10000;
}

uint32_t messageId(const TransferFrame& f)
{
    uint32_t id = 0;
    if (f.type == 101 && f.data.size() >= 8)
        memcpy(&id, f.data.data() + 4, 4);
    return id;
}

int32_t clientOf(const TransferFrame& f)
{
    int32_t id = 0;
    if (f.data.size() >= 4)
        memcpy(&id, f.data.data(), 4);
    return id;
}

std::string newTask(int32_t id, const std::wstring& url, int width, int height)
{
    ClientMsg::Writer w;
    w.u32(0).u32(0).u32(0).wtext(url).wtext(L"0|0|" + std::to_wstring(width) + L"|" + std::to_wstring(height))
        .wtext(L"");
    return ClientMsg::frame(id, 102, w.bytes());
}

std::string windowMessage(int32_t id, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    ClientMsg::Writer w;
    w.u32(0).u32(message).u32(wParam).u32(lParam).u32(0).u32(0).u32(0);
    return ClientMsg::frame(id, 515, w.bytes());
}

// The next frame, if one comes before `deadline` (GetTickCount64). A wait for one message among others takes
// one deadline for the whole of it: the others (paints of animated pages) may keep coming for ever.
bool receiveBy(SdkPipeClient& pipe, ULONGLONG deadline, TransferFrame& f)
{
    const ULONGLONG now = GetTickCount64();
    return now < deadline && pipe.receive((DWORD)(deadline - now), f);
}

// Waits for message `id` for client `cid`; what comes before it is dropped.
bool awaitMessage(SdkPipeClient& pipe, int32_t cid, uint32_t id)
{
    const ULONGLONG deadline = GetTickCount64() + kSafetyNetMs;
    TransferFrame f;
    while (receiveBy(pipe, deadline, f))
        if (messageId(f) == id && clientOf(f) == cid)
            return true;
    return false;
}

// Receives `count` messages of id `id` (any client), measuring the host after a fifth of them.
bool receiveMany(SdkPipeClient& pipe, uint32_t id, long count, const HostProcess& host, HANDLE process,
                 Figures& before)
{
    TransferFrame f;
    for (long got = 0; got < count;)
    {
        if (!pipe.receive(kSafetyNetMs, f))
            return false;
        if (messageId(f) == id && ++got == count / 5)
            before = measure(host, process);
    }
    return true;
}

// The window the host named for a page (message 516), or null for any other frame.
HWND windowOf(const TransferFrame& f)
{
    uint32_t value = 0;
    if (messageId(f) != 516 || !ClientMsg::Reader(f.data, 8).u32(value))
        return nullptr;
    return (HWND)(ULONG_PTR)value;
}

// A window's title as the system keeps it (no message to the host's busy thread).
std::string titleOf(HWND window)
{
    wchar_t text[512] = {};
    InternalGetWindowText(window, text, 512);
    return ClientMsg::toUtf8(text);
}

// A page's command to the client, {"Cmd":"COMMAND","Args":["ARGUMENT"]}: its argument, when `f` is that.
bool pageCommand(const TransferFrame& f, const std::string& command, std::string& argument)
{
    const std::string head = "{\"Cmd\":\"" + command + "\",\"Args\":[\"", tail = "\"]}";
    std::string text;
    if (messageId(f) != 113 || !ClientMsg::Reader(f.data, 8).text(text) || text.size() < head.size() + tail.size() ||
        text.compare(0, head.size(), head) != 0)
        return false;
    argument = text.substr(head.size(), text.size() - head.size() - tail.size());
    return true;
}

// A script for the page of client `id` to run.
std::string executeJs(int32_t id, const std::string& code)
{
    ClientMsg::Writer w;
    w.text(std::string("\0\0", 2) + "{\"Cmd\":\"executeJs\",\"Args\":[\"" + code + "\"]}");
    return ClientMsg::frame(id, 113, w.bytes());
}

// Waits for the page of client `cid` to send `command` to the client and gives its argument (a plain text);
// what comes before it is dropped.
bool awaitPageCommand(SdkPipeClient& pipe, int32_t cid, const std::string& command, std::string& argument)
{
    const ULONGLONG deadline = GetTickCount64() + kSafetyNetMs;
    TransferFrame f;
    while (receiveBy(pipe, deadline, f))
        if (clientOf(f) == cid && pageCommand(f, command, argument))
            return true;
    printf("FAIL: the page did not send %s\n", command.c_str());
    return false;
}

// Connects COUNT new client ids, then COUNT connect and disconnect pairs, from client id `next` on. In lock step each
// connect is answered before the next frame goes; otherwise everything is written before the first answer is
// read, and the answers, all in order, are read after. At the end every client the storm left goes (client 0).
bool connectStorm(SdkPipeClient& pipe, int32_t& next, long count, bool lockStep)
{
    const int32_t first = next;
    const ULONGLONG started = GetTickCount64();
    if (!lockStep)
        pipe.setReading(false);
    bool ok = true;
    for (long n = 0; ok && n < 2 * count; ++n)
    {
        const int32_t id = next++;
        ok = pipe.sendFrame(101, ClientMsg::frame(id, 1)) && (!lockStep || awaitMessage(pipe, id, 2));
        if (ok && n >= count)
            ok = pipe.sendFrame(101, ClientMsg::frame(id, 3));
    }
    if (!lockStep)
    {
        pipe.setReading(true);
        for (int32_t id = first; ok && id < next; ++id)
            ok = awaitMessage(pipe, id, 2);
    }
    if (!ok)
        printf("FAIL: the storm stalled after %ld of %ld connects (%s)\n", (long)(next - first), 2 * count,
               lockStep ? "in lock step" : "written in one go");
    else
        printf("%ld connects, %ld disconnects %s: %.1f s\n", 2 * count, count,
               lockStep ? "in lock step" : "written in one go", (GetTickCount64() - started) / 1000.0);
    return ok && pipe.sendFrame(101, ClientMsg::frame(0, 3));
}

bool alive(SdkPipeClient& pipe)
{
    if (!pipe.sendFrame(101, ClientMsg::frame(kProbeId, 1)) || !awaitMessage(pipe, kProbeId, 2))
    {
        printf("FAIL: the host no longer answers a connect\n");
        return false;
    }
    printf("the host answers a connect\n");
    return true;
}

// True when the host's log (ZUBASE_LOG_FILE) shows `text`.
bool logShows(const std::string& text)
{
    std::wstring path = talvotest::env(L"ZUBASE_LOG_FILE");
    return !path.empty() && talvotest::readBytes(path).find(text) != std::string::npos;
}

// The client's end of the pipe without a reader thread: what the host sends stays in the pipe until read.
struct RawLink
{
    SdkPipeClient opened; // only opens the pipe (and closes it): no reader thread
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TalvoSdkWire::ReadReport reads;
    std::map<int32_t, HWND> windows; // the window the host named for each client id (message 516)
    bool open(const HostProcess& host)
    {
        if (!opened.connectRaw(host.pid(), kSafetyNetMs, host.handle()))
            return false;
        pipe = opened.pipe();
        std::string hello = header(TalvoSdkWire::kHello, TalvoSdkWire::kTokenBytes) +
                            std::string(reinterpret_cast<const char*>(host.token()), TalvoSdkWire::kTokenBytes);
        uint8_t welcome[8];
        return write(hello) && TalvoSdkWire::readExact(pipe, readEvent, welcome, 8, kSafetyNetMs);
    }
    static std::string header(uint32_t type, uint32_t length)
    {
        std::string h(8, '\0');
        memcpy(&h[0], &type, 4);
        memcpy(&h[4], &length, 4);
        return h;
    }
    bool write(const std::string& bytes)
    {
        return TalvoSdkWire::writeAll(pipe, writeEvent, bytes.data(), (DWORD)bytes.size());
    }
    bool send(const std::string& frame) { return write(header(101, (uint32_t)frame.size()) + frame); }
    // Reads the next frame; a page's call among them is answered with [0] when `answers` is given.
    bool read(TransferFrame& f, ClientAnswers* answers = nullptr)
    {
        uint8_t h[8];
        uint32_t length;
        if (!TalvoSdkWire::readExact(pipe, readEvent, h, 8, kSafetyNetMs))
            return false;
        memcpy(&f.type, h, 4);
        memcpy(&length, h + 4, 4);
        f.data.assign(length, '\0');
        if (length && !TalvoSdkWire::readExact(pipe, readEvent, &f.data[0], length, kSafetyNetMs))
            return false;
        std::string report, reply;
        if (reads.read(length, report) && !write(report))
            return false;
        if (HWND window = windowOf(f))
            windows[clientOf(f)] = window;
        return !answers || f.type != 101 || !answers->answerFor(f.data, reply) || send(reply);
    }
    // Reads frames until an acknowledgement for `cid` came (everything before it is dropped).
    bool readUntilAck(int32_t cid, ClientAnswers* answers = nullptr)
    {
        TransferFrame f;
        while (read(f, answers))
            if (messageId(f) == 2 && clientOf(f) == cid)
                return true;
        return false;
    }
};

// The reading clients beside eight pages flooding them and a ninth page calling them: how often the client reads,
// whether the calls are of about 512 KB, whether each page has a renderer process of its own, whether COUNT is
// seconds of reading (else messages), whether a tenth task's quiet page beats beside them (and must get through),
// and for how long the floods go on (0: for the whole run).
struct Reader
{
    const wchar_t* name;
    DWORD paceMs;
    bool bigCalls, multi, timed, quiet, quietMustArrive;
    int floodSeconds;
};
const Reader kReaders[] = {
    {L"slowread", 50, false, false, false, false, false, 0},
    {L"slowreadmulti", 50, false, true, false, false, false, 0},
    {L"bigcalls", 50, true, false, false, false, false, 0},
    {L"bigcalls10", 10, true, false, false, false, false, 0},
    {L"slowreader1", 1000, true, false, true, true, false, 0},
    {L"slowreader5", 5000, true, false, true, true, false, 0},
    {L"quietpage", 10, true, false, true, true, true, 40},
};
const int32_t kQuietId = 10;
// How many messages the client reads, after it read the quiet page's count, for the quiet page's messages sent
// by then to come: the link's window (SdkLink: 256 frames) and a fair share of what waits in the host.
const long kQuietWithin = 1000;

// What the quiet page's messages did: their number and when each came (seconds into the reading) and how long
// after the page sent it (the page's clock).
struct QuietTrack
{
    std::vector<long> numbers;
    std::vector<double> at, late;
    // Takes the frame when it is one of the quiet page's messages.
    void note(const TransferFrame& f, ULONGLONG started)
    {
        std::string said;
        if (clientOf(f) != kQuietId || !pageCommand(f, "quiet", said))
            return;
        long number = 0;
        unsigned long long sentAt = 0;
        if (sscanf(said.c_str(), "%ld %llu", &number, &sentAt) != 2)
            return;
        numbers.push_back(number);
        at.push_back((GetTickCount64() - started) / 1000.0);
        late.push_back(((double)epochMs() - (double)sentAt) / 1000.0);
    }
    long receivedUpTo(long last) const
    {
        return (long)std::count_if(numbers.begin(), numbers.end(), [last](long n) { return n <= last; });
    }
    // When each came, ten to a line, then how many came in each 30 s and the longest wait between two.
    void print(long sent) const
    {
        printf("the quiet page's messages as they reached the client (number: seconds into the reading, "
               "seconds after it was sent):\n");
        for (size_t i = 0; i < numbers.size(); ++i)
            printf("%s%ld: %.1f %.1f%s", i % 10 ? ", " : "  ", numbers[i], at[i], late[i],
                   i % 10 == 9 || i + 1 == numbers.size() ? "\n" : "");
        std::vector<long> per30;
        double gap = 0, previous = 0;
        for (double a : at)
        {
            per30.resize(std::max(per30.size(), (size_t)(a / 30) + 1));
            ++per30[(size_t)(a / 30)];
            gap = std::max(gap, a - previous);
            previous = a;
        }
        if (sent >= 0)
            printf("quiet page: %zu of %ld sent reached the client; per 30 s:", numbers.size(), sent);
        else
            printf("quiet page: %zu reached the client; per 30 s:", numbers.size());
        for (long n : per30)
            printf(" %ld", n);
        printf("; the longest wait between two %.1f s\n", gap);
    }
};

bool readers(const Reader& r, const HostProcess& host, HANDLE process, const std::wstring& page, long count,
             Figures& before, Figures& after)
{
    std::wstring floods = page + L"?flood&small";
    if (r.floodSeconds)
        floods += L"&for=" + std::to_wstring(r.floodSeconds);
    const std::wstring caller = page + (r.bigCalls ? L"?call&big" : L"?call");
    const int32_t pages = r.quiet ? kQuietId : 9;
    RawLink link;
    ClientAnswers answers;
    bool ok = link.open(host);
    for (int32_t id = 1; ok && id <= pages; ++id)
        ok = link.send(ClientMsg::frame(id, 1)) &&
             link.send(newTask(id, id < 9 ? floods : id == 9 ? caller : page + L"?quiet", 200, 100));
    // Every page subscribes (a call, answered) and then says it is ready; then the floods and the calls start.
    TransferFrame f;
    for (int ready = 0; ok && ready < pages;)
    {
        std::string said;
        ok = link.read(f, &answers);
        ready += ok && pageCommand(f, "ready", said);
    }
    for (int32_t id = 1; ok && id <= pages; ++id)
    {
        ClientMsg::Writer w;
        w.text(std::string("\0\0", 2) + "{\"Cmd\":\"fireEvent\",\"Args\":[\"talvo.event.mic.onusermove\",\"[0,0]\"]}");
        ok = link.send(ClientMsg::frame(id, 113, w.bytes()));
    }
    if (!ok)
    {
        printf("FAIL: the pages did not start\n");
        return false;
    }
    const ULONGLONG started = GetTickCount64();
    auto seconds = [started] { return (GetTickCount64() - started) / 1000.0; };
    QuietTrack quiet;
    long read = 0;
    size_t largest = 0;
    bool measured = false;
    double nextReport = 10;
    if (r.timed)
        printf("reading one message every %lu ms for %ld s (seconds, messages read, calls answered, the quiet "
               "page's messages, the host's memory):\n",
               (unsigned long)r.paceMs, count);
    for (; ok && (r.timed ? seconds() < count : read < count); ++read)
    {
        Sleep(r.paceMs); // the slow client's pace, not a wait for the host
        ok = link.read(f, &answers);
        if (!ok)
            break;
        largest = std::max(largest, f.data.size());
        quiet.note(f, started);
        if (!measured && (r.timed ? seconds() >= count / 5.0 : read + 1 == count / 5))
        {
            before = measure(host, process);
            measured = true;
        }
        if (r.timed && seconds() >= nextReport)
        {
            printf("  %5.0f s %7ld read %5u calls answered %5zu quiet %8.1f MiB\n", seconds(), read + 1,
                   answers.calls(), quiet.numbers.size(), mebibytes(measure(host, process)));
            fflush(stdout);
            nextReport += 10;
        }
    }
    if (!measured)
        before = measure(host, process);
    const double took = seconds();
    if (!ok)
        printf("FAIL: the host closed the link after %ld messages read in %.0f s (%.1f a second): it took the "
               "client as gone\n",
               read, took, read / (took > 0 ? took : 1));
    else
        printf("%ld messages read one every %lu ms in %.0f s (%.1f a second), %u calls answered, the largest "
               "message %zu bytes\n",
               read, (unsigned long)r.paceMs, took, read / (took > 0 ? took : 1), answers.calls(), largest);
    // The calls go ahead of the pages' floods: a client reading at 50 ms or faster has read one of them while it
    // read its COUNT.
    if (ok && r.bigCalls && !r.timed && largest < 500000)
    {
        printf("FAIL: no call of about 512 KB among the messages read\n");
        ok = false;
    }
    bool quietCame = true;
    if (r.quiet && ok)
    {
        // What the quiet page had sent by now, from its title; then the client reads on at full speed.
        long sent = -1;
        auto window = link.windows.find(kQuietId);
        const std::string title = window != link.windows.end() ? titleOf(window->second) : std::string();
        if (sscanf(title.c_str(), "sent %ld", &sent) != 1)
        {
            printf("FAIL: the quiet page's window shows \"%s\", not its count\n", title.c_str());
            quietCame = false;
        }
        else if (r.quietMustArrive)
        {
            const long due = sent;
            long more = 0;
            for (; ok && more < kQuietWithin && quiet.receivedUpTo(due) < due; ++more)
            {
                if ((ok = link.read(f, &answers)))
                    quiet.note(f, started);
            }
            const long got = quiet.receivedUpTo(due);
            printf("the quiet page had sent %ld when the client had read %ld; %ld of them came within the next %ld "
                   "messages read\n",
                   due, read, got, more);
            if (got < due)
            {
                printf("FAIL: the quiet page's messages waited behind the other pages' floods (%ld of %ld came)\n",
                       got, due);
                quietCame = false;
            }
        }
        quiet.print(sent);
    }
    else if (r.quiet)
        quiet.print(-1);
    after = measure(host, process);
    // Reading at full speed: everything the host kept comes, then the answer to a fresh connect.
    ok = ok && link.send(ClientMsg::frame(kProbeId, 1)) && link.readUntilAck(kProbeId, &answers);
    printf(ok ? "the host answers a connect once the client reads at full speed\n" : "FAIL: no answer to a connect\n");
    uint32_t code = 0;
    link.write(RawLink::header(TalvoSdkWire::kExit, 4) + std::string(reinterpret_cast<char*>(&code), 4));
    return ok && quietCame;
}

// The focus loop of a page that uses no page API (pages/focusmoves.html): COUNT seconds, as fast as it can or
// once a turn of its thread; the host's memory every 3 s until the page's last title reached its window and for
// 6 s more, and how long after the loop that title came. The page is loaded once to measure the host before the
// loop, then the client navigates it to its loop (nothing of the page's API or a gesture starts it).
bool focusLoop(SdkPipeClient& pipe, const HostProcess& host, HANDLE process, const std::wstring& page, long count,
               bool tight, Figures& before, Figures& after)
{
    pipe.sendFrame(101, newTask(1, page, 320, 240));
    HWND window = nullptr;
    ULONGLONG deadline = GetTickCount64() + kSafetyNetMs;
    TransferFrame f;
    while (!window && receiveBy(pipe, deadline, f))
        if (clientOf(f) == 1)
            window = windowOf(f);
    while (window && titleOf(window) != "focus ready" && GetTickCount64() < deadline)
        Sleep(50); // polling the title, which comes without a message to the client
    if (!window || titleOf(window) != "focus ready")
    {
        printf("FAIL: the page's window did not show it ready\n");
        return false;
    }
    before = measure(host, process);
    printf("before the loop: memory %.1f MiB; moving the focus %s for %ld s\n", mebibytes(before),
           tight ? "as fast as the page can" : "once a turn", count);
    ClientMsg::Writer w;
    w.u32(0).u32(0).u32(0).wtext(page + L"?" + std::to_wstring(count) + (tight ? L"&tight" : L"&turns")).wtext(L"")
        .wtext(L"");
    pipe.sendFrame(101, ClientMsg::frame(1, 117, w.bytes()));
    const ULONGLONG started = GetTickCount64();
    deadline = started + count * 1000ull + kSafetyNetMs;
    ULONGLONG nextSample = started + 3000, came = 0;
    long moves = 0;
    unsigned long long endedAt = 0;
    printf("the host's memory, seconds since the loop started:\n");
    for (;;)
    {
        const ULONGLONG now = GetTickCount64();
        if (!came && sscanf(titleOf(window).c_str(), "moved %ld at %llu", &moves, &endedAt) == 2)
        {
            came = now;
            const double late = ((double)epochMs() - (double)endedAt) / 1000.0;
            printf("the page's last title reached its window %.1f s after its loop ended (%ld moves, %.0f "
                   "a second)\n",
                   late, moves, moves / (double)count);
        }
        if (came && now >= came + 6000)
            break;
        if (!came && now >= deadline)
        {
            printf("FAIL: the page's last title did not reach its window (it shows \"%s\")\n",
                   titleOf(window).c_str());
            return false;
        }
        if (now >= nextSample)
        {
            printf("  %4.0f s %8.1f MiB%s\n", (now - started) / 1000.0, mebibytes(measure(host, process)),
                   came ? " (after the title)" : "");
            fflush(stdout);
            nextSample += 3000;
        }
        while (pipe.receive(0, f))
        {
        }
        Sleep(50); // polling the title
    }
    after = measure(host, process);
    return true;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 5)
    {
        printf("usage: hostbounds HOST PAGE SCENARIO COUNT\n");
        return 2;
    }
    const std::wstring hostExe = argv[1], page = argv[2], scenario = argv[3];
    const long count = wcstol(argv[4], nullptr, 10);
    if (scenario == L"nocef")
        SetEnvironmentVariableW(L"TALVO_CEF_NO_CONTEXT", L"1");
    HostProcess host;
    const Reader* reader = nullptr;
    for (const Reader& r : kReaders)
        if (scenario == r.name)
            reader = &r;
    const bool focus = scenario.compare(0, 5, L"focus") == 0;
    const bool multi = (reader && reader->multi) || (focus && scenario.size() > 5 &&
                                                     scenario.compare(scenario.size() - 5, 5, L"multi") == 0);
    if (!host.start(hostExe, multi ? L"-multiprocess" : L"-singleprocess"))
    {
        printf("FAIL: cannot start the host: %s\n", host.error().c_str());
        return 1;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, host.pid());
    Figures before, after;
    bool ok = true;

    if (scenario == L"noread")
    {
        RawLink link;
        if (!link.open(host))
        {
            printf("FAIL: cannot reach the host's pipe\n");
            host.terminate();
            return 1;
        }
        // Each navigation to a long address brings two load-status messages of about 60 KB each.
        ok = link.send(ClientMsg::frame(1, 1)) && link.send(newTask(1, page, 200, 100));
        const std::wstring padded = page + L"?" + std::wstring(30000, L'a');
        ClientMsg::Writer w;
        w.u32(0).u32(0).u32(0).wtext(padded).wtext(L"").wtext(L"");
        const std::string navigate = ClientMsg::frame(1, 117, w.bytes());
        // First until what the host may keep for the client is full (its log says it drops the rest), then
        // COUNT more. The navigations in flight (read from the pipe, loading, replaced) take a few hundred to
        // reach their most, so the host is measured after a fifth of them.
        ULONGLONG end = GetTickCount64() + kSafetyNetMs;
        while (ok && !logShows("the client has not read for too long"))
            ok = link.send(navigate) && GetTickCount64() < end;
        before = measure(host, process);
        for (long n = 0; n < count && ok; ++n)
        {
            ok = link.send(navigate);
            if (n + 1 == count / 5)
                before = measure(host, process);
        }
        after = measure(host, process);
        // Reading again: everything the host kept comes, then the answer to a fresh connect.
        ok = ok && link.send(ClientMsg::frame(kProbeId, 1)) && link.readUntilAck(kProbeId);
        printf(ok ? "the host answers a connect once the client reads again\n" : "FAIL: no answer after reading again\n");
        uint32_t code = 0;
        link.write(RawLink::header(TalvoSdkWire::kExit, 4) + std::string(reinterpret_cast<char*>(&code), 4));
    }
    else if (reader)
        ok = readers(*reader, host, process, page, count, before, after);
    else
    {
        SdkPipeClient pipe;
        if (!pipe.connect(host.pid(), host.token(), kSafetyNetMs, host.handle()))
        {
            printf("FAIL: cannot connect: %s\n", pipe.error().c_str());
            host.terminate();
            return 1;
        }
        pipe.sendFrame(101, ClientMsg::frame(1, 1));
        if (focus)
            ok = focusLoop(pipe, host, process, page, count, scenario.find(L"turns") == std::wstring::npos, before,
                           after);
        else if (scenario == L"frames")
        {
            for (int32_t id = 1; id <= 8; ++id)
                pipe.sendFrame(101, newTask(id, page, 320, 240));
            ok = receiveMany(pipe, 513, count, host, process, before);
        }
        else if (scenario == L"cursors")
        {
            pipe.sendFrame(101, newTask(1, page, 200, 100));
            ok = receiveMany(pipe, 514, count, host, process, before);
        }
        else if (scenario == L"nocef")
        {
            // The client keeps asking until the container has given up on CEF, and COUNT times at least.
            pipe.sendFrame(101, newTask(1, page, 200, 100));
            ULONGLONG end = GetTickCount64() + kSafetyNetMs;
            for (long n = 0; ok && (n < count || !logShows("no browser from CEF for id=1")); ++n)
            {
                ok = alive(pipe) && GetTickCount64() < end;
                if (n == count / 5)
                    before = measure(host, process);
            }
        }
        else if (scenario == L"mouse")
        {
            pipe.sendFrame(101, newTask(1, page, 320, 240));
            before = measure(host, process);
            for (long n = 0; n < count && ok; ++n)
            {
                uint32_t at = (uint32_t)((n % 300) | ((n % 200) << 16));
                ok = pipe.sendFrame(101, windowMessage(1, WM_MOUSEMOVE, 0, at));
                if (ok && n % 1000 == 999)
                    ok = pipe.sendFrame(101, windowMessage(1, WM_LBUTTONDOWN, MK_LBUTTON, at)) &&
                         pipe.sendFrame(101, windowMessage(1, WM_LBUTTONUP, 0, at));
            }
            printf("%ld mouse moves sent\n", count);
        }
        else if (scenario == L"sparse")
        {
            pipe.sendFrame(101, newTask(1, page, 200, 100));
            std::string said;
            ok = awaitPageCommand(pipe, 1, "ready", said);
            // In scripts of a bounded number of calls: one script stays far from the engine's limit of a
            // script's run time on a loaded machine.
            const long kCallsPerScript = 20000;
            before = measure(host, process); // measured again after a fifth of COUNT
            for (long made = 0; ok && made < count;)
            {
                const long calls = std::min(kCallsPerScript, (made < count / 5 ? count / 5 : count) - made);
                // The page answers "CALLS REFUSED": every call must have been refused.
                const std::string want = std::to_string(calls) + " " + std::to_string(calls);
                ok = pipe.sendFrame(101, executeJs(1, "run(" + std::to_string(calls) + ")")) &&
                     awaitPageCommand(pipe, 1, "done", said);
                if (ok && said != want)
                {
                    printf("FAIL: the page said \"%s\", not \"%s\"\n", said.c_str(), want.c_str());
                    ok = false;
                }
                made += calls;
                if (made == count / 5)
                    before = measure(host, process);
            }
            if (ok)
                printf("%ld calls with a sparse list refused\n", count);
        }
        else if (scenario == L"storm")
        {
            int32_t next = 1000;
            ok = connectStorm(pipe, next, count, true);
            before = measure(host, process);
            ok = ok && connectStorm(pipe, next, count, false);
        }
        else
        {
            printf("unknown scenario\n");
            ok = false;
        }
        if (ok)
        {
            ok = alive(pipe);
            if (!focus)
                after = measure(host, process);
        }
        pipe.sendExit(0);
    }
    print("before", before);
    print("after", after);
    ok = flat(before, after) && ok;
    DWORD code = 0;
    if (!host.waitExit(kSafetyNetMs, code))
    {
        printf("FAIL: the host did not end after the client exited\n");
        host.terminate();
        ok = false;
    }
    else
        printf("the host ended with exit code %lu\n", (unsigned long)code);
    CloseHandle(process);
    printf(ok ? "PASS\n" : "FAIL\n");
    return ok ? 0 : 1;
}
