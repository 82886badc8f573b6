/*
 * Turns the linear position X of a transition into its eased progress P and the reverse progress
 * PRev. EaseValue evaluates Curve once for P, then either subtracts from 1 or evaluates the
 * exchanged curve at 1 - X. As each out curve is its in curve turned by half a turn, both ways
 * agree but for rounding: cubic in at 0.25 gives 0.015625, and cubic out at 0.75 gives 0.984375.
 */
#include "render/core/KT.Easing.h"

#include <cmath>

namespace {

// Takes the back curves outside 0..1: type -2 falls to about -0.1 near t = 0.42.
constexpr float Overshoot = 1.70158f;

float BounceOut(float t) {
    // 2.75 squared, so that the first arc reaches 1 at t = 1 / 2.75.
    constexpr float k = 7.5625f;
    if (t < 1 / 2.75f)
        return k * t * t;
    if (t < 0.7352941176470588f)
        return k * (t - 1.5f / 2.75f) * (t - 1.5f / 2.75f) + 0.75f;
    if (t < 2.5f / 2.75f)
        return k * (t - 2.25f / 2.75f) * (t - 2.25f / 2.75f) + 0.9375f;
    return k * (t - 2.625f / 2.75f) * (t - 2.625f / 2.75f) + 0.984375f;
}

// The curve of Easing at t; In selects easing in for the curves that have both forms.
float Curve(int8_t Easing, float t) {
    const float u = t - 1;
    switch (Easing) {
    case -3:
        return 1 - BounceOut(1 - t);
    case -2:
        return t * t * ((Overshoot + 1) * t - Overshoot);
    case -1:
        return 1 - std::sqrt(1 - t * t);
    case 0:
        return t * t * t * t * t;
    case 1:
        return t * t * t;
    case 2:
        return t * t * (3 - 2 * t);
    case 3:
        return u * u * u + 1;
    case 4:
        return u * u * u * u * u + 1;
    case 5:
        return std::sqrt(1 - u * u);
    case 6:
        return u * u * ((Overshoot + 1) * u + Overshoot) + 1;
    case 7:
        return BounceOut(t);
    default:
        return t;
    }
}

// The same curve with easing in and out exchanged (smoothstep and linear have one form).
int8_t Exchanged(int8_t Easing) {
    // 4 - Easing mirrors the range about 2: -3 becomes 7 and 1 becomes 3.
    if (Easing >= -3 && Easing <= 7 && Easing != 2)
        return static_cast<int8_t>(4 - Easing);
    return Easing;
}

} // namespace

void EaseValue(int8_t Easing, bool Mirror, float X, float& P, float& PRev) {
    P = Curve(Easing, X);
    PRev = Mirror ? 1 - P : Curve(Exchanged(Easing), 1 - X);
}

std::u16string EasingCaption(int8_t Easing) {
    static constexpr const char16_t* Captions[] = {
        u"Bounce at start",      u"Pull back at start", u"Sharp finish",
        u"Strong ease at start", u"Ease at start",      u"Smooth",
        u"Ease at end",          u"Strong ease at end", u"Sharp start",
        u"Overshoot at end",     u"Bounce at end"};
    if (Easing < -3 || Easing > 7)
        return u"Smooth";
    return Captions[Easing + 3];
}
