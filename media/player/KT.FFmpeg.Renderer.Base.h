#pragma once
// The common base of the media player's renderers (video, audio, sub-picture). One renderer owns
// one stream: the decode thread posts packets and control messages into its bounded queue, and
// the renderer's own thread takes them one at a time (ProcessMessages), decodes them with its
// stream codec and presents what comes out against the player's clock.
//
// Set-up is in four levels, each implying the ones below: basic information, reader (the codec),
// renderer (frames), player (the thread runs). A level's set-up first sets up the level below; a
// level's tear-down first tears down the level above.
//
// Locks: FLock (re-entrant) is held for a whole ProcessMessages step and for everything that
// changes the queue and the codec together; FValueLock is innermost and only guards turning a flag
// into its event. FLock is taken before the queue's own lock. The flags are atomics read across
// threads; their events are the view other threads wait on.
#include "base/synchronization/KT.CriticalSection.h"
#include "base/synchronization/KT.EventObj.h"
#include "media/player/KT.FFmpeg.Queue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct AVPacket;
struct AVFrame;
struct AVStream;
class TktFFmpegStreamCodec;

// What a renderer asks of the player that owns it; the player implements it. Times are
// microseconds of media time.
class IktFFmpegRendererHost {
public:
    virtual ~IktFFmpegRendererHost() = default;
    // The player's clock.
    virtual int64_t CurrentPosition() = 0;
    // Where the current pass ends (the clip window's end, or the media's).
    virtual int64_t ActualEndPos() = 0;
    // NoTime when the media gives no duration.
    virtual int64_t FileDuration() = 0;
    virtual bool CanPreLoad() = 0;
    virtual int64_t StreamTimeToPosition(int64_t StreamTime, const AVStream* Stream) = 0;
    virtual void UpdateWantEOFEvent() = 0;
    // Recomputes the player's seek-target state and then every renderer's playing event.
    virtual void UpdateSeekTargetEvent() = 0;
    // The decoder lets the decode thread resynchronise to the clock.
    virtual bool AllowResync() = 0;
    virtual bool PlayerInited() = 0;
    // The player waits for the pictures of a seek target.
    virtual bool WantSeekTarget() = 0;
    virtual std::shared_ptr<IktEventObj> DequeueEvent() = 0;
    virtual std::shared_ptr<IktEventObj> WantResyncEvent() = 0;
    virtual std::shared_ptr<IktEventObj> WantSeekEvent() = 0;
    virtual std::shared_ptr<IktEventObj> InSeekingEvent() = 0;
    virtual std::shared_ptr<IktEventObj> OnSeekTargetEvent() = 0;
};

class TktFFmpegPlayerBaseRenderer {
public:
    // How long a wait on the safe event may take before it gives up.
    static constexpr int32_t SafeEventTimeoutMS = 2000;
    // The decode thread stops reading when two queues hold this many packet bytes together.
    static constexpr int32_t MaxQueuedBytes = 15728640;
    // WaitForEvent's time-out answer.
    static constexpr uint32_t WaitTimeout = 258;
    // GetEOFTimeout's answer while the renderer has no reason to run.
    static constexpr uint32_t NoEOFTimeout = 0xFFFFFFFFu;

    TktFFmpegPlayerBaseRenderer();
    virtual ~TktFFmpegPlayerBaseRenderer();
    TktFFmpegPlayerBaseRenderer(const TktFFmpegPlayerBaseRenderer&) = delete;
    TktFFmpegPlayerBaseRenderer& operator=(const TktFFmpegPlayerBaseRenderer&) = delete;

    // Subclasses call this last in their destructor: tearing down runs their hooks.
    void Destroy();

    bool InitBasicInfo();
    bool InitReader();
    bool InitRenderer();
    bool InitPlayer();
    void DeInitBasicInfo();
    void DeInitReader();
    void DeInitRenderer();
    void DeInitPlayer();
    void SafeStop();

