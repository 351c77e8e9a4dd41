#ifndef ZUGDIPLUS_P_H
#define ZUGDIPLUS_P_H

// GDI+ for the framework's own sources: the flat API and the helpers shared by measuring and drawing.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "zugdiplus.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

class ZuString;

/// Applies the render settings (compositing quality, interpolation mode, text rendering hint).
void zuApplyRenderSettings(GpGraphics* graphics);

/// A GDI+ font of the family, pixel size and style, or null. With fallback, a family GDI+ does not know is
/// replaced by the generic sans-serif family. The caller deletes the font.
GpFont* zuCreateGpFont(const ZuString& family, double pixelSize, int style, bool fallback);

/// A copy of the generic default string format with the given flags added; the caller deletes it.
GpStringFormat* zuCreateStringFormat(INT flags);

#endif // ZUGDIPLUS_P_H
