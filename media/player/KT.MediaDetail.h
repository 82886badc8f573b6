#pragma once
// The details of a media file (picture size, duration, stream counts and codecs) and its poster
// frame: one picture near a chosen or automatic position, skipping flat (black, white or one
// colour) pictures by their luminance coverage. The media is opened by a player of its own for
// information only and decoded on the caller's thread. Positions and durations are 100-ns units.
#include "graphics/bitmap/KT.Bitmap.h"

#include <cstdint>
#include <string>

struct TktMediaDetailInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    int64_t Duration = 0;
    int32_t vStreamCount = 0;
    int32_t aStreamCount = 0;
    int32_t vStreamType = 0;
    int32_t aStreamType = 0;
    int32_t aStreamProfile = 0;

    friend bool operator==(const TktMediaDetailInfo&, const TktMediaDetailInfo&) = default;
};

struct TktMediaDetailInput {
    std::u16string FileName;
    int64_t StartPos = -1;
    TktBitmap* Bitmap = nullptr;
    TktVideoAlphaChannelMode AlphaChannelMode = TktVideoAlphaChannelMode::acmAuto;
    TktMediaDetailInfo* PMediaDetailInfo = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
};

class TktFFmpegPlayer;

// True when the details were read and, with a bitmap, a frame was picked without an error.
bool MediaDetailFromVideo(std::u16string_view FileName, int64_t StartPos, TktBitmap* Bitmap,
                          TktVideoAlphaChannelMode AlphaChannelMode, TktMediaDetailInfo* PMediaDetailInfo);
bool ReadVideoDetails(TktMediaDetailInput& Input);
bool PickPosterFrame(TktMediaDetailInput& Input, TktFFmpegPlayer& Player);
// The visible size: half the height (top-to-bottom alpha) or width (side by side).
void SetDetailSize(TktMediaDetailInput& Input);
// Where the automatic poster search starts for a duration: the middle from 8 s on, else 8 s
// before the end, never before 0.
int64_t PosterStartPos(int64_t StartPos, int64_t Duration);
