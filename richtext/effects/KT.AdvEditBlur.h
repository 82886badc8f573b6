#pragma once
// StackBlurMask8: blurs an 8-bit coverage mask in place with the Stack Blur algorithm (a
// triangle kernel of radius r, edges repeating the outermost pixel): one horizontal and one
// vertical pass, integer arithmetic, a work stack of 2r + 1 bytes, cost independent of r.
// The text renderer softens shadow masks with it.
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <cstdint>

// Radii above 254 blur as 254. A radius of 0 or less, a mask that is not one byte per pixel, or an
// empty mask is left as it is.
void StackBlurMask8(TktBitmapData& Mask, int32_t Radius);

// The multiplier and shift of radius R (0..254): (weighted sum x multiplier) >> shift divides by
// the kernel's total weight (R + 1)^2.
uint32_t StackBlurMultiplier(int32_t R);
uint32_t StackBlurShift(int32_t R);
