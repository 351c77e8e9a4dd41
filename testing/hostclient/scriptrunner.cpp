/*
 * Plays script lines against a host process and stops at the first one that fails. run gives each
 * line to exec, which picks the action by the first token; messages leave through send and come
 * back through take, which parks in m_inbox what nobody asked for yet, so later lines can still
 * find it. Paint messages name a memory section, which is attached and compared with the picture
 * the script's own paint lines lead to, or shown in a client window. The windows have no thread of
 * their own: they are served mainly while take waits.
 */
#include "scriptrunner.h"

#include "clienthttp.h"

#include "clientmessages.h"
#include "talvosdkwire.h"
#include "talvotest/rng.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace
{
// The client id kept for marker connects: expectNone, expectCount and alive send message 1 for it
// and wait for message 2. fuzz redraws when it hits this id, so that its frames don't ask for
// answers that would be mistaken for a marker.
const int32_t kProbeClientId = 987654;

// How long a wait for something the host does may take before it counts as hung, in ms: only a safety net, a
// wait ends as soon as what it waits for happened. TALVO_TEST_SAFETY_NET seconds, as the drivers take it; 120
// without. A busy machine can make a host take long to start, answer or end; that is no failure.
std::string safetyNetMs()
{
    // The result is text because it serves as the fallback of option(), whose result then goes
    // through number(). A value of 30 gives "30000"; zero, a negative value or text that is no
    // number gives "120000".
    const char* seconds = std::getenv("TALVO_TEST_SAFETY_NET");
    const double s = seconds ? std::atof(seconds) : 0.0;
    return std::to_string((unsigned long)((s > 0 ? s : 120.0) * 1000.0));
}

// Base 0 lets the script write decimal, 0x hex or octal with a leading 0: 0x10 is 16 and 010 is 8.
// A minus sign wraps, so -1 becomes 0xFFFFFFFF and turns back into -1 where the caller casts to
// int32_t. Text that is no number gives 0.
uint32_t number(const std::string& s)
{
    return (uint32_t)strtoul(s.c_str(), nullptr, 0);
}

// The value of "key=value" among the tokens from `from` on, or `fallback`.
std::string option(const std::vector<std::string>& t, size_t from, const std::string& key,
                   const std::string& fallback)
{
    // The first match wins. An empty value counts as given: "url=" returns an empty string, not
    // the fallback, and "timeout=" therefore means 0 ms.
    for (size_t i = from; i < t.size(); ++i)
        if (t[i].size() > key.size() && t[i].compare(0, key.size() + 1, key + "=") == 0)
            return t[i].substr(key.size() + 1);
    return fallback;
}

// Two digits make one byte, so "0a1" gives the single byte 0x0A: a last digit without a partner is
// left out.
std::string hexBytes(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += (char)strtoul(hex.substr(i, 2).c_str(), nullptr, 16);
    return out;
}

using talvotest::Rng;
} // namespace

ScriptRunner::ScriptRunner() = default;

ScriptRunner::~ScriptRunner()
{
    if (m_pipe)
        m_pipe->close();
}

std::wstring ScriptRunner::wide(const std::string& utf8)
{
    return ClientMsg::fromUtf8(utf8);
}

// Builds the host's command line from tokens whose quotes splitScriptLine has already removed, so
// a token with a space gets them back: the tokens a and b c become a "b c".
std::string ScriptRunner::joinArgs(const std::vector<std::string>& t, size_t from)
{
    std::string out;
    for (size_t i = from; i < t.size(); ++i)
    {
        if (!out.empty())
            out += ' ';
        out += t[i].find(' ') != std::string::npos ? "\"" + t[i] + "\"" : t[i];
    }
    return out;
}

// Returns false so that a caller can report and leave in one statement. The line number is the one
// run set before exec, and the flush brings the message out even if the process is ended soon
// after.
bool ScriptRunner::fail(const std::string& why)
{
    printf("line %d FAILED: %s\n", m_lineNumber, why.c_str());
    fflush(stdout);
    return false;
}

// Each client id has one FrameSection, made at its first paint and kept in m_sections, so attach
// can tell through remapped whether a paint brought a new section. The map owns it; callers only
// borrow the pointer. On nullptr the failure is already printed, so callers just return false.
FrameSection* ScriptRunner::attachSection(int32_t cid, uint32_t pid, uint32_t handle, uint32_t size, bool* remapped)
{
    std::unique_ptr<FrameSection>& section = m_sections[cid];
    if (!section)
        section.reset(new FrameSection);
    if (!section->attach(pid, handle, size, *remapped))
    {
        fail(section->error());
        return nullptr;
    }
    return section.get();
}

bool ScriptRunner::run(const std::vector<ScriptLine>& lines)
{
    // expectPaint looks back through this pointer at the lines before its own, so the vector must
    // stay alive and unchanged during the run.
    m_lines = &lines;
    bool ok = true;
    bool killed = false;
    for (size_t i = 0; i < lines.size() && ok; ++i)
    {
        m_lineNumber = lines[i].number;
        ok = exec(i);
        if (ok && lines[i].tokens[0] == "kill")
            killed = true;
    }
    // A host left running is terminated in either case, but it fails the script only if all lines
    // passed and none of them was a kill. After a failed line the first message stays the only
    // reason given. Example: a script of spawn and connect alone passes both lines and then fails
    // here under the number of its last line.
    if (m_hostStarted && m_host.running())
    {
        if (ok && !killed)
        {
            m_lineNumber = lines.empty() ? 0 : lines.back().number;
            ok = fail("the host still runs at the end of the script");
        }
        m_host.terminate();
    }
    if (ok)
        printf("all %u lines passed\n", (unsigned)lines.size());
    fflush(stdout);
    return ok;
}

// Replaces any earlier pipe client, together with the answers set on it. m_inbox is not emptied,
// so messages taken in over the earlier connection can still satisfy an expect; a drain line
// before the attach avoids that.
bool ScriptRunner::attach()
{
    m_pipe.reset(new SdkPipeClient);
    if (!m_pipe->connect(m_host.pid(), m_host.token(), number(safetyNetMs()), m_host.handle()))
        return fail(m_pipe->error());
    return true;
}

// Type 101 is also the only frame type take accepts. A failure is printed here already.
bool ScriptRunner::send(int32_t clientId, uint32_t messageId, const std::string& fields)
{
    if (!m_pipe || !m_pipe->sendFrame(101, ClientMsg::frame(clientId, messageId, fields)))
        return fail("cannot send to the host");
    return true;
}

