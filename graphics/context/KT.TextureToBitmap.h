#pragma once
// A texture's pixels into a bitmap, read in the texture's own format and converted (or
// recombined, for pictures that carry their alpha in a second half) into the bitmap.
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/context/KT.Context.h"

// False when the texture cannot be locked.
bool TextureToBitmap(const std::shared_ptr<IktTexture>& Texture, TktBitmap& Bitmap,
                     TktVideoAlphaChannelMode AlphaMode, bool AlphaPacked);
