#include "media/player/KT.FFmpeg.Renderer.Audio.h"

#include "base/core/KT.HighResTimer.h"
#include "base/core/KT.Log.h"
#include "base/threading/KT.Async.h"
#include "media/player/KT.FFmpeg.CodecCtx.h"

#include <algorithm>
#include <cmath>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

namespace {
constexpr int64_t DefaultAudioFrameLength = 2133;
constexpr int32_t FrameWaitMarginMS = 2;
// Blocks go to the queue this far ahead of their time. The output asks for a chunk before the
// one it plays is over, so a block released only at its own time comes too late for that chunk
// and the chunk plays silent. With the lead the queue holds a few blocks and the output plays
// them back to back at its own rate, each at its time.
constexpr int64_t AudioLeadUS = 80000;
constexpr uint32_t MinFrameSize = 1024;
constexpr int32_t SettingSequenceMS = 3;
constexpr int32_t SettingSeekWindowMS = 4;
constexpr int32_t SettingOverlapMS = 5;

uint64_t DefaultLayout(uint32_t Channels) {
    AVChannelLayout L;
    av_channel_layout_default(&L, static_cast<int>(Channels));
    const uint64_t Mask = L.order == AV_CHANNEL_ORDER_NATIVE ? L.u.mask : 0;
    av_channel_layout_uninit(&L);
    return Mask;
}

// A block that borrows a decoded frame's planes.
IktAudioContextData DataOfFrame(AVFrame* Frame) {
    const auto Format =
        TktAudioContextFormat::Create(Frame->format, static_cast<uint32_t>(Frame->sample_rate),
                                      static_cast<uint32_t>(Frame->ch_layout.nb_channels));
    auto Data = TktAudioContextData::Create(Format);
    const int Size = av_samples_get_buffer_size(nullptr, Frame->ch_layout.nb_channels, Frame->nb_samples,
                                                static_cast<AVSampleFormat>(Frame->format), 1);
    Data->SetFrameBuffer(Frame->extended_data, static_cast<uint32_t>(std::max(Size, 0)),
                         static_cast<uint32_t>(Frame->nb_samples), static_cast<uint32_t>(Frame->linesize[0]));
    return Data;
}

// Runs Work off the caller's thread, keeping what it captures alive; here when the pool refuses.
void InBackground(const std::u16string& Name, std::function<void()> Work) {
    try {
        TThreadPool::Shared()->Run(Name, [Work](const IOneTimeEventPtr&) { Work(); });
    } catch (...) {
        Work();
    }
}
} // namespace

TktFFmpegPlayerAudioRenderer::TktFFmpegPlayerAudioRenderer(TktAudioContextFactory ContextFactory)
    : FContextFactory(ContextFactory ? std::move(ContextFactory)
                                     : TktAudioContextFactory(&TktAudioContext::CreateSDL)) {}

TktFFmpegPlayerAudioRenderer::~TktFFmpegPlayerAudioRenderer() {
    Destroy();
}

IktFFmpegAudioRendererHost* TktFFmpegPlayerAudioRenderer::AudioHost() const {
    return dynamic_cast<IktFFmpegAudioRendererHost*>(Player());
}

// ---- set-up ----

bool TktFFmpegPlayerAudioRenderer::DoInitRenderer() {
    SetLastFrameDuration(10);
    return InitAudio();
}

void TktFFmpegPlayerAudioRenderer::DoDeInitRenderer() {
    FreeAudio();
}

bool TktFFmpegPlayerAudioRenderer::InitAudio() {
    const AVCodecContext* Ctx = CodecCtx() ? CodecCtx()->CodecCtx() : nullptr;
    if (!Ctx || Ctx->sample_rate <= 0)
        return false;
    if (OpenOutput())
        return true;
    // The media plays without sound: the caller sees AudioValid false, the log says why.
    KTLog::Warning(u"TktFFmpegPlayerAudioRenderer.InitAudio",
                   u"No Audio Device: the media plays without sound");
    ReleaseContext();
    return false;
}

