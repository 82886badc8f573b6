#include "media/player/KT.MediaDetail.h"

#include "graphics/media/KT.MediaFrames.h"
#include "media/player/KT.FFmpeg.CodecCtx.h"
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace {
constexpr int64_t EightSeconds = 80000000;
constexpr int64_t TwoSeconds = 20000000;
constexpr int32_t FlatCoverage = 85;
} // namespace

// Opens a media file for information and decodes single pictures of its first video stream at
// chosen positions, on the caller's thread.
class TktMediaFrameReader {
public:
    bool OpenFileInfoOnly(std::u16string_view FileName) {
        FDecoder = TktFFmpegFileStreamDecoder::Open(FileName);
        return FDecoder != nullptr;
    }
    TktFFmpegFileStreamDecoder& Decoder() { return *FDecoder; }
    // The last grab gave the attached picture of an audio file.
    bool CoverArt() const noexcept { return FCoverArt; }
    bool InitReaderIfNeeded() {
        AVStream* V = FDecoder->ActiveVideoStream();
        if (!V)
            return true;
        FCodec.reset(TktFFmpegStreamCodec::OpenStreamCodec(V));
        return FCodec != nullptr;
    }
    // The picture at or after Pos (microseconds) into Bitmap. True only for a picture decoded
    // before the end; cover art and pictures drained from the codec at the end give False.
    bool GetBitmapAtPos(TktBitmap& Bitmap, int64_t Pos) {
        AVStream* V = FDecoder->ActiveVideoStream();
        if (!V || !FCodec)
            return false;
        const bool Cover = V->disposition & AV_DISPOSITION_ATTACHED_PIC;
        FCoverArt = false;
        FDecoder->SeekFile(Pos + FDecoder->FirstFrameOffset(), false);
        avcodec_flush_buffers(FCodec->CodecCtx());
        const int64_t Target = av_rescale_q(Pos + FDecoder->FirstFrameOffset(), AV_TIME_BASE_Q, V->time_base);
        std::unique_ptr<AVPacket, void (*)(AVPacket*)> P(av_packet_alloc(),
                                                         [](AVPacket* X) { av_packet_free(&X); });
        bool Have = false;
        while (FDecoder->ReadFrame(P.get()) >= 0) {
            if (P->stream_index == V->index && TakePictures(P.get(), Bitmap, Target, Have)) {
                av_packet_unref(P.get());
                FCoverArt = Cover;
                return !Cover;
            }
            av_packet_unref(P.get());
        }
        // Drain: threaded decoders hold back the last pictures, so a picture at or after the
        // target still counts; one from before it (the position lies past the end) does not.
        if (TakePictures(nullptr, Bitmap, Target, Have)) {
            FCoverArt = Cover;
            return !Cover;
        }
        return false;
    }

private:
    // Decodes the packet; true when a picture at or after Target went into the bitmap.
    bool TakePictures(AVPacket* Packet, TktBitmap& Bitmap, int64_t Target, bool& Have) {
        int32_t Got = 0;
        int R = FCodec->DecodePacket(Packet, Got);
        while (R >= 0 && Got) {
            AVFrame* F = FCodec->pOutFrame;
            ToBitmap(F, Bitmap);
            Have = true;
            const int64_t TS = F->best_effort_timestamp;
            if (TS == AV_NOPTS_VALUE || TS >= Target)
                return true;
            R = FCodec->ReceiveFrame(Got);
        }
        return false;
    }
    static void ToBitmap(const AVFrame* F, TktBitmap& Bitmap) {
        TktFrameData Data;
        for (int i = 0; i < 8; ++i) {
            Data.Data[i] = F->data[i];
            Data.LineSize[i] = F->linesize[i];
        }
        FrameToBitmap(Data, F->format, Bitmap, F->width, F->height, true);
    }

    std::unique_ptr<TktFFmpegFileStreamDecoder> FDecoder;
    std::unique_ptr<TktFFmpegStreamCodec> FCodec;
    bool FCoverArt = false;
};

int64_t PosterStartPos(int64_t StartPos, int64_t Duration) {
    if (StartPos != -1)
        return std::max<int64_t>(0, StartPos);
    if (Duration / 2 >= EightSeconds)
        return Duration / 2;
    return std::max<int64_t>(0, Duration - EightSeconds);
}

void SetDetailSize(TktMediaDetailInput& Input) {
    TktMediaDetailInfo& D = *Input.PMediaDetailInfo;
    D.Width = Input.Width;
    D.Height = Input.Height;
    if (Input.AlphaChannelMode == TktVideoAlphaChannelMode::acmTopToBottom)
        D.Height = Input.Height / 2;
    else if (Input.AlphaChannelMode == TktVideoAlphaChannelMode::acmSideBySide)
        D.Width = Input.Width / 2;
}

