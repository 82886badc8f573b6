#pragma once
// Any media file of the library as a still picture: still images loaded and turned upright by
// their EXIF orientation, videos and animated images by their poster frame. The result fits the
// given box (at most 1920 x 1080); every failure leaves a cleared bitmap of the box's size.
#include "media/player/KT.MediaDetail.h"

#include <cstdint>
#include <string_view>

// The EXIF orientation tag's values.
enum class TTiffOrientation : uint16_t {
    toUndefined,
    toTopLeft,
    toTopRight,
    toBottomRight,
    toBottomLeft,
    toLeftTop,
    toRightTop,
    toRightBottom,
    toLeftBottom
};

// Max sizes of 0 take the 1920 x 1080 cap; StartPos in 100-ns units, -1 automatic.
void BitmapFromMediaFile(std::u16string_view FileName, TktBitmap& Bitmap, int32_t MaxWidth, int32_t MaxHeight,
                         TktVideoAlphaChannelMode AlphaChannelMode, int64_t StartPos,
                         TktMediaDetailInfo* PMediaDetailInfo);
bool LoadOrientedImage(std::u16string_view FileName, TktBitmap& Bitmap);
// False without an orientation other than upright, or on any reading error.
bool ReadExifOrientation(std::u16string_view FileName, int32_t& Angle, bool& Flip);
