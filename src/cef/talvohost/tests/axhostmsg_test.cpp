// The message set byte for byte: every class against hand-written bytes, both ways, and the reader's rules
// for counts, short fields and partial messages.
#include "axhostmsg.h"
#include "talvotest/guardedbuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Turns hex text into raw bytes. Blanks may stand only between bytes, because digits are taken two
// at a time: "6100 62" gives 0x61, 0x00, 0x62.
std::string hex(const char* text)
{
    std::string out;
    for (const char* p = text; *p;)
    {
        if (*p == ' ')
        {
            ++p;
            continue;
        }
        char byte[3] = {p[0], p[1], 0};
        out += (char)strtoul(byte, nullptr, 16);
        p += 2;
    }
    return out;
}

std::string marshalled(const AxhostMsg& msg)
{
    std::string out;
    EXPECT_TRUE(msg.marshal(out));
    return out;
}

// One message class with its expected bytes, id included. The messages come from factories so that
// a row can build a filled one to encode and an untouched one to decode into.
struct Row
{
    const char* name;
    std::function<std::shared_ptr<AxhostMsg>()> filled; // the message with its fields set
    std::function<std::shared_ptr<AxhostMsg>()> empty;  // a fresh one to read into
    const char* bytes;
};

// The base has no virtual destructor: each message is owned as its own class.
template <class T> std::shared_ptr<AxhostMsg> own(T* msg)
{
    // The deleter is fixed while the pointer is still a `T*`. The conversion to the base pointer
    // keeps it, so T's own destructor runs at the end.
    return std::shared_ptr<T>(msg);
}

template <class T> std::function<std::shared_ptr<AxhostMsg>()> fresh()
{
    return [] { return own(new T); };
}

} // namespace

