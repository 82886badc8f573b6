/*
 * Builds the pixel buffer of a text mask: the constructor sizes it from the path bounds and pixel
 * format, fills it with one value and describes it by a view that points into the object's own
 * vector.
 */
#include "richtext/render/KT.AdvEditCachedBitmap.h"

namespace {
// Incremented before use, so IDs start at 1 and stay distinct when several threads build masks.
std::atomic<int64_t> GRowIDCounter{0};
} // namespace

bool IsEmptyRect(const TRect& R) noexcept {
    return R.Right <= R.Left || R.Bottom <= R.Top;
}

TCachedBitmap::TCachedBitmap(const TRect& PathBounds, TPixelFormat PixelFormat, uint8_t FillValue)
    : FRowID(++GRowIDCounter), FPathBounds(PathBounds) {
    TktBitmapData probe;
    probe.SetPixelFormat(PixelFormat);
    const int64_t w = IsEmptyRect(PathBounds) ? 0 : PathBounds.Width();
    const int64_t h = IsEmptyRect(PathBounds) ? 0 : PathBounds.Height();
    // Bytes per row. With b = 8100 the check below lets 100'000'000 / 8100 = 12345 rows through.
    const int64_t b = w * probe.BytesPerPixel;
    // Cutting rows would lose the bottom of the text without a word; the caller chooses instead.
    if (b > 0 && h > MaxCachedBitmapBytes / b)
        throw TraceRaise(EMaskTooLarge(u"Text mask is too large."));
    if (b * h >= 1)
        FData.assign(static_cast<size_t>(b * h), FillValue);
    FBitmapData =
        TktBitmapData(FData.empty() ? nullptr : FData.data(), static_cast<int32_t>(b),
                      static_cast<int32_t>(w), static_cast<int32_t>(FData.empty() ? 0 : h), PixelFormat);
}

bool TCachedBitmap::GetIsEmpty() const {
    return IsEmptyRect(FPathBounds);
}

PaeCachedBitmap NewCachedBitmapMask8(const TRect& PathBounds, uint8_t FillValue) {
    return std::make_shared<TCachedBitmap>(PathBounds, TPixelFormat::L, FillValue);
}