// Gets the oldest message with this client and message id: first from m_inbox, then from the pipe
// until the time is up. Other messages met on the way are queued in the order they came, so a
// script may expect different ids in another order than the host sent them. Example: a 513 that
// arrives during a wait for 2 is queued and found later without waiting. Returns false without
// printing; the caller words the failure.
bool ScriptRunner::take(int32_t clientId, uint32_t messageId, unsigned timeoutMs, HostMessage& out)
{
    for (auto it = m_inbox.begin(); it != m_inbox.end(); ++it)
    {
        if (it->clientId == clientId && it->messageId == messageId)
        {
            out = std::move(*it);
            m_inbox.erase(it);
            return true;
        }
    }
    if (!m_pipe)
        return false;
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;)
    {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        TransferFrame f;
        // With client windows open, their messages are served every few milliseconds meanwhile.
        DWORD wait = (DWORD)(deadline - now);
        if (!m_windows.empty())
        {
            pumpWindows();
            wait = wait > 10 ? 10 : wait;
        }
        if (!m_pipe->receive(wait, f))
        {
            // With windows open, a failed receive may only mean that the slice of at most 10 ms
            // ran out, so the wait goes on. ended() tells that apart from a closed pipe; without
            // it a wait on a host that is gone would last until the deadline.
            if (!m_windows.empty() && !m_pipe->ended())
                continue;
            return false;
        }
        // The first 8 bytes are the client id and the message id, which the reader below needs.
        // This is also why other methods can start a Reader at offset 8 without checking the
        // length.
        if (f.type != 101 || f.data.size() < 8)
            continue;
        HostMessage m;
        ClientMsg::Reader r(f.data);
        uint32_t id;
        r.i32(m.clientId);
        r.u32(id);
        m.messageId = id;
        // The ids are read first because the reader was built on f.data, which is emptied by this
        // move.
        m.frame = std::move(f.data);
        m.at = GetTickCount64();
        // takenByWindow comes first in the condition, so a paint reaches its window whoever is
        // waiting. If the caller waits for another client, the paint ends there. If it waits for
        // this one, the paint is also handed over or queued, so expect-paint and expect-frame work
        // for a client with a window too.
        if (m.messageId == 513 && takenByWindow(m) && clientId != m.clientId)
            continue;
        if (m.clientId == clientId && m.messageId == messageId)
        {
            out = std::move(m);
            return true;
        }
        m_inbox.push_back(std::move(m));
    }
}

bool ScriptRunner::taskMessage(uint32_t messageId, const std::vector<std::string>& t)
{
    // newtask/navigate CID [parent=] [bulletin=] [web=] [url=] [param=] [extra=]; parent=window:CID names the
    // client window opened for CID
    std::string parent = option(t, 2, "parent", "0");
    uint32_t parentValue = number(parent);
    if (parent.rfind("window:", 0) == 0)
    {
        // substr(7) skips "window:", so parent=window:5 looks up client 5. The window must have
        // been opened by an earlier line. Its handle fits the u32 field because Windows window
        // handles carry only 32 significant bits.
        auto it = m_windows.find((int32_t)number(parent.substr(7)));
        if (it == m_windows.end())
            return fail("no client window " + parent.substr(7));
        parentValue = (uint32_t)(ULONG_PTR)it->second->hwnd;
    }
    // The order of the calls is the message layout: three u32 fields, then three wide texts. An
    // option the script leaves out is still sent, as 0 or an empty text, because the fields have
    // no names on the wire. fuzz builds the same layout for 102 and 117.
    ClientMsg::Writer w;
    w.u32(parentValue)
        .u32(number(option(t, 2, "bulletin", "0")))
        .u32(number(option(t, 2, "web", "0")))
        .wtext(wide(option(t, 2, "url", "")))
        .wtext(wide(option(t, 2, "param", "")))
        .wtext(wide(option(t, 2, "extra", "")));
    return send((int32_t)number(t[1]), messageId, w.bytes());
}

bool ScriptRunner::expectMessage(const std::vector<std::string>& t)
{
    // expect CID MSG [u32 N | i32 N | text S | wtext S]... [rest] [timeout=MS]
    if (t.size() < 3)
        return fail("expect CID MSG ...");
    HostMessage m;
    unsigned timeout = number(option(t, 3, "timeout", safetyNetMs()));
    // The message leaves the inbox here, before its fields are compared.
    if (!take((int32_t)number(t[1]), number(t[2]), timeout, m))
        return fail("no message " + t[2] + " for client " + t[1]);
    ClientMsg::Reader r(m.frame, 8);
    bool rest = false;
    for (size_t i = 3; i < t.size(); ++i)
    {
        if (t[i] == "rest")
        {
            rest = true;
            continue;
        }
        // Only a token in the place of a field kind is skipped as an option. The value of a field
        // is consumed by the ++i below, so "text a=b" compares the text with a=b.
        if (t[i].find('=') != std::string::npos)
            continue;
        if (i + 1 >= t.size())
            return fail("field " + t[i] + " needs a value");
        const std::string& kind = t[i];
        const std::string& want = t[++i];
        if (kind == "u32" || kind == "i32")
        {
            uint32_t v;
            if (!r.u32(v))
                return fail("message ends before a " + kind);
            if (v != number(want) && (int32_t)v != atoi(want.c_str()))
                return fail(kind + " is " + std::to_string(kind == "u32" ? v : (uint32_t)(int32_t)v) +
                            ", not " + want);
        }
        else if (kind == "text")
        {
            std::string v;
            if (!r.text(v))
                return fail("message ends before a text");
            if (v != want)
                return fail("text is \"" + v + "\", not \"" + want + "\"");
        }
        else if (kind == "wtext")
        {
            std::wstring v;
            if (!r.wtext(v))
                return fail("message ends before a wide text");
            if (v != wide(want))
                return fail("wide text is \"" + ClientMsg::toUtf8(v) + "\", not \"" + want + "\"");
        }
        else
            return fail("unknown field kind " + kind);
    }
    // Unless rest stands somewhere on the line, the fields must use up the message. If two u32
    // follow the ids and the script names only one, this fails with 4 bytes more than expected.
    if (!rest && r.left() != 0)
        return fail(std::to_string(r.left()) + " bytes more than expected");
    return true;
}

bool ScriptRunner::expectNone(const std::vector<std::string>& t)
{
    // expect-none CID MSG [until=MARK]: no MSG for CID comes before a marker that comes after anything the host
    // could still send for what came before. Without `until`, the marker is the answer to a connect of a spare
    // client id (the host answers its client's messages in order); with it, the next message MARK for CID (a
    // host-side test program sends message 0 as its marker once what could have sent MSG has run).
    if (t.size() < 3)
        return fail("expect-none CID MSG [until=MARK]");
    const int32_t cid = (int32_t)number(t[1]);
    const uint32_t msg = number(t[2]);
    // Only looks; a message found stays in m_inbox. It runs twice: first for what earlier waits
    // have queued, then after the marker, because take has meanwhile queued what came ahead of it.
    // Without the second look only old messages would be noticed.
    auto seen = [&]
    {
        for (const HostMessage& m : m_inbox)
            if (m.clientId == cid && m.messageId == msg)
                return true;
        return false;
    };
    if (seen())
        return fail("unexpected message " + t[2] + " for client " + t[1]);
    const std::string until = option(t, 3, "until", "");
    HostMessage marker;
    if (until.empty())
    {
        if (!send(kProbeClientId, 1, std::string()))
            return false;
        if (!take(kProbeClientId, 2, number(safetyNetMs()), marker))
            return fail("no answer to the marker's connect");
    }
    else if (!take(cid, number(until), number(safetyNetMs()), marker))
        return fail("no marker message " + until + " for client " + t[1]);
    if (seen())
        return fail("unexpected message " + t[2] + " for client " + t[1]);
    return true;
}

