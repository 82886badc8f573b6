#pragma once
// The FFmpeg player: one opened media played against its own clock. It owns the requested and
// the effective play state, position requests and their hand-over to the decode thread, fast
// seeking, the one-shot pause point, the end-of-media rules, the events through which the
// caller's thread, the decode thread and the renderer threads wait for each other, the current
// picture as a texture, and the volume. Positions are microseconds of the media.
//
// No wait here is without limit, and nothing the main thread runs sleeps: a position request waits
// for a running seek at most SeekDoneWaitMS, the seamless loop at the end waits on events for at
// most the distance to the end (and not at all on a clock that stands), and fast seeking is paced
// by its timer's interval rather than by sleeping in the tick.
#include "base/synchronization/KT.CriticalSection.h"
#include "base/threading/KT.ThreadMsg.h"
#include "base/threading/KT.Threads.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/context/KT.Context.h"
#include "media/player/KT.FFmpeg.FileHandle.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

enum class TktVideoPlayerState : int8_t { Stopped, Paused, Playing };

class TktFFmpegPlayerDecodeThread;
// The end of the media, on the decode thread: the duration in 100-ns units; clearing DoDefault
// keeps a repeating media from looping.
using TOnGraphComplete = std::function<void(int64_t Duration, bool& DoDefault)>;
class TktFFmpegPlayer;
// A DVD started another segment, and the disc's prohibited operations changed; on the main thread.
using TktDVDBookmarkNotify = std::function<void(TktFFmpegPlayer& Sender, const TktDVDBookmark& Bookmark)>;
using TktDVDProhibitedUOPSChangeNotify =
    std::function<void(TktFFmpegPlayer& Sender, TktDVDProhibitedUOPS ProhibitedUOPS)>;

// What the player's playback has shown and lost so far.
struct TktFFmpegPlayerStatistics {
    int32_t PicturesShown = 0;
    // Pictures dropped because the next one was already due when they came.
    int64_t PicturesLate = 0;
    // Packets the renderers' queues gave up.
    int64_t PacketsDropped = 0;
    // Sound blocks the audio output's queue gave up.
    int64_t AudioBlocksDropped = 0;
};

class TktFFmpegPlayer : public TktFFmpegFileHandle {
    friend class TktFFmpegPlayerDecodeThread;

public:
    // How long a position request waits for the decode thread's running seek to finish.
    static constexpr int32_t SeekDoneWaitMS = 1000;

    explicit TktFFmpegPlayer(TktAudioContextFactory AudioContexts = nullptr);
    ~TktFFmpegPlayer() override;

    // ---- opening ----
    bool OpenFileInfoOnly(std::u16string_view FileName) { return TktFFmpegFileHandle::OpenFile(FileName); }
    bool OpenFileNoStart(std::u16string_view FileName);
    bool OpenFile(std::u16string_view FileName) override;
    bool PlayFile(std::u16string_view FileName);
    // The disc at Drive ("D", "D:" or a folder holding VIDEO_TS).
    bool OpenDVDNoStart(std::u16string_view Drive);
    bool OpenDVD(std::u16string_view Drive);
    // The path of a DVD's "VIDEO_TS.IFO" under Drive.
    static std::u16string DVDInfoPath(std::u16string_view Drive);
    void CloseFile() override;
    bool InitPlayerNoStart();
    void DeInitPlayer();
    void QueueFirstFrame();
    bool ValidPlayer() const { return ActiveStream() != nullptr; }

    // ---- playback ----
    void Play();
    void Pause();
    void Stop();
    void StepToNextFrame();
    void StepToPrevFrame();
    // The next or previous chapter of a DVD source while playing; nothing otherwise.
    void PlayNext();
    void PlayPrev();
    void FlushQueues();
    TktVideoPlayerState State() const noexcept { return FState.load(); }
    TktVideoPlayerState TruePlayState() const noexcept { return FTruePlayState.load(); }
    // Holds playback although the state is Playing (DVD still pictures).
    void SetPlayLocked(bool Value);

