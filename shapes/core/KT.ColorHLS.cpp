/*
 * Converts colours both ways between RGB on 0..255 and hue, lightness and saturation on 0..240.
 * RGBToHLS mostly truncates after adding half the divisor, while the way back rounds half to even
 * in HueToRGB and ClampColorComponent. Both ends are whole numbers, so a colour can come back
 * slightly changed from a round trip.
 */
#include "shapes/core/KT.ColorHLS.h"

#include "base/core/KT.Numbers.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double HLSMAX = 240;
constexpr double RGBMAX = 255;
} // namespace

void RGBToHLS(int32_t R, int32_t G, int32_t B, int32_t& H, int32_t& L, int32_t& S) {
    const double cMax = std::max({R, G, B});
    const double cMin = std::min({R, G, B});
    L = static_cast<int32_t>(std::trunc(((cMax + cMin) * HLSMAX + RGBMAX) / (2 * RGBMAX)));
    // Greys must return here, since d would be 0 and part divides by it.
    if (cMax == cMin) {
        S = 0;
        H = 160;
        return;
    }
    const double d = cMax - cMin;
    if (L <= HLSMAX / 2)
        S = static_cast<int32_t>(std::trunc((d * HLSMAX + (cMax + cMin) / 2) / (cMax + cMin)));
    else
        S = static_cast<int32_t>(
            std::trunc((d * HLSMAX + (2 * RGBMAX - cMax - cMin) / 2) / (2 * RGBMAX - cMax - cMin)));
    // Pure red (255, 0, 0) has L = trunc(61455 / 510) = 120 and S = 240; its parts are 0, 40 and
    // 40, so H = 40 - 40 = 0.
    const auto part = [&](double C) { return std::trunc(((cMax - C) * (HLSMAX / 6) + d / 2) / d); };
    const double rd = part(R), gd = part(G), bd = part(B);
    double h;
    if (R == cMax)
        h = bd - gd;
    else if (G == cMax)
        h = rd + HLSMAX / 3 - bd;
    else
        h = gd + 2 * HLSMAX / 3 - rd;
    // A red leaning to blue lands here: (255, 0, 128) gives 20 - 40 = -20, which wraps to 220.
    if (h < 0)
        h += HLSMAX;
    if (h > HLSMAX)
        h -= HLSMAX;
    H = RoundEven(h);
}

double HueToRGB(double Base, double Peak, double Hue) {
    if (Hue < 0)
        Hue += HLSMAX;
    if (Hue > HLSMAX)
        Hue -= HLSMAX;
    double v;
    if (Hue < HLSMAX / 6)
        v = Base + ((Peak - Base) * Hue + HLSMAX / 12) / (HLSMAX / 6);
    else if (Hue < HLSMAX / 2)
        v = Peak;
    else if (Hue < HLSMAX * 2 / 3)
        v = Base + ((Peak - Base) * (HLSMAX * 2 / 3 - Hue) + HLSMAX / 12) / (HLSMAX / 6);
    else
        v = Base;
    return RoundEven(v);
}

int32_t ClampColorComponent(double Value) {
    return Value > RGBMAX ? 255 : RoundEven(Value);
}

void HLSToRGB(int32_t H, int32_t L, int32_t S, int32_t& R, int32_t& G, int32_t& B) {
    if (S == 0) {
        R = G = B = ClampColorComponent(L * RGBMAX / HLSMAX);
        return;
    }
    const double peak = L <= HLSMAX / 2 ? (L * (S + HLSMAX) + HLSMAX / 2) / HLSMAX
                                        : L + S - (static_cast<double>(L) * S + HLSMAX / 2) / HLSMAX;
    // For H 0, L 120, S 240 the peak is 240.5 and the base -0.5, and the channels come out as 255,
    // 0, 0.
    const double base = 2.0 * L - peak;
    const auto channel = [&](double Hue) {
        return ClampColorComponent((HueToRGB(base, peak, Hue) * RGBMAX + HLSMAX / 2) / HLSMAX);
    };
    R = channel(H + HLSMAX / 3);
    G = channel(H);
    B = channel(H - HLSMAX / 3);
}