bool ScriptRunner::expectCount(const std::vector<std::string>& t)
{
    // expect-count CID MSG MAX [every=MS]: after the answer to a connect of a spare client id (a marker that
    // comes after anything the host sent before), between 1 and MAX messages MSG for CID have come, and with
    // every=MS at most MAX more than one each MS between the first of them and the last; they are taken.
    if (t.size() < 4)
        return fail("expect-count CID MSG MAX [every=MS]");
    const int32_t cid = (int32_t)number(t[1]);
    const uint32_t msg = number(t[2]);
    HostMessage marker;
    if (!send(kProbeClientId, 1, std::string()))
        return false;
    if (!take(kProbeClientId, 2, number(safetyNetMs()), marker))
        return fail("no answer to the marker's connect");
    size_t count = 0;
    ULONGLONG first = 0, last = 0;
    for (auto it = m_inbox.begin(); it != m_inbox.end();)
    {
        if (it->clientId == cid && it->messageId == msg)
        {
            // count++ gives the count before this message, so only the first match sets first. The
            // times are those take noted on arrival here, not times of sending.
            first = count++ ? first : it->at;
            last = it->at;
            it = m_inbox.erase(it);
        }
        else
            ++it;
    }
    const unsigned every = number(option(t, 4, "every", "0"));
    // Example: with MAX 2 and every=100, and 450 ms between the first and the last message, 2 +
    // 450 / 100 = 6 messages are allowed. Without every the limit is MAX alone, which also avoids
    // a division by zero.
    const size_t most = number(t[3]) + (every ? (size_t)((last - first) / every) : 0);
    printf("%u messages %u for client %d over %llu ms\n", (unsigned)count, (unsigned)msg, (int)cid,
           (unsigned long long)(last - first));
    if (count == 0 || count > most)
        return fail(std::to_string(count) + " messages " + t[2] + " for client " + t[1] + ", not 1 to " +
                    std::to_string(most));
    return true;
}

bool ScriptRunner::windowText(const std::vector<std::string>& t)
{
    // window-text CID TEXT [timeout=MS]: the window the host named for CID (its last message 516 so far, or the
    // first to come) shows TEXT as its title, read as the system keeps it (no message to the host's busy thread).
    if (t.size() < 3)
        return fail("window-text CID TEXT");
    const int32_t cid = (int32_t)number(t[1]);
    // One deadline covers both waits, for the message that names the window and for the title.
    const ULONGLONG deadline = GetTickCount64() + number(option(t, 3, "timeout", safetyNetMs()));
    auto named = [&]
    {
        HWND window = nullptr;
        // The loop doesn't stop at the first match, so the latest 516 wins if the host has named
        // several windows. The 12 bytes are the two ids and the handle.
        for (const HostMessage& m : m_inbox)
            if (m.clientId == cid && m.messageId == 516 && m.frame.size() >= 12)
            {
                ClientMsg::Reader r(m.frame, 8);
                uint32_t value = 0;
                r.u32(value);
                window = (HWND)(ULONG_PTR)value;
            }
        return window;
    };
    HWND window = named();
    HostMessage first;
    // The time left is unsigned, so the min keeps it from wrapping to a huge wait once the
    // deadline has passed; it becomes 0 instead.
    if (!window && take(cid, 516, (unsigned)(deadline - std::min(deadline, GetTickCount64())), first))
    {
        m_inbox.push_back(std::move(first)); // still there for the next window-text
        window = named();
    }
    if (!window)
        return fail("no window handle (516) for client " + t[1]);
    const std::wstring want = wide(t[2]);
    std::wstring shown;
    for (;;)
    {
        wchar_t text[512] = {};
        InternalGetWindowText(window, text, 512);
        shown = text;
        if (shown == want)
            return true;
        // The title is compared before the time is checked, so even timeout=0 looks once. Only the
        // first 511 characters of a title fit the buffer.
        if (GetTickCount64() >= deadline)
            return fail("the window of client " + t[1] + " shows \"" + ClientMsg::toUtf8(shown) + "\", not \"" +
                        t[2] + "\"");
        Sleep(50);
    }
}

// The fields of a paint message (513); false when it is malformed.
bool ScriptRunner::readPaint(const HostMessage& m, PaintFields& p)
{
    // The fields are read in wire order, and the || chain stops at the first one that is missing.
    // Bytes left over make the message malformed as well. Of the text only its emptiness is kept,
    // which is what expectPaint checks.
    ClientMsg::Reader r(m.frame, 8);
    std::string text;
    if (!r.u32(p.type) || !r.text(text) || !r.u32(p.width) || !r.u32(p.height) || !r.rects(p.rects) ||
        !r.u32(p.size) || !r.u32(p.handle) || !r.u32(p.pid) || r.left() != 0)
        return false;
    p.textEmpty = text.empty();
    return true;
}

// expect-frame CID W H [pixel=X,Y,0xAARRGGBB]... [timeout=MS]: the next paint of CID is a W x H frame whose
// section holds those pixels (pages of the browser side, whose pictures the client does not make itself).
bool ScriptRunner::expectFrame(const std::vector<std::string>& t)
{
    if (t.size() < 4)
        return fail("expect-frame CID W H [pixel=X,Y,ARGB]...");
    int32_t cid = (int32_t)number(t[1]);
    HostMessage m;
    if (!take(cid, 513, number(option(t, 4, "timeout", safetyNetMs())), m))
        return fail("no paint message for client " + t[1]);
    PaintFields p;
    if (!readPaint(m, p))
        return fail("malformed paint message");
    uint32_t width = p.width, height = p.height, size = p.size, handle = p.handle, pid = p.pid;
    if (width != number(t[2]) || height != number(t[3]))
        return fail("frame is " + std::to_string(width) + "x" + std::to_string(height));
    // Must come before the pixels are read: it proves that the section covers width x height x 4
    // bytes. The sum is done in 64 bits because 65536 x 65536 x 4 would wrap to 0 in 32.
    if ((uint64_t)size < (uint64_t)width * height * 4)
        return fail("section smaller than the frame");
    bool remapped = false;
    FrameSection* section = attachSection(cid, pid, handle, size, &remapped);
    if (!section)
        return false;
    const uint32_t* px = reinterpret_cast<const uint32_t*>(section->data());
    for (size_t i = 4; i < t.size(); ++i)
    {
        if (t[i].rfind("pixel=", 0) != 0)
            continue;
        unsigned x = 0, y = 0, argb = 0;
        // The 6 skips "pixel=". The bounds on x and y keep the index below inside the frame: in a
        // frame 800 wide, pixel=3,2 reads index 2 * 800 + 3 = 1603. Colours are compared whole,
        // alpha included.
        if (sscanf(t[i].c_str() + 6, "%u,%u,%x", &x, &y, &argb) != 3 || x >= width || y >= height)
            return fail("bad " + t[i]);
        uint32_t got = px[(size_t)y * width + x];
        if (got != argb)
        {
            char text[80];
            snprintf(text, sizeof text, "pixel (%u,%u) is 0x%08X, not 0x%08X", x, y, got, argb);
            return fail(text);
        }
    }
    return true;
}

