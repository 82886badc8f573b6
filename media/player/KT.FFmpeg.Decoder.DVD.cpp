/*
 * Opens no disc and no VOB file: both calls answer nil at once.
 */
#include "media/player/KT.FFmpeg.Decoder.DVD.h"

std::unique_ptr<TktFFmpegDVDDecoder> TktFFmpegDVDDecoder::Open(std::u16string_view) {
    return nullptr;
}

std::unique_ptr<TktFFmpegVOBDecoder> TktFFmpegVOBDecoder::Open(std::u16string_view) {
    return nullptr;
}
