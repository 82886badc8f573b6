#pragma once
// Placing and combining 8-bit coverage masks, and painting a colour through a mask into 32-bit
// pixels. Views only: nothing is allocated and no lock is taken.
#include "base/core/KT.Geometry.h"
#include "graphics/bitmap/KT.BitmapTypes.h"
#include "graphics/bitmap/KT.Colors.h"

#include <cstdint>

// Fits a W x H block of Source placed at (X, Y) of Dest into both; W or H at or below 0 after
// the call means no overlap. W and H start as the source's size.
void ClipBlendRect(const TktBitmapData& Dest, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                   const TktBitmapData& Source, int32_t& SrcX, int32_t& SrcY);

enum class TMaskBlendMode : uint8_t { Union = 0, Subtract = 1, Intersect = 2 };

// Union: max; subtract: min(d, 255 - s); intersect: min, and every destination byte outside the
// overlap becomes 0.
void BlendMask8(const TktBitmapData& Source, const TktBitmapData& Dest, int32_t X, int32_t Y,
                TMaskBlendMode Mode);
// Union of the source scaled by ((Alpha + 1) x s) >> 8.
void BlendMask8Scaled(const TktBitmapData& Source, const TktBitmapData& Dest, int32_t X, int32_t Y,
                      uint8_t Alpha);
// Paints Color ($00BBGGRR) through Mask into an RGBA or BGRA destination. ClipKind 1 leaves the
// mask columns and rows in ClipRect out, 2 paints only inside it, 0 paints everywhere.
void BlendMask8ToColor32(const TktBitmapData& Mask, const TktBitmapData& Dest, int32_t X, int32_t Y,
                         TColor Color, uint8_t Opacity, const TRect& ClipRect, int32_t ClipKind);