// cef LINE: one line to the CEF stand-in's control pipe (named by TALVO_CEF_CONTROL); its answer must be "ok".
bool ScriptRunner::cefControl(const std::vector<std::string>& t)
{
    if (t.size() < 2)
        return fail("cef LINE");
    wchar_t name[200];
    DWORD n = GetEnvironmentVariableW(L"TALVO_CEF_CONTROL", name, 200);
    if (n == 0 || n >= 200)
        return fail("TALVO_CEF_CONTROL is not set");
    std::wstring path = std::wstring(L"\\\\.\\pipe\\") + name;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // Opening fails while all instances of the pipe are busy. WaitNamedPipeW waits up to 10
    // seconds for a free one, but another client may take it first, so the open is tried again. If
    // there is no such pipe, or none gets free in time, the wait fails and the loop ends.
    for (int i = 0; i < 1000 && pipe == INVALID_HANDLE_VALUE; ++i)
    {
        pipe = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE && !WaitNamedPipeW(path.c_str(), 10000))
            break;
    }
    if (pipe == INVALID_HANDLE_VALUE)
        return fail("cannot open the control pipe");
    std::string line;
    // Tokens are joined with single spaces and, unlike in joinArgs, get no quotes back.
    for (size_t i = 1; i < t.size(); ++i)
        line += (i > 1 ? " " : "") + t[i];
    line += "\n";
    DWORD done = 0;
    WriteFile(pipe, line.data(), (DWORD)line.size(), &done, nullptr);
    std::string answer;
    char c;
    // The newline ends the answer and is not part of it. One byte at a time, nothing beyond it is
    // read. A pipe that closes early ends the loop too, and what came so far is compared.
    while (ReadFile(pipe, &c, 1, &done, nullptr) && done == 1 && c != '\n')
        answer += c;
    CloseHandle(pipe);
    if (answer != "ok")
        return fail("the control pipe answered: " + answer);
    return true;
}

bool ScriptRunner::expectPaint(const std::vector<std::string>& t, size_t index)
{
    // expect-paint CID ID [rects=own|full|any] [type=N] [timeout=MS]
    if (t.size() < 3)
        return fail("expect-paint CID ID");
    int32_t cid = (int32_t)number(t[1]);
    int paintId = (int)number(t[2]);
    const PaintDef* paint = m_page.find(paintId);
    if (!paint)
        return fail("paint " + t[2] + " is not defined");
    // The host's paints for this client, as the script made them, up to the latest paint `paintId`.
    std::vector<int> made;
    // Counts the paints up to the last one that is paintId. If the lines so far have the host
    // paint 1, 2, 1, 3 for this client and the script expects 1, upTo ends at 3 and the picture is
    // that after 1, 2, 1. Paints on later lines don't count, since the loop ends before index.
    size_t upTo = 0;
    for (size_t i = 0; i < index; ++i)
    {
        const auto& tk = (*m_lines)[i].tokens;
        if (tk.size() >= 4 && tk[0] == "host" && tk[1] == "paint" && (int32_t)number(tk[2]) == cid)
        {
            made.push_back((int)number(tk[3]));
            if (made.back() == paintId)
                upTo = made.size();
        }
    }
    if (upTo == 0)
        return fail("the host made no paint " + t[2] + " for client " + t[1]);
    made.resize(upTo);
    PageImage expected = m_page.imageAfter(made);

    HostMessage m;
    if (!take(cid, 513, number(option(t, 3, "timeout", safetyNetMs())), m))
        return fail("no paint message for client " + t[1]);
    PaintFields p;
    if (!readPaint(m, p))
        return fail("malformed paint message");
    uint32_t paintType = p.type, width = p.width, height = p.height, size = p.size, handle = p.handle, pid = p.pid;
    const std::vector<ClientMsg::Rect>& rects = p.rects;
    if (paintType != number(option(t, 3, "type", "0")) || !p.textEmpty)
        return fail("paint type " + std::to_string(paintType) + " or a text that is not empty");
    if ((int)width != expected.width || (int)height != expected.height)
        return fail("frame is " + std::to_string(width) + "x" + std::to_string(height) + ", not " +
                    std::to_string(expected.width) + "x" + std::to_string(expected.height));
    // Unlike expectFrame, which takes sections of any process, this paint must come from the very
    // process the script started.
    if (pid != m_host.pid())
        return fail("paint names process " + std::to_string(pid) + ", not the host");
    uint64_t bytes = (uint64_t)width * height * 4;
    if (size < bytes)
        return fail("section of " + std::to_string(size) + " bytes is smaller than the frame");
    // own asks for the rectangles of the paint definition in the same number and order, full for
    // one that covers the frame. any matches neither branch, so the rectangles go unchecked here,
    // but the redraw below still depends on them.
    std::string want = option(t, 3, "rects", "own");
    if (want == "full")
    {
        if (rects.size() != 1 || rects[0].left != 0 || rects[0].top != 0 || rects[0].right != (int)width ||
            rects[0].bottom != (int)height)
            return fail("expected one full rectangle, got " + std::to_string(rects.size()) + " rectangles");
    }
    else if (want == "own")
    {
        bool same = rects.size() == paint->rects.size();
        for (size_t i = 0; same && i < rects.size(); ++i)
            same = rects[i].left == paint->rects[i].left && rects[i].top == paint->rects[i].top &&
                   rects[i].right == paint->rects[i].right && rects[i].bottom == paint->rects[i].bottom;
        if (!same)
            return fail("the rectangles are not those of paint " + t[2]);
    }
    bool remapped = false;
    FrameSection* section = attachSection(cid, pid, handle, size, &remapped);
    if (!section)
        return false;
    // The section holds the whole frame ...
    const uint32_t* px = reinterpret_cast<const uint32_t*>(section->data());
    for (size_t i = 0; i < expected.pixels.size(); ++i)
        if (px[i] != expected.pixels[i])
            return fail("section pixel (" + std::to_string(i % width) + "," + std::to_string(i / width) +
                        ") differs");
    // ... and a client that redraws only the rectangles it is told shows it too.
    Screen& screen = m_screens[cid];
    // m_screens keeps a picture per client from one expect-paint to the next. A change of size
    // starts it again with zeros, so the first paint after that must report each area whose pixels
    // are not zero. A paint that was drained never reaches this picture, so areas only it reported
    // can fail a later check.
    if (screen.width != (int)width || screen.height != (int)height)
    {
        screen.width = (int)width;
        screen.height = (int)height;
        screen.pixels.assign((size_t)width * height, 0);
    }
    for (const auto& rc : rects)
    {
        // Rectangles are clipped to the frame, so that one reaching beyond an edge can't index
        // outside the section or the screen.
        int l = rc.left < 0 ? 0 : rc.left, tp = rc.top < 0 ? 0 : rc.top;
        int rt = rc.right > (int)width ? (int)width : rc.right,
            b = rc.bottom > (int)height ? (int)height : rc.bottom;
        for (int y = tp; y < b; ++y)
            for (int x = l; x < rt; ++x)
                screen.pixels[(size_t)y * width + x] = px[(size_t)y * width + x];
    }
    // Example: the host changes pixel (5,5) but reports only the rectangle from (10,10) to
    // (20,20). The section check above passes, while the screen still has the old pixel at (5,5),
    // and this loop finds it.
    for (size_t i = 0; i < expected.pixels.size(); ++i)
        if (screen.pixels[i] != expected.pixels[i])
            return fail("the redrawn screen differs at (" + std::to_string(i % width) + "," +
                        std::to_string(i / width) + "): a changed area was not reported");
    printf("line %d: paint %d, %ux%u, %u rectangle(s)%s\n", m_lineNumber, paintId, width, height,
           (unsigned)rects.size(), remapped ? ", new section mapped" : "");
    return true;
}

