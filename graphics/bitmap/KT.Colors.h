#pragma once
// Platform colours ($00BBGGRR, with the special colours none and default) and alpha colours
// ($AARRGGBB) converted into one another with the special colours kept.
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <cstdint>

using TColor = int32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// clNone gives 0, clDefault gives 1, others opaque with the bytes reordered (the high byte and
// system colours are not looked at).
TAlphaColor ColorToAlphaColorEx(TColor Color) noexcept;
// 0 gives clNone, 1 gives clDefault, others drop the alpha and reorder the bytes.
TColor AlphaColorToColorEx(TAlphaColor Color) noexcept;
