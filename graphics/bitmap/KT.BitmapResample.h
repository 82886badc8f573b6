#pragma once
// The FFmpeg pixel format of each bitmap pixel format, for the software scaler.
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <cstdint>

// An AVPixelFormat value: RGB24, RGBA, BGRA, RGB565LE, GRAY8 (L and A), YA8, else BGR24.
int32_t AVPixelFormatOfTexture(TPixelFormat Format) noexcept;
// The SWS_ filter flags of a quality: point, fast bilinear, bicubic-bilinear.
int32_t ScalerFlags(TktResampleQuality Quality) noexcept;