// A connect of the spare client id must be answered. On success the whole inbox is dropped, not
// just the answer, so lines that expect earlier messages must stand before an alive or a fuzz
// line.
bool ScriptRunner::alive()
{
    if (!send(kProbeClientId, 1, std::string()))
        return false;
    HostMessage m;
    if (!take(kProbeClientId, 2, number(safetyNetMs()), m))
        return fail("the host no longer answers a connect");
    m_inbox.clear();
    return true;
}

bool ScriptRunner::fuzz(int count, uint32_t seed)
{
    // All random values come from this one generator, so a failing run can be repeated with its
    // seed. Adding, removing or moving a draw changes the frames that follow it for the same seed.
    Rng rng{seed};
    const uint32_t ids[] = {1, 3, 101, 102, 113, 117, 125, 126, 515, 2, 513, 0, 0xFFFFFFFF};
    for (int n = 0; n < count; ++n)
    {
        int32_t cid;
        // About a quarter of the frames use an id from the whole 32-bit range, the others one from
        // 0 to 7.
        do
            cid = rng.below(4) == 0 ? (int32_t)rng.next() : (int32_t)rng.below(8);
        while (cid == kProbeClientId);
        uint32_t id = ids[rng.below(sizeof ids / sizeof ids[0])];
        ClientMsg::Writer w;
        switch (id)
        {
        case 102:
        case 117:
            w.u32(rng.next()).u32(rng.below(3)).u32(rng.below(3));
            w.wtext(L"https://fuzz.test/p?x=" + std::to_wstring(rng.next()));
            w.wtext(std::to_wstring(rng.below(5000)) + L"|" + std::to_wstring(rng.below(5000)) + L"|" +
                    std::to_wstring(rng.below(5000)) + L"|" + std::to_wstring(rng.below(5000)));
            w.wtext(L"");
            break;
        case 113:
            // The length 2 is needed: built from the literal alone, the string would end at its
            // first null byte and be empty. The json and serve-http commands put the same two
            // bytes before their text.
            w.text(std::string("\0\0", 2) + (rng.below(2)
                                                 ? "{\"Cmd\":\"executeJs\",\"Args\":[\"f()\"]}"
                                                 : "{\"Cmd\":\"navigateCmd\",\"Args\":[\"refresh\"]}"));
            break;
        case 515:
            // Seven u32 fields, as winmsg sends them. The second is the window message, kept below
            // 0x400 (WM_USER), the range of the system's own messages.
            for (int i = 0; i < 7; ++i)
                w.u32(i == 1 ? rng.below(0x400) : rng.next());
            break;
        default:
            w.u32(rng.next());
        }
        std::string frame = ClientMsg::frame(cid, id, w.bytes());
        // Mutations: cut, flip, overwrite a count with a huge one, insert noise, or plain noise.
        switch (rng.below(6))
        {
        case 0:
            frame.resize(rng.below((uint32_t)frame.size() + 1));
            break;
        case 1:
            for (uint32_t k = rng.below(4) + 1; k > 0; --k)
                frame[rng.below((uint32_t)frame.size())] ^= (char)(1 << rng.below(8));
            break;
        case 2:
            if (frame.size() >= 12)
            {
                // Picks a 4-byte slot behind the two ids. A frame of 24 bytes has (24 - 8) / 4 = 4
                // slots, at 8, 12, 16 and 20, so the copy never goes past the end. The test for 12
                // bytes ensures there is at least one slot.
                size_t at = 8 + 4 * rng.below((uint32_t)(frame.size() - 8) / 4);
                uint32_t big = rng.below(2) ? 0xFFFFFFFFu : 0x7FFFFFF0u + rng.below(16);
                memcpy(&frame[at], &big, 4);
            }
            break;
        case 3:
            frame.insert(rng.below((uint32_t)frame.size() + 1),
                         std::string(rng.below(16) + 1, (char)rng.next()));
            break;
        case 4:
        {
            frame.resize(rng.below(64));
            for (char& c : frame)
                c = (char)rng.next();
            break;
        }
        default:
            break; // left whole
        }
        // About one frame in ten gets a type drawn from 0 to 199 instead of 101, so the layer
        // below the messages is tried as well.
        uint32_t type = rng.below(10) == 0 ? rng.below(200) : 101;
        if (!m_pipe || !m_pipe->sendFrame(type, frame))
            return fail("cannot send fuzz frame " + std::to_string(n));
        // A check after each 50 frames narrows a failure down to the last 50. It also empties
        // m_inbox, which would otherwise grow with the host's answers.
        if ((n + 1) % 50 == 0 && !alive())
            return false;
    }
    printf("line %d: %d mutated frames sent, the host still answers\n", m_lineNumber, count);
    return alive();
}

bool ScriptRunner::waitLog(const std::string& text, unsigned timeoutMs, const wchar_t* variable)
{
    wchar_t path[1024];
    DWORD n = GetEnvironmentVariableW(variable, path, 1024);
    if (n == 0 || n >= 1024)
        return fail(std::string(variable, variable + wcslen(variable)) + " is not set");
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;)
    {
        // Sharing for writing and deleting lets the writer keep the file open, rename it or remove
        // it meanwhile. The file is opened anew each time round, so one that doesn't exist yet is
        // simply tried again.
        HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
        {
            std::string content;
            char buf[4096];
            DWORD got = 0;
            while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
                content.append(buf, got);
            CloseHandle(h);
            // The search covers the whole file from its start, so text written before this command
            // also counts. It compares bytes: the script's UTF-8 text must stand in the file in
            // the same encoding.
            if (content.find(text) != std::string::npos)
                return true;
        }
        if (GetTickCount64() >= deadline)
            return fail(std::string(wcscmp(variable, L"ZUBASE_LOG_FILE") ? "the journal" : "the log") +
                        " never showed \"" + text + "\"");
        Sleep(50);
    }
}

