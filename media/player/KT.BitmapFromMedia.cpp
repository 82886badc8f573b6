/*
 * Picks a way to decode by file extension: plain stills go through LoadOrientedImage, while
 * animated images, videos and stills that failed to load go to MediaDetailFromVideo. The picture's
 * full size is noted in the detail record before the bitmap is scaled to the box.
 */
#include "media/player/KT.BitmapFromMedia.h"

#include "base/core/KT.Utf8.h"
#include "graphics/media/KT.MediaHelpers.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {
constexpr int32_t CapWidth = 1920;
constexpr int32_t CapHeight = 1080;

std::u16string LowerExt(std::u16string_view Name) {
    const size_t Dot = Name.find_last_of(u'.');
    if (Dot == std::u16string_view::npos)
        return {};
    std::u16string E(Name.substr(Dot));
    // Lowers ASCII letters only, which is enough for comparing with fixed extensions; the dot
    // stays, so "a.JPG" gives ".jpg".
    for (char16_t& C : E)
        if (C >= u'A' && C <= u'Z')
            C = static_cast<char16_t>(C + 32);
    return E;
}

bool Exists(std::u16string_view Name) {
    std::error_code Ec;
    // With an error code, a path that cannot be examined counts as missing instead of throwing.
    return !Name.empty() && std::filesystem::exists(std::filesystem::path(KTStr::ToUTF8(Name)), Ec);
}

void ClearTo(TktBitmap& Bitmap, int32_t W, int32_t H) {
    Bitmap.SetSize(W, H);
    Bitmap.Clear(TAlphaColor(0));
}
} // namespace

// Angle and Flip are meant to be applied in that order, rotation first and then a horizontal
// mirror.
bool ReadExifOrientation(std::u16string_view FileName, int32_t& Angle, bool& Flip) {
    Angle = 0;
    Flip = false;
    std::unique_ptr<ExifData, void (*)(ExifData*)> Data(
        exif_data_new_from_file(KTStr::ToUTF8(FileName).c_str()), [](ExifData* D) {
            if (D)
                exif_data_unref(D);
        });
    if (!Data)
        return false;
    ExifEntry* E = exif_data_get_entry(Data.get(), EXIF_TAG_ORIENTATION);
    // exif_get_short reads two bytes in the file's own byte order, so the entry must hold at least
    // one short.
    if (!E || E->format != EXIF_FORMAT_SHORT || E->components < 1)
        return false;
    using enum TTiffOrientation;
    switch (static_cast<TTiffOrientation>(exif_get_short(E->data, exif_data_get_byte_order(Data.get())))) {
    case toTopRight:
        Flip = true;
        return true;
    case toBottomRight:
        Angle = 180;
        return true;
    case toBottomLeft:
        // A half turn followed by a horizontal mirror equals a vertical mirror.
        Angle = 180, Flip = true;
        return true;
    case toLeftTop:
        Angle = 90, Flip = true;
        return true;
    case toRightTop:
        Angle = 90;
        return true;
    case toRightBottom:
        Angle = -90, Flip = true;
        return true;
    case toLeftBottom:
        Angle = -90;
        return true;
    default:
        return false;
    }
}

bool LoadOrientedImage(std::u16string_view FileName, TktBitmap& Bitmap) {
    try {
        if (!Bitmap.LoadFromFile(FileName))
            return false;
    } catch (...) {
        return false;
    }
    const std::u16string Ext = LowerExt(FileName);
    int32_t Angle = 0;
    bool Flip = false;
    if ((Ext == u".jpg" || Ext == u".jpeg") && ReadExifOrientation(FileName, Angle, Flip)) {
        // Swapping the two steps would mirror quarter-turned pictures along the wrong axis.
        if (Angle != 0)
            Bitmap.Rotate(Angle);
        if (Flip)
            Bitmap.FlipHorizontal();
    }
    return true;
}

void BitmapFromMediaFile(std::u16string_view FileName, TktBitmap& Bitmap, int32_t MaxWidth, int32_t MaxHeight,
                         TktVideoAlphaChannelMode AlphaChannelMode, int64_t StartPos,
                         TktMediaDetailInfo* PMediaDetailInfo) {
    // Cleared first, so that the early returns leave no stale details.
    if (PMediaDetailInfo)
        *PMediaDetailInfo = {};
    // Negative sizes become 0 and larger ones the cap: 5000 gives 1920.
    MaxWidth = std::clamp(MaxWidth, 0, CapWidth);
    MaxHeight = std::clamp(MaxHeight, 0, CapHeight);
    // Shortcut targets: Linux has no shell links; a symbolic link opens as its target already.
    if (!Exists(FileName)) {
        ClearTo(Bitmap, MaxWidth, MaxHeight);
        return;
    }
    bool Ok = false;
    if (IsImageFileExt(FileName) && !IsAnimatedImageFileExt(FileName))
        Ok = LoadOrientedImage(FileName, Bitmap);
    if (!Ok)
        Ok = MediaDetailFromVideo(FileName, StartPos, &Bitmap, AlphaChannelMode, PMediaDetailInfo);
    if (!Ok) {
        ClearTo(Bitmap, MaxWidth, MaxHeight);
        return;
    }
    if (PMediaDetailInfo) {
        // Taken from the bitmap, so stills get a size too. The alpha modes pack two pictures into
        // one frame, so only half counts: 1920 x 2160 top to bottom is reported as 1920 x 1080.
        PMediaDetailInfo->Width = Bitmap.Width();
        PMediaDetailInfo->Height = Bitmap.Height();
        if (AlphaChannelMode == TktVideoAlphaChannelMode::acmTopToBottom)
            PMediaDetailInfo->Height /= 2;
        else if (AlphaChannelMode == TktVideoAlphaChannelMode::acmSideBySide)
            PMediaDetailInfo->Width /= 2;
    }
    // With no box given, a picture within the cap keeps its size: 800 x 600 stays, 3840 x 2160
    // shrinks to 1920 x 1080.
    if (MaxWidth != 0 || MaxHeight != 0)
        Bitmap.ResizeMaintainScale(MaxWidth, MaxHeight);
    else if (Bitmap.Width() > CapWidth || Bitmap.Height() > CapHeight)
        Bitmap.ResizeMaintainScale(CapWidth, CapHeight);
}