    // ---- position ----
    int64_t Position();
    void SetPosition(int64_t Value) { TrySetPosition(Value); }
    bool TrySetPosition(int64_t Value);
    int64_t FixPosition(int64_t Value);
    void GotoStart();
    void ForceGotoStart() { SetPosition(0); }
    void ProgressStart();
    void ProgressEnd();
    bool SeekStart(bool Rewinding, bool Grouped);
    void SeekEnd();
    bool InSeek() const noexcept { return FInSeek.load(); }
    // One step of fast seeking; never waits. The timer calls it every SeekTimerInterval ms.
    void SeekTimerTick();
    int32_t SeekTimerInterval() const;
    float SeekSpeed() const noexcept { return FSeekSpeed; }
    int32_t SeekCount() const noexcept { return FSeekCount; }
    void ApplyPosition(int64_t Value);
    void ResetStartClock();
    int64_t WrappedPosition();
    void LockPosition();
    void UnlockPosition();

    // ---- end of media ----
    bool GraphComplete() const { return !FGraphRunningEvent->IsSet(); }
    bool IsEOF();
    void SetEOF(bool Value);
    void ResetEOF();
    // Set before the media is opened.
    void SetOnGraphComplete(TOnGraphComplete Value) { FOnGraphComplete = std::move(Value); }

    // ---- pause point ----
    void QueuePause(int64_t P);

    // ---- audio ----
    int32_t Volume() const noexcept { return FVolume.load(); }
    void SetVolume(int32_t Value);
    bool Mute() const noexcept { return FMute.load(); }
    void SetMute(bool Value);
    bool LockMute() const noexcept { return FLockMute.load(); }
    void SetLockMute(bool Value);
    void SetPlaybackSpeed(double Value);

    // ---- pictures ----
    std::shared_ptr<IktTexture> Texture() { return FTexture.GetIntf(); }
    int32_t FrameCounter() const noexcept { return FFrameCounter.load(); }
    void SetContext(std::shared_ptr<IktContext> Value);
    std::shared_ptr<IktEventObj> CreateOnFrameEvent();
    void AddOnFrameEvent(std::shared_ptr<IktEventObj> Event);
    void RemOnFrameEvent(const std::shared_ptr<IktEventObj>& Event);
    void DoOnFrameEvents();
    void SetFlip(bool Value) noexcept { FFlip.store(Value); }
    TktVideoAlphaChannelMode AlphaChannelMode() const noexcept { return FAlphaChannelMode.load(); }
    void SetAlphaChannelMode(TktVideoAlphaChannelMode Value) noexcept { FAlphaChannelMode.store(Value); }
    bool UsingAlpha() { return AlphaChannelMode() != TktVideoAlphaChannelMode::acmAuto || NativeAlpha(); }
    // The current picture; AlphaRasterize recombines a picture that carries its alpha in a second
    // half. False without a picture or when it cannot be mapped.
    bool GetCurrentBitmap(TktBitmap& Bitmap, bool AlphaRasterize);
    // For a media opened for information only: the picture at or after Pos, decoded on the
    // caller's thread. True only for a picture at or after Pos; an attached picture (cover art)
    // fills the bitmap but answers False. The bitmap is left alone when nothing was decoded.
    bool GetBitmapAtPos(TktBitmap& Bitmap, int64_t Pos, bool AlphaRasterize);

    // ---- DVD ----
    // The resume point of a DVD source at the current position; nil without one.
    std::shared_ptr<IMemoryStream> GetDVDBookMarkStream();
    // Resumes a DVD at the bookmark, with SetClipProps also its angle and tracks from the clip
    // properties; the decode thread applies it. Before preparation it waits for QueueFirstFrame.
    // Always False: whether the disc resumed is known only later.
    bool SetDVDBookMarkStream(const std::shared_ptr<IMemoryStream>& Stream, bool SetClipProps);
    // Queue the handlers to the main thread (from the decode thread).
    void DoOnDVDNewSegment();
    void DoOnDVDNewProhibitedUOPS(TktDVDProhibitedUOPS ProhibitedUOPS);
    // Set on the owner's thread; the notices run there.
    const TktDVDBookmarkNotify& OnDVDNewSegment() const { return FOnDVDNewSegment; }
    void SetOnDVDNewSegment(TktDVDBookmarkNotify Value);
    const TktDVDProhibitedUOPSChangeNotify& OnDVDProhibitedUOPSChange() const {
        return FOnDVDProhibitedUOPSChanged;
    }
    void SetOnDVDProhibitedUOPSChange(TktDVDProhibitedUOPSChangeNotify Value);
    const std::shared_ptr<IktEventObj>& WantDVDBookmarkEvent() const { return FWantDVDBookmarkEvent; }

