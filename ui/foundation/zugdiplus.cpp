#include "zugdiplus_p.h"

#include "zuimagecache.h"
#include "zurendersettings.h"
#include "zustring.h"

namespace
{
ULONG_PTR g_token = 0;
bool g_running = false;
uint32_t g_generation = 0;
uint32_t g_runs = 0;
} // namespace

bool zuGdiplusStartup()
{
    if (g_running)
        return true;
    GdiplusStartupInput input; // version 1, no debug callback, background thread and codecs on
    if (GdiplusStartup(&g_token, &input, nullptr) != Ok)
        return false;
    g_running = true;
    g_generation = ++g_runs;
    return true;
}

void zuGdiplusShutdown()
{
    if (!g_running)
        return;
    if (ZuImageCache* cache = ZuImageCache::instance())
        cache->clear();
    // Handles that outlive the cache keep their image data, but not a GDI+ bitmap past GDI+'s end.
    ZuImageCache::releaseAllBitmaps();
    g_running = false;
    g_generation = 0;
    GdiplusShutdown(g_token);
    g_token = 0;
}

bool zuGdiplusRunning()
{
    return g_running;
}

uint32_t zuGdiplusGeneration()
{
    return g_generation;
}

void zuApplyRenderSettings(GpGraphics* graphics)
{
    const ZuRenderSettings* settings = ZuRenderSettings::instance();
    if (!graphics || !settings)
        return;
    GdipSetCompositingQuality(graphics, static_cast<CompositingQuality>(settings->compositingQuality()));
    GdipSetInterpolationMode(graphics, static_cast<InterpolationMode>(settings->interpolationMode()));
    GdipSetTextRenderingHint(graphics, static_cast<TextRenderingHint>(settings->textRenderingHint()));
}

GpFont* zuCreateGpFont(const ZuString& family, double pixelSize, int style, bool fallback)
{
    GpFontFamily* gpFamily = nullptr;
    GpFont* font = nullptr;
    if (GdipCreateFontFamilyFromName(family.data(), nullptr, &gpFamily) == Ok && gpFamily)
    {
        if (GdipCreateFont(gpFamily, static_cast<REAL>(pixelSize), style, UnitPixel, &font) != Ok)
            font = nullptr;
        GdipDeleteFontFamily(gpFamily);
        gpFamily = nullptr;
    }
    if (!font && fallback && GdipGetGenericFontFamilySansSerif(&gpFamily) == Ok && gpFamily)
    {
        if (GdipCreateFont(gpFamily, static_cast<REAL>(pixelSize), style, UnitPixel, &font) != Ok)
            font = nullptr;
        GdipDeleteFontFamily(gpFamily);
    }
    return font;
}

GpStringFormat* zuCreateStringFormat(INT flags)
{
    GpStringFormat* generic = nullptr;
    GpStringFormat* format = nullptr;
    if (GdipStringFormatGetGenericDefault(&generic) != Ok)
        return nullptr;
    if (GdipCloneStringFormat(generic, &format) != Ok)
        return nullptr;
    INT current = 0;
    GdipGetStringFormatFlags(format, &current);
    GdipSetStringFormatFlags(format, current | flags);
    return format;
}
