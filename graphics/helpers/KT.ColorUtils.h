#pragma once
// Colour blending and number interpolation (the conversions between platform and alpha colours
// are in graphics/bitmap/KT.Colors.h).
#include "graphics/bitmap/KT.Colors.h"

#include <cstdint>

// A + Round((B - A) * T), halves to even; A + (B - A) * T.
int32_t InterpolateInt(int32_t A, int32_t B, double T);
float InterpolateSingle(float A, float B, float T) noexcept;

// Each channel c1 + ((Weight * (c2 - c1)) >> 8) with an arithmetic shift: Weight 0 is C1, 256 is C2.
TAlphaColor BlendAlphaColors(TAlphaColor C1, TAlphaColor C2, int32_t Weight) noexcept;
// T = 1 gives C1, T = 0 nearly C2.
TAlphaColor BlendAlphaColorsF(TAlphaColor C1, TAlphaColor C2, float T) noexcept;
TColor BlendColors(TColor C1, TColor C2, int32_t Weight) noexcept;
