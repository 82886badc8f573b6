#pragma once
// Colours of the user-interface framework ($AARRGGBB alpha colours) and of GDI ($00BBGGRR, with
// the special colours none and default) converted into one another with the special colours kept,
// colour blending and number interpolation.
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <cstdint>

using TColor = uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// A + Round((B - A) * T), halves to even; A + (B - A) * T.
int32_t InterpolateInt(int32_t A, int32_t B, double T);
float InterpolateSingle(float A, float B, float T) noexcept;

// clNone gives 0, clDefault gives 1, others opaque with the bytes reordered (the high byte and
// system colours are not looked at).
TAlphaColor ColorToAlphaColorEx(TColor Color) noexcept;
// 0 gives clNone, 1 gives clDefault, others drop the alpha and reorder the bytes.
TColor AlphaColorToColorEx(TAlphaColor Color) noexcept;

// Each channel c1 + ((Weight * (c2 - c1)) >> 8) with an arithmetic shift: Weight 0 is C1, 256 is C2.
TAlphaColor BlendAlphaColors(TAlphaColor C1, TAlphaColor C2, int32_t Weight) noexcept;
// T = 1 gives C1, T = 0 nearly C2.
TAlphaColor BlendAlphaColorsF(TAlphaColor C1, TAlphaColor C2, float T) noexcept;
TColor BlendColors(TColor C1, TColor C2, int32_t Weight) noexcept;
