// Rectangles, points, rounding, transforms and regions.

#include "zugeometry.h"
#include "zuregion.h"
#include "zutransform.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>

#include <cmath>
#include <limits>

namespace
{

TEST(ZuGeometry, RoundingHalvesUp)
{
    struct Row
    {
        double in;
        int32_t round, floor, ceil;
    } rows[] = {
        {2.5, 3, 2, 3},
        {-2.5, -2, -3, -2},
        {-2.6, -3, -3, -2},
        {0.49999, 0, 0, 1},
        {-0.5, 0, -1, 0},
        {7.0, 7, 7, 7},
        {1e12, INT32_MAX, INT32_MAX, INT32_MAX},
        {-1e12, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(roundToInt(r.in), r.round) << r.in;
        EXPECT_EQ(zuFloorToInt(r.in), r.floor) << r.in;
        EXPECT_EQ(zuCeilToInt(r.in), r.ceil) << r.in;
    }
    // A projective mapping through w' = 0 must not become undefined behaviour when rounded.
    EXPECT_EQ(roundToInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(roundToInt(std::numeric_limits<double>::infinity()), INT32_MAX);
    EXPECT_TRUE(fuzzyIsNull(1e-12));
    EXPECT_FALSE(fuzzyIsNull(1.1e-12));
}

// Right and bottom name the last pixel inside, so the width is right - left + 1: edges 0 and 9
// give 10. Building from a position and a size takes the 1 off again, 5 + 10 - 1 = 14.
TEST(ZuIntRect, InclusiveEdges)
{
    const ZuIntRect r(0, 0, 9, 9);
    EXPECT_EQ(r.width(), 10);
    EXPECT_EQ(r.height(), 10);
    EXPECT_EQ(ZuIntRect::fromXYWH(5, 6, 10, 20), ZuIntRect(5, 6, 14, 25));
    ZuIntRect fromPointSize;
    fromPointSize.initPointSize(ZuIntPoint(1, 2), ZuIntSize(3, 4));
    EXPECT_EQ(fromPointSize, ZuIntRect(1, 2, 3, 5));

    struct Row
    {
        ZuIntRect rect;
        // Null means that both width and height are 0, wherever the rectangle lies: 3, 3, 2, 2 is
        // null. Empty means that an edge pair is reversed, so 5, 5, 3, 9 with width -1 is empty
        // without being null. Valid is the opposite of empty.
        bool isNull, isEmpty, isValid;
    } states[] = {
        {ZuIntRect(), true, true, false},
        {ZuIntRect(0, 0, 9, 9), false, false, true},
        {ZuIntRect(5, 5, 5, 5), false, false, true},
        {ZuIntRect(5, 5, 3, 9), false, true, false},
        {ZuIntRect(3, 3, 2, 2), true, true, false},
    };
    for (const Row& s : states)
    {
        EXPECT_EQ(s.rect.isNull(), s.isNull) << s.rect.left << "," << s.rect.right;
        EXPECT_EQ(s.rect.isEmpty(), s.isEmpty) << s.rect.left << "," << s.rect.right;
        EXPECT_EQ(s.rect.isValid(), s.isValid) << s.rect.left << "," << s.rect.right;
    }
}

TEST(ZuIntRect, PointContainment)
{
    struct Row
    {
        ZuIntRect rect;
        int32_t x, y;
        // With proper set, the border pixels no longer count: x = 0 is inside for the plain test
        // and outside for the proper one, while x = 1 still passes.
        bool proper, inside;
    } rows[] = {
        {{0, 0, 9, 9}, 9, 9, false, true},
        {{0, 0, 9, 9}, 10, 0, false, false},
        {{0, 0, 9, 9}, 0, 5, false, true},
        {{0, 0, 9, 9}, 0, 5, true, false},
        {{0, 0, 9, 9}, 1, 5, true, true},
        {{0, 0, 9, 9}, -1, 5, false, false},
        // Edges given the wrong way round are swapped first.
        {{9, 9, 0, 0}, 5, 5, false, true},
        {{9, 9, 0, 0}, 10, 5, false, false},
        // A null rectangle (right = left - 1) is not swapped and holds no point.
        {{0, 0, -1, -1}, 0, 0, false, false},
        {{0, 0, -1, -1}, -1, -1, false, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.rect.contains(r.x, r.y, r.proper), r.inside)
            << r.rect.left << "," << r.rect.top << "," << r.rect.right << "," << r.rect.bottom << " @ " << r.x
            << "," << r.y << " proper " << r.proper;
}

TEST(ZuIntRect, RectangleRules)
{
    struct Row
    {
        ZuIntRect a, b;
        ZuIntRect united, intersected;
        bool intersects, aContainsB;
    } rows[] = {
        // Neighbours share no pixel.
        {{0, 0, 9, 9}, {10, 0, 19, 9}, {0, 0, 19, 9}, {}, false, false},
        // One shared column.
        {{0, 0, 9, 9}, {9, 0, 19, 9}, {0, 0, 19, 9}, {9, 0, 9, 9}, true, false},
        {{0, 0, 9, 9}, {2, 2, 5, 5}, {0, 0, 9, 9}, {2, 2, 5, 5}, true, true},
        // A null rectangle yields the other one and intersects nothing.
        {{}, {2, 2, 5, 5}, {2, 2, 5, 5}, {}, false, false},
        {{2, 2, 5, 5}, {}, {2, 2, 5, 5}, {}, false, false},
        // Reversed edges are normalised.
        {{9, 9, 0, 0}, {5, 5, 14, 14}, {0, 0, 14, 14}, {5, 5, 9, 9}, true, false},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.a.united(r.b), r.united);
        EXPECT_EQ(r.a.intersected(r.b), r.intersected);
        EXPECT_EQ(r.a.intersects(r.b), r.intersects);
        EXPECT_EQ(r.a.contains(r.b), r.aContainsB);
    }
    ZuIntRect u(0, 0, 1, 1);
    u.unite(ZuIntRect(5, 5, 6, 6));
    EXPECT_EQ(u, ZuIntRect(0, 0, 6, 6));
    // Proper containment needs every corner strictly inside.
    EXPECT_FALSE(ZuIntRect(0, 0, 9, 9).contains(ZuIntRect(0, 2, 5, 5), true));
    EXPECT_TRUE(ZuIntRect(0, 0, 9, 9).contains(ZuIntRect(1, 2, 5, 5), true));
}

// A real rectangle holds a position and a size, and its far edge belongs to it: from 100 with
// width 20, the point 120 is inside and 120.001 is not. A negative size extends to the left and
// up, so 100 with width -20 spans 80 to 100.
TEST(ZuRealRect, Rules)
{
    EXPECT_TRUE(ZuRealRect().isNull());
    // Null needs both sizes to be zero within a small tolerance; a single zero size only makes the
    // area empty.
    EXPECT_TRUE(ZuRealRect(5, 5, 0, 1e-13).isNull());
    EXPECT_FALSE(ZuRealRect(5, 5, 0, 1).isNull());
    EXPECT_TRUE(ZuRealRect(0, 0, 0, 1).isEmptyArea());
    EXPECT_TRUE(ZuRealRect(0, 0, 2, 1).hasArea());
    EXPECT_FALSE(ZuRealRect(0, 0, -2, 1).hasArea());

    EXPECT_TRUE(ZuRealRect(100, 100, 20, 20).contains(110, 110));
    EXPECT_TRUE(ZuRealRect(100, 100, 20, 20).contains(120, 120));
    EXPECT_FALSE(ZuRealRect(100, 100, 20, 20).contains(120.001, 110));
    EXPECT_TRUE(ZuRealRect(100, 100, -20, -20).contains(90, 90));
    EXPECT_TRUE(ZuRealRect(0, 0, 10, 10).contains(ZuRealRect(0, 0, 10, 10)));
    EXPECT_FALSE(ZuRealRect(0, 0, 10, 10).contains(ZuRealRect()));

    struct Row
    {
        ZuRealRect a, b, united, intersected;
        // In these rows true exactly where the intersection is not null. A shared edge passes with
        // width 0 and height 10, a shared corner has neither and fails.
        bool intersects;
    } rows[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}, {5, 5, 5, 5}, true},
        // Touching edges overlap with a zero width; touching corners give a null rectangle.
        {{0, 0, 10, 10}, {10, 0, 10, 10}, {0, 0, 20, 10}, {10, 0, 0, 10}, true},
        {{0, 0, 10, 10}, {10, 10, 5, 5}, {0, 0, 15, 15}, {10, 10, 0, 0}, false},
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 16, 10}, {}, false},
        {{}, {1, 2, 3, 4}, {1, 2, 3, 4}, {}, false},
        {{10, 10, -10, -10}, {5, 5, 10, 10}, {0, 0, 15, 15}, {5, 5, 5, 5}, true},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.a.united(r.b), r.united);
        EXPECT_EQ(r.a.intersected(r.b), r.intersected);
        EXPECT_EQ(r.a.intersects(r.b), r.intersects);
    }

    struct Conversion
    {
        ZuRealRect in;
        // rounded treats position and size separately: 0.5 goes to 1 and width 2.5 to 3, so the
        // last column is 1 + 3 - 1 = 3. aligned takes the smallest pixel rectangle that covers the
        // area: from 0.5 to 3.0 it spans columns 0 to 2.
        ZuIntRect rounded, aligned;
    } conversions[] = {
        {{0.5, 0.5, 1.0, 1.0}, {1, 1, 1, 1}, {0, 0, 1, 1}},
        {{0.5, 1.5, 2.5, 3.4}, {1, 2, 3, 4}, {0, 1, 2, 4}},
        {{0, 0, 10, 10}, {0, 0, 9, 9}, {0, 0, 9, 9}},
    };
    for (const Conversion& c : conversions)
    {
        EXPECT_EQ(c.in.toIntRect(), c.rounded);
        EXPECT_EQ(c.in.toAlignedIntRect(), c.aligned);
    }
    EXPECT_EQ(ZuRealRect::fromIntRect(ZuIntRect(10, 20, 19, 29)), ZuRealRect(10, 20, 10, 10));

    ZuRealRect r(10, 10, 100, 50);
    // The four numbers move the edges, not the sizes: left by 1 and right by -3 make the width 100
    // - 1 - 3 = 96. adjusted returns a new rectangle, adjust changes its own.
    EXPECT_EQ(r.adjusted(1, 2, -3, -4), ZuRealRect(11, 12, 96, 44));
    EXPECT_EQ(r, ZuRealRect(10, 10, 100, 50));
    r.adjust(-1, -1, 1, 1);
    EXPECT_EQ(r, ZuRealRect(9, 9, 102, 52));
    EXPECT_EQ(r.translatedBy(ZuRealPoint(1, -9)), ZuRealRect(10, 0, 102, 52));
    EXPECT_TRUE(fuzzyEqualRects(ZuRealRect(0, 0, 1, 1), ZuRealRect(1e-13, 0, 1, 1)));
}

