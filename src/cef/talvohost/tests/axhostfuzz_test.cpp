// Truncated, mutated and random frames never crash the host: 100,000 seeded frames through the client link's
// decoder into the task manager, with frames painted and timer ticks in between, and random bytes through
// every message class; each input ends right before an inaccessible page, so reading past it faults.
#include "taskfixture.h"
#include "talvoaxhostconnect.h"
#include "talvotest/guardedbuffer.h"
#include "talvotest/rng.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
using talvotest::Rng;

// Takes the place of the transport at the far end of the link and counts two kinds of outgoing
// message. Each message starts with the 4-byte client id and then the 4-byte message id, so the
// message id is read from offset 4.
class CountingTransfer : public ITransfer
{
public:
    int acks = 0;
    int paints = 0;
    int Send(int type, const char* data, int length) override
    {
        EXPECT_EQ(type, 101);
        uint32_t id = 0;
        if (length >= 8)
            memcpy(&id, data + 4, 4);
        // An acknowledgement is exactly 12 bytes: client id, message id 2 and one 32-bit value.
        acks += id == 2 && length == 12;
        paints += id == 513;
        return 0;
    }
    int Register(ITransferEvent*) override { return 0; }
};

// Counts callbacks without looking at their arguments. Client events and replies are not
// overridden here, so they leave `calls` unchanged.
class CountingObserver : public IAxHostTaskObserver
{
public:
    int calls = 0;
    void onHostNewTaskMsg(int32_t, HWND, int32_t, int32_t, int32_t, int32_t, int32_t,
                          const std::wstring&) override
    {
        ++calls;
    }
    void onNavigateNewUrlMsg(int32_t, const std::wstring&) override { ++calls; }
    void onRemoveTaskMsg(int32_t) override { ++calls; }
    void onHostWindowMsg(int32_t, uint32_t, uint32_t, uint32_t) override { ++calls; }
    void onShow(int32_t, bool) override { ++calls; }
    void onExecuteJavaScript(int32_t, const std::wstring&) override { ++calls; }
    void onReload(int32_t) override { ++calls; }
};

// Builds a well-formed body, message id first and no client id; the caller puts that in front.
// Starting from valid bytes lets many mutated frames get past the id and into the field readers.
std::string validBody(Rng& rng)
{
    static const uint32_t ids[] = {101, 102, 113, 117, 125, 126, 515, 1, 3, 2, 513, 777};
    uint32_t id = ids[rng.below(sizeof ids / sizeof ids[0])];
    std::string body;
    switch (id)
    {
    case 102:
    case 117:
    {
        // 102 and 117 share one layout, three integers followed by counted strings, so a new-task
        // message is marshalled for both and only its id is overwritten afterwards.
        KAxhostNewTaskMsg m;
        m.parentWnd = rng.next();
        m.url = L"https://fuzz.test/" + std::to_wstring(rng.next()) + L"?t=" + std::to_wstring(rng.next());
        m.param = std::to_wstring((int)rng.below(9000) - 100) + L"|" + std::to_wstring(rng.below(9000)) +
                  L"|" + std::to_wstring(rng.below(9000)) + L"|" + std::to_wstring(rng.below(9000)) + L"|1";
        m.marshal(body);
        memcpy(&body[0], &id, 4);
        break;
    }
    case 113:
    {
        // Two filler bytes stand before the JSON. The documents cover two working commands, nested
        // arguments, an array that never closes, and escapes for a surrogate pair and a zero
        // character.
        KAxhostJsonCmdMsg m;
        const char* docs[] = {R"J(..{"Cmd":"executeJs","Args":["f(1)"]})J",
                              R"J(..{"Cmd":"navigateCmd","Args":["refresh"]})J",
                              R"J(..{"Cmd":"executeJs","Args":[["x"],{"a":[1,2,{"b":null}]}]})J",
                              "..[[[[[[[[[[[[[[", R"J(..{"Cmd":"\ud800\udc00","Args":["\u0000"]})J"};
        m.text = docs[rng.below(5)];
        m.marshal(body);
        break;
    }
    case 515:
    {
        KAxhostWindowMsg m;
        m.message = rng.below(0x400);
        m.wParam = rng.next();
        m.lParam = rng.next();
        m.marshal(body);
        break;
    }
    case 513:
    {
        KAxhostPaintMsg m;
        m.width = rng.next();
        m.rects.resize(rng.below(4));
        m.marshal(body);
        break;
    }
    default:
    {
        // The remaining ids get the simplest shape, an id and one 32-bit value, by borrowing the
        // paint acknowledgement and replacing its id.
        KAxhostPaintAckMsg m;
        m.value = rng.next();
        m.marshal(body);
        memcpy(&body[0], &id, 4);
    }
    }
    return body;
}

