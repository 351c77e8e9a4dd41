#ifndef ZUGEOMETRY_H
#define ZUGEOMETRY_H

#include <cstdint>

// Value types for positions, extents and areas.
//
// Items keep real coordinates (doubles compared with a tolerance of 1e-12); windows, dirty areas and pixel
// work use integer rectangles whose right and bottom edges are inclusive:
//
//      left         right            width  = right - left + 1
//   top +-----------+                height = bottom - top + 1
//       |           |                null   = (0, 0, -1, -1): left = right + 1 and top = bottom + 1
//       |           |
// bottom +-----------+  <- the last row inside the rectangle
//
// Doubles become integers with roundToInt (halves up). All types are plain values usable from any thread.

// |x| <= 1e-12.
bool fuzzyIsNull(double x);
// Both values equal within the tolerance of fuzzyIsNull.
bool fuzzyEqual(double a, double b);
// floor(x + 0.5) for positive and negative x (2.5 -> 3, -2.5 -> -2). Values outside int32 saturate and a NaN
// gives 0, so a degenerate mapping never turns into undefined behaviour.
int32_t roundToInt(double x);
int32_t zuFloorToInt(double x);
int32_t zuCeilToInt(double x);

struct ZuIntPoint
{
    int32_t x = 0;
    int32_t y = 0;

    ZuIntPoint() = default;
    ZuIntPoint(int32_t px, int32_t py) : x(px), y(py) {}

    ZuIntPoint& operator+=(const ZuIntPoint& p);
    ZuIntPoint& operator-=(const ZuIntPoint& p);
    // Each coordinate multiplied and rounded with roundToInt.
    ZuIntPoint& operator*=(double factor);
    bool equals(const ZuIntPoint& p) const { return x == p.x && y == p.y; }
    bool operator==(const ZuIntPoint&) const = default;
};

struct ZuRealPoint
{
    double x = 0;
    double y = 0;

    ZuRealPoint() = default;
    ZuRealPoint(double px, double py) : x(px), y(py) {}

    ZuRealPoint& operator+=(const ZuRealPoint& p);
    ZuRealPoint operator+(const ZuRealPoint& p) const;
    ZuRealPoint& operator*=(double factor);
    ZuIntPoint toIntPoint() const;
    bool operator==(const ZuRealPoint&) const = default;
};

struct ZuIntSize
{
    int32_t width = 0;
    int32_t height = 0;

    ZuIntSize() = default;
    ZuIntSize(int32_t w, int32_t h) : width(w), height(h) {}
    bool operator==(const ZuIntSize&) const = default;
};

struct ZuRealSize
{
    double width = 0;
    double height = 0;

    ZuRealSize() = default;
    ZuRealSize(double w, double h) : width(w), height(h) {}
    bool operator==(const ZuRealSize&) const = default;
};

// An integer rectangle with inclusive right and bottom edges. The same four fields also carry four margins
// (left, top, right, bottom) where an interface says so. The default value is the null rectangle.
struct ZuIntRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;

    ZuIntRect() = default;
    ZuIntRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    // (x, y, x + w - 1, y + h - 1).
    void initXYWH(int32_t x, int32_t y, int32_t w, int32_t h);
    void initPointSize(const ZuIntPoint& point, const ZuIntSize& size);
    static ZuIntRect fromXYWH(int32_t x, int32_t y, int32_t w, int32_t h);

    int32_t width() const { return right - left + 1; }
    int32_t height() const { return bottom - top + 1; }
    bool isNull() const { return left == right + 1 && top == bottom + 1; }
    bool isEmpty() const { return right < left || bottom < top; }
    bool isValid() const { return right >= left && bottom >= top; }

    // With proper false a point on an edge is inside; with proper true it must lie strictly inside.
    bool contains(int32_t x, int32_t y, bool proper = false) const;
    bool contains(const ZuIntPoint& p, bool proper = false) const { return contains(p.x, p.y, proper); }
    // All four corners of rect pass the point test; false when either rectangle is null.
    bool contains(const ZuIntRect& rect, bool proper = false) const;
    ZuIntRect united(const ZuIntRect& rect) const;
    void unite(const ZuIntRect& rect) { *this = united(rect); }
    // The null rectangle when either is null or they share no pixel.
    ZuIntRect intersected(const ZuIntRect& rect) const;
    bool intersects(const ZuIntRect& rect) const { return !intersected(rect).isNull(); }

    bool operator==(const ZuIntRect&) const = default;
};

// A real rectangle. A negative width or height is allowed; the operations that need ordered edges normalise
// it. Null when width and height are both fuzzily 0; the default value is all zero.
struct ZuRealRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    ZuRealRect() = default;
    ZuRealRect(double px, double py, double w, double h) : x(px), y(py), width(w), height(h) {}

    // x = left, y = top, width = right - left + 1, height = bottom - top + 1.
    void initFromIntRect(const ZuIntRect& rect);
    static ZuRealRect fromIntRect(const ZuIntRect& rect);

    bool isNull() const { return fuzzyIsNull(width) && fuzzyIsNull(height); }
    bool hasArea() const { return width > 0 && height > 0; }
    bool isEmptyArea() const { return !hasArea(); }

    // x, y, width and height each rounded with roundToInt, then as ZuIntRect::initXYWH.
    ZuIntRect toIntRect() const;
    // The smallest integer rectangle covering the area.
    ZuIntRect toAlignedIntRect() const;

    // Edges included, negative extents allowed.
    bool contains(double px, double py) const;
    bool contains(const ZuRealPoint& p) const { return contains(p.x, p.y); }
    // All four corners of rect pass the point test; false when either rectangle is null.
    bool contains(const ZuRealRect& rect) const;
    ZuRealRect united(const ZuRealRect& rect) const;
    void unite(const ZuRealRect& rect) { *this = united(rect); }
    // All zero when either is null or they do not overlap; touching edges overlap with a zero extent.
    ZuRealRect intersected(const ZuRealRect& rect) const;
    bool intersects(const ZuRealRect& rect) const { return !intersected(rect).isNull(); }

    ZuRealRect translated(double dx, double dy) const { return ZuRealRect(x + dx, y + dy, width, height); }
    ZuRealRect translatedBy(const ZuRealPoint& p) const { return translated(p.x, p.y); }
    // The left and top edges move by dx1, dy1, the right and bottom edges by dx2, dy2.
    void adjust(double dx1, double dy1, double dx2, double dy2);
    ZuRealRect adjusted(double dx1, double dy1, double dx2, double dy2) const;

    bool operator==(const ZuRealRect&) const = default;
};

// The four components pairwise fuzzily equal.
bool fuzzyEqualRects(const ZuRealRect& a, const ZuRealRect& b);

#endif // ZUGEOMETRY_H