bool TktFFmpegPlayerAudioRenderer::OpenOutput() {
    const AVCodecContext* Ctx = CodecCtx()->CodecCtx();
    uint32_t Channels = 2;
    FContext = FContextFactory();
    if (!FContext || !FContext->Valid())
        return false;
    const uint32_t FrameSize = Ctx->frame_size > static_cast<int>(MinFrameSize)
                                   ? static_cast<uint32_t>(Ctx->frame_size)
                                   : MinFrameSize;
    while (true) {
        FFormat = TktAudioContextFormat::Create(Ctx->sample_fmt, static_cast<uint32_t>(Ctx->sample_rate),
                                                Channels, DefaultLayout(Channels), FrameSize, 22);
        if (FContext->InitFormat(FFormat))
            break;
        if (Channels == 1)
            return false; // no output takes stereo or mono: the media plays without sound
        Channels = 1;
    }
    FQueue = std::make_shared<TktAudioContextQueue>();
    FQueue->SetAbortEvent(FContext->AbortEvent());
    FContext->SetInput(std::make_shared<TktAudiContextQueueInput>(FQueue));
    FSwrCtxDevice = std::make_unique<TktFFmpegswr>(FFormat);
    if (FSwrCtxDevice->DstFormat().Frequency == 0 || FSwrCtxDevice->DstFormat().Channels == 0)
        return false;
    FThread = TktThread::New<TktThreadLoopProc>(true);
    FThread->SetName(u"FFmpegPlayer.Audio");
    FThread->SetOnLoop([this] { RenderLoop(); });
    FAudioValid.store(true);
    return true;
}

void TktFFmpegPlayerAudioRenderer::FreeAudio() {
    if (!FAudioValid.load())
        return;
    PauseLoop();
    FThread.reset();
    FAudioValid.store(false);
    ReleaseContext();
    FQueue.reset();
    FSwrCtxDevice.reset();
    FSwrCtxSoundTouch.reset();
    FSoundTouch.reset();
    FSoundTouchTried = false;
    FLastScaledData.reset();
}

void TktFFmpegPlayerAudioRenderer::ReleaseContext() {
    if (!FContext)
        return;
    // The context's end stops its output thread: that wait belongs off the caller's thread.
    std::shared_ptr<TktAudioContext> Context = std::move(FContext);
    InBackground(u"AudioContextRelease", [Context]() mutable { Context.reset(); });
}

void TktFFmpegPlayerAudioRenderer::StartLoop() {
    if (!FAudioValid.load())
        return;
    FContext->Play();
    FThread->SetAbortThread(false);
    FThread->UnPauseThread();
}

void TktFFmpegPlayerAudioRenderer::PauseLoop() {
    if (!FAudioValid.load())
        return;
    FThread->SetAbortThread(true);
    FThread->WaitForPause(1000);
    std::shared_ptr<TktAudioContext> Context = FContext;
    InBackground(u"AudioContextPause", [Context] { Context->Pause(); });
}

std::shared_ptr<IktEventObj> TktFFmpegPlayerAudioRenderer::GetAbortEvent() {
    return FThread ? FThread->AbortEvent() : nullptr;
}

void TktFFmpegPlayerAudioRenderer::FlushBuffers() {
    // In place of the codec flush: the queued audio goes (pausing the context empties it).
    if (!FContext || FEndingThread.load() == std::this_thread::get_id())
        return;
    const bool WasPlaying = FContext->Playing();
    FContext->Pause();
    if (FQueue)
        FQueue->FlushAudioQueue();
    if (WasPlaying)
        FContext->Play();
}

// ---- the loop ----

void TktFFmpegPlayerAudioRenderer::RenderLoop() {
    if (!Valid() || !Player() || !SafeEvent())
        return;
    IktFFmpegAudioRendererHost* Host = AudioHost();
    try {
        while (!FThread->AbortThread()) {
            const int32_t Volume = Host ? Host->ActualVolume() : 100;
            FContext->SetVolume(Volume);
            SafeEvent()->SetEvent();
            if (WaitForEvent(false, -1) == 0)
                break;
            SafeEvent()->ResetEvent();
            FAudioResult = -1;
            ProcessMessages(true);
        }
    } catch (...) {
        SafeEvent()->SetEvent();
        throw;
    }
    SafeEvent()->SetEvent();
}

bool TktFFmpegPlayerAudioRenderer::DecodePacket(AVPacket* Packet, int32_t& Len, int32_t& aResult) {
    int32_t Got = 0;
    Len = CodecCtx()->DecodePacket(Packet, Got);
    aResult = Len;
    return Got != 0;
}

int64_t TktFFmpegPlayerAudioRenderer::GetCurrentPTS() const {
    const AVFrame* F = CodecCtx() ? CodecCtx()->pOutFrame : nullptr;
    if (!F)
        return AV_NOPTS_VALUE;
    return F->pts != AV_NOPTS_VALUE ? F->pts : F->best_effort_timestamp;
}