namespace {
struct TGrab {
    bool Ok = true; // no error was caught
    bool Found = false;
    int32_t Coverage = 0;
};

TGrab GrabFrameAt(TktMediaDetailInput& Input, TktMediaFrameReader& Reader, int64_t Pos) {
    TktBitmap& B = *Input.Bitmap;
    const bool Want = B.WantLuminaceCoverage();
    B.SetWantLuminaceCoverage(true);
    TGrab G;
    G.Found = Reader.GetBitmapAtPos(B, Pos / 10);
    if (Input.AlphaChannelMode != TktVideoAlphaChannelMode::acmAuto && !B.IsEmpty()) {
        auto Copy = TktBitmap::CreateSameBitmap(B);
        CopyPixelsTo(B, *Copy, Input.AlphaChannelMode);
        Copy->SetWantLuminaceCoverage(true);
        G.Coverage = Copy->LuminaceCoverage();
    } else {
        G.Coverage = B.LuminaceCoverage();
    }
    B.SetWantLuminaceCoverage(Want);
    return G;
}

TGrab TryGrabFrameAt(TktMediaDetailInput& Input, TktMediaFrameReader& Reader, int64_t Pos) {
    TGrab G;
    try {
        G = GrabFrameAt(Input, Reader, Pos);
    } catch (...) {
        G = TGrab{false, false, 0};
    }
    if ((!G.Found && !Reader.CoverArt()) || Input.Bitmap->IsEmpty()) {
        Input.Bitmap->SetSize(Input.Width, Input.Height);
        Input.Bitmap->Clear(TAlphaColor(0));
    }
    return G;
}
} // namespace

bool PickPosterFrame(TktMediaDetailInput& Input, TktMediaFrameReader& Reader) {
    const int64_t D = Input.PMediaDetailInfo->Duration;
    const int64_t S = PosterStartPos(Input.StartPos, D);
    TGrab G = TryGrabFrameAt(Input, Reader, S);
    if (!G.Ok)
        return false;
    if (!G.Found)
        return true;
    int32_t Best = G.Coverage;
    int64_t BestPos = S;
    int64_t P = S;
    while (P <= D && P - S <= EightSeconds && G.Coverage > FlatCoverage) {
        if (G.Coverage < Best) {
            Best = G.Coverage;
            BestPos = P;
        }
        P += TwoSeconds;
        G = TryGrabFrameAt(Input, Reader, P);
        if (!G.Ok)
            return false;
        if (!G.Found)
            return true;
    }
    if (G.Coverage > FlatCoverage && BestPos <= D)
        if (!TryGrabFrameAt(Input, Reader, BestPos).Ok)
            return false;
    return true;
}

bool ReadVideoDetails(TktMediaDetailInput& Input) {
    TktMediaFrameReader Reader;
    if (!Reader.OpenFileInfoOnly(Input.FileName))
        return false;
    TktFFmpegFileStreamDecoder& Dec = Reader.Decoder();
    TktMediaDetailInfo& Info = *Input.PMediaDetailInfo;
    const AVStream* V = Dec.ActiveVideoStream();
    const AVStream* A = Dec.ActiveAudioStream();
    Info.vStreamType = V ? V->codecpar->codec_id : 0;
    Info.aStreamType = A ? A->codecpar->codec_id : 0;
    Info.aStreamProfile = A ? A->codecpar->profile + 1 : 0;
    Info.vStreamCount = Dec.VideoStreamCount();
    Info.aStreamCount = Dec.AudioStreamCount();
    const bool AudioOnly = Info.vStreamCount == 0 && Info.aStreamCount > 0;
    if ((Info.vStreamType == 0 && !AudioOnly) || !Reader.InitReaderIfNeeded())
        return false;
    Input.Width = V && !AudioOnly ? V->codecpar->width : 0;
    Input.Height = V && !AudioOnly ? V->codecpar->height : 0;
    Info.Duration = Dec.Duration() * 10;
    SetDetailSize(Input);
    if (!Input.Bitmap)
        return true;
    return PickPosterFrame(Input, Reader);
}

bool MediaDetailFromVideo(std::u16string_view FileName, int64_t StartPos, TktBitmap* Bitmap,
                          TktVideoAlphaChannelMode AlphaChannelMode, TktMediaDetailInfo* PMediaDetailInfo) {
    TktMediaDetailInfo Local;
    TktMediaDetailInput Input;
    Input.FileName = FileName;
    Input.StartPos = StartPos;
    Input.Bitmap = Bitmap;
    Input.AlphaChannelMode = AlphaChannelMode;
    Input.PMediaDetailInfo = PMediaDetailInfo ? PMediaDetailInfo : &Local;
    *Input.PMediaDetailInfo = {};
    return ReadVideoDetails(Input);
}
