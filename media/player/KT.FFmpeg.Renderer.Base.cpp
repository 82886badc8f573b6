/*
 * Takes a renderer up and down through four set-up levels (basic info, reader, renderer, player)
 * and holds the step its render loop repeats. Each Init brings up the level beneath it first, and
 * each DeInit takes down the level above it first. Messages enter through Enqueue; ProcessMessages
 * takes them one at a time, hands packets to the subclass's ProcessPacket, and that can ask
 * IsFrameDue and WaitForFrameTime about each frame. FLock covers a whole step, the flushes and a
 * change of stream, and is taken again by nested calls, so it has to be recursive. FValueLock
 * covers the events borrowed from the player and the updates of the renderer's own state events.
 */
#include "media/player/KT.FFmpeg.Renderer.Base.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.HighResTimer.h"
#include "base/threading/KT.ThreadBoost.h"
#include "graphics/media/KT.MediaHelpers.h"
#include "media/player/KT.FFmpeg.CodecCtx.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
constexpr int64_t PendingDrainDelay = 500000;
// Positions are in microseconds throughout, so these are half a second, 3 seconds and 15 seconds;
// only the names ending in MS count milliseconds.
constexpr int64_t ResyncDistance = 3000000;
constexpr int64_t WaitAheadLimit = 15000000;
constexpr int64_t FrameWaitLimitMS = 60000;
// The frame wait runs at the highest thread priority below time-critical.
constexpr int32_t FrameWaitPriority = -5;

bool HasDenominator(AVRational R) {
    return R.den != 0;
}

// Round half to even, as every conversion of a time to an integer here.
int64_t RoundTime(double Value) {
    return static_cast<int64_t>(std::nearbyint(Value));
}
} // namespace

TktFFmpegPlayerBaseRenderer::TktFFmpegPlayerBaseRenderer()
    : FQueue(nullptr), FPlayingEvent(TktEventObj::Create(false)), FWantFrameEvent(TktEventObj::Create(false)),
      FWantSeekTargetEvent(TktEventObj::Create(false)), FWantPreLoadEvent(TktEventObj::Create(false)),
      FSafeEvent(TktEventObj::Create(true)) {
    // GetQueueSize is virtual: a subclass's size would not be seen from here, so the base's is
    // the size of every renderer's queue unless the subclass makes its own.
    FQueue = std::make_unique<TktFFmpegMessageQueue>(TktFFmpegPlayerBaseRenderer::GetQueueSize(), true);
}

TktFFmpegPlayerBaseRenderer::~TktFFmpegPlayerBaseRenderer() {
    Destroy();
}

// A subclass's destructor has to call this itself, as the audio renderer's does: once the base
// destructor runs, the virtual Do... steps no longer reach the subclass. The flag turns the second
// call, from the base destructor, into nothing. The levels come down while the player and the
// queue are still there, because DeInitPlayer flushes the queue.
void TktFFmpegPlayerBaseRenderer::Destroy() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    DeInitBasicInfo();
    SetPlayer(nullptr);
    FQueue.reset();
}

// ---- set-up levels ----

bool TktFFmpegPlayerBaseRenderer::InitBasicInfo() {
    if (FBasicInfoInited)
        return true;
    if (!FStream.load())
        return false;
    FBasicInfoInited = DoInitBasicInfo();
    return FBasicInfoInited;
}

void TktFFmpegPlayerBaseRenderer::DeInitBasicInfo() {
    if (!FBasicInfoInited)
        return;
    DeInitReader();
    DoDeInitBasicInfo();
    FBasicInfoInited = false;
}

bool TktFFmpegPlayerBaseRenderer::InitReader() {
    if (FReaderInited)
        return true;
    if (!InitBasicInfo())
        return false;
    FCodecCtx.reset(TktFFmpegStreamCodec::OpenStreamCodec(FStream.load()));
    if (!FCodecCtx)
        return false;
    // Needs the codec just opened, because it reads FCodecCtx without testing it.
    ComputeFrameTiming();
    FReaderInited = DoInitReader();
    return FReaderInited;
}