TEST(ZuGeometry, Points)
{
    ZuIntPoint p(3, -3);
    p *= 0.5;
    EXPECT_EQ(p, ZuIntPoint(2, -1)); // 1.5 -> 2, -1.5 -> -1
    p += ZuIntPoint(1, 1);
    p -= ZuIntPoint(0, 2);
    EXPECT_TRUE(p.equals(ZuIntPoint(3, -2)));
    ZuRealPoint q(1.5, -2.5);
    EXPECT_EQ(q.toIntPoint(), ZuIntPoint(2, -2));
    q *= 2;
    EXPECT_EQ(q + ZuRealPoint(1, 1), ZuRealPoint(4, -4));
}

// type() finds the simplest class that describes the matrix and keeps the answer; changes only
// raise a dirty level, which tells how much must be tested again at the next call.
TEST(ZuTransform, CachedType)
{
    ZuTransform t = ZuTransform::fromTranslate(0, 0);
    EXPECT_EQ(t.type(), ZuTransform::TypeNone);
    t.scale(2, 2);
    EXPECT_EQ(t.type(), ZuTransform::TypeScale);
    // Setting the whole matrix could have changed anything, so the level goes to the top, and
    // type() clears it. The rows (2, 1) and (0, 2) are not at right angles, which makes this a
    // shear; the 90-degree rotation further down has perpendicular rows.
    t.setMatrix(t.m11(), 1, 0, t.m21(), t.m22(), 0, t.dx(), t.dy(), 1);
    EXPECT_EQ(t.dirtyLevel(), (uint32_t)ZuTransform::TypeProject);
    EXPECT_EQ(t.type(), ZuTransform::TypeShear);
    EXPECT_EQ(t.dirtyLevel(), 0u);

    EXPECT_EQ(ZuTransform::fromTranslate(3, 0).type(), ZuTransform::TypeTranslate);
    // A rotation by 90 degrees and a projection.
    EXPECT_EQ(ZuTransform(0, 1, 0, -1, 0, 0, 0, 0, 1).type(), ZuTransform::TypeRotate);
    EXPECT_EQ(ZuTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1).type(), ZuTransform::TypeProject);
    // A translation of a scale keeps the scale; setOffset back to 0 on a translation gives none.
    ZuTransform s;
    // The later call acts on the point first: 1, 1 is moved to 2, 2 and then scaled to 4, 6.
    s.scale(2, 3).translate(1, 1);
    EXPECT_EQ(s.type(), ZuTransform::TypeScale);
    EXPECT_EQ(s.map(ZuRealPoint(1, 1)), ZuRealPoint(4, 6));
    ZuTransform m = ZuTransform::fromTranslate(5, 5);
    m.setOffset(0, 0);
    EXPECT_EQ(m.type(), ZuTransform::TypeNone);
    // Multiplying by a number changes the scale.
    ZuTransform n;
    n *= 2;
    EXPECT_EQ(n.type(), ZuTransform::TypeScale); // re-tested from the scale level down
    ZuTransform d = ZuTransform::fromTranslate(1, 1);
    d /= 0;
    EXPECT_EQ(d.type(), ZuTransform::TypeTranslate);
}