    // ---- graphics device ----
    // The device is gone: the loops and the decoding stop and the picture is dropped, keeping the
    // position. DeviceChanged resumes from there, the decoding included when it ran before.
    void DeviceLost();
    void DeviceChanged();

    // ---- diagnostics ----
    // The media's description (file, rotation, size, duration, streams and codecs), as
    // LogMediaInfo hands it to the process log list.
    // On the owner's thread.
    TktFFmpegPlayerStatistics Statistics();
    std::vector<std::u16string> MediaInfoLines();
    void LogMediaInfo();

    // ---- events the decode thread uses ----
    const std::shared_ptr<IktEventObj>& GraphRunningEvent() const { return FGraphRunningEvent; }
    // The decode thread brackets every seek it runs with these.
    void BeginSeeking();
    void EndSeeking();

    // ---- what the renderers ask (IktFFmpeg*RendererHost) ----
    int64_t CurrentPosition() override;
    void UpdateWantEOFEvent() override;
    void UpdateSeekTargetEvent() override;
    bool PlayerInited() override { return FPlayerInited.load(); }
    bool WantSeekTarget() override { return FWantSeekTarget.load(); }
    std::shared_ptr<IktEventObj> DequeueEvent() override { return FDequeueEvent; }
    std::shared_ptr<IktEventObj> WantResyncEvent() override { return FWantResyncEvent; }
    std::shared_ptr<IktEventObj> WantSeekEvent() override { return FWantSeekEvent; }
    std::shared_ptr<IktEventObj> InSeekingEvent() override { return FInSeekingEvent; }
    std::shared_ptr<IktEventObj> OnSeekTargetEvent() override { return FOnSeekTargetEvent; }
    bool HoldFrame(int64_t T, int64_t D) override;
    void FrameUpdated() override;
    void ReportPosition(int64_t T) override { ApplyPosition(T); }
    void SetTexture(std::shared_ptr<IktTexture> Value) override { FTexture.SetIntf(std::move(Value)); }
    std::shared_ptr<IktContext> Context() override;
    bool Flip() override { return FFlip.load(); }
    int32_t ActualVolume() override { return FActualVolume.load(); }
    double PlaybackSpeed() override { return FPlaybackSpeed.load(); }
    double AudioPitch() override { return FAudioPitch.load(); }
    double SemiToneOffset() override { return FSemiToneOffset.load(); }
    std::shared_ptr<IktSubpictureTexture> SubpicTexture() override;
    void SetSubpicTexture(std::shared_ptr<IktSubpictureTexture> Value) override;
    bool ClockRunning() override { return FPlayingEvent->IsSet(); }

protected:
    void ActualPlayClipModeChanged() override;
    void RepeatingChanged() override;
    void StartDecodeThread();
    void StopDecodeThread();

private:
    int64_t PlaybackClock();
    void SetTruePlayState(TktVideoPlayerState Value);
    void UpdatePlaying();
    void ResumePlayback();
    void SuspendPlayback();
    void UpdateActualVolume();
    void RampSeekSpeed();
    bool PositionNearEnd(int64_t P);
    bool CheckPausePoint(int64_t FrameTime, int64_t Extra);
    bool FrameRateValidForSnap() const { return FramesPerSec() > 0 && FrameRateValid(); }
    void DefaultEvents();
    void PauseLoopsAndDecoding();
    bool CopyCurrentPicture(TktBitmap& Bitmap, bool AlphaRasterize);
    bool WantsDVDBookmark();
    std::shared_ptr<IMemoryStream> TakeWantedDVDBookmark(bool* SetClipProps = nullptr);
    // Takes the bookmark handed over for the decode thread, if any.
    bool TakeDVDBookmark(TktDVD_VM_Bookmark& Bookmark, bool& SetClipProps,
                         std::unique_ptr<TktDVDClipProps>& Props);

