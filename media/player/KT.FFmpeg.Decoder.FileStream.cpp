/*
 * Opens a local media file with FFmpeg and serves its streams, packets, duration and seeks. The
 * name becomes an absolute file URL, and during the open a guard in the context's opaque pointer
 * admits just that URL. The streams are then counted and the file is classed as audio or not.
 * Reading and seeking work on the same format context and share FFirstPacket, which tells whether
 * the file still stands at its start.
 */
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"

#include "base/core/KT.Log.h"
#include "base/core/KT.Utf8.h"
#include "base/threading/KT.Async.h"
#include "graphics/media/KT.MediaHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

namespace {
// The URL of the opened file, held by the format context's opaque pointer: nested opens of any
// other resource (concat lists, playlists, references inside a container) are refused.
struct TOpenGuard {
    std::string URL;
};

// avformat_open_input fetches the main file through this callback too, so an equal URL has to
// pass. Once OpenMedia has cleared the opaque pointer, Guard is null and each later open answers
// EPERM.
int GuardedIOOpen(AVFormatContext* S, AVIOContext** PB, const char* URL, int Flags, AVDictionary** Options) {
    auto* Guard = static_cast<const TOpenGuard*>(S->opaque);
    if (!Guard || !URL || Guard->URL != URL || (Flags & AVIO_FLAG_WRITE))
        return AVERROR(EPERM);
    AVDictionary* Opts = nullptr;
    if (Options)
        av_dict_copy(&Opts, *Options, 0);
    av_dict_set(&Opts, "protocol_whitelist", "file", 0);
    const int R = avio_open2(PB, URL, Flags, &S->interrupt_callback, &Opts);
    av_dict_free(&Opts);
    return R;
}

// Every demuxer but those that open further sources of their own (lists, playlists, manifests,
// session descriptions): those make new contexts that our open guard does not reach.
std::string SafeDemuxers() {
    static constexpr std::string_view Refused[] = {"concat", "hls",  "dash", "imf",
                                                   "sdp",    "rtsp", "rtp",  "srtp"};
    std::string List;
    void* It = nullptr;
    while (const AVInputFormat* F = av_demuxer_iterate(&It)) {
        const std::string_view Name = F->name;
        if (std::find(std::begin(Refused), std::end(Refused), Name) != std::end(Refused))
            continue;
        if (!List.empty())
            List += ',';
        // A name may itself be a comma list, such as mov,mp4,m4a,3gp,3g2,mj2; joined with commas,
        // its parts still match the whitelist.
        List += Name;
    }
    return List;
}

// Refuses a NUL, which would cut the path short, and surrogates without their partner: D83D DE00
// passes as one pair, while D83D alone or DE00 first fails.
bool IsValidUTF16(std::u16string_view S) {
    for (size_t i = 0; i < S.size(); ++i) {
        const char16_t C = S[i];
        if (C == 0)
            return false;
        if (C >= 0xD800 && C <= 0xDBFF) {
            if (i + 1 >= S.size() || S[i + 1] < 0xDC00 || S[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (C >= 0xDC00 && C <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Zero stands for an unknown duration. 2700000 ticks at a time base of 1/90000 give 30000000.
int64_t StreamDurationMicro(const AVStream* S) {
    if (!S || S->duration == AV_NOPTS_VALUE || S->duration <= 0)
        return 0;
    return std::llround(static_cast<double>(S->duration) * av_q2d(S->time_base) * 1000000.0);
}
} // namespace

// Answers an empty string for a name it cannot use. The file: prefix keeps a colon in the name
// from being read as a protocol, and dot parts are folded as text: /media/a/../b.mp4 becomes
// file:/media/b.mp4.
std::string LocalMediaURL(std::u16string_view FileName) {
    if (FileName.empty() || !IsValidUTF16(FileName))
        return {};
    std::error_code Ec;
    const std::filesystem::path Abs =
        std::filesystem::absolute(std::filesystem::path(KTStr::ToUTF8(FileName)), Ec);
    if (Ec)
        return {};
    return "file:" + Abs.lexically_normal().string();
}

TktFFmpegFileStreamDecoder::TktFFmpegFileStreamDecoder() {
    FMediaType = TktFFmpegMediaType::fmtFile;
}

TktFFmpegFileStreamDecoder::~TktFFmpegFileStreamDecoder() {
    FreeFormatCtx();
}

std::unique_ptr<TktFFmpegFileStreamDecoder> TktFFmpegFileStreamDecoder::Open(std::u16string_view Value) {
    auto Decoder = std::make_unique<TktFFmpegFileStreamDecoder>();
    if (!Decoder->DoOpen(Value))
        return nullptr;
    return Decoder;
}

bool TktFFmpegFileStreamDecoder::DoOpen(std::u16string_view FileName) {
    if (!OpenMedia(FileName))
        return false;
    FFileName = FileName;
    return true;
}

bool TktFFmpegFileStreamDecoder::OpenMedia(std::u16string_view FileName) {
    // The whole name goes to FFmpeg: no fixed buffer, so long UTF-8 paths open the right file.
    const std::string URL = LocalMediaURL(FileName);
    if (URL.empty())
        return false;
    if (!FFormatCtx)
        FFormatCtx = avformat_alloc_context();
    if (!FFormatCtx)
        return false;
    // InitStreams needs the name before the open has succeeded; DoOpen sets FFileName only after
    // that.
    FOpeningName = FileName;
    auto Guard = std::make_unique<TOpenGuard>(TOpenGuard{URL});
    FFormatCtx->opaque = Guard.get();
    FFormatCtx->io_open = GuardedIOOpen;
    AVDictionary* Options = nullptr;
    av_dict_set(&Options, "protocol_whitelist", "file", 0);
    av_dict_set(&Options, "format_whitelist", SafeDemuxers().c_str(), 0);
    int R = avformat_open_input(&FFormatCtx, URL.c_str(), nullptr, &Options);
    av_dict_free(&Options);
    bool Ok = false;
    if (R >= 0 && avformat_find_stream_info(FFormatCtx, nullptr) >= 0) {
        InitStreams();
        Ok = FVideoStreamCount > 0 || FAudioStreamCount > 0;
    }
    // Guard is destroyed when this method returns, so the context must not keep its address. A
    // failed avformat_open_input has already freed the context and left FFormatCtx null.
    if (FFormatCtx)
        FFormatCtx->opaque = nullptr; // later reads open nothing new
    if (!Ok)
        FreeFormatCtx();
    return Ok;
}

void TktFFmpegFileStreamDecoder::InitStreams() {
    FDurationInited = false;
    FVideoStreamCount = FAudioStreamCount = FSubTitleStreamCount = 0;
    for (unsigned i = 0; i < FFormatCtx->nb_streams; ++i) {
        switch (FFormatCtx->streams[i]->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            ++FVideoStreamCount;
            break;
        case AVMEDIA_TYPE_AUDIO:
            ++FAudioStreamCount;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            ++FSubTitleStreamCount;
            break;
        default:
            break;
        }
    }
    const int64_t Start = FFormatCtx->start_time;
    FFirstFrameOffset = (Start != AV_NOPTS_VALUE && Start != 0) ? Start : 0;
    // A known audio extension decides alone. Otherwise a file with sound counts as audio when it
    // has no video stream or its first one is only an attached picture, such as cover art.
    if (FFormatCtx->iformat && IsAudioFileExt(FOpeningName)) {
        FAudioFile = true;
    } else {
        const AVStream* V = NthStreamOfType(AVMEDIA_TYPE_VIDEO, 0);
        FAudioFile = FAudioStreamCount > 0 && (!V || (V->disposition & AV_DISPOSITION_ATTACHED_PIC));
    }
}

// Close holds its own copy of the pointer and touches no member, so it can run on the pool after
// the decoder is gone.
void TktFFmpegFileStreamDecoder::FreeFormatCtx() {
    AVFormatContext* Ctx = FFormatCtx;
    if (!Ctx)
        return;
    FFormatCtx = nullptr;
    auto Close = [Ctx](const IOneTimeEventPtr&) mutable {
        // Read before the close frees Ctx. avformat_close_input leaves a custom pb alone, and
        // avio_context_free does not free the buffer, so both are released here.
        AVIOContext* CustomIO = (Ctx->flags & AVFMT_FLAG_CUSTOM_IO) ? Ctx->pb : nullptr;
        avformat_close_input(&Ctx);
        if (CustomIO) {
            av_freep(&CustomIO->buffer);
            avio_context_free(&CustomIO);
        }
    };
    try {
        TThreadPool::Shared()->Run(u"FFmpegClose", Close);
    } catch (...) {
        Close(nullptr); // a saturated pool: close here rather than leak
    }
}

int64_t TktFFmpegFileStreamDecoder::DoGetDuration() {
    if (FDurationInited)
        return FDuration;
    const int64_t V = StreamDurationMicro(DoGetActiveVideoStream());
    const int64_t A = StreamDurationMicro(DoGetActiveAudioStream());
    int64_t Result;
    // Durations less than 34 ms apart count as equal, and the active stream's is taken: 10000000
    // and 10033999 differ by 33 after the division. At 10034000 the larger one wins. The
    // container's duration serves only when this gives 0.
    if (V != 0 && A != 0 && std::llabs((A - V) / 1000) <= 33)
        Result = StreamDurationMicro(ActiveStream());
    else
        Result = std::max(V, A);
    if (Result == 0 && FFormatCtx && FFormatCtx->duration != AV_NOPTS_VALUE)
        Result = FFormatCtx->duration;
    FDuration = Result;
    FDurationInited = true;
    return Result;
}

int32_t TktFFmpegFileStreamDecoder::DoGetStreamCount() {
    return FFormatCtx ? static_cast<int32_t>(FFormatCtx->nb_streams) : 0;
}

AVStream* TktFFmpegFileStreamDecoder::DoGetStream(int32_t Index) {
    if (!FFormatCtx || Index < 0 || Index >= static_cast<int32_t>(FFormatCtx->nb_streams))
        return nullptr;
    return FFormatCtx->streams[Index];
}

AVStream* TktFFmpegFileStreamDecoder::NthStreamOfType(int32_t Type, int32_t Index) const {
    if (!FFormatCtx || Index < 0)
        return nullptr;
    for (unsigned i = 0; i < FFormatCtx->nb_streams; ++i)
        if (FFormatCtx->streams[i]->codecpar->codec_type == Type && Index-- == 0)
            return FFormatCtx->streams[i];
    return nullptr;
}

AVStream* TktFFmpegFileStreamDecoder::DoGetVideoStream(int32_t Index) {
    return NthStreamOfType(AVMEDIA_TYPE_VIDEO, Index);
}

AVStream* TktFFmpegFileStreamDecoder::DoGetAudioStream(int32_t Index) {
    return NthStreamOfType(AVMEDIA_TYPE_AUDIO, Index);
}

AVStream* TktFFmpegFileStreamDecoder::DoGetSubTitleStream(int32_t Index) {
    return NthStreamOfType(AVMEDIA_TYPE_SUBTITLE, Index);
}

int32_t TktFFmpegFileStreamDecoder::DoReadFrame(AVPacket* Packet) {
    if (!FFormatCtx)
        return AVERROR_EOF;
    const int R = av_read_frame(FFormatCtx, Packet);
    FFirstPacket = false;
    FError = FFormatCtx->pb ? FFormatCtx->pb->error : 0;
    return R;
}

// Pos is in microseconds. With an FGOPDelay of 500000, a seek to 5000000 aims at 4500000; WMV
// streams skip the subtraction and go through PacketScanSeek.
bool TktFFmpegFileStreamDecoder::DoSeekFile(int64_t Pos, bool Force) {
    if (!FFormatCtx)
        return false;
    AVStream* S = ActiveStream();
    const bool Wmv = S && IsWMVCodec(S->codecpar->codec_id);
    if (!Wmv)
        Pos -= FGOPDelay;
    if (Pos <= 0 && FFirstPacket)
        return true;
    bool Ok;
    auto Seek = [&](int64_t Target) {
        // Force caps the range at the target, so the seek lands at or before it; otherwise a later
        // point is allowed as well.
        return avformat_seek_file(FFormatCtx, -1, std::numeric_limits<int64_t>::min(), Target,
                                  Force ? Target : std::numeric_limits<int64_t>::max(), 0) >= 0;
    };
    if (Wmv)
        Ok = PacketScanSeek(S, Pos);
    else
        Ok = Seek(Pos);
    if (!Ok && Pos < 0)
        Ok = Seek(0);
    FFirstPacket = false;
    return Ok;
}

// Looks for a key packet by reading forward from a seek point, and moves that point back one
// second after an attempt that finds none. The packets read on the way are dropped, and success
// leaves the file positioned for the next read.
bool TktFFmpegFileStreamDecoder::PacketScanSeek(AVStream* S, int64_t P) {
    const int Index = S->index;
    const int64_t Target = av_rescale_q(P, AV_TIME_BASE_Q, S->time_base);
    int64_t T = P;
    AVPacket* Pkt = av_packet_alloc();
    if (!Pkt)
        return false;
    bool Result = false;
    for (int Attempt = 1; Attempt <= 10; ++Attempt) {
        const int64_t TS = av_rescale_q(T, AV_TIME_BASE_Q, S->time_base);
        if (av_seek_frame(FFormatCtx, Index, TS, AVSEEK_FLAG_BACKWARD) < 0)
            break;
        // KeyPos and KeyTime describe the packet before the key packet. If the key packet comes
        // first, KeyPos stays -1 and KeyTime is the seek time, so the time seek below is used.
        int64_t KeyTime = -1, KeyPos = -1, LastTime = TS, LastPos = -1;
        while (av_read_frame(FFormatCtx, Pkt) >= 0) {
            if (Pkt->stream_index != Index) {
                av_packet_unref(Pkt);
                continue;
            }
            const int64_t PTS = Pkt->dts != AV_NOPTS_VALUE ? Pkt->dts : Pkt->pts;
            const bool Key = Pkt->flags & AV_PKT_FLAG_KEY;
            const int64_t Pos = Pkt->pos;
            av_packet_unref(Pkt);
            if (PTS > Target)
                break;
            if (Key) {
                KeyTime = LastTime;
                KeyPos = LastPos;
                break;
            }
            LastTime = PTS;
            LastPos = Pos;
        }
        if (KeyPos >= 0) {
            av_seek_frame(FFormatCtx, -1, KeyPos, AVSEEK_FLAG_BYTE);
            avformat_flush(FFormatCtx);
            Result = true;
            break;
        }
        if (KeyTime >= 0) {
            Result = av_seek_frame(FFormatCtx, Index, KeyTime, AVSEEK_FLAG_BACKWARD) >= 0;
            avformat_flush(FFormatCtx);
            break;
        }
        // For a target of 2.5 s the attempts start at 2.5, 1.5 and 0.5 s, then at 0 until the
        // tenth, which settles for the start of the file and answers true. From 20 s the tenth
        // starts at 11 s, and finding no key packet there answers false.
        T -= 1000000;
        if (T < 0) {
            T = 0;
            if (Attempt == 10) {
                av_seek_frame(FFormatCtx, Index, 0, AVSEEK_FLAG_BACKWARD);
                avformat_flush(FFormatCtx);
                Result = true;
            }
        }
    }
    av_packet_free(&Pkt);
    return Result;
}