    // ---- queue (called by the decode thread) ----
    bool Enqueue(const TktFFmpegMessage& Msg);
    bool TryDequeue(TktFFmpegMessage& Msg);
    void ResetQueueEvents();
    void LockQueue();
    void UnLockQueue();
    void FlushQueue();
    void FlushQueueAndCodec();
    bool IsQueueEmpty();
    bool IsDoneRendering();
    static bool IsQueueEmpty(TktFFmpegPlayerBaseRenderer* R1, TktFFmpegPlayerBaseRenderer* R2);
    static bool IsDoneRendering(TktFFmpegPlayerBaseRenderer* R1, TktFFmpegPlayerBaseRenderer* R2);
    static bool IsDoneRendering(TktFFmpegPlayerBaseRenderer* R1, TktFFmpegPlayerBaseRenderer* R2,
                                TktFFmpegPlayerBaseRenderer* R3);
    static bool IsQueueFull(TktFFmpegPlayerBaseRenderer* R1, TktFFmpegPlayerBaseRenderer* R2);
    static void SwapFrames(AVFrame*& Dst, AVFrame*& Src) noexcept;

    // ---- events and waits ----
    void ResetEvents();
    void UpdatePlayingEvent();
    void UpdateWantSeekTargetEvent();
    void UpdatePreLoadEvent();
    void ResetEOF();
    void GotoStartWakeup();
    // Index of the first set event (0 = abort, also when an event is missing) or WaitTimeout.
    // Without SeekEvents: abort, playing, want-frame, want-seek-target, want-pre-load; with them:
    // abort, want-resync, want-seek, want-frame, want-seek-target. Negative Timeout: no limit.
    uint32_t WaitForEvent(bool SeekEvents, int32_t Timeout);
    bool ValidMessageLoop();
    bool WantFrameIsSet();
    void WaitForSafeEvent();
    // Milliseconds until the end of the pass or the stream comes within a frame (half a frame
    // when Delayed); NoEOFTimeout while the loop has no reason to run.
    uint32_t GetEOFTimeout(bool Delayed);

    // One step of the render loop; True when a message was taken or a pre-loaded picture shown.
    bool ProcessMessages(bool CheckForValidLoop);
    void ProcessAllMessages();
    // The render thread's start and stop, for the player.
    void StartRenderLoop() { StartLoop(); }
    void PauseRenderLoop() { PauseLoop(); }
    // The codec's buffers (and the subclass's own) emptied, as at a seek.
    void FlushCodecBuffers() { FlushBuffers(); }

