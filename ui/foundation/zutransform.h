#ifndef ZUTRANSFORM_H
#define ZUTRANSFORM_H

#include "zugeometry.h"

#include <cstdint>

// A 3 x 3 matrix for row vectors, mapping item coordinates to parent, scene and view coordinates:
//
//   (x', y', w') = (x, y, 1) | m11 m12 m13 |      x' = m11 x + m21 y + dx
//                            | m21 m22 m23 |      y' = m12 x + m22 y + dy
//                            | dx  dy  m33 |      w' = m13 x + m23 y + m33   (projective: x'/w', y'/w')
//
// The kind of the matrix (none, translate, scale, rotate, shear, project) is cached: every change raises a
// dirty level, the highest type the matrix may have reached since the type was last computed, and type()
// re-tests only from that level downwards. Plain value; no thread affinity.
class ZuTransform
{
public:
    enum Type : uint32_t
    {
        TypeNone = 0,
        TypeTranslate = 1,
        TypeScale = 2,
        TypeRotate = 4,
        TypeShear = 8,
        TypeProject = 16
    };

    // Identity.
    ZuTransform();
    // All nine elements; the type is then unknown (dirty level project).
    ZuTransform(double m11, double m12, double m13, double m21, double m22, double m23, double dx, double dy,
                double m33);

    static ZuTransform fromTranslate(double dx, double dy);

    void reset();
    void setMatrix(double m11, double m12, double m13, double m21, double m22, double m23, double dx,
                   double dy, double m33);
    // Replaces dx and dy.
    void setOffset(double dx, double dy);
    // Copies m11, m12, m21, m22, dx and dy from other (the cached type is tested again).
    void setAffine(const ZuTransform& other);
    void assign(const ZuTransform& other) { *this = other; }

    double m11() const { return m_m11; }
    double m12() const { return m_m12; }
    double m13() const { return m_m13; }
    double m21() const { return m_m21; }
    double m22() const { return m_m22; }
    double m23() const { return m_m23; }
    double dx() const { return m_dx; }
    double dy() const { return m_dy; }
    double m33() const { return m_m33; }

    // The translation and scale are applied before the existing mapping.
    ZuTransform& translate(double tx, double ty);
    ZuTransform& scale(double sx, double sy);

    ZuTransform& operator*=(double factor);
    // Division by 0 does nothing.
    ZuTransform& operator/=(double divisor);
    // This transform applied first, other second.
    ZuTransform& operator*=(const ZuTransform& other);
    ZuTransform operator*(const ZuTransform& other) const;

    Type type() const;
    bool isIdentity() const { return type() == TypeNone; }
    double determinant() const;
    ZuTransform adjoint() const;
    // The inverse; the identity with ok false when the matrix cannot be inverted.
    ZuTransform inverted(bool* ok = nullptr) const;

    ZuRealPoint map(const ZuRealPoint& p) const;
    ZuIntPoint mapIntPoint(const ZuIntPoint& p) const;
    // The bounding rectangle of the mapped rectangle (all zero when part of it lies on or behind the
    // projection plane).
    ZuRealRect mapRect(const ZuRealRect& r) const;

    // The dirty level (0 when the cached type is current); for tests and diagnostics.
    uint32_t dirtyLevel() const { return m_dirty; }

private:
    double m_m11, m_m12, m_m21, m_m22, m_dx, m_dy, m_m13, m_m23, m_m33;
    mutable uint32_t m_type : 5;
    mutable uint32_t m_dirty : 5;
};

#endif // ZUTRANSFORM_H
