#include "zutransform.h"

#include <algorithm>
#include <cmath>

ZuTransform::ZuTransform()
    : m_m11(1), m_m12(0), m_m21(0), m_m22(1), m_dx(0), m_dy(0), m_m13(0), m_m23(0), m_m33(1),
      m_type(TypeNone), m_dirty(TypeNone)
{
}

ZuTransform::ZuTransform(double m11, double m12, double m13, double m21, double m22, double m23, double dx,
                         double dy, double m33)
    : m_type(TypeNone), m_dirty(TypeNone)
{
    setMatrix(m11, m12, m13, m21, m22, m23, dx, dy, m33);
}

ZuTransform ZuTransform::fromTranslate(double dx, double dy)
{
    ZuTransform t;
    t.m_dx = dx;
    t.m_dy = dy;
    t.m_type = (dx != 0 || dy != 0) ? TypeTranslate : TypeNone;
    t.m_dirty = TypeNone;
    return t;
}

void ZuTransform::reset()
{
    *this = ZuTransform();
}

void ZuTransform::setMatrix(double m11, double m12, double m13, double m21, double m22, double m23, double dx,
                            double dy, double m33)
{
    m_m11 = m11;
    m_m12 = m12;
    m_m13 = m13;
    m_m21 = m21;
    m_m22 = m22;
    m_m23 = m23;
    m_dx = dx;
    m_dy = dy;
    m_m33 = m33;
    m_type = TypeNone;
    m_dirty = TypeProject;
}

void ZuTransform::setOffset(double dx, double dy)
{
    const bool changed = dx != m_dx || dy != m_dy;
    m_dx = dx;
    m_dy = dy;
    if (changed && m_dirty == TypeNone)
        m_dirty = TypeTranslate;
}

void ZuTransform::setAffine(const ZuTransform& other)
{
    m_m11 = other.m_m11;
    m_m12 = other.m_m12;
    m_m21 = other.m_m21;
    m_m22 = other.m_m22;
    m_dx = other.m_dx;
    m_dy = other.m_dy;
    // The copied elements may make any affine kind: the cached type must be tested again.
    if (m_dirty < TypeShear)
        m_dirty = TypeShear;
}

ZuTransform& ZuTransform::translate(double tx, double ty)
{
    if (tx == 0 && ty == 0)
        return *this;
    switch (type())
    {
    case TypeNone:
        m_dx = tx;
        m_dy = ty;
        break;
    case TypeTranslate:
        m_dx += tx;
        m_dy += ty;
        break;
    case TypeScale:
        m_dx += tx * m_m11;
        m_dy += ty * m_m22;
        break;
    case TypeProject:
        m_m33 += tx * m_m13 + ty * m_m23;
        [[fallthrough]];
    case TypeRotate:
    case TypeShear:
        m_dx += tx * m_m11 + ty * m_m21;
        m_dy += tx * m_m12 + ty * m_m22;
        break;
    }
    if (m_dirty == TypeNone)
        m_dirty = TypeTranslate;
    return *this;
}

ZuTransform& ZuTransform::scale(double sx, double sy)
{
    if (sx == 1 && sy == 1)
        return *this;
    switch (type())
    {
    case TypeNone:
    case TypeTranslate:
        m_m11 = sx;
        m_m22 = sy;
        break;
    case TypeProject:
        m_m13 *= sx;
        m_m23 *= sy;
        [[fallthrough]];
    case TypeRotate:
    case TypeShear:
        m_m12 *= sx;
        m_m21 *= sy;
        [[fallthrough]];
    case TypeScale:
        m_m11 *= sx;
        m_m22 *= sy;
        break;
    }
    if (m_dirty < TypeScale)
        m_dirty = TypeScale;
    return *this;
}

ZuTransform& ZuTransform::operator*=(double f)
{
    m_m11 *= f;
    m_m12 *= f;
    m_m13 *= f;
    m_m21 *= f;
    m_m22 *= f;
    m_m23 *= f;
    m_dx *= f;
    m_dy *= f;
    m_m33 *= f;
    if (m_dirty < TypeScale)
        m_dirty = TypeScale;
    return *this;
}

ZuTransform& ZuTransform::operator/=(double divisor)
{
    if (divisor == 0)
        return *this;
    return *this *= 1.0 / divisor;
}

