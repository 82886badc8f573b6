#include "media/player/KT.FFmpeg.FileHandle.h"

#include "graphics/media/KT.MediaHelpers.h"
#include "media/player/KT.FFmpeg.CodecCtx.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
constexpr int64_t NotSet = -1;
} // namespace

TktFFmpegFileHandle::TktFFmpegFileHandle(TktAudioContextFactory AudioContexts)
    : FVideoRenderer(std::make_unique<TktFFmpegPlayerVideoRenderer>()),
      FAudioRenderer(std::make_unique<TktFFmpegPlayerAudioRenderer>(std::move(AudioContexts))),
      FSubpicRenderer(std::make_unique<TktFFmpegPlayerSubpictureRenderer>()) {
    FVideoRenderer->SetName(u"Video");
    FAudioRenderer->SetName(u"Audio");
    FSubpicRenderer->SetName(u"Subpicture");
}

TktFFmpegFileHandle::~TktFFmpegFileHandle() {
    // The derived player is gone: the renderers must not call back into it while they stop.
    for (TktFFmpegPlayerBaseRenderer* R : Renderers())
        if (R)
            R->SetPlayer(nullptr);
    CloseFile();
    FSubpicRenderer.reset();
    FAudioRenderer.reset();
    FVideoRenderer.reset();
}

std::array<TktFFmpegPlayerBaseRenderer*, 3> TktFFmpegFileHandle::Renderers() const {
    return {FVideoRenderer.get(), FAudioRenderer.get(), FSubpicRenderer.get()};
}

void TktFFmpegFileHandle::ConnectRenderers() {
    for (TktFFmpegPlayerBaseRenderer* R : Renderers())
        if (R)
            R->SetPlayer(this);
}

// ---- opening ----

bool TktFFmpegFileHandle::OpenFile(std::u16string_view FileName) {
    CloseFile();
    FDecoder = TktFFmpegDecoder::Open(FileName);
    if (FDecoder && AssignStreams())
        return true;
    CloseFile();
    return false;
}

void TktFFmpegFileHandle::CloseFile() {
    DeInitReader();
    FVideoRenderer->SetStream(nullptr);
    if (FAudioRenderer)
        FAudioRenderer->SetStream(nullptr);
    if (FSubpicRenderer)
        FSubpicRenderer->SetStream(nullptr);
    FFileDuration.store(0);
    FDecoder.reset();
    FFileName.clear();
}

bool TktFFmpegFileHandle::AssignStreams() {
    if (!FDecoder || (FDecoder->VideoStreamCount() == 0 && FDecoder->AudioStreamCount() == 0))
        return false;
    FVideoRenderer->SafeStop();
    if (FAudioRenderer)
        FAudioRenderer->SafeStop();
    if (FSubpicRenderer)
        FSubpicRenderer->SafeStop();
    FFileName = FDecoder->FileName();
    FAudioFile = FDecoder->AudioFile();
    FVideoRenderer->SetPrimary(!FAudioFile);
    if (FAudioRenderer)
        FAudioRenderer->SetPrimary(FAudioFile);
    if (FSubpicRenderer)
        FSubpicRenderer->SetPrimary(false);
    FVideoRenderer->SetStream(FDecoder->ActiveVideoStream());
    SelectAudioStream();
    SelectSubTitleStream();
    FFileDuration.store(FDecoder->Duration());
    if (FReaderInited)
        UpdateTiming();
    return true;
}

void TktFFmpegFileHandle::SelectAudioStream() {
    if (!FDisableAudio && FAudioRenderer && FDecoder)
        FAudioRenderer->SetStream(FDecoder->ActiveAudioStream());
}

void TktFFmpegFileHandle::SelectSubTitleStream() {
    if (FSubpicRenderer && FDecoder) {
        FSubpicRenderer->SetStream(FDecoder->ActiveSubTitleStream());
        FSubpicRenderer->SetForcedOnly(FDecoder->ActiveSubTitleForcedOnly());
    }
}

void TktFFmpegFileHandle::ReselectStreams(bool Audio, bool SubTitle) {
    if (Audio)
        SelectAudioStream();
    if (SubTitle)
        SelectSubTitleStream();
}