    // ---- properties ----
    const std::u16string& Name() const { return FName; }
    void SetName(std::u16string Value);
    IktFFmpegRendererHost* Player() const noexcept { return FPlayer.load(); }
    void SetPlayer(IktFFmpegRendererHost* Value);
    bool PlayerInited() const noexcept { return FPlayerInited.load(); }
    bool Primary() const noexcept { return FPrimary.load(); }
    void SetPrimary(bool Value) noexcept { FPrimary.store(Value); }
    AVStream* Stream() const noexcept { return FStream.load(); }
    void SetStream(AVStream* Value);
    int32_t StreamIndex() const;
    int32_t StreamType() const;
    TktFFmpegStreamCodec* CodecCtx() const noexcept { return FCodecCtx.get(); }
    TktFFmpegMessageQueue* Queue() const noexcept { return FQueue.get(); }
    int64_t Duration() const noexcept { return FDuration.load(); }
    void SetDuration(int64_t Value) noexcept { FDuration.store(Value); }
    int64_t GOPDelay() const noexcept { return FGOPDelay; }
    int64_t FrameDelay() const noexcept { return FFrameDelay; }
    float FrameRate() const noexcept { return FFrameRate; }
    bool FrameRateValid() const noexcept { return FFrameRateValid; }
    bool Valid() const noexcept { return FStream.load() != nullptr && FCodecCtx != nullptr; }
    TktCriticalSection& Lock() noexcept { return FLock; }
    int64_t LastRenderTime() const noexcept { return FLastRenderTime.load(); }
    int64_t LastFrameTime() const noexcept { return FLastFrameTime.load(std::memory_order_seq_cst); }
    void SetLastFrameTime(int64_t Value) noexcept { FLastFrameTime.exchange(Value); }
    bool PreLoadReady() const noexcept { return FPreLoadReady.load(); }
    bool Pending() const noexcept { return FPending.load(); }
    int64_t PendingPacketTime() const noexcept { return FPendingPacketTime.load(); }
    void SetPendingPacketTime(int64_t Value) noexcept { FPendingPacketTime.store(Value); }
    bool Playing() const noexcept { return FPlaying.load(); }
    void SetPlaying(bool Value);
    // The property EOF; the name is a C macro.
    bool IsEOF() const noexcept { return FEOF.load(); }
    bool Ready() const noexcept { return FReady.load(); }
    void SetReady(bool Value);
    bool WantSeekTarget() const noexcept { return FWantSeekTarget.load(); }
    void SetWantSeekTarget(bool Value);
    bool WantPreLoad() const noexcept { return FWantPreLoad.load(); }
    void SetWantPreLoad(bool Value);
    bool PreLoadCompleted() const noexcept { return FPreLoadCompleted.load(); }
    void SetPreLoadCompleted(bool Value);
    TktDrainState DrainState() const noexcept { return FDrainState.load(); }
    bool InSeekTarget() const noexcept { return FInSeekTarget.load(); }
    int64_t SeekTarget() const noexcept { return FSeekTarget.load(); }
    bool WantAdjustForLoop() const noexcept { return FWantAdjustForLoop.load(); }
    const std::shared_ptr<IktEventObj>& PlayingEvent() const { return FPlayingEvent; }
    const std::shared_ptr<IktEventObj>& WantFrameEvent() const { return FWantFrameEvent; }
    const std::shared_ptr<IktEventObj>& WantSeekTargetEvent() const { return FWantSeekTargetEvent; }
    const std::shared_ptr<IktEventObj>& WantPreLoadEvent() const { return FWantPreLoadEvent; }
    const std::shared_ptr<IktEventObj>& SafeEvent() const { return FSafeEvent; }
    std::shared_ptr<IktEventObj> WantResyncEvent() const;
    std::shared_ptr<IktEventObj> WantSeekEvent() const;
    std::shared_ptr<IktEventObj> InSeekingEvent() const;
    std::shared_ptr<IktEventObj> OnSeekTargetEvent() const;
    std::shared_ptr<IktEventObj> AbortEvent() { return GetAbortEvent(); }
    std::shared_ptr<IktEventObj> DequeueEvent() const;

    // ---- frame timing, for the subclasses (times in microseconds) ----
    // Whether a picture at T lasting D is to be shown; may move T to the end of the pass. A late
    // picture is still shown until T + D, when the next one is due.
    bool IsFrameDue(int64_t& T, int64_t D, bool Seeking, bool WantFrame);
    // A picture late by at most half a frame is still in time.
    bool IsFrameInTime(int64_t T);
    // Waits until the clock reaches T less Margin milliseconds; False when a seek event ended the
    // wait or the picture is 60 s or more ahead.
    bool WaitForFrameTime(int64_t T, int32_t Margin);
    void SetEOF(bool Value) { SetEOF(Value, true); }
    void SetEOF(bool Value, bool FlushToMarker);
    bool EOFReached(bool Delayed) { return GetEOFTimeout(Delayed) == 0; }
    void ClearSeekTarget();
    void SetDrainState(TktDrainState Value) noexcept { FDrainState.store(Value); }
    bool ChangeWantSeekTarget(bool Value);

protected:
    virtual int32_t GetQueueSize() { return 250; }
    virtual bool DoInitBasicInfo() { return true; }
    virtual void DoDeInitBasicInfo() {}
    virtual bool DoInitReader() { return true; }
    virtual void DoDeInitReader() {}
    virtual bool DoInitRenderer() { return true; }
    virtual void DoDeInitRenderer() {}
    virtual bool DoInitPlayer() { return true; }
    virtual void DoDeInitPlayer() {}
    virtual void StartLoop() {}
    virtual void PauseLoop() {}
    virtual void DoAllocFrames();
    virtual void DoFreeFrames();
    virtual std::shared_ptr<IktEventObj> GetAbortEvent() { return nullptr; }
    virtual void PrepareSeek() {}
    // Decodes one packet (an empty one while draining) and presents or keeps what comes out; True
    // when it produced output. Result is the codec's answer (AVERROR_EOF once drained).
    virtual bool ProcessPacket(AVPacket* Packet, int32_t& Result, bool NotForced, bool InSeekTarget,
                               bool WantFrame) = 0;
    virtual void InvalidateLastFrame() {}
    virtual void RenderLastFrame() {}
    virtual bool RenderPreLoadedFrame() { return false; }
    // Shows a picture kept back from before a step was asked for; True when it did.
    virtual bool RenderHeldFrame() { return false; }
    virtual void ProcessCustomMessage(const TktFFmpegMessage&) {}
    virtual void FlushBuffers();