// Checking against hand-written bytes catches a mistake made alike in marshal and unmarshal, which
// a mere round trip would let through.
TEST(AxhostMsg, EveryClassEncodesAndDecodesByteForByte)
{
    const Row rows[] = {
        {"101 show",
         []
         {
             auto m = new KAxhostShowMsg;
             m->visible = 1;
             return own(m);
         },
         fresh<KAxhostShowMsg>(), "65000000 01000000"},
        {"102 new task",
         []
         {
             auto m = new KAxhostNewTaskMsg;
             m->parentWnd = 0x00012345;
             m->bulletinType = 2;
             m->webType = 3;
             // String counts are in bytes, not characters: two UTF-16 characters make the count 4,
             // and the seven of `param` make 0x0e.
             m->url = L"ab";
             m->param = L"1|2|3|4";
             return own(m);
         },
         fresh<KAxhostNewTaskMsg>(),
         "66000000 45230100 02000000 03000000 04000000 6100 6200 0e000000 3100 7c00 3200 7c00 3300 7c00 3400 "
         "00000000"},
        {"117 navigate",
         []
         {
             auto m = new KNavigateNewUrlMsg;
             m->url = L"\x4e2d";
             m->extra = L"z";
             return own(m);
         },
         fresh<KNavigateNewUrlMsg>(),
         "75000000 00000000 00000000 00000000 02000000 2d4e 00000000 02000000 7a00"},
        {"113 json",
         []
         {
             auto m = new KAxhostJsonCmdMsg;
             // The length is given because the text starts with zero bytes, at which a plain C
             // string would end. The count of 4 covers them too.
             m->text = std::string("\0\0{}", 4);
             return own(m);
         },
         fresh<KAxhostJsonCmdMsg>(), "71000000 04000000 0000 7b7d"},
        {"125 paint ack",
         []
         {
             auto m = new KAxhostPaintAckMsg;
             m->value = 7;
             return own(m);
         },
         fresh<KAxhostPaintAckMsg>(), "7d000000 07000000"},
        {"126 reload", [] { return own(new KAxhostReloadMsg); }, fresh<KAxhostReloadMsg>(),
         "7e000000 00000000"},
        {"515 window",
         []
         {
             auto m = new KAxhostWindowMsg;
             m->field1 = 1;
             m->message = 0x0201;
             m->wParam = 1;
             m->lParam = 0x00140010;
             m->field5 = 5;
             m->field6 = 6;
             m->field7 = 7;
             return own(m);
         },
         fresh<KAxhostWindowMsg>(),
         "03020000 01000000 01020000 01000000 10001400 05000000 06000000 07000000"},
        {"2 ack", [] { return own(new KAxhostAckMsg); }, fresh<KAxhostAckMsg>(), "02000000 00000000"},
        {"513 paint",
         []
         {
             auto m = new KAxhostPaintMsg;
             m->paintType = 1;
             m->width = 800;
             m->height = 600;
             AxRect a, b;
             a.right = 10;
             a.bottom = 10;
             b.left = -1;
             b.top = 2;
             b.right = 3;
             b.bottom = 4;
             // The list is preceded by its size in bytes, not its number of rectangles: 2 x 16 =
             // 32, written 20 00 00 00.
             m->rects = {a, b};
             // 800 x 600 pixels of 4 bytes make 1920000, or 0x1D4C00, which is written 00 4c 1d
             // 00.
             m->bufferSize = 1920000;
             m->mappingHandle = 0x1a4;
             m->processId = 0x1234;
             return own(m);
         },
         fresh<KAxhostPaintMsg>(),
         "01020000 01000000 00000000 20030000 58020000 20000000 00000000 00000000 0a000000 0a000000 ffffffff "
         "02000000 03000000 04000000 004c1d00 a4010000 34120000"},
        {"514 cursor",
         []
         {
             auto m = new KAxhostCursorMsg;
             m->value = 0x10003;
             return own(m);
         },
         fresh<KAxhostCursorMsg>(), "02020000 03000100"},
        {"516 window handle",
         []
         {
             auto m = new KAxhostHwndMsg;
             m->value = 0xABCD;
             return own(m);
         },
         fresh<KAxhostHwndMsg>(), "04020000 cdab0000"},
        {"517 load status",
         []
         {
             auto m = new KAxhostLoadStatusMsg;
             m->loadStatus = 2;
             // A negative code travels as two's complement: -105 is 0xFFFFFF97.
             m->statusCode = -105;
             m->url = L"x";
             return own(m);
         },
         fresh<KAxhostLoadStatusMsg>(), "05020000 02000000 97ffffff 02000000 7800"},
        {"518 tooltip",
         []
         {
             auto m = new KAxhostTooltipMsg;
             m->text = L"\x4e2d";
             return own(m);
         },
         fresh<KAxhostTooltipMsg>(), "06020000 02000000 2d4e"},
        {"518 empty tooltip", [] { return own(new KAxhostTooltipMsg); }, fresh<KAxhostTooltipMsg>(),
         "06020000 00000000"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string bytes = hex(row.bytes);
        auto msg = row.filled();
        EXPECT_EQ(marshalled(*msg), bytes);
        auto read = row.empty();
        // unmarshal starts after the message id, so the first 4 bytes are skipped; the id is
        // compared separately through uri().
        EXPECT_TRUE(read->unmarshal(bytes.data() + 4, (int32_t)bytes.size() - 4));
        EXPECT_EQ(read->uri(), msg->uri());
        EXPECT_EQ(marshalled(*read), bytes); // every field read back
    }
}

TEST(MsgReader, ChecksEveryCountAgainstTheBytesLeft)
{
    struct Case
    {
        const char* name;
        const char* bytes;
        bool ok;
        std::wstring text;
        uint32_t left;
    } wide[] = {
        {"count 0 reads empty, takes 4 bytes", "00000000 4142", true, L"", 2},
        {"odd count 5 reads 2 chars, takes 9 bytes", "05000000 4100 4200 43 ff", true, L"AB", 1},
        {"count beyond the bytes", "06000000 4100", false, L"", 2},
        {"huge count", "ffffffff 4100", false, L"", 2},
        {"no count", "0500", false, L"", 2},
    };
    // A refused string still takes its count: six bytes with a count of 6 leave 2. With only two
    // bytes there is no whole count, so nothing is taken. An accepted odd count of 5 takes all 5
    // bytes but yields 5 / 2 = 2 characters.
    for (const auto& c : wide)
    {
        SCOPED_TRACE(c.name);
        talvotest::GuardedBuffer b(hex(c.bytes));
        MsgReader r(b.data(), (int32_t)b.size());
        // A refused read must leave the output as it was, so it starts with a value that no case
        // produces.
        std::wstring text = L"unchanged";
        EXPECT_EQ(r.readWString(text), c.ok);
        EXPECT_EQ(text, c.ok ? c.text : std::wstring(L"unchanged"));
        EXPECT_EQ(r.left(), c.left);
    }

    // All 20 bytes are present, so only the rule about whole rectangles can refuse this list.
    std::string b = hex("14000000 0000000000000000000000000000000000000000");
    std::vector<AxRect> rects;
    EXPECT_FALSE(MsgReader(b.data(), (int32_t)b.size()).readRectList(rects)) << "20 is not a multiple of 16";
    b = hex("20000000 01000000 02000000 03000000 04000000 05000000 06000000 07000000 08000000");
    ASSERT_TRUE(MsgReader(b.data(), (int32_t)b.size()).readRectList(rects));
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].left, 5);
    EXPECT_EQ(rects[1].bottom, 8);
    // 0xFFFFFFF0 is a multiple of 16, so the check against the remaining bytes has to refuse it.
    b = hex("f0ffffff 01000000");
    EXPECT_FALSE(MsgReader(b.data(), (int32_t)b.size()).readRectList(rects)) << "a count beyond the bytes";

    std::string s = "unchanged";
    b = hex("ffffffff 41");
    EXPECT_FALSE(MsgReader(b.data(), (int32_t)b.size()).readString(s));
    EXPECT_EQ(s, "unchanged");
    b = hex("00000000");
    // A count of 0 is a success and clears the old text, unlike the refused read before it.
    EXPECT_TRUE(MsgReader(b.data(), (int32_t)b.size()).readString(s));
    EXPECT_EQ(s, "");

    char c;
    MsgReader empty(b.data(), 0);
    EXPECT_FALSE(empty.readBytes(&c, 0)) << "no byte left fails even for 0 bytes";
    // A negative length counts as having no bytes, and so does a null pointer, even when it comes
    // with a length of 100.
    MsgReader negative(b.data(), -5);
    uint32_t v;
    EXPECT_FALSE(negative.readU32(v));
    MsgReader none(nullptr, 100);
    EXPECT_FALSE(none.readU32(v));
}

