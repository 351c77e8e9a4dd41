// Insert and lookup of the framework's containers against the standard ones, on the same keys in one run.
// Each figure is the best of several rounds; a ratio above 1.5 is marked.

#include "zuhashmap.h"
#include "zumap.h"
#include "zusharedvector.h"

#include "talvotest/benchclock.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{

const int kKeys = 200000;
// Rounds 0, 2, ... 10 start with our container and the five odd ones with the standard one.
const int kRounds = 11;
const double kLimit = 1.5;

// Lookup results end up here. Being volatile, it makes the sums observable, so the compiler cannot
// drop the loops that produce them.
volatile uint64_t g_sink = 0;

struct Times
{
    // Both start far above any real time, so the first round replaces them and std::min then keeps
    // the fastest.
    double ours = 1e300;
    double theirs = 1e300;
};

// The best times of several rounds of two pieces of work, run alternately so that a busy machine slows both
// alike (setup and teardown are not timed).
template <class SetupA, class WorkA, class SetupB, class WorkB>
Times compare(SetupA setupOurs, WorkA workOurs, SetupB setupTheirs, WorkB workTheirs)
{
    Times t;
    auto runOurs = [&]
    {
        // Every round gets a state of its own, so an insert never meets the keys of the round
        // before. It is destroyed when the lambda returns, after the clock was read, which keeps
        // teardown out of the figure.
        auto state = setupOurs();
        const double start = talvotest::benchMs();
        workOurs(state);
        t.ours = std::min(t.ours, talvotest::benchMs() - start);
    };
    auto runTheirs = [&]
    {
        auto state = setupTheirs();
        const double start = talvotest::benchMs();
        workTheirs(state);
        t.theirs = std::min(t.theirs, talvotest::benchMs() - start);
    };
    // Alternating which goes first cancels any advantage of the order.
    for (int round = 0; round < kRounds; ++round)
    {
        if (round % 2 == 0)
        {
            runOurs();
            runTheirs();
        }
        else
        {
            runTheirs();
            runOurs();
        }
    }
    return t;
}

// Setup for the lookups, which read containers built beforehand: compare needs some state to pass
// by reference, and this unused int serves as one.
int g_none()
{
    return 0;
}

bool g_allWithin = true;

void report(const char* ours, const char* theirs, const char* what, int operations, const Times& t)
{
    const double ourMs = t.ours, theirMs = t.theirs;
    // Time of ours over theirs: 3.0 ms against 2.0 ms is 1.50 and still within the limit, 3.2
    // against 2.0 is 1.60 and gets marked.
    const double ratio = ourMs / theirMs;
    const bool within = ratio <= kLimit;
    // Once false it stays false, so the closing line of main speaks for all reports together.
    g_allWithin = g_allWithin && within;
    std::printf("%-14s %-6s %8d ops: %8.2f ms   %-18s %8.2f ms   ratio %.2f%s\n", ours, what, operations,
                ourMs, theirs, theirMs, ratio, within ? "" : "   SLOWER THAN 1.5x");
}

// For the standard maps, which share emplace; the framework's maps are filled by their own calls
// in main.
template <class Map> void fillMap(Map& m, const std::vector<uint32_t>& keys)
{
    for (uint32_t k : keys)
        m.emplace(k, k);
}

} // namespace

