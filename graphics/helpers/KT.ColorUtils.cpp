#include "graphics/helpers/KT.ColorUtils.h"

#include <cmath>

int32_t InterpolateInt(int32_t A, int32_t B, double T) {
    return A + static_cast<int32_t>(std::nearbyint((static_cast<double>(B) - A) * T));
}

float InterpolateSingle(float A, float B, float T) noexcept {
    return A + (B - A) * T;
}

TAlphaColor BlendAlphaColors(TAlphaColor C1, TAlphaColor C2, int32_t Weight) noexcept {
    TAlphaColor Result = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        const int32_t A = static_cast<int32_t>(C1 >> Shift & 0xFF),
                      B = static_cast<int32_t>(C2 >> Shift & 0xFF);
        const int32_t Channel = (A + ((Weight * (B - A)) >> 8)) & 0xFF;
        Result |= static_cast<TAlphaColor>(Channel) << Shift;
    }
    return Result;
}

TAlphaColor BlendAlphaColorsF(TAlphaColor C1, TAlphaColor C2, float T) noexcept {
    return BlendAlphaColors(C1, C2, 255 - static_cast<int32_t>(std::trunc(T * 255)));
}

TColor BlendColors(TColor C1, TColor C2, int32_t Weight) noexcept {
    return AlphaColorToColorEx(BlendAlphaColors(ColorToAlphaColorEx(C1), ColorToAlphaColorEx(C2), Weight));
}
