#include "zugeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// A double brought into int32 without undefined behaviour: NaN gives 0, out-of-range values saturate.
int32_t clampToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace

bool fuzzyIsNull(double x)
{
    return std::fabs(x) <= 1e-12;
}

bool fuzzyEqual(double a, double b)
{
    return fuzzyIsNull(a - b);
}

int32_t roundToInt(double x)
{
    return clampToInt(std::floor(x + 0.5));
}

int32_t zuFloorToInt(double x)
{
    return clampToInt(std::floor(x));
}

int32_t zuCeilToInt(double x)
{
    return clampToInt(std::ceil(x));
}

// ---- points ----------------------------------------------------------------------------------------------

ZuIntPoint& ZuIntPoint::operator+=(const ZuIntPoint& p)
{
    x += p.x;
    y += p.y;
    return *this;
}

ZuIntPoint& ZuIntPoint::operator-=(const ZuIntPoint& p)
{
    x -= p.x;
    y -= p.y;
    return *this;
}

ZuIntPoint& ZuIntPoint::operator*=(double factor)
{
    x = roundToInt(x * factor);
    y = roundToInt(y * factor);
    return *this;
}

ZuRealPoint& ZuRealPoint::operator+=(const ZuRealPoint& p)
{
    x += p.x;
    y += p.y;
    return *this;
}

ZuRealPoint ZuRealPoint::operator+(const ZuRealPoint& p) const
{
    return ZuRealPoint(x + p.x, y + p.y);
}

ZuRealPoint& ZuRealPoint::operator*=(double factor)
{
    x *= factor;
    y *= factor;
    return *this;
}

ZuIntPoint ZuRealPoint::toIntPoint() const
{
    return ZuIntPoint(roundToInt(x), roundToInt(y));
}

// ---- integer rectangles ----------------------------------------------------------------------------------

void ZuIntRect::initXYWH(int32_t x, int32_t y, int32_t w, int32_t h)
{
    left = x;
    top = y;
    right = x + w - 1;
    bottom = y + h - 1;
}

void ZuIntRect::initPointSize(const ZuIntPoint& point, const ZuIntSize& size)
{
    initXYWH(point.x, point.y, size.width, size.height);
}

ZuIntRect ZuIntRect::fromXYWH(int32_t x, int32_t y, int32_t w, int32_t h)
{
    ZuIntRect r;
    r.initXYWH(x, y, w, h);
    return r;
}

bool ZuIntRect::contains(int32_t x, int32_t y, bool proper) const
{
    int32_t l = left, r = right, t = top, b = bottom;
    if (r < l - 1)
        std::swap(l, r);
    if (b < t - 1)
        std::swap(t, b);
    if (proper)
        return l < x && x < r && t < y && y < b;
    return l <= x && x <= r && t <= y && y <= b;
}

bool ZuIntRect::contains(const ZuIntRect& rect, bool proper) const
{
    if (isNull() || rect.isNull())
        return false;
    return contains(rect.left, rect.top, proper) && contains(rect.right, rect.top, proper) &&
           contains(rect.left, rect.bottom, proper) && contains(rect.right, rect.bottom, proper);
}

namespace
{

// Edges swapped where the width or height is negative.
ZuIntRect normalizedIntRect(const ZuIntRect& r)
{
    ZuIntRect n = r;
    if (n.width() < 0)
        std::swap(n.left, n.right);
    if (n.height() < 0)
        std::swap(n.top, n.bottom);
    return n;
}

} // namespace

ZuIntRect ZuIntRect::united(const ZuIntRect& rect) const
{
    if (isNull())
        return rect;
    if (rect.isNull())
        return *this;
    const ZuIntRect a = normalizedIntRect(*this);
    const ZuIntRect b = normalizedIntRect(rect);
    return ZuIntRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom));
}