// Takes the first frame rate whose denominator is not zero: the stream's r_frame_rate, its
// average, then the codec's. With none of them it assumes 30 and marks the rate as not valid. A
// rate of 0/1 passes the denominator test but gives 0, which is also marked not valid and leaves a
// frame delay of 0. A rate of 30000/1001 gives a delay of 33367 microseconds.
void TktFFmpegPlayerBaseRenderer::ComputeFrameTiming() {
    const AVStream* S = FStream.load();
    const AVCodecContext* Ctx = FCodecCtx->CodecCtx();
    double Rate = 0;
    FFrameRateValid = true;
    if (HasDenominator(S->r_frame_rate))
        Rate = av_q2d(S->r_frame_rate);
    else if (HasDenominator(S->avg_frame_rate))
        Rate = av_q2d(S->avg_frame_rate);
    else if (Ctx && HasDenominator(Ctx->framerate))
        Rate = av_q2d(Ctx->framerate);
    else {
        Rate = 30;
        FFrameRateValid = false;
    }
    if (Rate == 0)
        FFrameRateValid = false;
    FFrameRate = static_cast<float>(Rate);

    FGOPDelay = 0;
    // The group length is read from a temporary context, so the open codec is left alone; if that
    // context cannot be made or filled, the delay stays 0. A gop_size of 12 at 25 frames a second
    // gives 12 * 40000 = 480000 microseconds, and a gop_size below 1 counts as one frame.
    if (Rate != 0 && IsNonH264Codec(S->codecpar->codec_id)) {
        if (AVCodecContext* Tmp = avcodec_alloc_context3(nullptr)) {
            if (avcodec_parameters_to_context(Tmp, S->codecpar) >= 0)
                FGOPDelay = std::max(Tmp->gop_size, 1) * RoundTime(1000000.0 / Rate);
            avcodec_free_context(&Tmp);
        }
    }
    FFrameDelay = Rate == 0 ? 0 : RoundTime(1000.0 / Rate * 1000.0);
    FDuration.store(StreamDurationUSOrZero(S));
}

void TktFFmpegPlayerBaseRenderer::DeInitReader() {
    if (!FReaderInited)
        return;
    DeInitRenderer();
    DoDeInitReader();
    FCodecCtx.reset();
    FGOPDelay = 0;
    FReaderInited = false;
}

bool TktFFmpegPlayerBaseRenderer::InitRenderer() {
    if (FRendererInited)
        return true;
    if (!InitReader())
        return false;
    DoAllocFrames();
    FRendererInited = DoInitRenderer();
    return FRendererInited;
}

void TktFFmpegPlayerBaseRenderer::DeInitRenderer() {
    if (!FRendererInited)
        return;
    DeInitPlayer();
    DoDeInitRenderer();
    DoFreeFrames();
    FRendererInited = false;
}

bool TktFFmpegPlayerBaseRenderer::InitPlayer() {
    if (FPlayerInited.load())
        return true;
    if (!InitRenderer())
        return false;
    if (!DoInitPlayer())
        return false;
    // Done before StartLoop, because the render thread can look at these as soon as it runs.
    FWantFrameEvent->Default();
    FWantSeekTarget.store(false);
    FSafeEvent->Default();
    StartLoop();
    FPlayerInited.store(true);
    return true;
}

void TktFFmpegPlayerBaseRenderer::DeInitPlayer() {
    if (!FPlayerInited.load())
        return;
    // The loop is paused before the flush, so that the render thread does not take messages from a
    // queue that is being emptied.
    PauseLoop();
    DoDeInitPlayer();
    FlushQueue();
    FInSeekTarget.store(false);
    FWantFrameEvent->Default();
    SetWantSeekTarget(false);
    SetWantPreLoad(false);
    FSafeEvent->Default();
    FPlayerInited.store(false);
}

// Stops the loop and throws queued data away but leaves the set-up levels standing. The first
// pause comes before FLock is taken, because the render thread holds that lock during a step. The
// renderer then counts as not ready until Enqueue is called again.
void TktFFmpegPlayerBaseRenderer::SafeStop() {
    PauseLoop();
    std::lock_guard Guard(FLock);
    SetReady(false);
    FlushQueueAndCodec();
    PauseLoop();
}

void TktFFmpegPlayerBaseRenderer::DoAllocFrames() {
    if (FCodecCtx)
        FCodecCtx->AllocFrames();
}

void TktFFmpegPlayerBaseRenderer::DoFreeFrames() {
    if (FCodecCtx)
        FCodecCtx->FreeFrames();
}

// Resets the decoder, so that after a jump it does not build on earlier pictures, and after a
// drain it accepts packets again. A subclass may put something else here: the audio renderer
// empties its output instead.
void TktFFmpegPlayerBaseRenderer::FlushBuffers() {
    if (FCodecCtx && FCodecCtx->CodecCtx())
        avcodec_flush_buffers(FCodecCtx->CodecCtx());
}

// ---- properties ----

void TktFFmpegPlayerBaseRenderer::SetName(std::u16string Value) {
    // The name also steers behaviour: SetEOF asks for a pre-load only in the renderer named Video.
    FName = std::move(Value);
    if (FQueue)
        FQueue->SetName(FName);
}

// The player is kept as a plain pointer and is not owned, so it must be taken away with null
// before it dies. Its events are fetched before FValueLock is taken, then pointer and events
// change together under the lock. With null the events become null too, and WaitForEvent(true,
// ...) then answers 0, as for an abort.
void TktFFmpegPlayerBaseRenderer::SetPlayer(IktFFmpegRendererHost* Value) {
    std::shared_ptr<IktEventObj> Dequeue, Resync, Seek, InSeeking, OnTarget;
    if (Value) {
        // A stream that gave no duration of its own takes the file's, unless that is unknown as
        // well.
        if (FStream.load() && FDuration.load() == 0) {
            const int64_t D = Value->FileDuration();
            if (D != NoTime)
                FDuration.store(D);
        }
        Dequeue = Value->DequeueEvent();
        Resync = Value->WantResyncEvent();
        Seek = Value->WantSeekEvent();
        InSeeking = Value->InSeekingEvent();
        OnTarget = Value->OnSeekTargetEvent();
    }
    if (FQueue)
        FQueue->SetSharedDequeueEvent(Dequeue);
    std::lock_guard Guard(FValueLock);
    FPlayer.store(Value);
    FWantResyncEvent = std::move(Resync);
    FWantSeekEvent = std::move(Seek);
    FInSeekingEvent = std::move(InSeeking);
    FOnSeekTargetEvent = std::move(OnTarget);
}

