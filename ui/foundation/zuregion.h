#ifndef ZUREGION_H
#define ZUREGION_H

#include "zugeometry.h"

#include <cstdint>

// A rounded-rectangle clip and window region held as a GDI+ region. The integer rectangle is inclusive, so
// the GDI region is made one pixel wider and taller than its exclusive form would be (right + 2, bottom + 2,
// as the rounded-rectangle call leaves out its right and bottom edge). GDI+ must be started before a region
// is made and the region must die before GDI+ is shut down. GUI thread; the region owns its handle.
class ZuRegion
{
public:
    ZuRegion(const ZuIntRect& rect, int32_t ellipseWidth, int32_t ellipseHeight);
    virtual ~ZuRegion();

    ZuRegion(const ZuRegion&) = delete;
    ZuRegion& operator=(const ZuRegion&) = delete;

    // A new region holding a GDI+ copy of this one (without a handle when this has none or the copy fails).
    ZuRegion* clone() const;
    // The GDI+ region (a GpRegion), null when the conversion failed.
    void* handle() const { return m_handle; }
    bool isNull() const { return m_handle == nullptr; }

private:
    ZuRegion() = default;

    void* m_handle = nullptr;
};

#endif // ZUREGION_H
