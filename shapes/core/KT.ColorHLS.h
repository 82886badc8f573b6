#pragma once
// Integer RGB <-> HLS conversions on the scales HLSMAX = 240 (hue, lightness, saturation) and
// RGBMAX = 255. Every grey has hue 160 and saturation 0.
#include <cstdint>

void RGBToHLS(int32_t R, int32_t G, int32_t B, int32_t& H, int32_t& L, int32_t& S);
void HLSToRGB(int32_t H, int32_t L, int32_t S, int32_t& R, int32_t& G, int32_t& B);
// One channel of HLSToRGB; hue wraps once into 0..240. Rounded half to even.
double HueToRGB(double Base, double Peak, double Hue);
// 255 above 255, otherwise rounded half to even; no lower bound.
int32_t ClampColorComponent(double Value);
