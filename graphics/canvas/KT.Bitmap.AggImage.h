#pragma once
// A bitmap's pixels mapped as AGG's rendering buffer, the image object AGG's span generators and
// image filters read, until destruction, which unmaps them (the bitmap's facts are refreshed
// then). Takes no lock: callers that share the bitmap lock it.
#include "graphics/bitmap/KT.Bitmap.h"

#include <agg_rendering_buffer.h>

class TktBitmapAggImageMapping {
public:
    TktBitmapAggImageMapping(TktBitmap& Bitmap, TMapAccess Access);
    ~TktBitmapAggImageMapping();
    TktBitmapAggImageMapping(const TktBitmapAggImageMapping&) = delete;
    TktBitmapAggImageMapping& operator=(const TktBitmapAggImageMapping&) = delete;

    // Null when the bitmap has no pixels. A bottom-up mapping is attached at its lowest row with a
    // negative stride, so row 0 of the buffer is the picture's top either way.
    agg::rendering_buffer* Image() noexcept { return FMapped ? &FImage : nullptr; }
    TPixelFormat PixelFormat() const noexcept { return FData.PixelFormat(); }

private:
    TktBitmap& FBitmap;
    TktBitmapData FData;
    agg::rendering_buffer FImage;
    bool FMapped = false;
};