// Runs one line, chosen by its first token. It takes the index and not the line because
// expectPaint needs the lines before it. Handlers return false only after a failure was printed,
// which is what makes run stop; a command that no branch knows fails at the end.
bool ScriptRunner::exec(size_t index)
{
    const std::vector<std::string>& t = (*m_lines)[index].tokens;
    const std::string& cmd = t[0];
    // Counts the command itself: need(2) means the command and one argument.
    auto need = [&](size_t n) { return t.size() >= n; };

    // Nothing is sent for these lines. They record what the host side does, and expectPaint reads
    // the "host paint CID ID" ones to work out the picture.
    if (cmd == "host")
        return true;
    if (cmd == "paint")
    {
        PaintDef p;
        std::string error;
        if (!TestPage::parse(std::vector<std::string>(t.begin() + 1, t.end()), p, error))
            return fail(error);
        m_page.define(p);
        return true;
    }
    if (cmd == "spawn" || cmd == "start" || cmd == "spawn-plain")
    {
        if (!need(2))
            return fail(cmd + " EXE [ARGS]");
        if (!m_host.start(wide(t[1]), wide(joinArgs(t, 2)), cmd != "spawn-plain"))
            return fail(m_host.error());
        // From here on run checks at the end that the host is gone, and terminates it if not.
        m_hostStarted = true;
        printf("line %d: started the host, process %lu\n", m_lineNumber, (unsigned long)m_host.pid());
        return cmd == "start" ? attach() : true;
    }
    if (cmd == "attach")
        return attach();
    if (cmd == "intrude")
    {
        // A peer with a wrong token is dropped unheard; one that says nothing is dropped after the hello
        // time (the wait for it goes on for the safety net beyond that: a busy host may be late).
        SdkPipeClient intruder;
        if (!intruder.connectRaw(m_host.pid(), number(safetyNetMs())))
            return fail(intruder.error());
        if (!need(2) || t[1] != "silent")
        {
            // The hello has the right form and length, but XOR with 0x5A changes each byte of the
            // token, so none of them matches. That way the host is tested for comparing the token,
            // not for rejecting a malformed hello.
            ClientMsg::Writer w;
            w.u32(TalvoSdkWire::kHello).u32(TalvoSdkWire::kTokenBytes);
            std::string hello = w.bytes();
            for (unsigned i = 0; i < TalvoSdkWire::kTokenBytes; ++i)
                hello += (char)(m_host.token()[i] ^ 0x5A);
            intruder.sendRaw(hello);
        }
        if (!intruder.closedByPeer(TalvoSdkWire::kHelloTimeoutMs + number(safetyNetMs())))
            return fail("the host kept a peer without the token");
        return true;
    }
    if (cmd == "connect")
    {
        if (!need(2) || !send((int32_t)number(t[1]), 1, std::string()))
            return fail("connect CID");
        // The answer must be message 2 with a single u32 of 0. As there is no rest among the
        // tokens, further bytes would fail the line.
        return expectMessage({"expect", t[1], "2", "u32", "0"});
    }
    if (cmd == "newtask")
        return need(2) ? taskMessage(102, t) : fail("newtask CID ...");
    if (cmd == "navigate")
        return need(2) ? taskMessage(117, t) : fail("navigate CID ...");
    if (cmd == "show")
        return need(3) ? send((int32_t)number(t[1]), 101, ClientMsg::Writer().u32(number(t[2])).bytes())
                       : fail("show CID V");
    if (cmd == "json")
        return need(3) ? send((int32_t)number(t[1]), 113,
                              ClientMsg::Writer().text(std::string("\0\0", 2) + t[2]).bytes())
                       : fail("json CID TEXT");
    if (cmd == "ack" || cmd == "reload")
        return need(2) ? send((int32_t)number(t[1]), cmd == "ack" ? 125 : 126,
                              ClientMsg::Writer().u32(number(t.size() > 2 ? t[2] : "0")).bytes())
                       : fail(cmd + " CID");
    if (cmd == "winmsg" || cmd == "sync")
    {
        // winmsg CID MSG WPARAM LPARAM; sync CID N is winmsg CID 0 N 0 (a host-side program waits for it)
        if (!need(cmd == "sync" ? 3 : 5))
            return fail(cmd + " CID ...");
        // Example: "sync 4 7" sends client 4 the fields 0, 0, 7, 0, 0, 0, 0, that is message 0
        // with 7 as its WPARAM.
        uint32_t msg = cmd == "sync" ? 0 : number(t[2]);
        uint32_t wp = number(cmd == "sync" ? t[2] : t[3]);
        uint32_t lp = cmd == "sync" ? 0 : number(t[4]);
        return send((int32_t)number(t[1]), 515,
                    ClientMsg::Writer().u32(0).u32(msg).u32(wp).u32(lp).u32(0).u32(0).u32(0).bytes());
    }
    if (cmd == "disconnect")
        return need(2) ? send((int32_t)number(t[1]), 3, std::string()) : fail("disconnect CID");
    if (cmd == "raw" || cmd == "rawtype")
    {
        // raw HEX goes out as type 101, rawtype TYPE HEX as the type given. The bytes are not
        // wrapped by ClientMsg::frame, so the hex text has to contain the client and message ids
        // itself if the frame should have them.
        uint32_t type = cmd == "raw" ? 101 : number(t.size() > 1 ? t[1] : "0");
        std::string hex = t.size() > (cmd == "raw" ? 1u : 2u) ? t[cmd == "raw" ? 1 : 2] : "";
        if (!m_pipe || !m_pipe->sendFrame(type, hexBytes(hex)))
            return fail("cannot send");
        return true;
    }
    if (cmd == "serve-http")
    {
        // serve-http CID [ticket=T] [timeout=MS]: the next 113 for CID is a page's HTTP request; the client makes
        // it (the ticket goes only into the signed POST; the request's waits take the safety net unless the script
        // gives one) and fires the answer back to the page.
        HostMessage m;
        std::string text, reply, why;
        if (!need(2) || !take((int32_t)number(t[1]), 113, number(safetyNetMs()), m))
            return fail("serve-http CID: no message 113");
        ClientMsg::Reader r(m.frame, 8);
        if (!r.text(text))
            return fail("serve-http: message 113 without text");
        ClientHttp::Options options;
        options.ticket = option(t, 2, "ticket", "");
        options.timeoutMs = number(option(t, 2, "timeout", safetyNetMs()));
        if (!ClientHttp::serve(text, options, reply, why))
            return fail("serve-http: " + why);
        // The answer goes back under the same message number, 113, as the request that was taken.
        return send((int32_t)number(t[1]), 113, ClientMsg::Writer().text(std::string("\0\0", 2) + reply).bytes());
    }
    if (cmd == "expect")
        return expectMessage(t);
    if (cmd == "expect-none")
        return expectNone(t);
    if (cmd == "expect-count")
        return expectCount(t);
    if (cmd == "window-text")
        return windowText(t);
    if (cmd == "expect-paint")
        return expectPaint(t, index);
    if (cmd == "expect-frame")
        return expectFrame(t);
    if (cmd == "cef")
        return cefControl(t);
    if (cmd == "reading")
    {
        if (!m_pipe || !need(2) || (t[1] != "on" && t[1] != "off"))
            return fail("reading on|off (with a host attached)");
        m_pipe->setReading(t[1] == "on");
        return true;
    }
    if (cmd == "drain")
    {
        // Drops only what earlier waits have queued. Messages still in the pipe are not read here
        // and turn up in the next wait.
        m_inbox.clear();
        return true;
    }
    if (cmd == "alive")
        return alive();
    if (cmd == "usage-mark" || cmd == "usage-flat")
    {
        // usage-mark: the host's resident memory, threads and handles now; usage-flat MB THREADS [HANDLES]: at
        // most that much growth since the mark. Wine gives no other process's figures, so memory and threads come
        // from the Linux process whose command line holds this host's token, handles from the system's table.
        HostUsage now;
        if (!readHostUsage(m_host, now))
            return fail(cmd + ": cannot read the host's figures");
        printf("line %d: the host holds %.1f MB resident, %ld threads, %ld handles and %ld file descriptors\n",
               m_lineNumber, now.residentMb, now.threads, now.handles, now.unixFds);
        if (cmd == "usage-mark")
        {
            m_mark = now;
            return true;
        }
        if (!need(3))
            return fail("usage-flat MB THREADS [HANDLES]");
        // Growth is compared as signed numbers: without the casts a host that shrank would give a
        // negative difference, turned into a huge unsigned one, and fail. Without a third limit
        // the handles are printed but not checked. Example: with "usage-flat 20 2", growing from
        // 10 to 13 threads fails, from 10 to 12 passes.
        const bool handlesGrew = need(4) && now.handles - m_mark.handles > (long)number(t[3]);
        if (now.residentMb - m_mark.residentMb > (double)number(t[1]) ||
            now.threads - m_mark.threads > (long)number(t[2]) || handlesGrew)
            return fail("the host grew from " + std::to_string(m_mark.residentMb) + " MB, " +
                        std::to_string(m_mark.threads) + " threads and " + std::to_string(m_mark.handles) +
                        " handles to " + std::to_string(now.residentMb) + " MB, " + std::to_string(now.threads) +
                        " threads and " + std::to_string(now.handles) + " handles");
        return true;
    }
    if (cmd == "answer" || cmd == "answer-mode" || cmd == "release-answers")
    {
        // answer NAME LIST: the result list that answers the pages' calls of NAME; answer-mode answer|silent|
        // malformed|hold; release-answers: the held answers go now
        if (!m_pipe)
            return fail(cmd + ": no host attached");
        // The answers belong to the pipe client, so these commands need an attached host and their
        // settings last only until the next attach.
        ClientAnswers& answers = m_pipe->answers();
        if (cmd == "answer")
        {
            if (!need(3))
                return fail("answer NAME LIST");
            answers.set(t[1], t[2]);
            return true;
        }
        if (cmd == "release-answers")
        {
            for (const std::string& reply : answers.release())
                if (!m_pipe->sendFrame(101, reply))
                    return fail("cannot send to the host");
            return true;
        }
        static const std::map<std::string, ClientAnswers::Mode> modes = {
            {"answer", ClientAnswers::Mode::Answer},
            {"silent", ClientAnswers::Mode::Silent},
            {"malformed", ClientAnswers::Mode::Malformed},
            {"hold", ClientAnswers::Mode::Hold}};
        // A missing argument gives end() too, so one test covers both it and an unknown mode.
        auto mode = need(2) ? modes.find(t[1]) : modes.end();
        if (mode == modes.end())
            return fail("answer-mode answer|silent|malformed|hold [quiet]");
        answers.setMode(mode->second, !(need(3) && t[2] == "quiet"));
        return true;
    }
    if (cmd == "fuzz")
        return need(3) ? fuzz((int)number(t[1]), number(t[2])) : fail("fuzz N SEED");
    if (cmd == "exit")
    {
        // Only sends the request, with 0 if no code is given. Whether the host really ends, and
        // with which code, is checked by wait-exit.
        if (!m_pipe || !m_pipe->sendExit((int)number(need(2) ? t[1] : "0")))
            return fail("cannot send the exit");
        return true;
    }
    if (cmd == "wait-exit")
    {
        DWORD code = 0;
        if (!m_host.waitExit(number(option(t, 1, "timeout", safetyNetMs())), code))
            return fail("the host did not end");
        m_hostEnded = true;
        // An argument without = is the exit code to expect, so "wait-exit timeout=5000" accepts
        // whatever code the host ends with.
        if (need(2) && t[1].find('=') == std::string::npos && code != number(t[1]))
            return fail("the host ended with " + std::to_string(code) + ", not " + t[1]);
        return true;
    }
    if (cmd == "window")
        return openWindow(t);
    if (cmd == "wait-file")
        return waitFile(t);
    if (cmd == "save-frame")
        return saveFrame(t);
    if (cmd == "wait-frame")
    {
        // wait-frame CID [timeout=MS]: serves the client windows until the one of CID has shown a frame
        auto it = need(2) ? m_windows.find((int32_t)number(t[1])) : m_windows.end();
        if (it == m_windows.end())
            return fail("wait-frame CID (with a client window)");
        ULONGLONG deadline = GetTickCount64() + number(option(t, 2, "timeout", safetyNetMs()));
        // frames counts since the window was opened, so a frame shown before this line satisfies
        // it at once.
        while (it->second->frames == 0)
        {
            if (GetTickCount64() >= deadline)
                return fail("no frame in the client window of " + t[1]);
            HostMessage none;
            // Called for its side effects: for 20 ms it serves the windows and gives arriving
            // paints to them. The ids are meant to match no message, and what else arrives is
            // queued for later lines.
            take(-0x7FFFFFFF, 0xFFFFFFFF, 20, none);
        }
        return true;
    }
    if (cmd == "wait-log")
        return need(2) ? waitLog(t[1], number(option(t, 2, "timeout", safetyNetMs()))) : fail("wait-log TEXT");
    if (cmd == "wait-journal")
        return need(2) ? waitLog(t[1], number(option(t, 2, "timeout", safetyNetMs())), L"TALVO_CEF_JOURNAL")
                       : fail("wait-journal TEXT");
    if (cmd == "kill")
    {
        // run recognizes this line by its token and then doesn't demand that the host be gone at
        // the end.
        m_host.terminate();
        return true;
    }
    if (cmd == "sleep")
    {
        // Blocks the only thread, so client windows neither redraw nor pass input on meanwhile;
        // wait-file and wait-frame do serve them.
        Sleep(need(2) ? number(t[1]) : 0);
        return true;
    }
    return fail("unknown command " + cmd);
}