bool TktFFmpegFileHandle::InitReader() {
    DeInitReader();
    if (FVideoRenderer->Stream())
        FVideoRenderer->InitReader();
    if (FAudioRenderer && FAudioRenderer->Stream())
        FAudioRenderer->InitReader();
    if (FVideoRenderer->Valid() || (FAudioRenderer && FAudioRenderer->Valid())) {
        if (FSubpicRenderer && FSubpicRenderer->Stream())
            FSubpicRenderer->InitReader();
        FReaderInited = true;
        UpdateTiming();
        return true;
    }
    DeInitReader();
    return false;
}

bool TktFFmpegFileHandle::InitReaderIfNeeded() {
    return FReaderInited || InitReader();
}

void TktFFmpegFileHandle::DeInitReader() {
    FVideoRenderer->DeInitReader();
    if (FAudioRenderer)
        FAudioRenderer->DeInitReader();
    if (FSubpicRenderer)
        FSubpicRenderer->DeInitReader();
    FReaderInited = false;
}

int32_t TktFFmpegFileHandle::ReadFrame(AVPacket* Packet) {
    return FDecoder ? FDecoder->ReadFrame(Packet) : AVERROR_EOF;
}

void TktFFmpegFileHandle::WaitForSafeEvent() {
    for (TktFFmpegPlayerBaseRenderer* R : Renderers())
        if (R && R->Valid())
            R->WaitForSafeEvent();
}

void TktFFmpegFileHandle::ResetClip() {
    SetStartPos(NotSet);
    SetEndPos(NotSet);
    FPausePos.exchange(NotSet);
    FHoldPos.exchange(NotSet);
}

int64_t TktFFmpegFileHandle::StreamTimeToPosition(int64_t StreamTime, int32_t Num, int32_t Den) {
    const int64_t Offset = FDecoder ? FDecoder->FirstFrameOffset() : 0;
    return av_rescale_q(StreamTime, AVRational{Num, Den}, AVRational{1, 1000000}) - Offset;
}

int64_t TktFFmpegFileHandle::StreamTimeToPosition(int64_t StreamTime, const AVStream* Stream) {
    return StreamTimeToPosition(StreamTime, Stream->time_base.num, Stream->time_base.den);
}

// ---- timing ----

void TktFFmpegFileHandle::UpdateTiming() {
    TktFFmpegPlayerBaseRenderer* Active = ActiveRenderer();
    if (!Active)
        return;
    FGOPDelay = Active->GOPDelay();
    FFrameDelay = Active->FrameDelay();
    FFrameRate = Active->FrameRate();
    FFrameRateValid = Active->FrameRateValid();
    FFrameDelayM = FFrameRate == 0 ? 0 : static_cast<int64_t>(std::nearbyint(1000.0 / FFrameRate));
    if (FDecoder)
        FDecoder->SetGOPDelay(FGOPDelay);
    AVStream* Stream = ActiveStream();
    const int32_t VideoCodec = VideoStreamType();
    const bool Measure = VideoCodec == AV_CODEC_ID_MPEG1VIDEO ||
                         (IsAnimatedImageCodec(VideoCodec) && FFileDuration.load() == 0) ||
                         (FFileDuration.load() == 0 && Stream && StreamDurationUS(Stream) == NoTime);
    if (!Measure || !Stream)
        return;
    MeasureStreamDuration(Stream, FFileDuration.load(), true);
    const int64_t Measured = MeasureStreamDuration(Stream, FFileDuration.load(), false);
    FFileDuration.store(Measured);
    if (Stream == FVideoRenderer->Stream())
        FVideoRenderer->SetDuration(Measured);
    else if (FAudioRenderer && Stream == FAudioRenderer->Stream())
        FAudioRenderer->SetDuration(Measured);
}