ZuTransform& ZuTransform::operator*=(const ZuTransform& o)
{
    const Type otherType = o.type();
    if (otherType == TypeNone)
        return *this;
    const Type thisType = type();
    if (thisType == TypeNone)
        return *this = o;

    const Type t = std::max(thisType, otherType);
    switch (t)
    {
    case TypeNone:
        break;
    case TypeTranslate:
        m_dx += o.m_dx;
        m_dy += o.m_dy;
        break;
    case TypeScale:
        m_m11 *= o.m_m11;
        m_m22 *= o.m_m22;
        m_dx = m_dx * o.m_m11 + o.m_dx;
        m_dy = m_dy * o.m_m22 + o.m_dy;
        break;
    case TypeRotate:
    case TypeShear:
    {
        const double m11 = m_m11 * o.m_m11 + m_m12 * o.m_m21;
        const double m12 = m_m11 * o.m_m12 + m_m12 * o.m_m22;
        const double m21 = m_m21 * o.m_m11 + m_m22 * o.m_m21;
        const double m22 = m_m21 * o.m_m12 + m_m22 * o.m_m22;
        const double dx = m_dx * o.m_m11 + m_dy * o.m_m21 + o.m_dx;
        const double dy = m_dx * o.m_m12 + m_dy * o.m_m22 + o.m_dy;
        m_m11 = m11;
        m_m12 = m12;
        m_m21 = m21;
        m_m22 = m22;
        m_dx = dx;
        m_dy = dy;
        break;
    }
    case TypeProject:
    {
        const double m11 = m_m11 * o.m_m11 + m_m12 * o.m_m21 + m_m13 * o.m_dx;
        const double m12 = m_m11 * o.m_m12 + m_m12 * o.m_m22 + m_m13 * o.m_dy;
        const double m13 = m_m11 * o.m_m13 + m_m12 * o.m_m23 + m_m13 * o.m_m33;
        const double m21 = m_m21 * o.m_m11 + m_m22 * o.m_m21 + m_m23 * o.m_dx;
        const double m22 = m_m21 * o.m_m12 + m_m22 * o.m_m22 + m_m23 * o.m_dy;
        const double m23 = m_m21 * o.m_m13 + m_m22 * o.m_m23 + m_m23 * o.m_m33;
        const double dx = m_dx * o.m_m11 + m_dy * o.m_m21 + m_m33 * o.m_dx;
        const double dy = m_dx * o.m_m12 + m_dy * o.m_m22 + m_m33 * o.m_dy;
        const double m33 = m_dx * o.m_m13 + m_dy * o.m_m23 + m_m33 * o.m_m33;
        setMatrix(m11, m12, m13, m21, m22, m23, dx, dy, m33); // its type is set below
        break;
    }
    }
    m_type = t;
    m_dirty = t;
    return *this;
}

ZuTransform ZuTransform::operator*(const ZuTransform& other) const
{
    ZuTransform result = *this;
    result *= other;
    return result;
}

ZuTransform::Type ZuTransform::type() const
{
    if (m_dirty == TypeNone || m_dirty < m_type)
        return static_cast<Type>(m_type);

    Type t = static_cast<Type>(m_type);
    switch (m_dirty)
    {
    case TypeProject:
        if (!fuzzyIsNull(m_m13) || !fuzzyIsNull(m_m23) || !fuzzyIsNull(m_m33 - 1))
        {
            t = TypeProject;
            break;
        }
        [[fallthrough]];
    case TypeShear:
    case TypeRotate:
        if (!fuzzyIsNull(m_m12) || !fuzzyIsNull(m_m21))
        {
            t = fuzzyIsNull(m_m11 * m_m12 + m_m21 * m_m22) ? TypeRotate : TypeShear;
            break;
        }
        [[fallthrough]];
    case TypeScale:
        if (!fuzzyIsNull(m_m11 - 1) || !fuzzyIsNull(m_m22 - 1))
        {
            t = TypeScale;
            break;
        }
        [[fallthrough]];
    case TypeTranslate:
        if (!fuzzyIsNull(m_dx) || !fuzzyIsNull(m_dy))
        {
            t = TypeTranslate;
            break;
        }
        t = TypeNone;
        break;
    default:
        // Not a type value: the cached type stays.
        break;
    }
    m_type = t;
    m_dirty = TypeNone;
    return t;
}

double ZuTransform::determinant() const
{
    return m_m11 * (m_m33 * m_m22 - m_dy * m_m23) - m_m21 * (m_m33 * m_m12 - m_dy * m_m13) +
           m_dx * (m_m23 * m_m12 - m_m22 * m_m13);
}