// A false result still leaves usable fields, and the task manager's tests rely on it: a 101
// without a value hides the window, and a cut 515 is still delivered with zeros.
TEST(AxhostMsg, AShortMessageKeepsWhatWasReadAndZeroesTheRest)
{
    // 102 with only its three integers: empty url and param.
    // Each input ends right before an inaccessible page: a read past it faults.
    using talvotest::GuardedBuffer;
    GuardedBuffer task102(hex("45230100 02000000 03000000"));
    KAxhostNewTaskMsg task;
    EXPECT_FALSE(task.unmarshal(task102.data(), (int32_t)task102.size()));
    EXPECT_EQ(task.parentWnd, 0x12345u);
    EXPECT_EQ(task.webType, 3u);
    EXPECT_EQ(task.url, L"");
    EXPECT_EQ(task.param, L"");

    // 515 cut inside its fourth field.
    GuardedBuffer b(hex("01000000 01020000 07000000 1000"));
    KAxhostWindowMsg win;
    EXPECT_FALSE(win.unmarshal(b.data(), (int32_t)b.size()));
    EXPECT_EQ(win.message, 0x201u);
    EXPECT_EQ(win.wParam, 7u);
    EXPECT_EQ(win.lParam, 0u);

    // 101 with nothing after its id hides.
    KAxhostShowMsg show;
    show.visible = 0;
    EXPECT_FALSE(show.unmarshal(b.data(), 0));
    EXPECT_EQ(show.visible, 0u);

    // 513 whose url count runs past the end.
    GuardedBuffer b513(hex("00000000 00000000 10000000 10000000 10000000 00"));
    // The fifth integer is the size of the rectangle list: it promises 16 bytes and one follows.
    // The width read before it stays, the list remains empty and the buffer size behind it is 0.
    KAxhostPaintMsg paint;
    EXPECT_FALSE(paint.unmarshal(b513.data(), (int32_t)b513.size()));
    EXPECT_EQ(paint.width, 16u);
    EXPECT_TRUE(paint.rects.empty());
    EXPECT_EQ(paint.bufferSize, 0u);
}