    // The player's clock, at most the end of the pass (0 without a player).
    int64_t ClockPosition();
    int64_t ActualEndPos();
    int64_t CurrentPosition();
    // A time stamp of this renderer's stream as media time (0 without a player).
    int64_t StreamTimeToPosition(int64_t StreamTime);

private:
    void ComputeFrameTiming();
    void SetEventTo(const std::shared_ptr<IktEventObj>& Event, bool Value);
    static int64_t PositionValue(const TktFFmpegMessage& Msg);
    bool QueuedAfterTarget();

    std::u16string FName;
    std::atomic<IktFFmpegRendererHost*> FPlayer{nullptr}; // not owned: the player owns its renderers
    bool FBasicInfoInited = false;
    bool FReaderInited = false;
    bool FRendererInited = false;
    std::atomic<bool> FPlayerInited{false};
    std::atomic<AVStream*> FStream{nullptr};
    std::unique_ptr<TktFFmpegMessageQueue> FQueue;
    std::unique_ptr<TktFFmpegStreamCodec> FCodecCtx;
    TktCriticalSection FLock;
    TktCriticalSection FValueLock;
    std::atomic<bool> FPlaying{false};
    std::atomic<bool> FEOF{false};
    std::atomic<bool> FReady{false};
    std::atomic<bool> FWantSeekTarget{false};
    std::atomic<bool> FWantPreLoad{false};
    std::atomic<bool> FPreLoadCompleted{false};
    std::atomic<bool> FNeedDrain{false};
    std::atomic<TktDrainState> FDrainState{TktDrainState::dsNone};
    std::atomic<int64_t> FLastFrameTime{0};
    std::atomic<bool> FPending{false};
    std::atomic<int64_t> FPendingPacketTime{0};
    std::atomic<bool> FPreLoadReady{false};
    std::atomic<bool> FInSeekTarget{false};
    std::atomic<int64_t> FSeekTarget{0};
    std::atomic<bool> FPrimary{false};
    std::atomic<int64_t> FDuration{0};
    int64_t FGOPDelay = 0;
    int64_t FFrameDelay = 0;
    float FFrameRate = 0;
    bool FFrameRateValid = false;
    std::shared_ptr<IktEventObj> FPlayingEvent;
    std::shared_ptr<IktEventObj> FWantFrameEvent;
    std::shared_ptr<IktEventObj> FWantSeekTargetEvent;
    std::shared_ptr<IktEventObj> FWantPreLoadEvent;
    std::shared_ptr<IktEventObj> FSafeEvent;
    // The player's shared events; guarded by FValueLock (the Player write swaps them).
    std::shared_ptr<IktEventObj> FWantResyncEvent;
    std::shared_ptr<IktEventObj> FWantSeekEvent;
    std::shared_ptr<IktEventObj> FInSeekingEvent;
    std::shared_ptr<IktEventObj> FOnSeekTargetEvent;
    std::atomic<bool> FWantAdjustForLoop{false};
    std::atomic<int64_t> FLastRenderTime{0};
    std::atomic<int64_t> FLastFrameDuration{0};
    bool FDestroyed = false;

protected:
    void SetLastRenderTime(int64_t Value) noexcept { FLastRenderTime.store(Value); }
    int64_t LastFrameDuration() const noexcept { return FLastFrameDuration.load(); }
    void SetLastFrameDuration(int64_t Value) noexcept { FLastFrameDuration.store(Value); }
    void SetWantAdjustForLoop(bool Value) noexcept { FWantAdjustForLoop.store(Value); }
};