int main()
{
    // A fixed seed, so that repeated runs of a build work on the same key order.
    std::mt19937 random(12345);
    std::vector<uint32_t> keys(kKeys);
    // The multiplier is odd, so multiplying modulo 2^32 maps different i to different keys while
    // spreading them over the range: i = 2 gives 1013904226. Unique keys matter because
    // insertUnique and the lookups rely on them.
    for (int i = 0; i < kKeys; ++i)
        keys[i] = static_cast<uint32_t>(i) * 2654435761u; // distinct
    std::shuffle(keys.begin(), keys.end(), random);
    // The same keys in another order. Every probe is therefore present, which is why the lookups
    // below use the result of find without testing it.
    std::vector<uint32_t> probes = keys;
    std::shuffle(probes.begin(), probes.end(), random);

    // The containers for the lookups are built first, from fresh memory on both sides: built after the insert
    // rounds, the pool would hand out the freed nodes in the order the last tree was destroyed, and the
    // lookups would measure that scattering rather than the container.
    ZuMap<uint32_t, uint32_t> zuMap;
    std::map<uint32_t, uint32_t> stdMap;
    ZuSharedVector<uint32_t> zuVector;
    std::vector<uint32_t> stdVector;
    ZuHashMap<uint32_t, uint32_t> zuHash;
    std::unordered_map<uint32_t, uint32_t> stdHash;
    // All six containers take the keys in the same order, so both sides of a lookup search the
    // same contents.
    for (uint32_t k : keys)
    {
        zuMap.insertUnique(k, k);
        stdMap.emplace(k, k);
        zuVector.append(k);
        stdVector.push_back(k);
        zuHash.insert(k, k);
        stdHash.emplace(k, k);
    }

    // ---- ordered map ----
    {
        report("ZuMap", "std::map", "insert", kKeys,
               compare([] { return ZuMap<uint32_t, uint32_t>(); },
                       [&](ZuMap<uint32_t, uint32_t>& m)
                       {
                           for (uint32_t k : keys)
                               m.insertUnique(k, k);
                       },
                       [] { return std::map<uint32_t, uint32_t>(); },
                       [&](std::map<uint32_t, uint32_t>& m) { fillMap(m, keys); }));

        // Lookups go through const references, so that the const overloads are the ones measured
        // on both sides.
        const ZuMap<uint32_t, uint32_t>& zu = zuMap;
        const std::map<uint32_t, uint32_t>& st = stdMap;
        report("ZuMap", "std::map", "lookup", kKeys,
               compare(
                   g_none,
                   [&](int&)
                   {
                       uint64_t sum = 0;
                       for (uint32_t k : probes)
                           sum += zu.find(k)->second;
                       // Added once per round and not once per probe, which keeps the volatile
                       // access out of the measured loop.
                       g_sink = g_sink + sum;
                   },
                   g_none,
                   [&](int&)
                   {
                       uint64_t sum = 0;
                       for (uint32_t k : probes)
                           sum += st.find(k)->second;
                       g_sink = g_sink + sum;
                   }));
    }

    // ---- vector ----
    {
        report("ZuSharedVector", "std::vector", "append", 5 * kKeys,
               compare([] { return ZuSharedVector<uint32_t>(); },
                       [&](ZuSharedVector<uint32_t>& v)
                       {
                           // Five passes over the keys grow the vector to 1,000,000 elements, the
                           // 5 * kKeys operations reported. Neither side reserves room, so the
                           // cost of growing is part of the figure.
                           for (int pass = 0; pass < 5; ++pass)
                               for (uint32_t k : keys)
                                   v.append(k);
                       },
                       [] { return std::vector<uint32_t>(); },
                       [&](std::vector<uint32_t>& v)
                       {
                           for (int pass = 0; pass < 5; ++pass)
                               for (uint32_t k : keys)
                                   v.push_back(k);
                       }));

        const ZuSharedVector<uint32_t>& zu = zuVector;
        const std::vector<uint32_t>& st = stdVector;
        // Lookup: reads by index in probe order, and a linear search for a few values.
        report("ZuSharedVector", "std::vector", "lookup", 10 * kKeys + 50,
               compare(
                   g_none,
                   [&](int&)
                   {
                       uint64_t sum = 0;
                       // The remainder turns a key into an index from 0 to 199999, valid because
                       // the vector holds kKeys elements: 1013904226 reads element 104226. Some
                       // indices may repeat, but both sides read the same ones.
                       for (int pass = 0; pass < 10; ++pass)
                           for (uint32_t k : probes)
                               sum += zu.at(static_cast<int>(k % kKeys));
                       // Each search walks from the front to the value's position, yet counts as
                       // one operation, hence the + 50 in the reported number.
                       for (int i = 0; i < 50; ++i)
                           sum += static_cast<uint64_t>(zu.indexOf(probes[i]));
                       g_sink = g_sink + sum;
                   },
                   g_none,
                   [&](int&)
                   {
                       uint64_t sum = 0;
                       for (int pass = 0; pass < 10; ++pass)
                           for (uint32_t k : probes)
                               sum += st[k % kKeys];
                       // Subtracting begin() gives the same index as indexOf on the other side, so
                       // both loops add up the same values.
                       for (int i = 0; i < 50; ++i)
                           sum +=
                               static_cast<uint64_t>(std::find(st.begin(), st.end(), probes[i]) - st.begin());
                       g_sink = g_sink + sum;
                   }));
    }

    // ---- hash map ----
    {
        // Owns one map on the heap, made during the untimed setup. Moving empties the source so
        // that only one holder deletes the map, and the declared move constructor rules out
        // copying, which would delete it twice.
        struct ZuHolder
        {
            ZuHashMap<uint32_t, uint32_t>* map = new ZuHashMap<uint32_t, uint32_t>();
            ZuHolder() = default;
            ZuHolder(ZuHolder&& other) noexcept : map(other.map) { other.map = nullptr; }
            ~ZuHolder() { delete map; }
        };
        report("ZuHashMap", "std::unordered_map", "insert", kKeys,
               compare([] { return ZuHolder(); },
                       [&](ZuHolder& h)
                       {
                           for (uint32_t k : keys)
                               h.map->insert(k, k);
                       },
                       [] { return std::unordered_map<uint32_t, uint32_t>(); },
                       [&](std::unordered_map<uint32_t, uint32_t>& m) { fillMap(m, keys); }));

        ZuHashMap<uint32_t, uint32_t>& zu = zuHash;
        const std::unordered_map<uint32_t, uint32_t>& st = stdHash;
        report("ZuHashMap", "std::unordered_map", "lookup", 5 * kKeys,
               compare(
                   g_none,
                   [&](int&)
                   {
                       uint64_t sum = 0;
                       // Five passes make 1,000,000 lookups. value() is taken without a check
                       // because each probe was inserted before.
                       for (int pass = 0; pass < 5; ++pass)
                           for (uint32_t k : probes)
                               sum += zu.find(k).value();
                       g_sink = g_sink + sum;
                   },
                   g_none,
                   [&](int&)
                   {
                       uint64_t sum = 0;
                       for (int pass = 0; pass < 5; ++pass)
                           for (uint32_t k : probes)
                               sum += st.find(k)->second;
                       g_sink = g_sink + sum;
                   }));
    }

    std::printf("%s\n", g_allWithin ? "all within 1.5x of the standard containers"
                                    : "some container is slower than 1.5x its standard counterpart");
    // The exit code is 0 even if a container was over the limit; the verdict is in the printed
    // text only.
    return 0;
}