ZuTransform ZuTransform::adjoint() const
{
    // Cofactors of the matrix, transposed.
    const double a11 = m_m22 * m_m33 - m_m23 * m_dy;
    const double a12 = m_m13 * m_dy - m_m12 * m_m33;
    const double a13 = m_m12 * m_m23 - m_m13 * m_m22;
    const double a21 = m_m23 * m_dx - m_m21 * m_m33;
    const double a22 = m_m11 * m_m33 - m_m13 * m_dx;
    const double a23 = m_m13 * m_m21 - m_m11 * m_m23;
    const double a31 = m_m21 * m_dy - m_m22 * m_dx;
    const double a32 = m_m12 * m_dx - m_m11 * m_dy;
    const double a33 = m_m11 * m_m22 - m_m12 * m_m21;
    return ZuTransform(a11, a12, a13, a21, a22, a23, a31, a32, a33);
}

ZuTransform ZuTransform::inverted(bool* ok) const
{
    ZuTransform r;
    bool good = true;
    const Type t = type();
    switch (t)
    {
    case TypeNone:
        break;
    case TypeTranslate:
        r.m_dx = -m_dx;
        r.m_dy = -m_dy;
        break;
    case TypeScale:
        if (fuzzyIsNull(m_m11) || fuzzyIsNull(m_m22))
        {
            good = false;
            break;
        }
        r.m_m11 = 1 / m_m11;
        r.m_m22 = 1 / m_m22;
        r.m_dx = -m_dx / m_m11;
        r.m_dy = -m_dy / m_m22;
        break;
    case TypeRotate:
    case TypeShear:
    {
        const double d = m_m11 * m_m22 - m_m12 * m_m21;
        if (d == 0)
        {
            good = false;
            break;
        }
        r.m_m11 = m_m22 / d;
        r.m_m12 = -m_m12 / d;
        r.m_m21 = -m_m21 / d;
        r.m_m22 = m_m11 / d;
        r.m_dx = (m_m21 * m_dy - m_dx * m_m22) / d;
        r.m_dy = (m_m12 * m_dx - m_dy * m_m11) / d;
        break;
    }
    case TypeProject:
    {
        const double d = determinant();
        if (fuzzyIsNull(d))
        {
            good = false;
            break;
        }
        r = adjoint();
        r /= d;
        break;
    }
    }
    if (ok)
        *ok = good;
    if (!good)
        return ZuTransform();
    r.m_type = t;
    r.m_dirty = m_dirty;
    return r;
}

ZuRealPoint ZuTransform::map(const ZuRealPoint& p) const
{
    switch (type())
    {
    case TypeNone:
        return p;
    case TypeTranslate:
        return ZuRealPoint(p.x + m_dx, p.y + m_dy);
    case TypeScale:
        return ZuRealPoint(p.x * m_m11 + m_dx, p.y * m_m22 + m_dy);
    default:
        break;
    }
    double x = m_m11 * p.x + m_m21 * p.y + m_dx;
    double y = m_m12 * p.x + m_m22 * p.y + m_dy;
    if (type() == TypeProject)
    {
        const double w = m_m13 * p.x + m_m23 * p.y + m_m33;
        x /= w;
        y /= w;
    }
    return ZuRealPoint(x, y);
}

ZuIntPoint ZuTransform::mapIntPoint(const ZuIntPoint& p) const
{
    return map(ZuRealPoint(p.x, p.y)).toIntPoint();
}

ZuRealRect ZuTransform::mapRect(const ZuRealRect& r) const
{
    const Type t = type();
    if (t == TypeNone || t == TypeTranslate)
        return ZuRealRect(r.x + m_dx, r.y + m_dy, r.width, r.height);

    if (t == TypeScale)
    {
        double x = m_m11 * r.x + m_dx, w = m_m11 * r.width;
        double y = m_m22 * r.y + m_dy, h = m_m22 * r.height;
        if (w < 0)
        {
            w = -w;
            x -= w;
        }
        if (h < 0)
        {
            h = -h;
            y -= h;
        }
        return ZuRealRect(x, y, w, h);
    }

    if (t == TypeProject)
    {
        const double wMin = m_m33 + std::min(m_m13 * r.x, m_m13 * (r.x + r.width)) +
                            std::min(m_m23 * r.y, m_m23 * (r.y + r.height));
        if (wMin < 1e-6)
            return ZuRealRect();
    }

    const ZuRealPoint corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i)
    {
        const ZuRealPoint& c = corners[i];
        double x = m_m11 * c.x + m_m21 * c.y + m_dx;
        double y = m_m12 * c.x + m_m22 * c.y + m_dy;
        if (t == TypeProject)
        {
            const double w = std::max(m_m13 * c.x + m_m23 * c.y + m_m33, 1e-6);
            x /= w;
            y /= w;
        }
        if (i == 0)
        {
            minX = maxX = x;
            minY = maxY = y;
        }
        else
        {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    return ZuRealRect(minX, minY, maxX - minX, maxY - minY);
}