// Changes the stream by taking every level down and bringing them up again as far as they stood
// before. The levels come down while FStream still holds the old stream, so the subclass's
// clean-up steps can still use it. A null stream leaves the renderer at the bottom, because
// InitBasicInfo refuses it.
void TktFFmpegPlayerBaseRenderer::SetStream(AVStream* Value) {
    AVStream* Old = FStream.load();
    const bool Changes = Old && Old != Value;
    // Raised first, so that a render thread waiting for a frame's time wakes up and the pause does
    // not have to sit that wait out.
    if (Changes)
        TktEventObj::SetEvent(GetAbortEvent());
    // The render thread may wait for FLock inside a step: it is stopped before the lock is taken,
    // so that the pause below never waits on a thread that waits on us.
    PauseLoop();
    std::lock_guard Guard(FLock);
    bool WasPlayer = false;
    bool WasRenderer = false;
    bool WasReader = false;
    try {
        SafeStop();
        // The player is asked here, not this renderer's own FPlayerInited: a renderer that gets
        // its first stream while the player is already set up then goes straight to the player
        // level.
        WasPlayer = FPlayer.load() && FPlayer.load()->PlayerInited();
        WasRenderer = FRendererInited;
        WasReader = FReaderInited;
        if (Changes)
            FlushQueueAndCodec();
        DeInitBasicInfo();
        FStream.store(Value);
    } catch (...) {
        // After a failure the renderer still ends up on the new stream, with the basic level tried
        // again, before the error reaches the caller.
        FStream.store(Value);
        InitBasicInfo();
        throw;
    }
    InitBasicInfo();
    if (WasPlayer)
        InitPlayer();
    else if (WasRenderer)
        InitRenderer();
    else if (WasReader)
        InitReader();
}

int32_t TktFFmpegPlayerBaseRenderer::StreamIndex() const {
    const AVStream* S = FStream.load();
    return S ? S->index : -1;
}

// The value is the codec id, not the media type; 0 equals AV_CODEC_ID_NONE.
int32_t TktFFmpegPlayerBaseRenderer::StreamType() const {
    const AVStream* S = FStream.load();
    return S && S->codecpar ? S->codecpar->codec_id : 0;
}

void TktFFmpegPlayerBaseRenderer::SetPlaying(bool Value) {
    FPlaying.store(Value);
    UpdatePlayingEvent();
}

void TktFFmpegPlayerBaseRenderer::SetReady(bool Value) {
    FReady.store(Value);
    UpdateWantSeekTargetEvent();
}

void TktFFmpegPlayerBaseRenderer::SetWantSeekTarget(bool Value) {
    if (ChangeWantSeekTarget(Value) && Value)
        SetWantPreLoad(false);
}

// Returns true only when the flag really changed. A new wish makes the last frame and a completed
// pre-load stale, and both are dropped before the event goes up and wakes the loop.
bool TktFFmpegPlayerBaseRenderer::ChangeWantSeekTarget(bool Value) {
    if (FWantSeekTarget.load() == Value)
        return false;
    FWantSeekTarget.store(Value);
    if (Value) {
        InvalidateLastFrame();
        SetPreLoadCompleted(false);
    }
    UpdateWantSeekTargetEvent();
    return true;
}

void TktFFmpegPlayerBaseRenderer::SetWantPreLoad(bool Value) {
    if (FWantPreLoad.load() == Value)
        return;
    FWantPreLoad.store(Value);
    if (Value) {
        InvalidateLastFrame();
        SetPreLoadCompleted(false);
    }
    UpdatePreLoadEvent();
}

// Completion also ends the wishes that led to it, because ClearSeekTarget goes on to ResetEvents.
// That calls SetWantSeekTarget and SetWantPreLoad with false, and with false neither comes back
// here, so the mutual calls end.
void TktFFmpegPlayerBaseRenderer::SetPreLoadCompleted(bool Value) {
    if (FPreLoadCompleted.load() == Value)
        return;
    FPreLoadCompleted.store(Value);
    if (Value)
        ClearSeekTarget();
    else
        InvalidateLastFrame();
}

// This getter and the three after it return a counted copy made under the lock, so an event stays
// alive for a thread waiting on it even when SetPlayer replaces it meanwhile.
std::shared_ptr<IktEventObj> TktFFmpegPlayerBaseRenderer::WantResyncEvent() const {
    std::lock_guard Guard(const_cast<TktCriticalSection&>(FValueLock));
    return FWantResyncEvent;
}