// Applies one change in place, or none: cases 0 to 5 alter the frame and 6 falls to the default,
// so about one frame in seven stays as it was built.
void mutate(Rng& rng, std::string& frame)
{
    switch (rng.below(7))
    {
    case 0:
        frame.resize(rng.below((uint32_t)frame.size() + 1));
        break;
    case 1:
        for (uint32_t k = rng.below(6) + 1; k > 0 && !frame.empty(); --k)
            frame[rng.below((uint32_t)frame.size())] ^= (char)(1u << rng.below(8));
        break;
    case 2:
        // The word to replace starts at 8 or later, behind both ids, and fits in the frame: 14
        // bytes give (14 - 8) / 4 = 1 choice, offset 8, and bytes 8 to 11 are overwritten.
        if (frame.size() >= 12)
        {
            // A count field made huge, odd or off by a little.
            size_t at = 8 + 4 * rng.below((uint32_t)(frame.size() - 8) / 4);
            const uint32_t values[] = {0xFFFFFFFFu,
                                       0x7FFFFFFFu,
                                       0x80000000u,
                                       0xFFFFFFF0u,
                                       5,
                                       17,
                                       33,
                                       (uint32_t)frame.size(),
                                       (uint32_t)frame.size() + 1};
            uint32_t v = values[rng.below(sizeof values / sizeof values[0])];
            memcpy(&frame[at], &v, 4);
        }
        break;
    case 3:
        frame.insert(rng.below((uint32_t)frame.size() + 1), std::string(rng.below(40) + 1, (char)rng.next()));
        break;
    case 4:
        frame.resize(rng.below(48));
        for (char& c : frame)
            c = (char)rng.next();
        break;
    case 5:
        frame.erase(rng.below((uint32_t)frame.size() + 1), rng.below(12));
        break;
    default:
        break;
    }
}
} // namespace

TEST(HostDecoder, OneHundredThousandMutatedFramesNeverCrashTheHost)
{
    // The manager is declared last and so destroyed first, while the service, transfer and
    // observer it was given still exist.
    OpConnectService service;
    CountingTransfer transfer;
    CountingObserver observer;
    ZuAxHostTaskMgr mgr;
    mgr.setConnectPort(service.bindTransfer(&transfer, &mgr));
    mgr.setObserver(&observer);
    Rng rng{20240611};
    int expectedAcks = 0;
    std::vector<uint32_t> pixels(64 * 64, 0x11223344);
    for (int i = 0; i < 100000; ++i)
    {
        // Four in five ids come from 0 to 5, so frames keep meeting the same few tasks, and the
        // paints below use that range as well.
        int32_t cid = rng.below(5) == 0 ? (int32_t)rng.next() : (int32_t)rng.below(6);
        std::string frame = std::string(reinterpret_cast<const char*>(&cid), 4) + validBody(rng);
        mutate(rng, frame);
        int type = rng.below(20) == 0 ? (int)rng.below(300) - 50 : 101;
        // Counted after the mutation, on the bytes the host will really see. Message 1 is answered
        // once its id is complete, even if its value was cut off.
        if (type == 101 && frame.size() >= 8 && *reinterpret_cast<const uint32_t*>(frame.data() + 4) == 1)
            ++expectedAcks;
        // Right before an inaccessible page: a read past the frame faults instead of passing unseen.
        talvotest::GuardedBuffer guarded(frame);
        service.OnRecv(type, frame.empty() ? nullptr : guarded.data(), (unsigned)frame.size());
        if (i % 89 == 0)
        {
            // The browser side keeps painting meanwhile, sometimes with odd sizes and rectangles.
            int32_t w = (int32_t)rng.below(70) - 3, h = (int32_t)rng.below(70) - 3;
            std::vector<AxRect> rects(rng.below(3));
            for (AxRect& r : rects)
            {
                r.left = (int32_t)rng.below(200) - 100;
                r.top = (int32_t)rng.below(200) - 100;
                r.right = (int32_t)rng.next();
                r.bottom = (int32_t)rng.below(200) - 50;
            }
            // Only sizes the 64 x 64 pixel buffer covers are passed on, since the manager gets a
            // bare pointer; the rectangles may still lie far outside the frame.
            if (w > 0 && h > 0 && w <= 64 && h <= 64)
                mgr.cef_onPaint_msg((int32_t)rng.below(6), (int32_t)rng.below(2), rects,
                                    reinterpret_cast<const char*>(pixels.data()), w, h);
        }
        // No message loop runs here, so ticks are given by hand; a timer id of 0 means that none
        // is running.
        if (i % 211 == 0 && mgr.timerId() != 0)
            mgr.OnTimer(mgr.timerId());
    }
    EXPECT_EQ(transfer.acks, expectedAcks);
    EXPECT_GT(transfer.paints, 0);
    // Without a lower bound the test would also pass if nearly every frame were refused early.
    EXPECT_GT(observer.calls, 10000);
    EXPECT_LE(mgr.countCachedFrames(), (int)mgr.entryCount());
}