// ---- client windows --------------------------------------------------------------------------------------

LRESULT CALLBACK ScriptRunner::clientWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until openWindow stores the pointer after CreateWindowExW has returned. Messages sent
    // during creation arrive before that, hence the tests of w below.
    auto* w = reinterpret_cast<ClientWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even when there is no frame yet: they mark the window as
        // drawn, and without them Windows would send WM_PAINT again and again.
        HDC dc = BeginPaint(hwnd, &ps);
        if (w && w->width > 0 && !w->pixels.empty())
        {
            BITMAPINFO info = {};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = w->width;
            // A negative height means that the first row in memory is the top one, as in the
            // section; a positive one would show the frame upside down.
            info.bmiHeader.biHeight = -w->height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            StretchDIBits(dc, 0, 0, w->width, w->height, 0, 0, w->width, w->height, w->pixels.data(), &info,
                          DIB_RGB_COLORS, SRCCOPY);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // The page lives in the host: the client passes its window's input on, as it came.
        if (w)
            w->runner->send(w->clientId, 515, ClientMsg::Writer()
                                                  .u32(0)
                                                  .u32(message)
                                                  .u32((uint32_t)wParam)
                                                  .u32((uint32_t)lParam)
                                                  .u32(0)
                                                  .u32(0)
                                                  .u32(0)
                                                  .bytes());
        // Key messages go to the window that has the focus, so a click makes sure this one gets
        // them.
        if (message == WM_LBUTTONDOWN)
            SetFocus(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// window CID X Y W H: a top-level window of the client at (X, Y) with a client area of W x H
bool ScriptRunner::openWindow(const std::vector<std::string>& t)
{
    if (t.size() < 6)
        return fail("window CID X Y W H");
    // A window class can be registered only once in a process, while a script may open several
    // windows.
    static bool registered = false;
    if (!registered)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = clientWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
        wc.lpszClassName = L"talvo-testclient-window";
        RegisterClassW(&wc);
        registered = true;
    }
    int32_t cid = (int32_t)number(t[1]);
    auto w = std::make_unique<ClientWindow>();
    w->runner = this;
    w->clientId = cid;
    RECT r = {0, 0, (LONG)number(t[4]), (LONG)number(t[5])};
    // Windows adds no border to a WS_POPUP window, so the client area is the whole window and its
    // pixels match those of the frame one to one.
    AdjustWindowRect(&r, WS_POPUP, FALSE);
    w->hwnd = CreateWindowExW(0, L"talvo-testclient-window", wide("client " + t[1]).c_str(),
                              WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, (int)number(t[2]), (int)number(t[3]),
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    if (!w->hwnd)
        return fail("cannot create the client window");
    // The window keeps a plain pointer to the object. Moving the unique_ptr into m_windows doesn't
    // move the object itself, so the pointer stays good as long as the map entry does.
    SetWindowLongPtrW(w->hwnd, GWLP_USERDATA, (LONG_PTR)w.get());
    printf("line %d: client window for %d is 0x%08lX\n", m_lineNumber, cid, (unsigned long)(ULONG_PTR)w->hwnd);
    fflush(stdout);
    m_windows[cid] = std::move(w);
    // Lets the new window draw itself now; otherwise it would wait for the next take.
    pumpWindows();
    return true;
}

// Handles what is queued for this thread and returns without waiting. Windows queues messages for
// the thread that created the window, so this must run on the one that called openWindow.
// TranslateMessage makes the WM_CHAR messages out of key presses, which clientWindowProc passes
// on.
void ScriptRunner::pumpWindows()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// True means that the client has a window, not that the frame was shown: a malformed paint or one
// whose section can't be attached is dropped without an answer. False leaves the message to take's
// normal handling.
bool ScriptRunner::takenByWindow(const HostMessage& m)
{
    auto it = m_windows.find(m.clientId);
    if (it == m_windows.end())
        return false;
    ClientWindow& w = *it->second;
    PaintFields p;
    // The size test keeps the copy below within the section; an empty frame has nothing to show.
    if (!readPaint(m, p) || (uint64_t)p.size < (uint64_t)p.width * p.height * 4 || p.width == 0 || p.height == 0)
        return true;
    bool remapped = false;
    if (!w.section.attach(p.pid, p.handle, p.size, remapped))
        return true;
    w.width = (int)p.width;
    w.height = (int)p.height;
    // The window keeps its own copy because WM_PAINT comes later, when the section may already
    // hold something else. The copy is also finished before message 125 goes out, the one the ack
    // command sends.
    w.pixels.assign(w.section.data(), w.section.data() + (size_t)p.width * p.height * 4);
    ++w.frames;
    InvalidateRect(w.hwnd, nullptr, TRUE); // what the frame does not cover shows the window's black
    send(m.clientId, 125, ClientMsg::Writer().u32(0).bytes());
    return true;
}

// wait-file PATH [timeout=MS]: serves the client windows until the file exists (the test driving the windows
// with the real mouse and keyboard makes it when it is done with a step; the safety net by default)
bool ScriptRunner::waitFile(const std::vector<std::string>& t)
{
    if (t.size() < 2)
        return fail("wait-file PATH");
    std::wstring path = wide(t[1]);
    ULONGLONG deadline = GetTickCount64() + number(option(t, 2, "timeout", safetyNetMs()));
    // The file is looked for before the time is checked, so one that already exists passes even
    // with timeout=0.
    while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        if (GetTickCount64() >= deadline)
            return fail("no file " + t[1]);
        HostMessage none;
        take(-0x7FFFFFFF, 0xFFFFFFFF, 20, none); // serves the windows and their frames for a moment
    }
    return true;
}

// save-frame CID PATH: the last frame shown in the client window of CID, as a 32-bit BMP file
bool ScriptRunner::saveFrame(const std::vector<std::string>& t)
{
    if (t.size() < 3)
        return fail("save-frame CID PATH");
    auto it = m_windows.find((int32_t)number(t[1]));
    if (it == m_windows.end() || it->second->pixels.empty())
        return fail("no frame in a client window for " + t[1]);
    const ClientWindow& w = *it->second;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = w.width;
    // Rows are stored from the top down, as clientWindowProc draws them, so the pixels can be
    // written in one piece. Rows of 32-bit pixels need no padding.
    info.biHeight = -w.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    file.bfType = 0x4D42;
    // The pixels start right after the two headers, at 14 + 40 = 54. A frame of 100x50 has 20000
    // bytes of pixels, so bfSize becomes 20054.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + (DWORD)w.pixels.size();
    FILE* f = _wfopen(wide(t[2]).c_str(), L"wb");
    if (!f)
        return fail("cannot write " + t[2]);
    bool ok = fwrite(&file, sizeof(file), 1, f) == 1 && fwrite(&info, sizeof(info), 1, f) == 1 &&
              fwrite(w.pixels.data(), 1, w.pixels.size(), f) == w.pixels.size();
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered data may reach the disk only now.
    ok = fclose(f) == 0 && ok;
    if (!ok)
        return fail("cannot write " + t[2]);
    printf("line %d: saved the frame of %s (%dx%d) to %s\n", m_lineNumber, t[1].c_str(), w.width, w.height,
           t[2].c_str());
    return true;
}
