#pragma once
// Decoded video pictures into bitmaps: any FFmpeg pixel format through the software scaler, and
// pictures that carry their alpha in a second half (below or to the right) recombined into
// premultiplied BGRA.
#include "graphics/bitmap/KT.Bitmap.h"

#include <cstdint>

// A decoded picture as FFmpeg holds it: plane pointers and signed line sizes.
struct TktFrameData {
    const uint8_t* Data[8] = {};
    int32_t LineSize[8] = {};
};

// The bitmap sized Width x Height receives the picture converted from SrcFormat (an AVPixelFormat)
// with the bicubic-bilinear filter; with Premultiply the result is premultiplied. A format or size
// the scaler refuses leaves the bitmap as it was.
void FrameToBitmap(const TktFrameData& Frame, int32_t SrcFormat, TktBitmap& Bitmap, int32_t Width,
                   int32_t Height, bool Premultiply);
// Colour and alpha as two halves of a picture of B, G, R ordered pixels of SrcBytesPerPixel (4 or
// 3) bytes: the alpha is the red byte of the matching pixel in the other half (of the pixel itself
// with acmAuto). The bitmap becomes the premultiplied BGRA picture of one half.
void AlphaPackedToBitmap(const TktFrameData& Frame, int32_t SrcBytesPerPixel, TktBitmap& Bitmap,
                         int32_t Width, int32_t Height, TktVideoAlphaChannelMode Mode);
// FrameToBitmap unless AlphaPacked with a mode that packs alpha; BGRA and BGR24 pictures are
// recombined directly, others converted to BGRA first.
void ConvertFrameToBitmap(const TktFrameData& Frame, int32_t SrcFormat, TktBitmap& Bitmap, int32_t Width,
                          int32_t Height, TktVideoAlphaChannelMode AlphaMode, bool AlphaPacked,
                          bool Premultiply);
// Source's pixels recombined into Dest as ConvertFrameToBitmap does for alpha-packed pictures.
void CopyPixelsTo(TktBitmap& Source, TktBitmap& Dest, TktVideoAlphaChannelMode AlphaMode);
