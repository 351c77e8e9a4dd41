#ifndef ZUFIXEDFORMAT_H
#define ZUFIXEDFORMAT_H

// Shared by the text tests: a character format whose widths are fixed, so every caret, hit and selection
// is exact.

#include "zutextdocument.h"

namespace zutest
{
/// 7 px a unit below 256, 14 px above, 7 px per surrogate unit (14 px for a pair); 16 px high.
class FixedFormat : public ZuCharFormat
{
public:
    ZuRealSize measure(const ZuString& text) const override
    {
        double w = 0;
        for (int i = 0; i < text.length(); ++i)
        {
            const wchar_t c = text.at(i);
            w += c < 256 || zuIsHighSurrogate(c) || zuIsLowSurrogate(c) ? 7 : 14;
        }
        return ZuRealSize(w, text.isEmpty() ? 0 : 16);
    }
};
} // namespace zutest

#endif // ZUFIXEDFORMAT_H