int64_t TktFFmpegFileHandle::MeasureStreamDuration(AVStream* Stream, int64_t D, bool WarmUp) {
    TktFFmpegPlayerBaseRenderer* Owner = nullptr;
    if (Stream == FVideoRenderer->Stream())
        Owner = FVideoRenderer.get();
    else if (FAudioRenderer && Stream == FAudioRenderer->Stream())
        Owner = FAudioRenderer.get();
    AVPacket* Packet = av_packet_alloc();
    if (!Packet || !Owner || !Owner->InitRenderer()) {
        av_packet_free(&Packet);
        return D;
    }
    if (!WarmUp)
        FDecoder->SeekFile(D == NoTime ? 0 : D, false);
    Owner->FlushCodecBuffers();
    int64_t Latest = 0;
    bool Warming = WarmUp;
    while (true) {
        const int32_t R = FDecoder->ReadFrame(Packet);
        if (R == AVERROR_EOF || R == -1 || (R < 0 && R != AVERROR(EAGAIN)))
            break;
        if (R < 0 || Packet->stream_index != Stream->index) {
            av_packet_unref(Packet);
            continue;
        }
        if (Packet->pts != AV_NOPTS_VALUE)
            Latest = std::max(Latest, Packet->pts + Packet->duration);
        if (Warming) {
            if (!Packet->data && Packet->size == 0) {
                av_packet_unref(Packet);
                break;
            }
            if (Owner == FVideoRenderer.get()) {
                TktFPVRDecodeData Data;
                if (FVideoRenderer->DecodePacket(Packet, Data, false)) {
                    if (Data.pts != AV_NOPTS_VALUE)
                        Latest = Data.pts + Data.pkt_duration;
                    av_packet_unref(Packet);
                    break;
                }
            }
        }
        av_packet_unref(Packet);
    }
    int64_t Answer = D;
    if (!WarmUp)
        Answer = av_rescale_q(Latest, Stream->time_base, AVRational{1, 1000000}) -
                 (FDecoder ? FDecoder->FirstFrameOffset() : 0);
    FDecoder->SeekFile(0, true);
    Owner->FlushCodecBuffers();
    av_packet_free(&Packet);
    return Answer;
}

// ---- clip window ----

int64_t TktFFmpegFileHandle::StartPos() {
    const int64_t S = FStartPos.load();
    if (FReaderInited && S > FFileDuration.load())
        return 0;
    return S;
}

void TktFFmpegFileHandle::SetStartPos(int64_t Value) {
    FStartPos.exchange(Value);
    UpdateActualPlayClipMode();
}

int64_t TktFFmpegFileHandle::EndPos() {
    const int64_t E = FEndPos.load();
    // An end that is not set stays so: a start alone keeps the clip off.
    if (FReaderInited && E != NotSet && (E < StartPos() || E > FFileDuration.load()))
        return FFileDuration.load();
    return E;
}

void TktFFmpegFileHandle::SetEndPos(int64_t Value) {
    FEndPos.exchange(Value);
    if (FReaderInited && EndPos() != NotSet && FStartPos.load() == NotSet)
        FStartPos.exchange(0);
    UpdateActualPlayClipMode();
}

void TktFFmpegFileHandle::SetPlayClipMode(TktVideoPlayerPlayClipMode Value) {
    FPlayClipMode.store(Value);
    UpdateActualPlayClipMode();
}

void TktFFmpegFileHandle::UpdateActualPlayClipMode() {
    const TktVideoPlayerPlayClipMode Mode =
        StartPos() == NotSet || EndPos() == NotSet ? TktVideoPlayerPlayClipMode::Off : FPlayClipMode.load();
    if (FActualPlayClipMode.exchange(Mode) != Mode)
        ActualPlayClipModeChanged();
}

void TktFFmpegFileHandle::SetRepeating(bool Value) {
    if (FRepeating.exchange(Value) != Value)
        RepeatingChanged();
}

int64_t TktFFmpegFileHandle::StartPosOffset() {
    return ActualPlayClipMode() == TktVideoPlayerPlayClipMode::On ? StartPos() : 0;
}

int64_t TktFFmpegFileHandle::Duration() {
    return ActualPlayClipMode() == TktVideoPlayerPlayClipMode::On ? EndPos() - StartPos()
                                                                  : FFileDuration.load();
}

int64_t TktFFmpegFileHandle::ActualStartPos() {
    return ActualPlayClipMode() == TktVideoPlayerPlayClipMode::Off
               ? 0
               : std::min(StartPos(), FFileDuration.load());
}

int64_t TktFFmpegFileHandle::ActualEndPos() {
    return ActualPlayClipMode() == TktVideoPlayerPlayClipMode::Off ? FFileDuration.load()
                                                                   : std::min(EndPos(), FFileDuration.load());
}

