// Prints the throughput of the memory pool against the C runtime heap and of ZuString against std::wstring,
// on the same work. Goal: small blocks from the pool at least twice as fast as from the heap.

#include "zumempool_p.h"
#include "zustring.h"

#include "talvotest/benchclock.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{

// Runs two pieces of work alternately, seven times each, and gives each one's best run in millions of
// operations per second (each work counts its operations). Alternating keeps a busy machine fair to both.
std::pair<double, double> measure(const std::function<long()>& left, const std::function<long()>& right)
{
    double best[2] = {1e30, 1e30};
    // The count of the last run is paired with the best time. That holds because each work does
    // the same number of operations on every run.
    long operations[2] = {0, 0};
    for (int run = 0; run < 7; ++run)
        for (int side = 0; side < 2; ++side)
        {
            const double start = talvotest::benchSeconds();
            operations[side] = (side ? right : left)();
            best[side] = std::min(best[side], talvotest::benchSeconds() - start);
        }
    // 819,200 operations in a best time of 0.01 s give 81.92 million per second.
    return {operations[0] / best[0] / 1e6, operations[1] / best[1] / 1e6};
}

// Writes to a volatile must really be made, so a result stored here cannot be dropped as unused.
volatile uintptr_t g_sink;

// Makes the compiler treat the object as seen and all memory as changed, so no work is folded away.
inline void keep(const void* object)
{
    // The empty statement adds no instruction of its own. The operand hands over the object's
    // address, and the "memory" clobber forbids assumptions about what it holds afterwards. This
    // is GNU syntax and needs a compiler that accepts it.
    asm volatile("" : : "r"(object) : "memory");
}

// A matching pair of functions. A block must go back through the `free` of the same Allocator that
// gave it. Both kinds are called through pointers, so the cost of the indirect call is the same
// for each.
struct Allocator
{
    void* (*alloc)(uint32_t);
    void (*free)(void*);
};

const Allocator kPool{&mp_alloc, &mp_free};
// malloc takes a size_t and so does not fit the uint32_t pointer type; lambdas without captures
// convert to the plain function pointers needed here.
const Allocator kHeap{[](uint32_t n) { return std::malloc(n); }, [](void* p) { std::free(p); }};

// Allocates and frees one block at a time (the pattern of temporaries).
long lifo(const Allocator& a, const std::vector<uint32_t>& sizes, int rounds)
{
    for (int r = 0; r < rounds; ++r)
        for (uint32_t size : sizes)
        {
            void* p = a.alloc(size);
            // Gives the block a visible use between the two calls.
            g_sink = reinterpret_cast<uintptr_t>(p);
            a.free(p);
        }
    // An allocation and a free count as two operations: 100 rounds over 4,096 sizes make 819,200.
    return long(rounds) * long(sizes.size()) * 2;
}

// Keeps a working set of blocks alive and frees them in a scattered order (the pattern of object trees).
long scattered(const Allocator& a, const std::vector<uint32_t>& sizes, const std::vector<size_t>& order,
               int rounds)
{
    // Made once per call and reused by all rounds, so its own allocation hardly weighs in the
    // timing.
    std::vector<void*> blocks(sizes.size());
    for (int r = 0; r < rounds; ++r)
    {
        // All blocks are allocated before the first is freed, so the whole set is alive at once in
        // each round.
        for (size_t i = 0; i < sizes.size(); ++i)
            blocks[i] = a.alloc(sizes[i]);
        // `order` must hold each index exactly once. A repeated index would free a block twice and
        // a missing one would leak it.
        for (size_t i : order)
            a.free(blocks[i]);
    }
    return long(rounds) * long(sizes.size()) * 2;
}

// Prints one line of the table. The last column is subject / reference, so a value above 1 means
// that the subject is faster.
void row(const char* what, double subject, const char* subjectName, double reference,
         const char* referenceName)
{
    std::printf("  %-44s %8.1f M/s %-12s %8.1f M/s %-12s x%.2f\n", what, subject, subjectName, reference,
                referenceName, subject / reference);
    // Shows each row as soon as it is measured, even when the output is buffered.
    std::fflush(stdout);
}

void poolAgainstHeap()
{
    // A fixed seed, so that repeated runs of the program use the same sizes and the same order.
    std::mt19937 random(42);
    std::vector<uint32_t> small(4096), mixed(4096);
    for (uint32_t& s : small)
        s = 8 + random() % 57; // 8-64 bytes: strings, nodes, small objects
    // 1 to 256 bytes.
    for (uint32_t& s : mixed)
        s = 1 + random() % 256;
    std::vector<size_t> order(4096);
    // Starting from 0, 1, 2 and so on and only shuffling keeps every index present once, as
    // scattered() requires.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);

    // Warm both up so that neither pays for its first chunk or heap segment inside the timing.
    scattered(kPool, mixed, order, 4);
    scattered(kHeap, mixed, order, 4);

    // The rows below are measured and labelled the same way when the pool is switched off, so the
    // heading has to tell which case it was.
    std::printf("memory pool (mp_alloc + mp_free) against the C runtime heap (malloc + free), %s pool\n",
                ZuMemPool::isEnabled() ? "with the" : "WITHOUT the (switched off)");
    // The work receives the allocator as an argument, so one lambda serves both sides. The lambdas
    // capture the size lists by reference, which is enough because the cases are used only inside
    // this function.
    struct Case
    {
        const char* what;
        std::function<long(const Allocator&)> work;
    };
    const Case cases[] = {
        {"alloc+free one at a time, 8-64 bytes", [&](const Allocator& a) { return lifo(a, small, 100); }},
        {"alloc+free one at a time, 1-256 bytes", [&](const Allocator& a) { return lifo(a, mixed, 100); }},
        {"4096 live blocks freed scattered, 8-64 bytes",
         [&](const Allocator& a) { return scattered(a, small, order, 50); }},
        {"4096 live blocks freed scattered, 1-256 bytes",
         [&](const Allocator& a) { return scattered(a, mixed, order, 50); }},
    };
    for (const Case& c : cases)
    {
        // The pool is the left side, so it comes first in the result and is the subject of the
        // row.
        const auto [pool, heap] = measure([&] { return c.work(kPool); }, [&] { return c.work(kHeap); });
        row(c.what, pool, "pool", heap, "heap");
    }
}

