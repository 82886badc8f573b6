#pragma once
// Eased progress of slide transitions: Robert Penner's curves (start 0, change 1, duration 1) in
// their in and out forms. The kinds are stored as integers in transition styles, so their values
// are fixed; an unknown kind is linear.
#include <cstdint>

using TktEasing = int8_t;

namespace KTEasing {
inline constexpr TktEasing BounceIn = -3, BackIn = -2, CircIn = -1, QuintIn = 0, CubicIn = 1, Smooth = 2,
                           CubicOut = 3, QuintOut = 4, CircOut = 5, BackOut = 6, BounceOut = 7;
// The caption the options show for a kind (empty for an unknown one).
const char16_t* Caption(TktEasing Kind) noexcept;
} // namespace KTEasing

// The animation interpolations the curves are: Penner's equations with start 0, change 1 and
// duration 1, in their in or out form. InterpolateBack's overshoot 0 selects s = 1.70158.
enum class TAnimationType : uint8_t { In, Out };
double InterpolateCubic(double T, TAnimationType Type);
double InterpolateQuint(double T, TAnimationType Type);
double InterpolateCirc(double T, TAnimationType Type);
double InterpolateBack(double T, TAnimationType Type, double Overshoot = 0);
double InterpolateBounce(double T, TAnimationType Type);

// Percent runs from 0 to 1 as X does; PercentRev from 1 to 0. With MirrorEasing PercentRev is
// 1 - Percent, else the opposite curve at 1 - X. Values are not clamped: back curves overshoot.
void EaseValue(TktEasing Kind, bool MirrorEasing, float X, float& Percent, float& PercentRev);