bool TktFFmpegFileHandle::ActualRepeating() {
    return ActualPlayClipMode() == TktVideoPlayerPlayClipMode::ABMode || FRepeating.load();
}

bool TktFFmpegFileHandle::CanPreLoad() {
    return ActualPlayClipMode() == TktVideoPlayerPlayClipMode::Off;
}

// ---- properties ----

TktFFmpegMediaType TktFFmpegFileHandle::MediaType() {
    return FDecoder ? FDecoder->MediaType() : TktFFmpegMediaType::fmtNone;
}

int32_t TktFFmpegFileHandle::VideoStreamCount() const {
    return FDecoder ? FDecoder->VideoStreamCount() : 0;
}

int32_t TktFFmpegFileHandle::AudioStreamCount() const {
    return FDecoder ? FDecoder->AudioStreamCount() : 0;
}

int32_t TktFFmpegFileHandle::AudioStreamProfile() const {
    const AVStream* S = FAudioRenderer ? FAudioRenderer->Stream() : nullptr;
    return S ? S->codecpar->profile + 1 : 0;
}

AVStream* TktFFmpegFileHandle::ActiveStream() const {
    AVStream* Audio = FAudioRenderer ? FAudioRenderer->Stream() : nullptr;
    if (FAudioFile || VideoStreamCount() == 0)
        return Audio;
    return FVideoRenderer->Stream();
}

TktFFmpegPlayerBaseRenderer* TktFFmpegFileHandle::ActiveRenderer() const {
    if (FVideoRenderer->Valid() && FVideoRenderer->Primary())
        return FVideoRenderer.get();
    if (FAudioRenderer && FAudioRenderer->Valid() && FAudioRenderer->Primary())
        return FAudioRenderer.get();
    return nullptr;
}

// ---- DVD menu input ----

bool TktFFmpegFileHandle::MapToDVDPoint(TPoint& Point) {
    const auto Info = DVDInfo();
    if (!Info)
        return false;
    const uint64_t Res = Info->GetCurrentStorageResolution();
    const int64_t W = static_cast<int64_t>(Res & 0xFFFFFFFFu);
    const int64_t H = static_cast<int64_t>(Res >> 32);
    const int64_t w = VideoWidth();
    const int64_t h = VideoHeight();
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0)
        return false;
    const int64_t X = Point.X * W / w;
    const int64_t Y = Point.Y * H / h;
    Point = TPoint{static_cast<int32_t>(X), static_cast<int32_t>(Y)};
    return X >= 0 && X <= W && Y >= 0 && Y <= H;
}

bool TktFFmpegFileHandle::MouseInput(const std::function<bool(IktDVDPlayer&, TPoint)>& Pass, TPoint Point) {
    const auto Player = DVDPlayer();
    if (!Player)
        return false;
    Player->Lock();
    bool Taken = false;
    try {
        if (MapToDVDPoint(Point))
            Taken = Pass(*Player, Point);
    } catch (...) {
        Player->Unlock();
        throw;
    }
    Player->Unlock();
    return Taken;
}

bool TktFFmpegFileHandle::KeyDown(uint16_t Key, uint32_t Shift) {
    const auto Player = DVDPlayer();
    const bool Taken = Player && Player->KeyDown(Key, Shift);
    if (Taken)
        FSubpicRenderer->SetHilightActive(true);
    return Taken;
}

bool TktFFmpegFileHandle::MouseDown(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor) {
    const bool Taken =
        MouseInput([&](IktDVDPlayer& P, TPoint At) { return P.MouseDown(Button, Shift, At, Cursor); }, Point);
    if (Taken)
        FSubpicRenderer->SetHilightActive(true);
    return Taken;
}

bool TktFFmpegFileHandle::MouseMove(uint32_t Shift, TPoint Point, int32_t& Cursor) {
    return MouseInput([&](IktDVDPlayer& P, TPoint At) { return P.MouseMove(Shift, At, Cursor); }, Point);
}

bool TktFFmpegFileHandle::MouseUp(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor) {
    return MouseInput([&](IktDVDPlayer& P, TPoint At) { return P.MouseUp(Button, Shift, At, Cursor); },
                      Point);
}
