#include "graphics/media/KT.MediaHelpers.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Str.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>

bool HasExtensionIn(std::span<const std::u16string_view> List, std::u16string_view FileName) {
    const size_t Dot = FileName.find_last_of(u'.');
    if (Dot == std::u16string_view::npos)
        return false;
    const std::u16string_view Ext = FileName.substr(Dot);
    return std::any_of(List.begin(), List.end(),
                       [&](std::u16string_view E) { return KTStr::Same(E, Ext, TStrFold::Ascii); });
}

bool IsAudioFileExt(std::u16string_view FileName) {
    return HasExtensionIn(KTMediaExt::Audio, FileName);
}

bool IsImageFileExt(std::u16string_view FileName) {
    return HasExtensionIn(KTMediaExt::Image, FileName);
}

bool IsAnimatedImageFileExt(std::u16string_view FileName) {
    return HasExtensionIn(KTMediaExt::AnimatedImage, FileName);
}

bool IsMidiFileExt(std::u16string_view FileName) {
    return HasExtensionIn(KTMediaExt::Midi, FileName);
}

bool IsAnimatedImageCodec(int32_t CodecId) noexcept {
    return CodecId == AV_CODEC_ID_GIF || CodecId == AV_CODEC_ID_APNG;
}

bool IsWMVCodec(int32_t CodecId) noexcept {
    return CodecId == AV_CODEC_ID_WMV1 || CodecId == AV_CODEC_ID_WMV2 || CodecId == AV_CODEC_ID_WMV3;
}

bool IsNonH264Codec(int32_t CodecId) noexcept {
    return CodecId != AV_CODEC_ID_H264;
}

AVPacket* PacketAlloc() {
    return av_packet_alloc();
}

AVPacket* PacketClone(const AVPacket* Packet) {
    return av_packet_clone(Packet);
}

void PacketUnref(AVPacket* Packet) {
    if (Packet != nullptr)
        av_packet_unref(Packet);
}

void PacketFree(AVPacket*& Packet) {
    if (Packet != nullptr)
        av_packet_free(&Packet);
}

void FrameAlloc(AVFrame*& Frame) {
    if (Frame == nullptr)
        Frame = av_frame_alloc();
}

void FrameFree(AVFrame*& Frame) {
    if (Frame != nullptr)
        av_frame_free(&Frame);
    Frame = nullptr;
}

int64_t SnapTimeToFrame(int64_t Time, double FrameRate, TRoundingMode RoundingMode) {
    const double D = 1000000.0 / FrameRate;
    const double Frames = static_cast<double>(Time) / D;
    if (RoundWithMode(RoundWithMode(Frames, TRoundingMode::rmNearest) * D, TRoundingMode::rmNearest) == Time)
        return Time;
    return RoundWithMode(static_cast<double>(RoundWithMode(Frames, RoundingMode)) * D,
                         TRoundingMode::rmNearest);
}

std::u16string FormatDurationUs(int64_t Time) {
    const int64_t S = Time / 1000000;
    const int64_t Seconds = S - (Time / 60000000) * 60;
    const int64_t Minutes = (S - Seconds) / 60 - ((S - Seconds) / 3600) * 60;
    const int64_t Hours = (S - Minutes * 60 - Seconds) / 3600;
    if (Hours <= 0)
        return Format(u"%d:%.2d", {Minutes, Seconds});
    return Format(u"%d:%.2d:%.2d", {Hours, Minutes, Seconds});
}

int64_t StreamDurationUS(const AVStream* Stream) {
    if (Stream == nullptr || Stream->duration == AV_NOPTS_VALUE)
        return NoTime;
    const double Us =
        static_cast<double>(Stream->duration) * Stream->time_base.num / Stream->time_base.den * 1000000;
    return static_cast<int64_t>(std::nearbyint(Us));
}

int64_t StreamDurationUSOrZero(const AVStream* Stream) {
    const int64_t D = StreamDurationUS(Stream);
    return D == NoTime ? 0 : D;
}