// In a product a * b the left operand maps the point first. With scale * move, 1, 1 becomes 2, 2
// and then 12, 2; with move * scale it becomes 11, 1 and then 22, 2. The product's type is the
// more general of the two operand types.
TEST(ZuTransform, CompositionAppliesThisFirst)
{
    ZuTransform scale;
    scale.scale(2, 2);
    const ZuTransform move = ZuTransform::fromTranslate(10, 0);
    const ZuTransform rotate(0, 1, 0, -1, 0, 0, 0, 0, 1); // (x, y) -> (-y, x)
    // The third column feeds the divisor w' = 1 + 0.01 x. After the move x is 20, so the last row
    // of the table divides by 1.2.
    const ZuTransform project(1, 0, 0.01, 0, 1, 0, 0, 0, 1);

    struct Row
    {
        ZuTransform a, b;
        ZuRealPoint in, out;
        ZuTransform::Type type;
    } rows[] = {
        {scale, move, {1, 1}, {12, 2}, ZuTransform::TypeScale},
        {move, scale, {1, 1}, {22, 2}, ZuTransform::TypeScale},
        {move, move, {1, 1}, {21, 1}, ZuTransform::TypeTranslate},
        {move, rotate, {1, 2}, {-2, 11}, ZuTransform::TypeRotate},
        {rotate, move, {1, 2}, {8, 1}, ZuTransform::TypeRotate},
        {ZuTransform(), rotate, {1, 2}, {-2, 1}, ZuTransform::TypeRotate},
        {rotate, ZuTransform(), {1, 2}, {-2, 1}, ZuTransform::TypeRotate},
        {move, project, {10, 0}, {20 / 1.2, 0}, ZuTransform::TypeProject},
    };
    for (const Row& r : rows)
    {
        const ZuTransform product = r.a * r.b;
        const ZuRealPoint p = product.map(r.in);
        EXPECT_NEAR(p.x, r.out.x, 1e-9);
        EXPECT_NEAR(p.y, r.out.y, 1e-9);
        EXPECT_EQ(product.type(), r.type);
        // Composition agrees with mapping twice.
        const ZuRealPoint twice = r.b.map(r.a.map(r.in));
        EXPECT_NEAR(p.x, twice.x, 1e-9);
        EXPECT_NEAR(p.y, twice.y, 1e-9);
    }
}

