#include "zueasingcurve.h"

#include <algorithm>

namespace
{

double linear(double t)
{
    return t;
}

double inQuad(double t)
{
    return t * t;
}

double outQuad(double t)
{
    return -t * (t - 2);
}

double inOutQuad(double t)
{
    const double a = 2 * t;
    if (a < 1)
        return 0.5 * a * a;
    return -0.5 * ((a - 1) * (a - 3) - 1);
}

double outInQuad(double t)
{
    const double a = 2 * t;
    if (t < 0.5)
        return -0.5 * a * (a - 2);
    return 0.5 * (a - 1) * (a - 1) + 0.5;
}

const ZuEasingCurve::Function kFunctions[] = {&linear, &inQuad, &outQuad, &inOutQuad, &outInQuad};

} // namespace

ZuEasingCurve::ZuEasingCurve(int type) : m_function(&linear)
{
    if (type != 0)
        setType(type);
}

ZuEasingCurve::ZuEasingCurve(const ZuEasingCurve& other)
    : m_type(other.m_type), m_function(other.m_function),
      m_parameters(other.m_parameters ? other.m_parameters->clone() : nullptr)
{
}

ZuEasingCurve& ZuEasingCurve::operator=(const ZuEasingCurve& other)
{
    if (this != &other)
    {
        Parameters* copy = other.m_parameters ? other.m_parameters->clone() : nullptr;
        delete m_parameters;
        m_parameters = copy;
        m_type = other.m_type;
        m_function = other.m_function;
    }
    return *this;
}

ZuEasingCurve::~ZuEasingCurve()
{
    delete m_parameters;
}

void ZuEasingCurve::setType(int type)
{
    const bool hadParameters = m_parameters != nullptr;
    Parameters remembered;
    if (m_parameters)
    {
        remembered = *m_parameters;
        delete m_parameters;
        m_parameters = nullptr;
    }
    if ((type >= 29 && type <= 40) || hadParameters)
    {
        m_parameters = new Parameters();
        m_parameters->kind = type >= 29 && type <= 40 ? (type - 29) % 4 : 0;
        m_parameters->period = remembered.period;
        m_parameters->amplitude = remembered.amplitude;
        m_parameters->overshoot = remembered.overshoot;
        m_function = nullptr;
    }
    else if (type >= 0 && type <= 4)
        m_function = kFunctions[type];
    else if (type != 45)
        m_function = nullptr;
    m_type = type;
}

double ZuEasingCurve::valueForProgress(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    if (m_function)
        return m_function(t);
    if (m_parameters)
        return m_parameters->value(t);
    return t;
}
