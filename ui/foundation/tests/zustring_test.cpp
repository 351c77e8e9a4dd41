/*
 * Checks a string class that shares its text between copies and separates them on the first
 * change. Most tests build a table of rows and run one loop over it, comparing the text through a
 * conversion to std::wstring. Where sharing matters they compare block addresses and reference
 * counts as well, since equal text alone would not show a needless copy. Two static blocks, one
 * for null and one for empty, are common to all strings, and their counts must still be 1 after
 * use.
 */
#include "zustring.h"
#include "zumempool_p.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Passes the length explicitly, so a zero unit inside the text is kept and does not end the copy.
std::wstring text(const ZuString& s)
{
    return std::wstring(s.data(), s.length());
}

// Reduces a comparison result to -1, 0 or 1, so that the tables fix the direction and not the size
// of the difference.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(ZuStringTest, NullAndEmptyAreDifferentStates)
{
    struct Row
    {
        const char* what;
        // A function and not a ready string, so each value is made inside the loop, under its own
        // trace.
        std::function<ZuString()> make;
        bool null;
        // True only for the two resize rows. Text that is empty from construction, or cut to
        // nothing by left, right or mid, is also non-null but does not use the common empty block.
        bool sharedEmpty;
    };
    const ZuString abc(L"abc");
    const Row rows[] = {
        {"default", [] { return ZuString(); }, true, false},
        {"null text", [] { return ZuString(static_cast<const wchar_t*>(nullptr)); }, true, false},
        {"empty text", [] { return ZuString(L""); }, false, false},
        {"empty UTF-8", [] { return ZuString::fromUtf8(""); }, false, false},
        {"empty ANSI with length", [] { return ZuString::fromAnsi("xyz", 0); }, false, false},
        {"cleared",
         [&]
         {
             ZuString s(abc);
             s.clear();
             return s;
         },
         true, false},
        {"resized to 0",
         [&]
         {
             ZuString s(abc);
             s.resize(0);
             return s;
         },
         false, true},
        {"resized to -3",
         []
         {
             ZuString s;
             // A negative length is treated as 0, so even a null string becomes an empty, non-null
             // one here.
             s.resize(-3);
             return s;
         },
         false, true},
        {"mid at the end", [&] { return abc.mid(3, 0); }, true, false},
        {"mid past the end", [&] { return abc.mid(7); }, true, false},
        {"mid of null", [] { return ZuString().mid(0); }, true, false},
        {"left 0", [&] { return abc.left(0); }, false, false},
        {"right 0", [&] { return abc.right(0); }, false, false},
        {"mid 0 units", [&] { return abc.mid(1, 0); }, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const ZuString s = row.make();
        EXPECT_EQ(s.isNull(), row.null);
        EXPECT_TRUE(s.isEmpty());
        EXPECT_EQ(s.length(), 0);
        // Index 0 equals the length here, so this reads the terminator, which must exist even for
        // a null string.
        EXPECT_EQ(s.at(0), 0);
        EXPECT_EQ(s.block() == ZuString::sharedEmpty(), row.sharedEmpty);
        // Comparison ignores the difference between null and empty; only isNull() tells them
        // apart.
        EXPECT_TRUE(s == ZuString());
        EXPECT_TRUE(s == L"");
    }
    // Strings that use the two static blocks do not count themselves in, so the number is still 1
    // after all the rows above.
    EXPECT_EQ(ZuString::sharedNull()->ref, 1);
    EXPECT_EQ(ZuString::sharedEmpty()->ref, 1);
}

TEST(ZuStringTest, SubstringsShareTheBlockOnlyWhenTheyCoverTheWholeString)
{
    const ZuString s(L"abcdef");
    struct Row
    {
        const char* what;
        ZuString sub;
        const wchar_t* expected;
        bool shared;
    };
    // A count of -1 or one beyond the end means everything that remains. A negative start uses up
    // part of the count: mid(-2, 4) covers positions -2 to 1, of which 0 and 1 exist, so the
    // result is "ab".
    const Row rows[] = {
        {"left -1", s.left(-1), L"abcdef", true},   {"left 6", s.left(6), L"abcdef", true},
        {"left 9", s.left(9), L"abcdef", true},     {"left 2", s.left(2), L"ab", false},
        {"right -1", s.right(-1), L"abcdef", true}, {"right 6", s.right(6), L"abcdef", true},
        {"right 2", s.right(2), L"ef", false},      {"mid 0", s.mid(0), L"abcdef", true},
        {"mid 0 6", s.mid(0, 6), L"abcdef", true},  {"mid 0 99", s.mid(0, 99), L"abcdef", true},
        {"mid 2", s.mid(2), L"cdef", false},        {"mid 2 2", s.mid(2, 2), L"cd", false},
        {"mid 4 10", s.mid(4, 10), L"ef", false},   {"mid -2 4", s.mid(-2, 4), L"ab", false},
        {"mid -2", s.mid(-2), L"abcdef", true},     {"mid 5 1", s.mid(5, 1), L"f", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(text(row.sub), row.expected);
        EXPECT_EQ(row.sub.block() == s.block(), row.shared);
        // A partial substring needs a block of its own because it must end in a terminator, which
        // "cd" could not have inside "abcdef".
        EXPECT_EQ(row.sub.at(row.sub.length()), 0);
    }
}

TEST(ZuStringTest, CopiesShareUntilOneIsChanged)
{
    ZuString a(L"abc");
    {
        ZuString b = a;
        EXPECT_EQ(b.block(), a.block());
        EXPECT_EQ(a.block()->ref, 2);
        // The count is 2 here, so appending must first give b a block of its own. That leaves a
        // unchanged and brings its count back to 1.
        b.append(L"d");
        EXPECT_EQ(text(a), L"abc");
        EXPECT_EQ(text(b), L"abcd");
        EXPECT_EQ(a.block()->ref, 1);

        ZuString c = a;
        ZuString upper = c.toUpper();
        EXPECT_EQ(text(upper), L"ABC");
        EXPECT_EQ(text(a), L"abc");
        // toUpper() returns a new string and leaves its source alone, so c still shares the block
        // with a.
        EXPECT_EQ(c.block(), a.block());

        ZuString d = a;
        d.resize(2);
        EXPECT_EQ(text(a), L"abc");
        EXPECT_EQ(text(d), L"ab");

        ZuString e = a;
        // Asking for the writable pointer is what separates e from a. Writing through a pointer to
        // a shared block would change both strings.
        e.writableData()[0] = L'x';
        EXPECT_EQ(text(a), L"abc");
        EXPECT_EQ(text(e), L"xbc");

        ZuString f = a;
        f.replace(ZuString(L"b"), ZuString(L"B"));
        EXPECT_EQ(text(a), L"abc");
        EXPECT_EQ(text(f), L"aBc");
    }
    EXPECT_EQ(a.block()->ref, 1);

    // Appending the null string changes nothing; appending to the null string shares the other block.
    const ZuStringData* before = a.block();
    a.append(ZuString());
    EXPECT_EQ(a.block(), before);
    EXPECT_EQ(text(a), L"abc");
    ZuString n;
    n.append(a);
    EXPECT_EQ(n.block(), a.block());

    // Appending a string to itself.
    ZuString self(L"xy");
    // The text being appended lies in the very block that may have to grow and move, so the source
    // must stay readable until it has been copied. The length goes from 2 to 4.
    self.append(self);
    EXPECT_EQ(text(self), L"xyxy");
    ZuString sharer = self;
    // Here the source is another string on the same block. The string being changed moves to 8
    // units, while the sharer keeps its 4.
    self.append(sharer);
    EXPECT_EQ(text(self), L"xyxyxyxy");
    EXPECT_EQ(text(sharer), L"xyxy");

    // Assignment to itself keeps the block alive.
    ZuString& alias = self;
    // No other string holds this block at this point, so releasing the old block before taking the
    // new one would free the text being assigned.
    self = alias;
    EXPECT_EQ(text(self), L"xyxyxyxy");
}

TEST(ZuStringTest, ComparisonTable)
{
    // The two results can differ in direction, not only in equality. For "abc" against "ABCD", 'a'
    // is above 'A', which gives 1; without case the first three units match and the shorter string
    // comes first, which gives -1.
    struct Row
    {
        ZuString a;
        ZuString b;
        int compare;
        int compareNoCase;
    };
    const Row rows[] = {
        {ZuString(L"ab"), ZuString(L"abc"), -1, -1}, {ZuString(L"b"), ZuString(L"abc"), 1, 1},
        {ZuString(L"abc"), ZuString(L"abc"), 0, 0},  {ZuString(L"ABC"), ZuString(L"abd"), -1, -1},
        {ZuString(L"ABC"), ZuString(L"abc"), -1, 0}, {ZuString(L"abc"), ZuString(L"ABCD"), 1, -1},
        {ZuString(L"\xFFFF"), ZuString(L"a"), 1, 1}, // units are unsigned
        {ZuString(L"["), ZuString(L"a"), -1, -1},    // '[' sorts between 'Z' and 'a': no folding beyond A-Z
        {ZuString(), ZuString(L""), 0, 0},           {ZuString(), ZuString(L"a"), -1, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message()
                     << "'" << text(row.a).c_str() << "' vs '" << text(row.b).c_str() << "'");
        EXPECT_EQ(sign(row.a.compare(row.b)), row.compare);
        // Swapping the operands must turn the sign round, so each row tests both directions.
        EXPECT_EQ(sign(row.b.compare(row.a)), -row.compare);
        EXPECT_EQ(sign(row.a.compareNoCase(row.b)), row.compareNoCase);
        EXPECT_EQ(row.a < row.b, row.compare < 0);
        EXPECT_EQ(row.a == row.b, row.compare == 0);
    }
    const ZuString s(L"abc");
    EXPECT_EQ(s.compare(s), 0);
    EXPECT_EQ(ZuString(L"b").compare(ZuString(L"abc")), 1);
    EXPECT_TRUE(s == L"abc");
    EXPECT_FALSE(s == L"ab");
    EXPECT_FALSE(s == L"abcd");
    // The left side has one unit, which happens to be zero, so its length is 1. Comparing only up
    // to the first zero would wrongly make the two equal.
    EXPECT_FALSE(ZuString(L'\0') == L"");
    EXPECT_TRUE(ZuString() == static_cast<const wchar_t*>(nullptr));
}

TEST(ZuStringTest, SearchTable)
{
    // The units are a, backslash, b, backslash, c at positions 0 to 4, and the length is 5.
    const ZuString s(L"a\\b\\c");
    struct Row
    {
        const char* what;
        int result;
        int expected;
    };
    // A start position for indexOf may equal the length and then finds nothing. A negative start
    // for lastIndexOf counts from the end: -3 means 5 - 3 = 2, and the search runs backwards from
    // there to the backslash at 1. An empty text is not found in an empty string.
    const Row rows[] = {
        {"indexOf \\", s.indexOf(L'\\'), 1},
        {"indexOf \\ from 2", s.indexOf(L'\\', 2), 3},
        {"indexOf \\ from 4", s.indexOf(L'\\', 4), -1},
        {"indexOf \\ from length", s.indexOf(L'\\', 5), -1},
        {"indexOf x", s.indexOf(L'x'), -1},
        {"indexOf text", s.indexOf(ZuString(L"b\\c")), 2},
        {"indexOf text from 3", s.indexOf(ZuString(L"b\\c"), 3), -1},
        {"indexOf text longer", s.indexOf(ZuString(L"a\\b\\c\\")), -1},
        {"indexOf text at the end", s.indexOf(ZuString(L"c")), 4},
        {"indexOf in empty", ZuString(L"").indexOf(ZuString(L"")), -1},
        {"lastIndexOf \\", s.lastIndexOf(L'\\'), 3},
        {"lastIndexOf \\ from 2", s.lastIndexOf(L'\\', 2), 1},
        {"lastIndexOf \\ from -3", s.lastIndexOf(L'\\', -3), 1},
        {"lastIndexOf a", s.lastIndexOf(L'a'), 0},
        {"lastIndexOf x", s.lastIndexOf(L'x'), -1},
        {"lastIndexOf in empty", ZuString().lastIndexOf(L'a'), -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.result, row.expected);
    }

    struct StartRow
    {
        ZuString s;
        ZuString prefix;
        bool expected;
    };
    // Null and empty are not interchangeable here: an empty string starts with the null string,
    // but the null string does not start with an empty one.
    const StartRow starts[] = {
        {ZuString(), ZuString(), true},
        {ZuString(), ZuString(L""), false},
        {ZuString(L""), ZuString(), true},
        {ZuString(L""), ZuString(L""), true},
        {ZuString(L""), ZuString(L"a"), false},
        {ZuString(L"abc"), ZuString(L"ab"), true},
        {ZuString(L"abc"), ZuString(L"abc"), true},
        {ZuString(L"abc"), ZuString(L"abcd"), false},
        {ZuString(L"abc"), ZuString(L"b"), false},
        {ZuString(L"abc"), ZuString(L""), true},
    };
    for (const StartRow& row : starts)
    {
        // Null and empty both print as nothing between the quotes, so the trace adds the null
        // state to tell those rows apart.
        SCOPED_TRACE(testing::Message() << "'" << text(row.s).c_str() << "' null " << row.s.isNull() << ", '"
                                        << text(row.prefix).c_str() << "' null " << row.prefix.isNull());
        EXPECT_EQ(row.s.startsWith(row.prefix), row.expected);
    }
}

TEST(ZuStringTest, CapacityGrowsInThreeBands)
{
    struct Row
    {
        int needed;
        // Worked from the rule below: 7 units need 2 * 7 + 20 = 34 bytes, rounded up to 48, which
        // holds (48 - 20) / 2 = 14 units. 23 units need 66 bytes, which falls in the next band and
        // becomes 128, or 54 units.
        int capacity;
    };
    // 2n + 20 bytes: to 16 below 64, to 64 below 4096, to 4096 above.
    const Row rows[] = {{0, 6},       {1, 6},       {6, 6},       {7, 14},      {14, 14},
                        {15, 22},     {22, 22},     {23, 54},     {54, 54},     {55, 86},
                        {2038, 2038}, {2039, 4086}, {4086, 4086}, {4087, 6134}, {10000, 10230}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.needed);
        EXPECT_EQ(ZuString::growCapacity(row.needed), row.capacity);
    }

    // Appending one unit at a time follows the bands, and a block only moves when its capacity grows.
    ZuString s(L"a");
    // A string built from text gets exactly the room it needs. The bands apply once it grows.
    EXPECT_EQ(s.capacity(), 1);
    const ZuStringData* block = s.block();
    int capacity = s.capacity();
    for (int i = 2; i <= 5000; ++i)
    {
        s.append(static_cast<wchar_t>(L'a' + i % 26));
        // i is the length after the append. The capacity goes from 1 to 6 at i = 2 and to 14 at i
        // = 7; between such steps the block must stay where it is.
        if (s.capacity() == capacity)
            ASSERT_EQ(s.block(), block) << "moved without growing at " << i;
        else
            ASSERT_EQ(s.capacity(), ZuString::growCapacity(i)) << i;
        block = s.block();
        capacity = s.capacity();
    }
    EXPECT_EQ(s.length(), 5000);
    // The last round, i = 5000, wrote position 4999. As 5000 % 26 is 8, the unit there is 'i'.
    EXPECT_EQ(s.at(4999), L'a' + 5000 % 26);
    EXPECT_EQ(s.at(5000), 0);

    // Growing a private block within its pool block keeps it in place.
    ZuString t(L"abcdef"); // capacity 6: 32 bytes on 32-bit targets
    t.reallocData(ZuString::growCapacity(7));
    // Shrinking below the length cuts the text too: six units become two, and the capacity is
    // exactly what was asked for, without rounding to a band.
    t.reallocData(2);
    EXPECT_EQ(t.capacity(), 2);
    EXPECT_EQ(text(t), L"ab");
}

TEST(ZuStringTest, ResizeKeepsTheTerminatorAndDetaches)
{
    ZuString s;
    s.resize(3);
    EXPECT_FALSE(s.isNull());
    EXPECT_EQ(s.length(), 3);
    // Resizing the null string leaves the common block for a private one sized by the bands: 3
    // units need 26 bytes, rounded to 32, which holds 6.
    EXPECT_EQ(s.capacity(), 6);
    EXPECT_EQ(s.at(3), 0);
    wchar_t* w = s.writableData();
    w[0] = L'x';
    w[1] = L'y';
    w[2] = L'z';
    EXPECT_EQ(text(s), L"xyz");
    const ZuStringData* block = s.block();
    // Five units fit the capacity of 6, so the block stays and only the length and the terminator
    // move.
    s.resize(5);
    EXPECT_EQ(s.block(), block);
    EXPECT_EQ(s.at(5), 0);
    s.resize(1);
    EXPECT_EQ(text(s), L"x");
    EXPECT_EQ(s.capacity(), 6);
}

TEST(ZuStringTest, NumberTable)
{
    struct Row
    {
        int value;
        int base;
        const wchar_t* expected;
    };
    // Base 10 shows the sign; other bases show the 32-bit pattern as unsigned, so -1 gives
    // "ffffffff" in base 16 and 32 ones in base 2, the longest result. INT_MIN needs care in base
    // 10, as its positive counterpart does not fit an int.
    const Row rows[] = {
        {0, 10, L"0"},
        {7, 10, L"7"},
        {-5, 10, L"-5"},
        {INT_MAX, 10, L"2147483647"},
        {INT_MIN, 10, L"-2147483648"},
        {255, 16, L"ff"},
        {-1, 16, L"ffffffff"},
        {-255, 16, L"ffffff01"},
        {INT_MIN, 16, L"80000000"},
        {5, 2, L"101"},
        {-1, 2, L"11111111111111111111111111111111"},
        {INT_MIN, 2, L"10000000000000000000000000000000"},
        {65536, 2, L"10000000000000000"},
        {-8, 8, L"37777777770"},
        {35, 36, L"z"},
        {-1, 36, L"1z141z3"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.value << " base " << row.base);
        const ZuString s = ZuString::number(row.value, row.base);
        EXPECT_EQ(text(s), row.expected);
        EXPECT_EQ(s.at(s.length()), 0);
    }
    // Bases 1 and 37 lie just outside the usable range of 2 to 36 and give the null string.
    EXPECT_TRUE(ZuString::number(1, 1).isNull());
    EXPECT_TRUE(ZuString::number(1, 37).isNull());
    EXPECT_EQ(text(ZuString::number(42)), L"42");
}

TEST(ZuStringTest, ReplaceTable)
{
    struct Row
    {
        const wchar_t* s;
        const wchar_t* before;
        const wchar_t* after;
        const wchar_t* expected;
    };
    // Matches are taken from left to right without overlap: in "aaa" the first two units become
    // "b" and the last "a" stays. Inserted text is not searched again, or replacing "ab" by "abab"
    // would never end.
    const Row rows[] = {
        {L"a\\b\\c", L"\\", L"/", L"a/b/c"},
        {L"abc", L"\\", L"/", L"abc"},
        {L"aaa", L"aa", L"b", L"ba"},
        {L"%1 and %1", L"%1", L"xyz", L"xyz and xyz"},
        {L"abc", L"abc", L"", L""},
        {L"abab", L"ab", L"abab", L"abababab"},
        {L"\\\\", L"\\", L"\\\\", L"\\\\\\\\"},
        {L"", L"a", L"b", L""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.s);
        ZuString s(row.s);
        s.replace(ZuString(row.before), ZuString(row.after));
        EXPECT_EQ(text(s), row.expected);
    }
    // Text without the searched unit keeps its block; an empty search text changes nothing.
    ZuString s(L"abc");
    const ZuStringData* block = s.block();
    s.replace(ZuString(L"\\"), ZuString(L"/"));
    EXPECT_EQ(s.block(), block);
    s.replace(ZuString(L""), ZuString(L"x"));
    EXPECT_EQ(text(s), L"abc");
}

TEST(ZuStringTest, ConstructionAndConversion)
{
    // The source has 1 + 2 + 3 + 1 = 7 bytes and becomes 4 units. One unit per byte is enough room
    // because UTF-8 never needs more units than bytes.
    const ZuString utf8 = ZuString::fromUtf8("h\xC3\xA9\xE2\x82\xAC!");
    EXPECT_EQ(text(utf8), L"h\u00E9\u20AC!");
    EXPECT_EQ(utf8.capacity(), 7); // a block of one unit per source byte
    EXPECT_EQ(text(ZuString::fromUtf8("abcdef", 3)), L"abc");
    EXPECT_EQ(text(ZuString::fromAnsi("plain text")), L"plain text");
    EXPECT_EQ(text(ZuString("ansi")), L"ansi");
    EXPECT_TRUE(ZuString::fromAnsi(nullptr).isNull());
    EXPECT_EQ(text(ZuString(L"abc", 2)), L"ab");
    // A length of -1 means up to the terminator.
    EXPECT_EQ(text(ZuString(L"abc", -1)), L"abc");
    EXPECT_EQ(text(ZuString::fromUtf16(L"xyz", 1)), L"x");

    // A single zero unit is text like any other: the length is 1 and the string is neither null
    // nor empty.
    const ZuString zero(L'\0');
    EXPECT_EQ(zero.length(), 1);
    EXPECT_EQ(zero.at(0), 0);
    EXPECT_FALSE(zero.isEmpty());

    const ZuString s(L"abc");
    EXPECT_EQ(text(s + ZuString(L"de")), L"abcde");
    EXPECT_EQ(text(s + "de"), L"abcde");
    EXPECT_EQ(text("de" + s), L"deabc");
    EXPECT_EQ(text(ZuString() + s), L"abc");
    EXPECT_EQ(text(s), L"abc");
    ZuString appended(L"x");
    appended.append("y").append(L"z").append(L'!');
    EXPECT_EQ(text(appended), L"xyz!");
    EXPECT_EQ(text(s.toUpper()), L"ABC");
    // Only a to z are changed; digits, signs and accented letters stay as they are.
    EXPECT_EQ(text(ZuString(L"a1-Z\u00E9").toUpper()), L"A1-Z\u00E9");

    ZuString moved(std::move(appended));
    EXPECT_EQ(text(moved), L"xyz!");
    // Moving takes the block away and leaves the source as a null string.
    EXPECT_TRUE(appended.isNull());
}

TEST(ZuStringTest, BlocksComeFromThePool)
{
    // Without the pool the blocks come from elsewhere, so the first check below would not apply.
    if (!ZuMemPool::isEnabled())
        GTEST_SKIP();
    const ZuString s(L"pooled");
    EXPECT_TRUE(ZuMemPool::isPoolBlock(s.block()));
    EXPECT_FALSE(ZuMemPool::isPoolBlock(ZuString::sharedNull()));
}

TEST(ZuStringTest, NullAndEmptyStringsMayBeMadeOnAnyThread)
{
    // The strings are local to each thread, so the null and empty blocks are the string data the
    // threads have in common. The steps make, copy, replace and drop references to both of them.
    auto churn = []
    {
        for (int i = 0; i < 50000; ++i)
        {
            ZuString a;
            ZuString b = a;
            ZuString c(L"x");
            c.resize(0);
            ZuString d = c;
            d.clear();
            b = c;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(churn);
    for (std::thread& t : threads)
        t.join();
    // Read only after all threads have joined. Had the 200000 rounds counted these blocks without
    // synchronisation, lost updates could leave a number other than 1.
    EXPECT_EQ(ZuString::sharedNull()->ref, 1);
    EXPECT_EQ(ZuString::sharedEmpty()->ref, 1);
    EXPECT_EQ(ZuString().at(0), 0);
}

} // namespace
