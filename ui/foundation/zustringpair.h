#pragma once

#include "zustring.h"

// Two strings, first and second (both null by default); holds a path alias and its target.
struct ZuStringPair
{
    ZuStringPair() = default;
    ZuStringPair(const ZuString& first, const ZuString& second) : first(first), second(second) {}

    ZuString first;
    ZuString second;
};