ZuIntRect ZuIntRect::intersected(const ZuIntRect& rect) const
{
    if (isNull() || rect.isNull())
        return ZuIntRect();
    const ZuIntRect a = normalizedIntRect(*this);
    const ZuIntRect b = normalizedIntRect(rect);
    if (a.left > b.right || b.left > a.right || a.top > b.bottom || b.top > a.bottom)
        return ZuIntRect();
    return ZuIntRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom));
}

// ---- real rectangles -------------------------------------------------------------------------------------

void ZuRealRect::initFromIntRect(const ZuIntRect& rect)
{
    x = rect.left;
    y = rect.top;
    width = static_cast<double>(rect.right) - rect.left + 1;
    height = static_cast<double>(rect.bottom) - rect.top + 1;
}

ZuRealRect ZuRealRect::fromIntRect(const ZuIntRect& rect)
{
    ZuRealRect r;
    r.initFromIntRect(rect);
    return r;
}

ZuIntRect ZuRealRect::toIntRect() const
{
    return ZuIntRect::fromXYWH(roundToInt(x), roundToInt(y), roundToInt(width), roundToInt(height));
}

ZuIntRect ZuRealRect::toAlignedIntRect() const
{
    return ZuIntRect(zuFloorToInt(x), zuFloorToInt(y), zuCeilToInt(x + width) - 1,
                     zuCeilToInt(y + height) - 1);
}

bool ZuRealRect::contains(double px, double py) const
{
    const double l = std::min(x, x + width), r = std::max(x, x + width);
    const double t = std::min(y, y + height), b = std::max(y, y + height);
    return l <= px && px <= r && t <= py && py <= b;
}

bool ZuRealRect::contains(const ZuRealRect& rect) const
{
    if (isNull() || rect.isNull())
        return false;
    return contains(rect.x, rect.y) && contains(rect.x + rect.width, rect.y) &&
           contains(rect.x, rect.y + rect.height) && contains(rect.x + rect.width, rect.y + rect.height);
}

namespace
{

struct Edges
{
    double left, top, right, bottom;
};

Edges edgesOf(const ZuRealRect& r)
{
    return {std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), std::max(r.x, r.x + r.width),
            std::max(r.y, r.y + r.height)};
}

} // namespace

ZuRealRect ZuRealRect::united(const ZuRealRect& rect) const
{
    if (isNull())
        return rect;
    if (rect.isNull())
        return *this;
    const Edges a = edgesOf(*this), b = edgesOf(rect);
    const double l = std::min(a.left, b.left), t = std::min(a.top, b.top);
    const double r = std::max(a.right, b.right), btm = std::max(a.bottom, b.bottom);
    return ZuRealRect(l, t, r - l, btm - t);
}

ZuRealRect ZuRealRect::intersected(const ZuRealRect& rect) const
{
    if (isNull() || rect.isNull())
        return ZuRealRect();
    const Edges a = edgesOf(*this), b = edgesOf(rect);
    if (a.left > b.right || b.left > a.right || a.top > b.bottom || b.top > a.bottom)
        return ZuRealRect();
    const double l = std::max(a.left, b.left), t = std::max(a.top, b.top);
    return ZuRealRect(l, t, std::min(a.right, b.right) - l, std::min(a.bottom, b.bottom) - t);
}

void ZuRealRect::adjust(double dx1, double dy1, double dx2, double dy2)
{
    x += dx1;
    y += dy1;
    width += dx2 - dx1;
    height += dy2 - dy1;
}

ZuRealRect ZuRealRect::adjusted(double dx1, double dy1, double dx2, double dy2) const
{
    ZuRealRect r = *this;
    r.adjust(dx1, dy1, dx2, dy2);
    return r;
}

bool fuzzyEqualRects(const ZuRealRect& a, const ZuRealRect& b)
{
    return fuzzyEqual(a.x, b.x) && fuzzyEqual(a.y, b.y) && fuzzyEqual(a.width, b.width) &&
           fuzzyEqual(a.height, b.height);
}
