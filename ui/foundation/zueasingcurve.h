#ifndef ZUEASINGCURVE_H
#define ZUEASINGCURVE_H

// Maps the linear progress of an animation (0..1) to eased progress. Types 0-4 have closed forms:
//
//   0 linear     t                      3 in-out quad  2t < 1: 2t^2, else -0.5((2t-1)(2t-3) - 1)
//   1 in quad    t^2                    4 out-in quad  t < 0.5: -0.5(2t)(2t-2), else 0.5(2t-1)^2 + 0.5
//   2 out quad   -t(t-2)
//
// Types 29-40 carry a parameter object (period 0.3, amplitude 1.0, overshoot 1.70158) that evaluates to t;
// once a curve has had parameters every later type keeps one and evaluates to t. Type 45 keeps the present
// function; any other type is linear. A value type: copying duplicates the parameter object.
class ZuEasingCurve
{
public:
    using Function = double (*)(double);

    struct Parameters
    {
        int kind = 0; // 0 in, 1 out, 2 in-out, 3 out-in
        double period = 0.3;
        double amplitude = 1.0;
        double overshoot = 1.70158;

        virtual ~Parameters() = default;
        virtual double value(double t) const { return t; }
        virtual Parameters* clone() const { return new Parameters(*this); }
    };

    explicit ZuEasingCurve(int type = 0);
    ZuEasingCurve(const ZuEasingCurve& other);
    ZuEasingCurve& operator=(const ZuEasingCurve& other);
    virtual ~ZuEasingCurve();

    void setType(int type);
    int type() const { return m_type; }
    // t is clamped to [0, 1] first.
    virtual double valueForProgress(double t) const;

    const Parameters* parameters() const { return m_parameters; }

private:
    int m_type = 0;
    Function m_function;
    Parameters* m_parameters = nullptr;
};

#endif // ZUEASINGCURVE_H