std::shared_ptr<IktEventObj> TktFFmpegPlayerBaseRenderer::WantSeekEvent() const {
    std::lock_guard Guard(const_cast<TktCriticalSection&>(FValueLock));
    return FWantSeekEvent;
}

std::shared_ptr<IktEventObj> TktFFmpegPlayerBaseRenderer::InSeekingEvent() const {
    std::lock_guard Guard(const_cast<TktCriticalSection&>(FValueLock));
    return FInSeekingEvent;
}

std::shared_ptr<IktEventObj> TktFFmpegPlayerBaseRenderer::OnSeekTargetEvent() const {
    std::lock_guard Guard(const_cast<TktCriticalSection&>(FValueLock));
    return FOnSeekTargetEvent;
}

std::shared_ptr<IktEventObj> TktFFmpegPlayerBaseRenderer::DequeueEvent() const {
    return FQueue ? FQueue->DequeueEvent() : nullptr;
}

// ---- queue ----

bool TktFFmpegPlayerBaseRenderer::Enqueue(const TktFFmpegMessage& Msg) {
    if (!FQueue)
        return false;
    const bool Result = FQueue->Enqueue(Msg);
    // Set after the message went in, so that the loop does not wake for a queue that is still
    // empty. A refused message counts as well, since a full queue has data to work on.
    SetReady(true);
    if ((Msg.MsgID == KTFFmpegMsg::DrainForce || Msg.MsgID >= KTFFmpegMsg::RendererFirst) && !FEOF.load())
        ResetEOF();
    return Result;
}

bool TktFFmpegPlayerBaseRenderer::TryDequeue(TktFFmpegMessage& Msg) {
    return FQueue && FQueue->TryDequeue(Msg);
}

void TktFFmpegPlayerBaseRenderer::ResetQueueEvents() {
    if (FQueue)
        FQueue->ResetEvents();
}

void TktFFmpegPlayerBaseRenderer::LockQueue() {
    if (FQueue)
        FQueue->FlushLockEnter();
}

void TktFFmpegPlayerBaseRenderer::UnLockQueue() {
    if (FQueue)
        FQueue->FlushLockLeave();
}

void TktFFmpegPlayerBaseRenderer::FlushQueue() {
    if (FQueue)
        FQueue->FlushQueue(-1);
}

void TktFFmpegPlayerBaseRenderer::FlushQueueAndCodec() {
    if (!Valid())
        return;
    std::lock_guard Guard(FLock);
    FlushQueue();
    FlushBuffers();
    // Both describe data that has just been thrown away. Left as it was, a drain state would keep
    // the next step from taking new messages.
    FDrainState.store(TktDrainState::dsNone);
    FPending.store(false);
}

bool TktFFmpegPlayerBaseRenderer::IsQueueEmpty() {
    std::lock_guard Guard(FLock);
    return !FQueue || FQueue->Count() == 0;
}

// Differs from an empty queue in two ways: a drain still under way counts as work, and after the
// end of the stream the messages left over do not, since they can belong to the next pass. Taking
// FLock makes the caller wait for a step in progress.
bool TktFFmpegPlayerBaseRenderer::IsDoneRendering() {
    std::lock_guard Guard(FLock);
    return FDrainState.load() == TktDrainState::dsNone && (!FQueue || FQueue->Count() == 0 || FEOF.load());
}

bool TktFFmpegPlayerBaseRenderer::IsQueueEmpty(TktFFmpegPlayerBaseRenderer* R1,
                                               TktFFmpegPlayerBaseRenderer* R2) {
    return R1->IsQueueEmpty() && R2->IsQueueEmpty();
}

bool TktFFmpegPlayerBaseRenderer::IsDoneRendering(TktFFmpegPlayerBaseRenderer* R1,
                                                  TktFFmpegPlayerBaseRenderer* R2) {
    return R1->IsDoneRendering() && R2->IsDoneRendering();
}

bool TktFFmpegPlayerBaseRenderer::IsDoneRendering(TktFFmpegPlayerBaseRenderer* R1,
                                                  TktFFmpegPlayerBaseRenderer* R2,
                                                  TktFFmpegPlayerBaseRenderer* R3) {
    return R1->IsDoneRendering() && R2->IsDoneRendering() && R3->IsDoneRendering();
}

bool TktFFmpegPlayerBaseRenderer::IsQueueFull(TktFFmpegPlayerBaseRenderer* R1,
                                              TktFFmpegPlayerBaseRenderer* R2) {
    const auto Bytes = [](TktFFmpegPlayerBaseRenderer* R) -> int64_t {
        return R->FQueue ? R->FQueue->Size() : 0;
    };
    // The byte limit holds for both queues together and wins over the test below, so memory stays
    // bounded even when one stream is starved.
    if (Bytes(R1) + Bytes(R2) >= MaxQueuedBytes)
        return true;
    // A renderer without a stream, or with only an attached cover picture, counts as full so that
    // it does not hold the reading open. Others need more than 25 messages and more than a second
    // of packets. With a time base of 1/90000, 26 packets of 3600 make 93600, or 1.04 seconds,
    // which is enough. Packets without durations add up to 0, and then the count alone decides.
    const auto FullEnough = [](TktFFmpegPlayerBaseRenderer* R) {
        const AVStream* S = R->FStream.load();
        if (!S || (S->disposition & AV_DISPOSITION_ATTACHED_PIC) || !R->FQueue)
            return true;
        if (R->FQueue->Count() <= 25)
            return false;
        const int64_t D = R->FQueue->Duration();
        return D == 0 || static_cast<double>(D) * av_q2d(S->time_base) > 1.0;
    };
    return FullEnough(R1) && FullEnough(R2);
}