TEST(ZuTransform, Inversion)
{
    ZuTransform scale;
    scale.scale(4, 0.5).translate(3, 2);
    ZuTransform shear(1, 0.5, 0, 0.25, 1, 0, 7, -3, 1);
    ZuTransform project(1, 0, 0.01, 0, 2, 0.02, 5, 5, 1);
    const ZuTransform transforms[] = {ZuTransform(), ZuTransform::fromTranslate(-4, 9), scale, shear,
                                      project};
    for (const ZuTransform& t : transforms)
    {
        // Starts with the opposite of the expected answer, so the test proves that inverted()
        // writes it; the singular cases below start from true.
        bool ok = false;
        const ZuTransform inv = t.inverted(&ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(inv.type(), t.type());
        const ZuRealPoint p(13, -7);
        const ZuRealPoint back = inv.map(t.map(p));
        EXPECT_NEAR(back.x, p.x, 1e-9) << t.type();
        EXPECT_NEAR(back.y, p.y, 1e-9) << t.type();
    }

    // A matrix with determinant 0 has no inverse. The call then reports false and returns the
    // identity, so a caller that ignores the flag gets its points back unchanged.
    struct Singular
    {
        ZuTransform t;
    } singular[] = {
        {ZuTransform(0, 0, 0, 0, 1, 0, 0, 0, 1)}, // scale by 0 in x
        {ZuTransform(1, 1, 0, 1, 1, 0, 0, 0, 1)}, // shear with determinant 0
        {ZuTransform(1, 0, 1, 1, 0, 1, 0, 0, 1)}, // projective, two equal rows
    };
    for (const Singular& s : singular)
    {
        bool ok = true;
        const ZuTransform inv = s.t.inverted(&ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(inv.type(), ZuTransform::TypeNone);
        EXPECT_EQ(inv.map(ZuRealPoint(3, 4)), ZuRealPoint(3, 4));
    }
    // The adjoint is the inverse before the division by the determinant, which is 1.8 here. The
    // diagonal therefore has to be divided before it is compared with 1, while the other entries
    // are 0 either way.
    const ZuTransform adj = project.adjoint();
    const ZuTransform identity = project * adj; // M x adj(M) = det(M) x I
    EXPECT_NEAR(identity.m11() / project.determinant(), 1, 1e-12);
    EXPECT_NEAR(identity.m12(), 0, 1e-12);
    EXPECT_NEAR(identity.m33() / project.determinant(), 1, 1e-12);
}

TEST(ZuTransform, MapRect)
{
    const ZuTransform rotate(0, 1, 0, -1, 0, 0, 0, 0, 1);
    const ZuRealRect r = rotate.mapRect(ZuRealRect(0, 0, 10, 10));
    EXPECT_TRUE(fuzzyEqualRects(r, ZuRealRect(-10, 0, 10, 10)));

    ZuTransform mirror;
    mirror.scale(-2, 1);
    // Mirroring swaps the sides: 1 and 11 map to -2 and -22. The result starts at the smaller one
    // and keeps a positive width of 20.
    EXPECT_EQ(mirror.mapRect(ZuRealRect(1, 1, 10, 10)), ZuRealRect(-22, 1, 20, 10));
    EXPECT_EQ(ZuTransform::fromTranslate(1, 2).mapRect(ZuRealRect(1, 1, 3, 3)), ZuRealRect(2, 3, 3, 3));

    // w' = 1 - 0.2 x reaches 0 at x = 5: the rectangle crosses the projection plane.
    const ZuTransform perspective(1, 0, -0.2, 0, 1, 0, 0, 0, 1);
    EXPECT_EQ(perspective.mapRect(ZuRealRect(0, 0, 10, 10)), ZuRealRect());
    // Stays in front of the plane: at x = 2.5 the divisor is 0.5, which puts that edge at 5 and
    // stretches the height of 1 to 2.
    const ZuRealRect front = perspective.mapRect(ZuRealRect(0, 0, 2.5, 1));
    EXPECT_NEAR(front.width, 5, 1e-9);
    EXPECT_NEAR(front.height, 2, 1e-9);
    EXPECT_EQ(ZuTransform::fromTranslate(0.4, 0.6).mapIntPoint(ZuIntPoint(1, 1)), ZuIntPoint(1, 2));
}

TEST(ZuRegion, RoundedRectangle)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    {
        // The inner block destroys the region before GdiplusShutdown, since GDI+ objects must not
        // outlive the session.
        ZuRegion region(ZuIntRect(0, 0, 99, 49), 8, 8);
        ASSERT_FALSE(region.isNull());
        ZuRegion* copy = region.clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->isNull());
        // Different handles show that the clone owns a region of its own; the pixel checks below
        // then run on the clone.
        EXPECT_NE(copy->handle(), region.handle());
        // The inclusive rectangle covers its last pixel; the rounded corner leaves the corner pixel out.
        BOOL visible = FALSE;
        Gdiplus::DllExports::GdipIsVisibleRegionPointI(static_cast<Gdiplus::GpRegion*>(copy->handle()), 99,
                                                       25, nullptr, &visible);
        EXPECT_TRUE(visible);
        Gdiplus::DllExports::GdipIsVisibleRegionPointI(static_cast<Gdiplus::GpRegion*>(copy->handle()), 101,
                                                       25, nullptr, &visible);
        EXPECT_FALSE(visible);
        Gdiplus::DllExports::GdipIsVisibleRegionPointI(static_cast<Gdiplus::GpRegion*>(copy->handle()), 0, 0,
                                                       nullptr, &visible);
        EXPECT_FALSE(visible);
        delete copy;
    }
    Gdiplus::GdiplusShutdown(token);
}

} // namespace