    std::atomic<bool> FPlayerInited{false};
    std::shared_ptr<IktContext> FContext; // guarded by FPictureLock
    TktSafeIntf<IktTexture> FTexture;
    std::atomic<int32_t> FFrameCounter{0};
    std::shared_ptr<IktSubpictureTexture> FSubpicTexture; // guarded by FPictureLock
    std::mutex FPictureLock;
    std::atomic<int64_t> FStartClock{0};
    std::atomic<bool> FPlayLocked{false};
    TktCriticalSection FPlayLock;
    TktCriticalSection FEventLock;
    std::shared_ptr<IktEventObj> FPlayingEvent;
    std::shared_ptr<IktEventObj> FInSeekingEvent;
    std::shared_ptr<IktEventObj> FSeekDoneEvent; // set while the decode thread is not seeking
    std::shared_ptr<IktEventObj> FWantSeekEvent;
    std::shared_ptr<IktEventObj> FWantResyncEvent;
    std::shared_ptr<IktEventObj> FWantEOFEvent;
    std::shared_ptr<IktEventObj> FWantExternalEOFEvent;
    std::shared_ptr<IktEventObj> FGraphRunningEvent;
    std::shared_ptr<IktEventObj> FDequeueEvent;
    std::shared_ptr<IktEventObj> FOnSeekTargetEvent;
    // Set whenever the clock stops or the position is locked: ends the wait of the seamless loop.
    std::shared_ptr<IktEventObj> FClockChangedEvent;
    std::atomic<bool> FInOpenMedia{false};
    std::atomic<bool> FWantSeekTarget{false};
    bool FLockWantEOFEvent = false; // guarded by FEventLock
    std::atomic<int32_t> FLockPosInternal{0};
    std::atomic<int64_t> FWantPosition{-1};
    std::atomic<int32_t> FActualVolume{100};
    std::atomic<bool> FLockMute{false};
    std::atomic<bool> FMute{false};
    std::atomic<int32_t> FVolume{100};
    std::atomic<int64_t> FPosition{0};
    std::atomic<double> FPlaybackSpeed{1.0};
    std::atomic<double> FAudioPitch{1.0};
    std::atomic<double> FSemiToneOffset{0.0};
    std::atomic<TktVideoPlayerState> FState{TktVideoPlayerState::Stopped};
    std::atomic<TktVideoPlayerState> FTruePlayState{TktVideoPlayerState::Stopped};
    std::atomic<bool> FSeekLock{false};
    std::mutex FFrameEventsLock;
    std::vector<std::shared_ptr<IktEventObj>> FOnFrameEventList; // guarded by FFrameEventsLock
    std::atomic<bool> FInSeek{false};
    std::unique_ptr<TktThreadTimer> FSeekTimer;
    float FSeekSpeed = 1.5f;
    int32_t FSeekCount = 0;
    uint32_t FSeekStart = 0;
    bool FSeekRewinding = false;
    std::atomic<bool> FFlip{false};
    std::atomic<TktVideoAlphaChannelMode> FAlphaChannelMode{TktVideoAlphaChannelMode::acmAuto};
    std::atomic<int64_t> FDeviceLostPos{0};
    // The decode thread ran when the device was lost.
    std::atomic<bool> FDeviceLostDecoding{false};
    TOnGraphComplete FOnGraphComplete;
    // Bookmark wanted once prepared, and the hand-over to the decode thread (which drops the
    // wanted one when it seeks).
    std::mutex FDVDBookmarkLock;
    std::shared_ptr<IMemoryStream> FWantDVDBookMark;      // guarded by FDVDBookmarkLock
    bool FWantSetClipProps = false;                       // guarded by FDVDBookmarkLock
    TktDVD_VM_Bookmark FWantDVDBookMarkLow;               // guarded by FDVDBookmarkLock
    bool FWantSetClipPropsLow = false;                    // guarded by FDVDBookmarkLock
    std::unique_ptr<TktDVDClipProps> FDVDSetClipPropsLow; // guarded by FDVDBookmarkLock
    std::shared_ptr<IktEventObj> FWantDVDBookmarkEvent;
    // The handlers belong to the owner's thread; the decode thread asks only whether one is set.
    TktDVDBookmarkNotify FOnDVDNewSegment;
    TktDVDProhibitedUOPSChangeNotify FOnDVDProhibitedUOPSChanged;
    std::atomic<bool> FHasDVDNewSegment{false};
    std::atomic<bool> FHasDVDProhibitedUOPSChanged{false};
    std::atomic<bool> FDecodeThreadRunning{false};
    TktThreadPtr<TktFFmpegPlayerDecodeThread> FDecodeThread;
};