void TktFFmpegPlayerBaseRenderer::SwapFrames(AVFrame*& Dst, AVFrame*& Src) noexcept {
    std::swap(Dst, Src);
}

// ---- events ----

void TktFFmpegPlayerBaseRenderer::SetEventTo(const std::shared_ptr<IktEventObj>& Event, bool Value) {
    if (Value)
        Event->SetEvent();
    else
        Event->ResetEvent();
}

void TktFFmpegPlayerBaseRenderer::ResetEvents() {
    if (!Valid())
        return;
    FWantFrameEvent->ResetEvent();
    SetWantSeekTarget(false);
    SetWantPreLoad(false);
}

// The event is derived from four conditions, so whoever changes FPlaying, FReady or FEOF has to
// get this called afterwards. It is worked out and set under one lock, so that a slower caller
// cannot put an older answer over a newer one.
void TktFFmpegPlayerBaseRenderer::UpdatePlayingEvent() {
    std::lock_guard Guard(FValueLock);
    IktFFmpegRendererHost* P = FPlayer.load();
    const bool PlayerWaits = P && P->WantSeekTarget();
    SetEventTo(FPlayingEvent, FPlaying.load() && !FEOF.load() && FReady.load() && !PlayerWaits);
}

void TktFFmpegPlayerBaseRenderer::UpdateWantSeekTargetEvent() {
    IktFFmpegRendererHost* P;
    {
        std::lock_guard Guard(FValueLock);
        SetEventTo(FWantSeekTargetEvent, FWantSeekTarget.load());
        P = FPlayer.load();
    }
    // The player is called after FValueLock is released, so its code does not run under that lock.
    if (P)
        P->UpdateSeekTargetEvent();
    else
        UpdatePlayingEvent();
}

void TktFFmpegPlayerBaseRenderer::UpdatePreLoadEvent() {
    std::lock_guard Guard(FValueLock);
    SetEventTo(FWantPreLoadEvent, FWantPreLoad.load());
}

void TktFFmpegPlayerBaseRenderer::ResetEOF() {
    FEOF.store(false);
    UpdatePlayingEvent();
    if (IktFFmpegRendererHost* P = FPlayer.load())
        P->UpdateWantEOFEvent();
    SetWantPreLoad(false);
}

// Raises the seek wish without ChangeWantSeekTarget, so the last frame and a completed pre-load
// are kept and the loop is just woken.
void TktFFmpegPlayerBaseRenderer::GotoStartWakeup() {
    if (!Valid() || FWantSeekTarget.load())
        return;
    FWantSeekTarget.store(true);
    SetWantPreLoad(false);
    UpdateWantSeekTargetEvent();
}

void TktFFmpegPlayerBaseRenderer::ClearSeekTarget() {
    FInSeekTarget.store(false);
    ResetEvents();
}

// Returns 0 for stop, WaitTimeout, or the index 1 to 4 of the event that is set; what an index
// means depends on SeekEvents. The abort event stands first because the lowest set index is
// reported, so it wins over the others. A missing event or a failed wait also reads as stop.
uint32_t TktFFmpegPlayerBaseRenderer::WaitForEvent(bool SeekEvents, int32_t Timeout) {
    std::array<std::shared_ptr<IktEventObj>, 5> Events;
    Events[0] = GetAbortEvent();
    if (SeekEvents) {
        Events[1] = WantResyncEvent();
        Events[2] = WantSeekEvent();
        Events[3] = FWantFrameEvent;
        Events[4] = FWantSeekTargetEvent;
    } else {
        Events[1] = FPlayingEvent;
        Events[2] = FWantFrameEvent;
        Events[3] = FWantSeekTargetEvent;
        Events[4] = FWantPreLoadEvent;
    }
    for (const auto& E : Events)
        if (!E)
            return 0;
    const uint32_t R = TktEventObj::WaitForMultipleObjects(5, Events.data(), false, Timeout);
    // Tested before the range check: WAIT_TIMEOUT is 258 and would otherwise be taken for a failed
    // wait.
    if (R == WAIT_TIMEOUT)
        return WaitTimeout;
    if (R >= WAIT_OBJECT_0 + 5)
        return 0;
    return R - WAIT_OBJECT_0;
}

bool TktFFmpegPlayerBaseRenderer::ValidMessageLoop() {
    const uint32_t R = WaitForEvent(false, 0);
    return R != 0 && R != WaitTimeout;
}

