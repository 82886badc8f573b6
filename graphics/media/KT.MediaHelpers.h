#pragma once
// Small helpers of the media player and the library: FFmpeg packet and frame wrappers, codec
// tests, time snapping and formatting, stream durations, and file-extension lists by media kind.
// Times are microseconds; NoTime is FFmpeg's value for an unknown time.
#include "base/core/KT.Numbers.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct AVPacket;
struct AVFrame;
struct AVStream;

inline constexpr int64_t NoTime = INT64_MIN;

namespace KTMediaExt {
inline constexpr std::array<std::u16string_view, 20> Video{
    u".mp4", u".m4v", u".mv4",  u".wmv", u".mov", u".qt",   u".mqv", u".avi", u".mpeg", u".mpg",
    u".mp2", u".m2v", u".m2ts", u".gif", u".flv", u".webm", u".mkv", u".ogv", u".3gp",  u".3g2"};
inline constexpr std::array<std::u16string_view, 7> Image{u".bmp", u".jpg", u".jpeg", u".png",
                                                          u".tif", u".gif", u".ico"};
inline constexpr std::array<std::u16string_view, 2> AnimatedImage{u".gif", u".png"};
inline constexpr std::array<std::u16string_view, 10> Audio{u".mp3", u".m4a",  u".wav", u".wma", u".aac",
                                                           u".mid", u".midi", u".rmi", u".ogg", u".m2a"};
inline constexpr std::array<std::u16string_view, 6> PowerPoint{u".ppt",  u".pps",  u".pptx",
                                                               u".pptm", u".ppsx", u".ppsm"};
inline constexpr std::array<std::u16string_view, 1> PresentationArchive{u".crpx"};
inline constexpr std::array<std::u16string_view, 1> ThemeArchive{u".crtx"};
inline constexpr std::array<std::u16string_view, 2> Midi{u".midi", u".mid"};
} // namespace KTMediaExt

// The name's extension (from its last dot) is one of the list's, letter case ignored.
bool HasExtensionIn(std::span<const std::u16string_view> List, std::u16string_view FileName);
bool IsAudioFileExt(std::u16string_view FileName);
bool IsImageFileExt(std::u16string_view FileName);
bool IsAnimatedImageFileExt(std::u16string_view FileName);
bool IsMidiFileExt(std::u16string_view FileName);

// Codec ids are AVCodecID values.
bool IsAnimatedImageCodec(int32_t CodecId) noexcept;
bool IsWMVCodec(int32_t CodecId) noexcept;
bool IsNonH264Codec(int32_t CodecId) noexcept;

AVPacket* PacketAlloc();
AVPacket* PacketClone(const AVPacket* Packet);
void PacketUnref(AVPacket* Packet);
void PacketFree(AVPacket*& Packet);
// Allocates only into a null variable.
void FrameAlloc(AVFrame*& Frame);
void FrameFree(AVFrame*& Frame);

// Time on a frame boundary stays; otherwise the frame number rounded in Mode, back to
// microseconds rounded to nearest.
int64_t SnapTimeToFrame(int64_t Time, double FrameRate, TRoundingMode RoundingMode);
// "m:ss", or "h:mm:ss" from one hour.
std::u16string FormatDurationUs(int64_t Time);
// NoTime for a null stream or one of unknown duration.
int64_t StreamDurationUS(const AVStream* Stream);
int64_t StreamDurationUSOrZero(const AVStream* Stream);