int64_t TktFFmpegPlayerAudioRenderer::GetCurrentPKTDuration() const {
    const AVFrame* F = CodecCtx() ? CodecCtx()->pOutFrame : nullptr;
    return F ? F->pkt_duration : 0;
}

bool TktFFmpegPlayerAudioRenderer::ProcessPacket(AVPacket* Packet, int32_t& Result, bool NotForced,
                                                 bool InSeekTarget, bool WantFrame) {
    Result = 0;
    int64_t Remaining = Packet ? Packet->size : 0;
    bool Got = false;
    while (Remaining > 0 || DrainState() != TktDrainState::dsNone) {
        int32_t Len = 0;
        Got = DecodePacket(Packet, Len, Result);
        if (Len < 0)
            break;
        if (Got) {
            FAudioResult = RenderFrame(CodecCtx()->pOutFrame, NotForced, InSeekTarget, WantFrame);
            // Each played frame's block is queued at once: a frame that was waiting in the decoder
            // comes out before its packet is sent, and neither may be lost.
            QueueLastBlock();
        }
        if (Len == 0) {
            if (!Got)
                break;
            continue; // a waiting frame: the packet is still to be sent (or the drain goes on)
        }
        Remaining -= Len;
    }
    return Got;
}

void TktFFmpegPlayerAudioRenderer::QueueLastBlock() {
    IktFFmpegAudioRendererHost* Host = AudioHost();
    // While muted frames are timed but nothing is queued; nor while the clock stands (the first
    // picture of a prepared media, a step): such a block would play at once, long before the
    // blocks that follow it, and leave a silent chunk behind it when playback starts.
    if (FAudioResult >= 0 && (!Host || Host->ActualVolume() != 0) && PlayingEvent()->IsSet() && FQueue &&
        FLastScaledData)
        FQueue->QueueAudio(FLastScaledData);
    FLastScaledData.reset();
}

int32_t TktFFmpegPlayerAudioRenderer::RenderFrame(AVFrame* Frame, bool NotForced, bool InSeekTarget,
                                                  bool WantFrame) {
    const int64_t P = GetCurrentPTS();
    if (P == AV_NOPTS_VALUE || P < 0) {
        ClearSeekTarget();
        return -1;
    }
    int32_t Result = -2;
    const bool WasPlaying = PlayingEvent()->IsSet();
    int64_t T = StreamTimeToPosition(P);
    int64_t D = av_rescale_q(Frame->pkt_duration, Stream()->time_base, AVRational{1, 1000000});
    if (D == 0)
        D = FrameDelay();
    if (D == 0)
        D = DefaultAudioFrameLength;
    bool Play = true;
    if (NotForced) {
        // A block behind the clock by less than the lead still joins the sound without a hole;
        // only a later one is dropped, so that the sound catches up with the clock.
        const int64_t End = ActualEndPos();
        const bool Ahead = !InSeekTarget && !WantFrame && T >= 0 && T <= End;
        int64_t Judged = Ahead ? std::min(T + AudioLeadUS, End) : T;
        if (!IsFrameDue(Judged, D, InSeekTarget, WantFrame)) {
            Play = false;
            if (!Ahead)
                T = Judged;
        } else if (WantFrame && !InSeekTarget && !Primary() && T + D <= ClockPosition()) {
            // A step of the pictures: the sound before the picture's place is passed over, so
            // that it keeps up with the pictures (and its queue does not fill and stop the
            // reading). The step stays asked for until the sound has caught up.
            Play = false;
        } else if (WantAdjustForLoop()) {
            SetWantAdjustForLoop(false);
            if (!IsFrameInTime(T)) {
                ClearSeekTarget();
                Play = false;
            }
        } else if (!WantFrame && !InSeekTarget &&
                   !WaitForFrameTime(T, FrameWaitMarginMS + AudioLeadUS / 1000))
            Play = false;
    } else
        SetWantAdjustForLoop(false);
    if (Play) {
        Result = PlayFrame(Frame);
        if (Primary()) {
            if (WantFrame && !InSeekTarget)
                if (IktFFmpegAudioRendererHost* Host = AudioHost())
                    Host->ReportPosition(T);
            TktEventObj::SetEvent(OnSeekTargetEvent());
        }
        SetLastRenderTime(GetHighResTickCount());
        ClearSeekTarget();
    }
    SetLastFrameDuration(D / 1000);
    SetLastFrameTime(T);
    SetWantAdjustForLoop(false);
    T += D;
    if ((T >= ActualEndPos() || T >= Duration()) && WasPlaying) {
        // The blocks queued ahead are the end of this pass's sound: the end keeps them.
        FEndingThread.store(std::this_thread::get_id());
        SetEOF(true, true);
        FEndingThread.store(std::thread::id());
    }
    return Result;
}

