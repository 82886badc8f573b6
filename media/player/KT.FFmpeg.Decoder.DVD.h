#pragma once
// Decoders of DVD sources: a disc opened at its "VIDEO_TS.IFO" with the disc's navigation, and a
// single VOB file read through its own input. No DVD navigation library is bound on this platform
// yet, so both answer nil for every name; the player's DVD paths work against any decoder that
// offers the DVD interfaces (KT.DVD.Types.h).
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"

class TktFFmpegDVDDecoder : public TktFFmpegFileStreamDecoder {
public:
    // Nil when the disc cannot be opened.
    static std::unique_ptr<TktFFmpegDVDDecoder> Open(std::u16string_view Path);

protected:
    TktFFmpegDVDDecoder() { FMediaType = TktFFmpegMediaType::fmtDVD; }
};

class TktFFmpegVOBDecoder : public TktFFmpegFileStreamDecoder {
public:
    // Nil when the file cannot be opened.
    static std::unique_ptr<TktFFmpegVOBDecoder> Open(std::u16string_view Path);
};
