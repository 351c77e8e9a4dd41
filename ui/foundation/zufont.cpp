#include "zufont.h"

#include "zugdiplus_p.h"

#include "zusingleton.h"

#include <cmath>

/// The process's default font, a singleton of its own (a ZuFont's default constructor copies it).
struct ZuDefaultFont
{
    ZuFont font{ZuString(L"SimSun"), ZuFont::Regular, 14.0, ZuColor(0, 0, 0, 255)};
};

namespace
{

const INT kMeasureTrailingSpaces = 0x800;
const INT kNoClip = 0x4000;

/// One measurement: its own device context, graphics, font and format, freed before returning.
bool measure(const ZuFont& font, const ZuString& text, const RectF& layout, INT flags, RectF* box)
{
    if (!zuGdiplusRunning())
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    GpGraphics* graphics = nullptr;
    bool ok = false;
    if (dc && GdipCreateFromHDC(dc, &graphics) == Ok)
    {
        zuApplyRenderSettings(graphics);
        // The face the painter draws with: an unknown family falls back to the same face there and here.
        GpFont* gpFont = zuCreateGpFont(font.family(), font.pixelSize(), font.style(), true);
        GpStringFormat* format = zuCreateStringFormat(flags);
        if (gpFont && format)
        {
            INT fitted = 0;
            INT lines = 0;
            ok = GdipMeasureString(graphics, text.data(), text.length(), gpFont, &layout, format, box,
                                   &fitted, &lines) == Ok;
        }
        if (format)
            GdipDeleteStringFormat(format);
        if (gpFont)
            GdipDeleteFont(gpFont);
        GdipDeleteGraphics(graphics);
    }
    if (dc)
        DeleteDC(dc);
    return ok;
}
} // namespace

ZuFont::ZuFont()
{
    if (const ZuFont* def = defaultFont())
        *this = *def;
    else
        m_family = ZuString(L"SimSun");
}

ZuFont::ZuFont(const ZuString& family) : ZuFont()
{
    m_family = family;
}

ZuFont::ZuFont(const ZuString& family, int style, double pixelSize, const ZuColor& color)
    : m_family(family), m_style(style), m_pixelSize(pixelSize), m_color(color)
{
}

ZuFont* ZuFont::defaultFont()
{
    ZuDefaultFont* holder = ZuSingleton<ZuDefaultFont>::instance();
    return holder ? &holder->font : nullptr;
}

void ZuFont::setDefaultFamily(const ZuString& family)
{
    if (ZuFont* def = defaultFont())
        def->setFamily(family);
}

void ZuFont::setDefaultPixelSize(double size)
{
    if (ZuFont* def = defaultFont())
        def->setPixelSize(size);
}

bool ZuFont::isAvailable() const
{
    if (!zuGdiplusRunning())
        return false;
    GpFont* font = zuCreateGpFont(m_family, m_pixelSize, m_style, false);
    if (!font)
        return false;
    GdipDeleteFont(font);
    return true;
}

ZuRealRect ZuFont::boundingRect(const ZuString& text) const
{
    RectF box(0, 0, 0, 0);
    if (!measure(*this, text, RectF(0, 0, 0, 0), kMeasureTrailingSpaces, &box))
        return ZuRealRect();
    return ZuRealRect(box.X, box.Y, box.Width, box.Height);
}

ZuRealRect ZuFont::measureText(const ZuString& text, double width) const
{
    RectF box(0, 0, 0, 0);
    const RectF layout(0, 0, static_cast<REAL>(width), 0);
    if (!measure(*this, text, layout, kMeasureTrailingSpaces | kNoClip, &box))
        return ZuRealRect();
    return ZuRealRect(0, 0, std::ceil(static_cast<double>(box.Width)), static_cast<double>(box.Height));
}