void stringsAgainstWstring()
{
    std::printf("ZuString against std::wstring\n");
    const wchar_t* piece = L"segment\\";
    const wchar_t* line = L"C:\\Program Files\\Talvo\\8.51.0.1\\talvohost.exe";

    // Both members must do the same work and return the same count, or the ratio of their rates
    // would mean nothing.
    struct Case
    {
        const char* what;
        std::function<long()> zu;
        std::function<long()> std;
    };
    // For the append cases only: 1,000,000 single-unit appends or 200,000 text appends per run.
    // The other cases loop 200,000 times.
    const int rounds = 2000;
    const Case cases[] = {
        {"append 1 unit x 500 (fresh string each)",
         [&]
         {
             // Every round starts from an empty string, so the cost of growing the buffer is part
             // of the figure.
             for (int r = 0; r < rounds; ++r)
             {
                 ZuString s;
                 for (int i = 0; i < 500; ++i)
                     s.append(static_cast<wchar_t>(L'a' + i % 26));
                 g_sink = s.length();
             }
             return long(rounds) * 500;
         },
         [&]
         {
             for (int r = 0; r < rounds; ++r)
             {
                 std::wstring s;
                 for (int i = 0; i < 500; ++i)
                     s.push_back(static_cast<wchar_t>(L'a' + i % 26));
                 g_sink = s.size();
             }
             return long(rounds) * 500;
         }},
        {"append 8-unit text x 100 (fresh string each)",
         [&]
         {
             // Built once outside the rounds, so nearly all the time goes to appending. The
             // std::wstring side does the same.
             const ZuString p(piece);
             for (int r = 0; r < rounds; ++r)
             {
                 ZuString s;
                 for (int i = 0; i < 100; ++i)
                     s.append(p);
                 g_sink = s.length();
             }
             return long(rounds) * 100;
         },
         [&]
         {
             const std::wstring p(piece);
             for (int r = 0; r < rounds; ++r)
             {
                 std::wstring s;
                 for (int i = 0; i < 100; ++i)
                     s.append(p);
                 g_sink = s.size();
             }
             return long(rounds) * 100;
         }},
        {"copy a 46-unit string and drop the copy",
         [&]
         {
             const ZuString s(line);
             for (int i = 0; i < 200000; ++i)
             {
                 ZuString copy(s);
                 // The copy is never read, so without this call the compiler could remove it along
                 // with the work being measured.
                 keep(&copy);
             }
             return 200000L;
         },
         [&]
         {
             const std::wstring s(line);
             for (int i = 0; i < 200000; ++i)
             {
                 std::wstring copy(s);
                 keep(&copy);
             }
             return 200000L;
         }},
        {"copy a 46-unit string, then change the copy",
         [&]
         {
             const ZuString s(line);
             for (int i = 0; i < 200000; ++i)
             {
                 ZuString copy(s);
                 // The previous case makes the copy without changing it; the gap between the two
                 // rows shows what the first write to a copy costs.
                 copy.append(L'x');
                 g_sink = copy.length();
             }
             return 200000L;
         },
         [&]
         {
             const std::wstring s(line);
             for (int i = 0; i < 200000; ++i)
             {
                 std::wstring copy(s);
                 copy.push_back(L'x');
                 g_sink = copy.size();
             }
             return 200000L;
         }},
        {"build a 46-unit string from text",
         [&]
         {
             for (int i = 0; i < 200000; ++i)
             {
                 ZuString s(line);
                 g_sink = s.length();
             }
             return 200000L;
         },
         [&]
         {
             for (int i = 0; i < 200000; ++i)
             {
                 // The constructor gets only a pointer, so finding the terminating null is part of
                 // the time, as is destroying the string at the end of each pass.
                 std::wstring s(line);
                 g_sink = s.size();
             }
             return 200000L;
         }},
    };
    for (const Case& c : cases)
    {
        // ZuString is the left side, so the last column is above 1 where it is faster than
        // std::wstring.
        const auto [zu, st] = measure(c.zu, c.std);
        row(c.what, zu, "ZuString", st, "std::wstring");
    }
}

} // namespace

int main()
{
    std::printf("figures: millions of operations per second, best of 7 runs; last column: left / right\n");
    poolAgainstHeap();
    stringsAgainstWstring();
    return 0;
}
