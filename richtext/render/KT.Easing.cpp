/*
 * Computes eased progress from a small set of curves, each with an in form and an out form.
 * EaseValue picks the form from the range the kind falls in, gets the curve from CurveOf and
 * evaluates it through In and Out; the Interpolate functions reach the same formulas directly.
 * Nothing is stored between calls, and progress outside 0 to 1 is not clamped.
 */
#include "richtext/render/KT.Easing.h"

#include <cmath>

namespace {

enum class TCurve { Cubic, Quint, Circ, Back, Bounce };

constexpr double BackOvershoot = 1.70158;

// Four parabolas with the same k. As k equals d x d, the first reaches 1 at t = 1/d, about 0.364;
// the others dip to 0.75, 0.9375 and 0.984375 at their centres and return to 1, so the pieces join
// without a jump and end at 1.
double BounceOutAt(double t) {
    constexpr double k = 7.5625, d = 2.75;
    if (t < 1 / d)
        return k * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return k * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return k * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return k * t * t + 0.984375;
}

double In(TCurve Curve, double t) {
    switch (Curve) {
    case TCurve::Cubic:
        return t * t * t;
    case TCurve::Quint:
        return t * t * t * t * t;
    case TCurve::Circ:
        // fmax keeps the root from becoming NaN when t lies slightly outside 0 to 1.
        return 1 - std::sqrt(std::fmax(0.0, 1 - t * t));
    case TCurve::Back:
        // Goes below 0 before it rises: t = 0.5 gives about -0.088.
        return t * t * ((BackOvershoot + 1) * t - BackOvershoot);
    case TCurve::Bounce:
        return 1 - BounceOutAt(1 - t);
    }
    return t;
}

double Out(TCurve Curve, double t) {
    const double u = t - 1;
    switch (Curve) {
    case TCurve::Cubic:
        return u * u * u + 1;
    case TCurve::Quint:
        return u * u * u * u * u + 1;
    case TCurve::Circ:
        return std::sqrt(std::fmax(0.0, 1 - u * u));
    case TCurve::Back:
        return u * u * ((BackOvershoot + 1) * u + BackOvershoot) + 1;
    case TCurve::Bounce:
        return BounceOutAt(t);
    }
    return t;
}

TCurve CurveOf(TktEasing Kind) {
    switch (Kind) {
    case KTEasing::BounceIn:
    case KTEasing::BounceOut:
        return TCurve::Bounce;
    case KTEasing::BackIn:
    case KTEasing::BackOut:
        return TCurve::Back;
    case KTEasing::CircIn:
    case KTEasing::CircOut:
        return TCurve::Circ;
    case KTEasing::QuintIn:
    case KTEasing::QuintOut:
        return TCurve::Quint;
    default:
        return TCurve::Cubic;
    }
}

float Smoothstep(double x) {
    return static_cast<float>(x * x * (3 - 2 * x));
}

} // namespace

double InterpolateCubic(double T, TAnimationType Type) {
    return Type == TAnimationType::In ? In(TCurve::Cubic, T) : Out(TCurve::Cubic, T);
}
double InterpolateQuint(double T, TAnimationType Type) {
    return Type == TAnimationType::In ? In(TCurve::Quint, T) : Out(TCurve::Quint, T);
}
double InterpolateCirc(double T, TAnimationType Type) {
    return Type == TAnimationType::In ? In(TCurve::Circ, T) : Out(TCurve::Circ, T);
}
// Keeps its own copy of the back formula because In and Out use the fixed overshoot.
double InterpolateBack(double T, TAnimationType Type, double Overshoot) {
    const double s = Overshoot == 0 ? BackOvershoot : Overshoot;
    if (Type == TAnimationType::In)
        return T * T * ((s + 1) * T - s);
    const double u = T - 1;
    return u * u * ((s + 1) * u + s) + 1;
}
double InterpolateBounce(double T, TAnimationType Type) {
    return Type == TAnimationType::In ? In(TCurve::Bounce, T) : Out(TCurve::Bounce, T);
}

const char16_t* KTEasing::Caption(TktEasing Kind) noexcept {
    // The order must follow the kind values, as the index is Kind - BounceIn: Smooth, 2, reads
    // entry 5.
    static const char16_t* const Captions[] = {
        u"Bounce at start",      u"Pull back at start", u"Sharp finish",
        u"Strong ease at start", u"Ease at start",      u"Smooth",
        u"Ease at end",          u"Strong ease at end", u"Sharp start",
        u"Overshoot at end",     u"Bounce at end"};
    if (Kind < BounceIn || Kind > BounceOut)
        return u"";
    return Captions[Kind - BounceIn];
}

void EaseValue(TktEasing Kind, bool MirrorEasing, float X, float& Percent, float& PercentRev) {
    const double x = X;
    if (Kind == KTEasing::Smooth) {
        Percent = Smoothstep(x);
        PercentRev = Smoothstep(1 - x);
        return;
    }
    // The range tests rely on the in kinds lying together below Smooth and the out kinds above it.
    if (Kind >= KTEasing::BounceIn && Kind <= KTEasing::CubicIn) {
        const TCurve c = CurveOf(Kind);
        Percent = static_cast<float>(In(c, x));
        PercentRev = MirrorEasing ? 1 - Percent : static_cast<float>(Out(c, 1 - x));
        return;
    }
    if (Kind >= KTEasing::CubicOut && Kind <= KTEasing::BounceOut) {
        const TCurve c = CurveOf(Kind);
        Percent = static_cast<float>(Out(c, x));
        PercentRev = MirrorEasing ? 1 - Percent : static_cast<float>(In(c, 1 - x));
        return;
    }
    Percent = X;
    PercentRev = 1 - X;
}
