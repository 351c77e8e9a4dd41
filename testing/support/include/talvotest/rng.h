// A small seeded generator (splitmix64), the same on every machine, for fuzz inputs a failure can name by
// seed.
#pragma once

#include <cstdint>

namespace talvotest
{

struct Rng
{
    uint64_t state;
    uint32_t next()
    {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return (uint32_t)((z ^ (z >> 31)) >> 16);
    }
    // A number in [0, n) (0 when n is 0).
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }
};

} // namespace talvotest
