#include "media/player/KT.FFmpeg.Decoder.h"

#include "base/core/KT.Str.h"
#include "media/player/KT.FFmpeg.Decoder.DVD.h"
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"

#include <mutex>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

namespace {
// Installed in place of the DVD and VOB decoders by tests; guarded since they swap them.
std::mutex GFactoryLock;
TktDVDDecoderFactory GDVDFactory;
TktDVDDecoderFactory GVOBFactory;

std::u16string LowerExtension(std::u16string_view Name) {
    const size_t Dot = Name.find_last_of(u'.');
    const size_t Slash = Name.find_last_of(u'/');
    if (Dot == std::u16string_view::npos || (Slash != std::u16string_view::npos && Slash > Dot))
        return {};
    std::u16string Ext(Name.substr(Dot));
    for (char16_t& C : Ext)
        if (C >= u'A' && C <= u'Z')
            C = static_cast<char16_t>(C - u'A' + u'a');
    return Ext;
}
} // namespace

TktFFmpegDecoder::TktFFmpegDecoder() : FWantStillTimeoutEvent(TktEventObj::Create(false)) {}

void TktFFmpegDecoder::SetDVDDecoderFactory(TktDVDDecoderFactory DVD, TktDVDDecoderFactory VOB) {
    std::lock_guard Guard(GFactoryLock);
    GDVDFactory = std::move(DVD);
    GVOBFactory = std::move(VOB);
}

std::unique_ptr<TktFFmpegDecoder> TktFFmpegDecoder::Open(std::u16string_view Value) {
    const std::u16string Ext = LowerExtension(Value);
    if (Ext == u".ifo" || Ext == u".vob") {
        TktDVDDecoderFactory Factory;
        {
            std::lock_guard Guard(GFactoryLock);
            Factory = Ext == u".ifo" ? GDVDFactory : GVOBFactory;
        }
        if (Factory)
            return Factory(Value);
        if (Ext == u".ifo")
            return TktFFmpegDVDDecoder::Open(Value);
        return TktFFmpegVOBDecoder::Open(Value);
    }
    return TktFFmpegFileStreamDecoder::Open(Value);
}

bool TktFFmpegDecoder::DoSeekFile(int64_t, bool) {
    return false;
}

int32_t TktFFmpegDecoder::DoReadFrame(AVPacket*) {
    return AVERROR_EOF;
}

int64_t TktFFmpegDecoder::DoGetDuration() {
    return AV_NOPTS_VALUE;
}