bool TktFFmpegPlayerBaseRenderer::WantFrameIsSet() {
    return FWantFrameEvent->IsSet() || FWantSeekTargetEvent->IsSet();
}

// Waits until the loop rests and nothing is set that would wake it. The safe event alone is not
// enough, because the loop lowers it only after its own wait has returned; Busy covers that gap.
// The first look does not block. After SafeEventTimeoutMS it returns all the same, and the caller
// is not told.
void TktFFmpegPlayerBaseRenderer::WaitForSafeEvent() {
    if (!FSafeEvent)
        return;
    const int64_t Start = GetHighResTickCountUS();
    const auto Busy = [this] {
        const std::shared_ptr<IktEventObj> Others[] = {GetAbortEvent(), FPlayingEvent,
                                                       FWantFrameEvent, FWantSeekTargetEvent,
                                                       WantSeekEvent(), InSeekingEvent()};
        for (const auto& E : Others)
            if (E && E->IsSet())
                return true;
        return false;
    };
    bool First = true;
    while (true) {
        const bool Safe = FSafeEvent->WaitForSet(First ? 0 : 100);
        if (Safe && !Busy())
            return;
        if ((GetHighResTickCountUS() - Start) / 1000 >= SafeEventTimeoutMS)
            return;
        First = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

uint32_t TktFFmpegPlayerBaseRenderer::GetEOFTimeout(bool Delayed) {
    if (!ValidMessageLoop())
        return NoEOFTimeout;
    // Milliseconds until the playback end, less one frame, or half a frame when Delayed. At
    // position 9000000 with the end at 10000000 and frames of 40 ms the answer is 960, or 980 when
    // Delayed. The cap one below NoEOFTimeout keeps a very long rest from reading as no timeout.
    const int64_t FrameMS = Delayed ? FLastFrameDuration.load() / 2 : FLastFrameDuration.load();
    const int64_t T = CurrentPosition() + FrameMS * 1000;
    const int64_t A = ActualEndPos() - T;
    const int64_t B = FDuration.load() - T;
    if (A <= 0 || B <= 0)
        return 0;
    return static_cast<uint32_t>(std::min<int64_t>(std::min(A, B) / 1000, NoEOFTimeout - 1));
}

// ---- end of stream ----

void TktFFmpegPlayerBaseRenderer::SetEOF(bool Value, bool FlushToMarker) {
    {
        std::lock_guard Guard(FLock);
        if (FEOF.load() == Value)
            return;
        FEOF.store(Value);
        if (Value) {
            FDrainState.store(TktDrainState::dsNone);
            FPending.store(false);
            FNeedDrain.store(false);
            ClearSeekTarget();
            // With FlushToMarker the queue is emptied up to the EndOfPass marker. If the marker
            // was there, what remains belongs to the next pass and can be pre-loaded; if not, the
            // whole queue has gone and there is nothing to prepare.
            bool Ready = true;
            if (FlushToMarker)
                Ready = FQueue && FQueue->FlushQueue(KTFFmpegMsg::EndOfPass);
            FPreLoadReady.store(Ready);
            FlushBuffers();
            if (FName == u"Video") {
                IktFFmpegRendererHost* P = FPlayer.load();
                SetWantPreLoad(Ready && P && P->CanPreLoad());
            }
        }
    }
    UpdatePlayingEvent();
    if (IktFFmpegRendererHost* P = FPlayer.load())
        P->UpdateWantEOFEvent();
}

// ---- the loop step ----

int64_t TktFFmpegPlayerBaseRenderer::PositionValue(const TktFFmpegMessage& Msg) {
    if (!std::holds_alternative<int64_t>(Msg.Value))
        throw TraceRaise(EInvalidArgumentException(u"TktFFmpegPlayerBaseRenderer.ProcessMessages", u"Value",
                                                   u"a seek or loop target must be a position"));
    return std::get<int64_t>(Msg.Value);
}

// One step of the loop, under FLock from start to end. True means that something was dealt with
// and another call may find more; false means that there is nothing to do now, which is what ends
// ProcessAllMessages. A pre-loaded or held frame goes first, then a drain under way, and only then
// a new message.
bool TktFFmpegPlayerBaseRenderer::ProcessMessages(bool CheckForValidLoop) {
    std::lock_guard Guard(FLock);
    if (CheckForValidLoop && !ValidMessageLoop())
        return false;
    if (RenderPreLoadedFrame() || RenderHeldFrame())
        return true;

    TktFFmpegMessage Msg;
    bool Taken = false;
    // While a drain runs the queue is left alone, because a decoder that is being drained refuses
    // new packets.
    if (FDrainState.load() == TktDrainState::dsNone)
        Taken = TryDequeue(Msg);
    if (!Taken && FDrainState.load() == TktDrainState::dsNone) {
        if (FWantPreLoad.load()) {
            // A pre-load needs queued data.
            SetWantPreLoad(false);
            return false;
        }
        if (FWantSeekTarget.load())
            return false;
        // The queue has run dry, but the codec may still hold pictures. FNeedDrain tells whether a
        // packet went in since the codec was last emptied; without it a finished drain would start
        // again.
        if (EOFReached(true) && FNeedDrain.load())
            FDrainState.store(TktDrainState::dsDrain);
        else if (FPending.load() && FQueue && FQueue->Count() == 0 && !WantFrameIsSet() &&
                 CurrentPosition() > FPendingPacketTime.load() + PendingDrainDelay)
            // The codec holds pictures back although their time has come.
            FDrainState.store(TktDrainState::dsDrainForce);
    }
    if (Taken && Msg.MsgID == KTFFmpegMsg::Drain && !FNeedDrain.load())
        return true;
    if (!Taken && FDrainState.load() == TktDrainState::dsNone)
        return false;

    // Read once for the whole step: showing a frame clears both through ClearSeekTarget, yet the
    // frames of one packet should be judged alike.
    const bool InSeek = FInSeekTarget.load();
    const bool WantFrame = FWantFrameEvent->IsSet();
    uint16_t Kind;
    if (Taken) {
        Kind = Msg.MsgID;
        // The state outlives the message. Later steps find it set, take no message and carry on
        // through MsgOfDrainState until the codec reports AVERROR_EOF or a flush clears the state.
        if (Kind == KTFFmpegMsg::Drain || Kind == KTFFmpegMsg::DrainForce)
            FDrainState.store(DrainStateOfMsg(Kind));
    } else
        Kind = MsgOfDrainState(FDrainState.load());

    switch (Kind) {
    case KTFFmpegMsg::Packet:
    case KTFFmpegMsg::Drain:
    case KTFFmpegMsg::DrainForce: {
        AVPacket* Packet;
        if (Kind == KTFFmpegMsg::Packet) {
            Packet = Msg.Packet();
            Msg.Value = std::monostate{}; // the packet is this step's now
            if (!Packet)
                return true;
            FNeedDrain.store(true);
        } else {
            // To the decoder a packet without data means drain. Its pts is AV_NOPTS_VALUE, so the
            // test below does not mark it as pending.
            Packet = av_packet_alloc();
            if (!Packet)
                return true;
            Packet->stream_index = StreamIndex();
        }
        try {
            FPending.store(false);
            int32_t Result = 0;
            if (ProcessPacket(Packet, Result, FDrainState.load() != TktDrainState::dsDrainForce, InSeek,
                              WantFrame))
                FPending.store(false);
            else if (Result == AVERROR_EOF || Packet->pts == AV_NOPTS_VALUE)
                FPending.store(false);
            else {
                // The codec took the packet and gave no frame back. Its time is kept so that, with
                // an empty queue, a forced drain fetches the picture half a second late: a packet
                // for 2000000 is forced out once the clock is past 2500000.
                FPending.store(true);
                FPendingPacketTime.store(std::min(StreamTimeToPosition(Packet->pts), FDuration.load()));
            }
            if (Result == AVERROR_EOF && FDrainState.load() != TktDrainState::dsNone) {
                // The codec is empty: nothing went in since this drain.
                FNeedDrain.store(false);
                // A drain can also finish in mid-stream. Then no further picture can come for the
                // seek target, so it is given up, and clearing the state lets messages be taken
                // again.
                if (EOFReached(false)) {
                    RenderLastFrame();
                    SetEOF(true);
                } else {
                    ClearSeekTarget();
                    FDrainState.store(TktDrainState::dsNone);
                }
            }
        } catch (...) {
            // The message gave the packet up above, so nobody else would free it.
            av_packet_free(&Packet);
            throw;
        }
        av_packet_free(&Packet);
        break;
    }
    case KTFFmpegMsg::SeekTarget:
        // Not ready until the target's packets come, unless they came already: the decode thread
        // may have queued all of a short media before this step, and no later message would wake
        // the loop.
        SetReady(QueuedAfterTarget());
        ResetEOF();
        PrepareSeek();
        // The target is stored before the flag, because IsFrameDue compares against it as soon as
        // seeking is on.
        FSeekTarget.store(PositionValue(Msg));
        FInSeekTarget.store(true);
        SetWantSeekTarget(true);
        FWantAdjustForLoop.store(false);
        break;
    case KTFFmpegMsg::CodecFlush:
        FlushBuffers();
        DoFreeFrames();
        DoAllocFrames();
        break;
    case KTFFmpegMsg::EndOfStream:
        SetEOF(true, true);
        break;
    case KTFFmpegMsg::EndOfPass:
        // This message is itself the marker, so nothing is flushed: whatever follows it belongs to
        // the next pass.
        SetEOF(true, false);
        break;
    case KTFFmpegMsg::LoopTarget:
        SetReady(QueuedAfterTarget());
        FSeekTarget.store(PositionValue(Msg));
        FInSeekTarget.store(true);
        // While a pre-load is wanted the seek wish stays down, because raising it would discard
        // the last frame and mark the pre-load as not completed.
        if (!FWantPreLoad.load())
            ChangeWantSeekTarget(true);
        // Lets the next frame past the clock test in IsFrameDue, since its time lies at the start
        // of the loop while the clock may still stand at the end.
        FWantAdjustForLoop.store(true);
        break;
    default:
        if (Kind >= KTFFmpegMsg::RendererFirst)
            ProcessCustomMessage(Msg);
        break;
    }
    // For a packet message the value is already empty, so its packet is not freed twice.
    TktFFmpegMessageQueue::ClearMsgPacket(Msg);
    return true;
}

bool TktFFmpegPlayerBaseRenderer::QueuedAfterTarget() {
    return FQueue && FQueue->Count() > 0;
}

void TktFFmpegPlayerBaseRenderer::ProcessAllMessages() {
    if (!Valid())
        return;
    // Held across all the steps, so that the render thread cannot slip a step of its own in
    // between. The loop's events are not checked, so this also works while playback is paused.
    std::lock_guard Guard(FLock);
    while (ProcessMessages(false)) {
    }
}

// ---- frame timing ----

int64_t TktFFmpegPlayerBaseRenderer::CurrentPosition() {
    IktFFmpegRendererHost* P = FPlayer.load();
    return P ? P->CurrentPosition() : 0;
}

int64_t TktFFmpegPlayerBaseRenderer::ActualEndPos() {
    IktFFmpegRendererHost* P = FPlayer.load();
    return P ? P->ActualEndPos() : FDuration.load();
}

int64_t TktFFmpegPlayerBaseRenderer::ClockPosition() {
    return std::min(CurrentPosition(), ActualEndPos());
}

int64_t TktFFmpegPlayerBaseRenderer::StreamTimeToPosition(int64_t StreamTime) {
    IktFFmpegRendererHost* P = FPlayer.load();
    return P ? P->StreamTimeToPosition(StreamTime, FStream.load()) : 0;
}

// Judges a frame against the seek target or the clock; T is changed too, to the end position, when
// it lies outside the playable range.
bool TktFFmpegPlayerBaseRenderer::IsFrameDue(int64_t& T, int64_t D, bool Seeking, bool WantFrame) {
    const int64_t End = ActualEndPos();
    // With a target of 5000000 and frames of 40000, a frame at 4960000 ends exactly on the target
    // and is passed over, while one at 4960002 is taken. The second condition lets a frame through
    // that reaches the end, so a target near the end still gets a picture.
    if (Seeking && T + D - 2 < FSeekTarget.load() && T + D < End)
        return false; // ends before the target
    if (Seeking || WantFrame)
        return true;
    if (T > End || T < 0) {
        T = End;
        ClearSeekTarget();
        return false;
    }
    if (FWantAdjustForLoop.load())
        return true;
    const int64_t C = ClockPosition();
    // Only the primary renderer may ask for a resync, and the frame is dropped when it does. If
    // the player forbids it, a frame up to 15 seconds ahead is waited for and a late one goes:
    // with the clock at 10 seconds, one at 14 is due and one at 6 is not.
    if (FPrimary.load() && std::abs(C - T) > ResyncDistance) {
        IktFFmpegRendererHost* P = FPlayer.load();
        if (P && P->AllowResync()) {
            TktEventObj::SetEvent(WantResyncEvent());
            return false;
        }
        return C < T && T < C + WaitAheadLimit;
    }
    // A late picture goes only when the next one is due: until its own length has run out it is
    // still the picture of the moment.
    return T + std::max<int64_t>(D, 1) > C;
}

// Accepts a frame up to half the last frame's length late: with 40 ms frames and the clock at
// 1000000, anything from 980000 on is in time.
bool TktFFmpegPlayerBaseRenderer::IsFrameInTime(int64_t T) {
    return T >= ClockPosition() - (FLastFrameDuration.load() * 1000) / 2;
}

// Waits until the clock is within Margin milliseconds of T. False means that the frame should not
// be shown: it lies a minute or more ahead, or an abort, resync, seek or frame request came in. If
// playing stops during the wait the answer is still true.
bool TktFFmpegPlayerBaseRenderer::WaitForFrameTime(int64_t T, int32_t Margin) {
    const int64_t t = T / 1000;
    if (ClockPosition() / 1000 >= t - Margin)
        return true;
    TktThreadBoost Boost(FrameWaitPriority);
    while (FPlayingEvent->IsSet()) {
        // Worked out afresh in every round, so a clock that jumps or runs at another speed is
        // followed.
        const int64_t f = t - ClockPosition() / 1000 - Margin;
        if (f <= 0)
            return true;
        if (f >= FrameWaitLimitMS)
            return false;
        if (WaitForEvent(true, 0) != WaitTimeout)
            return false;
        // The wait gets finer as the time comes near. With a frame at 1000 ms, a margin of 82 and
        // the clock at 700, 218 ms remain: it waits on the events for 98, sleeps in slices of at
        // most 4, and yields for the last 4, because a sleep can overrun.
        if (f <= 4)
            std::this_thread::yield();
        else if (f <= 120)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(f - 4, 4)));
        else if (WaitForEvent(true, static_cast<int32_t>(f - 120)) != WaitTimeout)
            return false;
    }
    return true;
}