int32_t TktFFmpegPlayerAudioRenderer::PlayFrame(AVFrame* Frame) {
    if (!FSwrCtxDevice)
        return -1;
    IktAudioContextData Data = DataOfFrame(Frame);
    const int32_t R = ApplyTempo(Data, Data->SampleCapacity());
    FLastScaledData = FSwrCtxDevice->ScaleAudio(Data, Data->SampleCapacity());
    return FLastScaledData ? static_cast<int32_t>(FLastScaledData->BufferSize()) : R;
}

int32_t TktFFmpegPlayerAudioRenderer::ApplyTempo(IktAudioContextData& Data, uint32_t SrcSamples) {
    const int32_t Unchanged = static_cast<int32_t>(Data->BufferSize());
    IktFFmpegAudioRendererHost* Host = AudioHost();
    const double Speed = Host ? Host->PlaybackSpeed() : 1.0;
    const double Pitch = Host ? Host->AudioPitch() : 1.0;
    const double SemiTones = Host ? Host->SemiToneOffset() : 0.0;
    if (Speed == 1.0 && Pitch == 1.0 && SemiTones == 0.0)
        return Unchanged;
    const uint32_t Channels = Data->Format().Channels;
    if (!FSoundTouch && !FSoundTouchTried) {
        FSoundTouchTried = true;
        FSoundTouch = TktSoundTouch::CreateInstance();
        if (FSoundTouch) {
            FSoundTouch->SetSetting(SettingSequenceMS, 0);
            FSoundTouch->SetSetting(SettingSeekWindowMS, 0);
            FSoundTouch->SetSetting(SettingOverlapMS, 8);
            FSoundTouch->SetChannels(Channels);
            FSoundTouch->SetSampleRate(Data->Format().Frequency);
            FLastPitch = FLastTempo = FLastSemiToneOffset = 0;
        }
    }
    if (!FSoundTouch || Channels == 0)
        return Unchanged;
    const auto T = TktAudioContextFormat::Create(AV_SAMPLE_FMT_FLT,
                                                 std::clamp<uint32_t>(Data->Format().Frequency, 8000, 48000),
                                                 Channels, DefaultLayout(Channels), 1024, 22);
    if (!FSwrCtxSoundTouch)
        FSwrCtxSoundTouch = std::make_unique<TktFFmpegswr>(T);
    IktAudioContextData S = FSwrCtxSoundTouch->ScaleAudio(Data, SrcSamples);
    if (!S)
        return Unchanged;
    if (Speed != FLastTempo) {
        FSoundTouch->SetTempo(static_cast<float>(Speed));
        FLastTempo = Speed;
    }
    if (Pitch != FLastPitch) {
        FSoundTouch->SetPitch(static_cast<float>(Pitch));
        FLastPitch = Pitch;
    }
    if (SemiTones != FLastSemiToneOffset) {
        FSoundTouch->SetPitchSemiTones(static_cast<float>(SemiTones));
        FLastSemiToneOffset = SemiTones;
    }
    const uint32_t B = static_cast<uint32_t>(av_get_bytes_per_sample(AV_SAMPLE_FMT_FLT)) * Channels;
    uint32_t N = S->BufferSize();
    if (Speed != 1.0 && Speed > 0)
        N = static_cast<uint32_t>(std::ceil(N / Speed));
    N = std::max(N, B);
    auto* Out = static_cast<uint8_t*>(av_malloc(N));
    if (!Out)
        return Unchanged;
    FSoundTouch->PutSamples(reinterpret_cast<const float*>(S->Buffer()), S->BufferSize() / B);
    const uint32_t K = FSoundTouch->ReceiveSamples(reinterpret_cast<float*>(Out), N / B);
    if (K == 0) {
        // While the processor still collects input the frame goes on at normal tempo.
        av_free(Out);
        return Unchanged;
    }
    auto Tempo = TktAudioContextData::Create(FSwrCtxSoundTouch->DstFormat());
    Tempo->TakeRawBuffer(Out, N, K * B, 0);
    Tempo->SetSampleCapacity(K);
    Data = Tempo;
    return static_cast<int32_t>(K * B);
}
