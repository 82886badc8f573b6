#include "graphics/canvas/KT.Bitmap.AggImage.h"

TktBitmapAggImageMapping::TktBitmapAggImageMapping(TktBitmap& Bitmap, TMapAccess Access) : FBitmap(Bitmap) {
    if (!FBitmap.Map(Access, FData))
        return;
    FMapped = true;
    uint8_t* Lowest =
        FData.Pitch < 0 ? FData.Data + static_cast<ptrdiff_t>(FData.Pitch) * (FData.Height - 1) : FData.Data;
    FImage.attach(Lowest, static_cast<unsigned>(FData.Width), static_cast<unsigned>(FData.Height), FData.Pitch);
}

TktBitmapAggImageMapping::~TktBitmapAggImageMapping() {
    if (FMapped)
        FBitmap.Unmap(FData);
}
