#pragma once
// The picture of a decoder or a capture device on its way to a texture, and the layouts a capture
// device's frame can have. Shared by the video renderer and the live devices.
#include "base/core/KT.GUID.h"
#include "base/core/KT.Geometry.h"

#include <cstdint>

// Ordinals are stored by the device settings.
enum class TktColorSpace : uint8_t {
    vfUnknown,
    vfI420,
    vfYV12,
    vfNV12,
    vfHDYC,
    vfUYVY,
    vfYUY2,
    vfYVYU,
    vfBGRX,
    vfRGBX,
    vfARGB,
    vfRGB24,
    vfY800,
    vfMJPG,
    vfH265,
    vfH264,
    vfV210,
    vfR210
};

struct TAVRational {
    int32_t num = 0;
    int32_t den = 0;
};

// A picture as FFmpeg holds it: 8 plane pointers and 8 signed line sizes; all zero means none.
struct TktAVPicture {
    uint8_t* data[8] = {};
    int32_t linesize[8] = {};
};

struct TktFPVRDecodeData {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t PixelFormat = -1; // an AVPixelFormat
    int32_t DisplayWidth = 0;
    int32_t DisplayHeight = 0;
    TAVRational SAR;
    TPointF Stretch;
    TktAVPicture Pict;
    int64_t pts = 0;
    int64_t pkt_duration = 0;
    bool DesiredFlip = false;
    bool Flip = false;
    TGUID MediaSubType;
    TktColorSpace ColorSpace = TktColorSpace::vfUnknown;
    const uint8_t* AlphaData = nullptr;
    int32_t AlphaSize = 0;
    bool UseCurrentPictData = false;

    void Init() { *this = TktFPVRDecodeData(); }
};