TEST(HostDecoder, EveryMessageClassReadsRandomBytesSafely)
{
    // Each reader gets the bytes that follow the message id. Whether it accepts them does not
    // matter; it must only stay inside them.
    std::vector<std::function<void(const char*, int32_t)>> readers = {
        [](const char* d, int32_t n) { KAxhostShowMsg().unmarshal(d, n); },
        [](const char* d, int32_t n) { KAxhostNewTaskMsg().unmarshal(d, n); },
        [](const char* d, int32_t n) { KNavigateNewUrlMsg().unmarshal(d, n); },
        [](const char* d, int32_t n) { KAxhostJsonCmdMsg().unmarshal(d, n); },
        [](const char* d, int32_t n) { KAxhostPaintAckMsg().unmarshal(d, n); },
        [](const char* d, int32_t n) { KAxhostReloadMsg().unmarshal(d, n); },
        [](const char* d, int32_t n) { KAxhostWindowMsg().unmarshal(d, n); },
        [](const char* d, int32_t n) { KAxhostAckMsg().unmarshal(d, n); },
        [](const char* d, int32_t n)
        {
            KAxhostPaintMsg m;
            if (m.unmarshal(d, n))
            {
                // A rectangle takes 16 bytes, so an accepted message cannot hold more of them than
                // its input has room for: at most 4 in 79 bytes.
                EXPECT_LE(m.rects.size() * 16, (size_t)n);
            }
        },
        [](const char* d, int32_t n) { KAxhostCursorMsg().unmarshal(d, n); },
        [](const char* d, int32_t n) { KAxhostHwndMsg().unmarshal(d, n); },
        [](const char* d, int32_t n) { KAxhostLoadStatusMsg().unmarshal(d, n); },
        [](const char* d, int32_t n) { KAxhostTooltipMsg().unmarshal(d, n); },
    };
    Rng rng{7};
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
    {
        bytes.resize(rng.below(80));
        for (char& c : bytes)
            c = rng.below(3) == 0 ? 0 : (char)rng.next();
        // Small counts are the interesting ones: put a few in.
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4 + 4 * rng.below(3))
            if (rng.below(2) == 0)
            {
                // A count up to 39 often fits into the at most 79 bytes, so a reader goes on to
                // later fields instead of stopping at the first string.
                uint32_t v = rng.below(40);
                memcpy(&bytes[at], &v, 4);
            }
        talvotest::GuardedBuffer guarded(bytes);
        for (auto& read : readers)
            read(guarded.data(), (int32_t)bytes.size());
    }
}
