#include "zuregion.h"

#include <windows.h>
#include <gdiplus.h>

using namespace Gdiplus;

ZuRegion::ZuRegion(const ZuIntRect& rect, int32_t ellipseWidth, int32_t ellipseHeight)
{
    HRGN gdiRegion =
        CreateRoundRectRgn(rect.left, rect.top, rect.right + 2, rect.bottom + 2, ellipseWidth, ellipseHeight);
    if (!gdiRegion)
        return;
    GpRegion* region = nullptr;
    if (DllExports::GdipCreateRegionHrgn(gdiRegion, &region) == Ok)
        m_handle = region;
    DeleteObject(gdiRegion);
}

ZuRegion::~ZuRegion()
{
    if (m_handle)
        DllExports::GdipDeleteRegion(static_cast<GpRegion*>(m_handle));
    m_handle = nullptr;
}

ZuRegion* ZuRegion::clone() const
{
    ZuRegion* copy = new ZuRegion();
    GpRegion* region = nullptr;
    if (m_handle && DllExports::GdipCloneRegion(static_cast<GpRegion*>(m_handle), &region) == Ok)
        copy->m_handle = region;
    return copy;
}
