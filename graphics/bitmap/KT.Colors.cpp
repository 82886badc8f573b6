#include "graphics/bitmap/KT.Colors.h"

TAlphaColor ColorToAlphaColorEx(TColor Color) noexcept {
    if (Color == clNone)
        return 0;
    if (Color == clDefault)
        return 1;
    const auto C = static_cast<uint32_t>(Color);
    return 0xFF000000u | (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF);
}

TColor AlphaColorToColorEx(TAlphaColor Color) noexcept {
    if (Color == 0)
        return clNone;
    if (Color == 1)
        return clDefault;
    return static_cast<TColor>((Color & 0xFF) << 16 | (Color & 0xFF00) | (Color >> 16 & 0xFF));
}
