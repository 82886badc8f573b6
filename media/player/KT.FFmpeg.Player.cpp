/*
 * Controls playback of a file or DVD for three renderers (video, audio, subpicture) that share one
 * clock. Opening prepares the renderers, posts a start position or bookmark and starts the decode
 * thread; Play then starts the render loops. Requests cross threads as atomics and events: a new
 * position is stored first and its event set afterwards. While playing, the position is the scaled
 * monotonic clock minus FStartClock; while locked or stopped it is the frozen FPosition. FState
 * holds the state asked for, FTruePlayState the one in force, and the two differ during a user
 * seek. Closing stops the loops, then releases the renderers, then the file.
 */
#include "media/player/KT.FFmpeg.Player.h"

#include "media/player/KT.FFmpeg.Player.DecodeThread.h"

#include "base/core/KT.HighResTimer.h"
#include "base/core/KT.Log.h"
#include "base/core/KT.LogList.h"
#include "base/core/KT.Utf8.h"
#include "base/threading/KT.MainThread.h"
#include "graphics/context/KT.TextureToBitmap.h"
#include "graphics/media/KT.MediaFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libavutil/time.h>
}

namespace {
// Microseconds. IsEOF counts the media as ended this far before the end, so with an end at
// 10,000,000 it answers true from 9,967,000 on.
constexpr int64_t EOFMargin = 33000;
// Microseconds. The widest zone around the end in which GotoStart tries to loop without a seek,
// and the cap on each of its waits.
constexpr int64_t LoopMarginLimit = 200000;
// The longest QueueFirstFrame blocks its caller for the first picture of a file; opening goes on
// when it runs out.
constexpr int32_t FirstFrameWaitMS = 500;
constexpr int32_t FirstFrameWaitDVDMS = 10000;
constexpr int32_t DVDSeekIntervalMS = 150;
// RampSeekSpeed stops at this value, so it must equal the last entry of the Speeds table there.
constexpr float MaxSeekSpeed = 8.0f;

// std::nearbyint follows the current rounding mode, by default to the nearest with halves to even:
// 2.5 gives 2 and 3.5 gives 4.
int64_t RoundHalfEven(double Value) {
    return static_cast<int64_t>(std::nearbyint(Value));
}

// The arguments go straight to snprintf, so each must be a plain type that matches its place in
// Format; a std::string or a wrong width is undefined behaviour.
std::u16string Printf(const char* Format, auto... Args) {
    // Longer results are cut to 255 bytes plus the terminator, never written past the buffer.
    char Buffer[256];
    std::snprintf(Buffer, sizeof Buffer, Format, Args...);
    return KTStr::FromUTF8(Buffer);
}

std::u16string Num(int64_t Value) {
    return KTStr::FromUTF8(std::to_string(Value));
}

// Minutes and seconds, or hours, minutes and seconds from an hour on.
std::u16string FormatDuration(int64_t Microseconds) {
    // Negative lengths count as 0 and fractions of a second are dropped: 3,725,900,000 gives 3725
    // seconds and so "1:02:05", while 65,000,000 gives "1:05".
    const int64_t Seconds = std::max<int64_t>(Microseconds, 0) / 1000000;
    if (Seconds >= 3600)
        return Printf("%d:%.2d:%.2d", static_cast<int>(Seconds / 3600), static_cast<int>(Seconds / 60 % 60),
                      static_cast<int>(Seconds % 60));
    return Printf("%d:%.2d", static_cast<int>(Seconds / 60), static_cast<int>(Seconds % 60));
}

// Falls back step by step: the decoder's names, a fixed name for MPEG-TS data, the codec tag as
// four characters, and at last the bare number.
std::u16string CodecName(const AVCodecParameters* Par) {
    if (const AVCodec* Codec = avcodec_find_decoder(Par->codec_id)) {
        if (Codec->long_name && *Codec->long_name)
            return Printf("%s (%s)", Codec->name, Codec->long_name);
        return KTStr::FromUTF8(Codec->name);
    }
    if (Par->codec_id == AV_CODEC_ID_MPEG2TS)
        return u"mpeg2ts";
    // The tag holds its first character in the lowest byte: 0x31637661 is taken apart into 'a',
    // 'v', 'c', '1'.
    const uint32_t Tag = Par->codec_tag;
    const char C[4] = {static_cast<char>(Tag & 0xFF), static_cast<char>(Tag >> 8 & 0xFF),
                       static_cast<char>(Tag >> 16 & 0xFF), static_cast<char>(Tag >> 24 & 0xFF)};
    // One byte outside printable ASCII is enough to show the number alone, so that no control
    // characters reach the log.
    if (std::all_of(C, C + 4, [](char X) { return X >= 32 && X <= 126; }))
        return Printf("%c%c%c%c / 0x%04X", C[0], C[1], C[2], C[3], Tag);
    return Printf("0x%04x", Tag);
}

void AddStreamLines(std::vector<std::u16string>& Lines, const AVStream* S) {
    Lines.push_back(u"    Index: " + Num(S->index));
    Lines.push_back(u"    CodecName: " + CodecName(S->codecpar));
    if (S->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        Lines.push_back(u"    Dims: " + Num(S->codecpar->width) + u" x " + Num(S->codecpar->height));
    // The duration counts in the stream's own time base and may be unknown, so it is tested before
    // being rescaled to microseconds.
    if (S->duration != AV_NOPTS_VALUE && S->duration > 0)
        Lines.push_back(u"    Duration: " +
                        FormatDuration(av_rescale_q(S->duration, S->time_base, AV_TIME_BASE_Q)));
}

// Can still return AV_NOPTS_VALUE when the frame has neither time; callers have to test for it.
int64_t FrameTime(const AVFrame* F) {
    return F->best_effort_timestamp != AV_NOPTS_VALUE ? F->best_effort_timestamp : F->pts;
}
} // namespace

TktFFmpegPlayer::TktFFmpegPlayer(TktAudioContextFactory AudioContexts)
    : TktFFmpegFileHandle(std::move(AudioContexts)), FPlayingEvent(TktEventObj::Create(false)),
      FInSeekingEvent(TktEventObj::Create(false)), FSeekDoneEvent(TktEventObj::Create(true)),
      FWantSeekEvent(TktEventObj::Create(false)), FWantResyncEvent(TktEventObj::Create(false)),
      FWantEOFEvent(TktEventObj::Create(false)), FWantExternalEOFEvent(TktEventObj::Create(false)),
      FGraphRunningEvent(TktEventObj::Create(false)), FDequeueEvent(TktEventObj::Create(true)),
      FOnSeekTargetEvent(TktEventObj::Create(false)), FClockChangedEvent(TktEventObj::Create(false)),
      FWantDVDBookmarkEvent(TktEventObj::Create(false)) {
    ConnectRenderers();
    // Created suspended: it first runs when StartDecodeThread is called, after a position or
    // bookmark has been posted.
    FDecodeThread = TktThread::New<TktFFmpegPlayerDecodeThread>(true, *this);
    FDecodeThread->SetName(u"FFmpegPlayer.Decode");
}

// The abort request of an earlier stop is taken back before the thread is released; otherwise it
// would wake with that request still standing.
void TktFFmpegPlayer::StartDecodeThread() {
    FDecodeThreadRunning.store(true);
    FDecodeThread->SetAbortThread(false);
    FDecodeThread->UnPauseThread();
}

void TktFFmpegPlayer::StopDecodeThread() {
    FDecodeThreadRunning.store(false);
    FDecodeThread->SetAbortThread(true);
    FDecodeThread->WaitForPause(1000);
}

TktFFmpegPlayer::~TktFFmpegPlayer() {
    // The timer goes first, since it could queue another tick after the removal below.
    FSeekTimer.reset();
    // A queued pause or seek tick must not run on a player that is gone.
    TThread::RemoveQueuedEvents(this);
    CloseFile();
    // The decode thread is paused now: no further DVD notice can be queued.
    TThread::RemoveQueuedEvents(&FOnDVDNewSegment);
    // The thread object goes last, because CloseFile still uses it through Stop.
    FDecodeThread.reset();
}

// ---- opening ----

bool TktFFmpegPlayer::OpenFileNoStart(std::u16string_view FileName) {
    if (!TktFFmpegFileHandle::OpenFile(FileName))
        return false;
    if (InitPlayerNoStart())
        return true;
    // The file is open by now although the player could not be prepared, so a failed open closes
    // it again and leaves nothing half open.
    CloseFile();
    return false;
}

bool TktFFmpegPlayer::OpenFile(std::u16string_view FileName) {
    if (!OpenFileNoStart(FileName))
        return false;
    QueueFirstFrame();
    return true;
}

bool TktFFmpegPlayer::PlayFile(std::u16string_view FileName) {
    if (!OpenFile(FileName))
        return false;
    Play();
    return true;
}

std::u16string TktFFmpegPlayer::DVDInfoPath(std::u16string_view Drive) {
    // A disc is a mounted folder here, not a drive letter.
    while (Drive.size() > 1 && Drive.back() == u'/')
        Drive.remove_suffix(1);
    // An empty folder gives an empty path, which OpenDVDNoStart turns into a failure without
    // trying to open anything.
    if (Drive.empty())
        return {};
    std::u16string Path(Drive);
    // The loop above leaves a lone "/" standing, so the root gives "/VIDEO_TS/VIDEO_TS.IFO", while
    // "/mnt/dvd//" gives "/mnt/dvd/VIDEO_TS/VIDEO_TS.IFO".
    if (Path.back() != u'/')
        Path += u'/';
    return Path + u"VIDEO_TS/VIDEO_TS.IFO";
}

bool TktFFmpegPlayer::OpenDVDNoStart(std::u16string_view Drive) {
    const std::u16string Path = DVDInfoPath(Drive);
    return !Path.empty() && OpenFileNoStart(Path);
}

bool TktFFmpegPlayer::OpenDVD(std::u16string_view Drive) {
    if (!OpenDVDNoStart(Drive))
        return false;
    QueueFirstFrame();
    return true;
}

// Holds playback back without touching FState or FTruePlayState. UpdatePlaying takes FPlayLock
// again on the same thread, so that lock has to be recursive.
void TktFFmpegPlayer::SetPlayLocked(bool Value) {
    std::lock_guard Guard(FPlayLock);
    if (FPlayLocked.exchange(Value) != Value)
        UpdatePlaying();
}

// The order matters: the loops and the decode thread are halted before the renderers are released,
// and the renderers before the file they read from is closed.
void TktFFmpegPlayer::CloseFile() {
    Stop();
    DeInitPlayer();
    TktFFmpegFileHandle::CloseFile();
}

bool TktFFmpegPlayer::InitPlayerNoStart() {
    if (FPlayerInited.load())
        return true;
    if (!InitReaderIfNeeded())
        return false;
    DefaultEvents();
    ConnectRenderers();
    // Remembered before the preparation, so that the checks below can tell a stream that failed to
    // prepare from one that was not there.
    const bool VideoValid = VideoRenderer()->Valid();
    const bool AudioValid = AudioRenderer()->Valid();
    if (VideoValid)
        VideoRenderer()->InitPlayer();
    if (AudioValid)
        AudioRenderer()->InitPlayer();
    // Video or audio alone is enough to play; subpictures alone are not.
    if (!VideoRenderer()->PlayerInited() && !AudioRenderer()->PlayerInited())
        return false;
    // A renderer that could not be prepared drops out of playback.
    if (VideoValid && !VideoRenderer()->PlayerInited())
        VideoRenderer()->DeInitReader();
    if (AudioValid && !AudioRenderer()->PlayerInited())
        AudioRenderer()->DeInitReader();
    if (SubpicRenderer()->Valid())
        SubpicRenderer()->InitPlayer();
    // Stays set until QueueFirstFrame is done. Meanwhile TrySetPosition accepts a target at the
    // very end, which it otherwise refuses once the graph is complete.
    FInOpenMedia.store(true);
    // A position or bookmark asked for before the opening is kept. Without either the start is
    // requested, so that QueueFirstFrame has something to post.
    if (FWantPosition.load() < 0 && !WantsDVDBookmark())
        FWantPosition.store(0);
    LogMediaInfo();
    // Set last: from here on TrySetPosition and SetDVDBookMarkStream carry requests out instead of
    // remembering them.
    FPlayerInited.store(true);
    return true;
}

void TktFFmpegPlayer::DeInitPlayer() {
    if (!FPlayerInited.load())
        return;
    for (TktFFmpegPlayerBaseRenderer* R : {static_cast<TktFFmpegPlayerBaseRenderer*>(VideoRenderer()),
                                           static_cast<TktFFmpegPlayerBaseRenderer*>(AudioRenderer()),
                                           static_cast<TktFFmpegPlayerBaseRenderer*>(SubpicRenderer())})
        R->DeInitPlayer();
    // QueueFirstFrame sets this event again at the next opening.
    FGraphRunningEvent->ResetEvent();
    FTexture.SetIntf(nullptr);
    SetSubpicTexture(nullptr);
    FPlayerInited.store(false);
}

void TktFFmpegPlayer::QueueFirstFrame() {
    // Taken and cleared in one step, so the remembered position is used once. A bookmark is looked
    // at only when there is no position.
    const int64_t Want = FWantPosition.exchange(-1);
    if (Want >= 0)
        SetPosition(Want);
    else {
        bool SetClipProps = false;
        if (std::shared_ptr<IMemoryStream> Bookmark = TakeWantedDVDBookmark(&SetClipProps))
            SetDVDBookMarkStream(Bookmark, SetClipProps);
    }
    // Started after the request is posted, so that the thread's first turn already finds where to
    // read from.
    StartDecodeThread();
    ResetStartClock();
    FGraphRunningEvent->SetEvent();
    // Blocks the caller until the target is reached or the time is up; the outcome is not looked
    // at, so a slow medium opens without its first picture.
    FOnSeekTargetEvent->WaitFor(MediaType() == TktFFmpegMediaType::fmtDVD ? FirstFrameWaitDVDMS
                                                                          : FirstFrameWaitMS);
    FInOpenMedia.store(false);
}

// Leaves out the graph-running, clock-changed and DVD bookmark events, which their own callers set
// and reset.
void TktFFmpegPlayer::DefaultEvents() {
    for (const auto& E : {FPlayingEvent, FWantSeekEvent, FWantResyncEvent, FInSeekingEvent, FWantEOFEvent,
                          FWantExternalEOFEvent, FDequeueEvent, FOnSeekTargetEvent, FSeekDoneEvent})
        E->Default();
}

// ---- clock and position ----

int64_t TktFFmpegPlayer::PlaybackClock() {
    // The monotonic clock: a change of the wall clock must not jump the media.
    const int64_t Now = av_gettime_relative();
    // The whole clock is scaled, not just the time since the start: at 10 s, a change from speed 1
    // to 2 makes it jump to 20 s. FStartClock must therefore be computed afresh after each change
    // of speed.
    const double Speed = FPlaybackSpeed.load();
    return Speed == 1.0 ? Now : RoundHalfEven(static_cast<double>(Now) * Speed);
}

// Anchors the clock to the stored position. With the clock at 100 s and a position of 30 s the
// start becomes 70 s, and five seconds later CurrentPosition gives 105 - 70 = 35 s.
void TktFFmpegPlayer::ResetStartClock() {
    FStartClock.store(PlaybackClock() - FPosition.load());
}

// Counted on the media's own time line, start offset included, and not limited: while playing it
// can run past the end, which GotoStart relies on.
int64_t TktFFmpegPlayer::CurrentPosition() {
    if (FLockPosInternal.load() != 0 || FTruePlayState.load() == TktVideoPlayerState::Stopped)
        return FPosition.load();
    return PlaybackClock() - FStartClock.load();
}

void TktFFmpegPlayer::ApplyPosition(int64_t Value) {
    const int64_t Start = ActualStartPos();
    // std::clamp needs a lower bound that is not above the upper one; an end before the start
    // would break that, so it is raised to the start.
    const int64_t End = std::max(ActualEndPos(), Start);
    FPosition.exchange(std::clamp(Value, Start, End));
    ResetStartClock();
}

// Carries the overshoot past the end into the next round. With offset 0 and a duration of
// 10,000,000, a position of 10,050,000 wraps to 49,999. The + 1 keeps the end itself unwrapped and
// avoids a division by zero for an empty duration.
int64_t TktFFmpegPlayer::WrappedPosition() {
    const int64_t Offset = StartPosOffset();
    return Offset + (CurrentPosition() - Offset) % (Duration() + 1);
}

void TktFFmpegPlayer::LockPosition() {
    // Locks are counted and only the first one freezes the position. The clock is read directly,
    // because with the count already at 1 CurrentPosition would return the old FPosition.
    if (FLockPosInternal.fetch_add(1) == 0)
        ApplyPosition(PlaybackClock() - FStartClock.load());
    // Wakes GotoStart, which may be waiting for a clock that no longer runs.
    FClockChangedEvent->SetEvent();
}

// Does not restart the clock. The caller sets FStartClock beforehand, as ResumePlayback does, or
// the position would jump by the length of the pause.
void TktFFmpegPlayer::UnlockPosition() {
    if (FLockPosInternal.load() > 0)
        FLockPosInternal.fetch_sub(1);
}

int64_t TktFFmpegPlayer::Position() {
    if (GraphComplete() && FPlayerInited.load() && FTruePlayState.load() != TktVideoPlayerState::Stopped)
        return ActualEndPos();
    // Relative to the start offset, unlike CurrentPosition, and held at the file's length when the
    // clock has run past it.
    return std::min(CurrentPosition() - StartPosOffset(), FileDuration());
}

// Folds a position beyond the end back into the media: with a length of 10,000,000, asking for
// 12,000,000 gives 1,999,999. A negative value stays negative and is raised to the start later by
// ApplyPosition.
int64_t TktFFmpegPlayer::FixPosition(int64_t Value) {
    const int64_t D = FileDuration();
    if (ActualRepeating() && D == 0)
        return 0;
    return Value % (D + 1); // the remainder keeps the sign of the value
}

// Posts a seek for the decode thread and returns without waiting for its result. False means that
// nothing was posted: the decoder cannot seek now, or the target is the end and the graph is
// already complete.
bool TktFFmpegPlayer::TrySetPosition(int64_t Value) {
    if (Decoder() && !Decoder()->IsSafeToSeek())
        return false;
    // The new position replaces earlier wishes: a remembered position, a held picture and a
    // remembered bookmark.
    FWantPosition.store(-1);
    SetHoldPos(-1);
    int64_t Queued = -2;
    // Cancels a pause that QueuePause has queued but that has not run: -2 becomes -1, and the
    // queued call returns when it no longer finds -2. A pause point still ahead stays.
    ExchangePausePos(Queued, -1);
    TakeWantedDVDBookmark();
    // Only remembered for now; the opening takes it up. The value is kept as given, since folding
    // and snapping need the opened media.
    if (!FPlayerInited.load()) {
        FWantPosition.store(Value);
        return true;
    }
    int64_t Target = FixPosition(Value) + StartPosOffset();
    // Moves the target down to the start of its frame: at 25 fps, 50,000 becomes 40,000. A target
    // that already is a rounded frame time is kept. At 30 fps, 33,333 is frame 1, but dividing
    // gives 0.99999 and the floor alone would fall back to frame 0.
    if (FrameRateValidForSnap() && Target != ActualEndPos()) {
        const double D = 1000000.0 / FramesPerSec();
        const double N = std::nearbyint(static_cast<double>(Target) / D);
        if (RoundHalfEven(N * D) != Target)
            Target = RoundHalfEven(std::floor(static_cast<double>(Target) / D) * D);
    }
    if (Target >= ActualEndPos()) {
        if (!FInOpenMedia.load() && GraphComplete())
            return false;
        Target = ActualEndPos();
    }
    // During a user seek targets follow each other quickly, so a new one neither withdraws the
    // last nor waits for the seek under way.
    const bool UserSeek = FSeekLock.load();
    if (!UserSeek) {
        FWantSeekEvent->ResetEvent();
        FWantResyncEvent->ResetEvent();
        // The decode thread may be in the middle of a seek: wait for it, but never without limit.
        if (FInSeekingEvent->IsSet() && !FSeekDoneEvent->WaitForSet(SeekDoneWaitMS))
            KTLog::Warning(u"TktFFmpegPlayer.TrySetPosition", u"the running seek did not finish in time");
    }
    // The position is in place before the event below is set, so that a thread woken by it finds
    // the new target.
    ApplyPosition(Target);
    // Cleared before the seek is posted, so that a wait for the target cannot be satisfied by an
    // earlier seek.
    if (!UserSeek)
        FOnSeekTargetEvent->ResetEvent();
    FWantSeekEvent->SetEvent();
    return true;
}

// The margin is a third of the duration, at most 200 ms: a 300 ms clip gets 100 ms, a 10 s clip
// 200 ms. Both sides of the end count, as the clock may have passed it already.
bool TktFFmpegPlayer::PositionNearEnd(int64_t P) {
    const int64_t End = ActualEndPos();
    const int64_t Margin = std::min(Duration() / 3, LoopMarginLimit);
    return (End - Margin <= P && P <= End) || (End <= P && P <= End + Margin);
}

// Loops without a seek when the renderers have the start preloaded and the clock is close to the
// end; in other cases it asks for position 0 in the usual way.
void TktFFmpegPlayer::GotoStart() {
    const bool PreLoaded = (VideoRenderer()->Valid() && VideoRenderer()->PreLoadReady()) ||
                           (AudioRenderer()->Valid() && AudioRenderer()->PreLoadReady()) ||
                           (SubpicRenderer()->Valid() && SubpicRenderer()->PreLoadReady());
    bool Passed = false;
    if (CanPreLoad() && FLockPosInternal.load() == 0 && PositionNearEnd(CurrentPosition()) && PreLoaded) {
        // Wait for the clock to pass the end, on an event and bounded by the distance left; a clock
        // that stands (stopped, paused or locked) ends the wait at once.
        while (true) {
            // Reset before the state is read: a change that comes after the reset sets the event
            // again and ends the wait below, so none is missed.
            FClockChangedEvent->ResetEvent();
            if (FLockPosInternal.load() != 0 || !FPlayingEvent->IsSet())
                break;
            const int64_t Left = ActualEndPos() - CurrentPosition();
            if (Left < 0) {
                Passed = true;
                break;
            }
            // The distance left is media time and the wait is real time: 150,000 left at speed 2
            // gives 75 ms, plus 1 to round up. The lower bound on the speed prevents a division by
            // zero.
            const double Speed = std::max(FPlaybackSpeed.load(), 0.01);
            const auto WaitMS =
                static_cast<int32_t>(std::min<double>(Left / 1000.0 / Speed, LoopMarginLimit / 1000) + 1);
            FClockChangedEvent->WaitFor(WaitMS);
        }
    }
    if (Passed) {
        // No seek is posted here: the position is wrapped, the renderers are woken to go on with
        // what they have preloaded, and the end marks are cleared so that the new round does not
        // count as ended.
        ApplyPosition(WrappedPosition());
        VideoRenderer()->GotoStartWakeup();
        SubpicRenderer()->GotoStartWakeup();
        AudioRenderer()->GotoStartWakeup();
        ResetEOF();
        return;
    }
    SetPosition(0);
}

// ---- user seek and fast seek ----

void TktFFmpegPlayer::ProgressStart() {
    // A stopped player has nothing to suspend, and a second start while one is active would lock
    // the position again.
    if (FSeekLock.load() || FTruePlayState.load() == TktVideoPlayerState::Stopped ||
        (Decoder() && !Decoder()->IsSafeToSeek()))
        return;
    if (Decoder())
        Decoder()->SetInProgressSeek(true);
    // Must come before FSeekLock is set, because SuspendPlayback does nothing once the lock is on.
    SuspendPlayback();
    SetLockMute(true);
    FSeekLock.store(true);
}

void TktFFmpegPlayer::ProgressEnd() {
    if (!FSeekLock.load() || (Decoder() && !Decoder()->IsSafeToSeek()))
        return;
    WaitForSafeEvent();
    SetLockMute(false);
    // Cleared before the calls below: ResumePlayback returns at once while it is set, and
    // TrySetPosition would treat the final seek as one more step of the user seek.
    FSeekLock.store(false);
    if (Decoder())
        Decoder()->SetInProgressSeek(false);
    // A file gets one last ordinary seek to where the user let go, which first waits for a seek
    // still running. A DVD is only moved when it stands at its end, one microsecond back from it.
    if (MediaType() == TktFFmpegMediaType::fmtFile)
        TrySetPosition(Position());
    else if (MediaType() == TktFFmpegMediaType::fmtDVD && Position() >= Duration())
        SetPosition(Position() - 1);
    // Asks the state the user wants, not the one in force, which the seek has set to paused. A
    // player paused before or during the seek stays paused.
    if (State() == TktVideoPlayerState::Playing)
        ResumePlayback();
    if (GraphComplete() && ActualRepeating())
        SetPosition(0);
}

// Starts a fast seek that SeekEnd must close. With Grouped the player only enters the seek state
// and runs no timer, so the steps have to come from the caller. A call during a running seek
// changes nothing.
bool TktFFmpegPlayer::SeekStart(bool Rewinding, bool Grouped) {
    if (FInSeek.load())
        return Grouped;
    FSeekTimer.reset();
    FInSeek.store(true);
    FSeekRewinding = Rewinding;
    ProgressStart();
    if (Grouped)
        return Grouped;
    // Forward starts at the table's first speed; rewinding starts slower and joins it at the first
    // step of RampSeekSpeed.
    FSeekSpeed = Rewinding ? 1.25f : 1.5f;
    FSeekCount = 0;
    FSeekStart = GetHighResTickCount();
    FSeekTimer = std::make_unique<TktThreadTimer>();
    FSeekTimer->SetInterval(SeekTimerInterval());
    // The tick runs on the main thread, where the caller's other requests run.
    FSeekTimer->SetOnTimer([this](TktThreadTimer*) { TThread::Queue(this, [this] { SeekTimerTick(); }); });
    FSeekTimer->SetEnabled(true);
    return Grouped;
}

void TktFFmpegPlayer::SeekEnd() {
    if (!FInSeek.load())
        return;
    // The timer is stopped before its queued ticks are removed, or a last tick could still be
    // queued and move the position after the seek has ended.
    FSeekTimer.reset();
    TThread::RemoveQueuedEvents(this);
    FInSeek.store(false);
    ProgressEnd();
}

// DVDs use a fixed interval because their steps are large. For files the lower bound of 1 keeps a
// very high frame rate from giving an interval of 0.
int32_t TktFFmpegPlayer::SeekTimerInterval() const {
    if (const_cast<TktFFmpegPlayer*>(this)->MediaType() == TktFFmpegMediaType::fmtDVD)
        return DVDSeekIntervalMS;
    // One frame per tick: a file advances by about the seek speed times real time.
    return static_cast<int32_t>(std::max<int64_t>(FrameDelayM(), 1));
}

void TktFFmpegPlayer::SeekTimerTick() {
    // A tick queued earlier may run after the seek has ended or the stream has gone.
    if (!FInSeek.load() || !ActiveStream())
        return;
    int64_t Step;
    // A DVD step grows by 100 frames with every 500 ticks of the counter: after 1,200 ticks, 1200
    // / 500 + 1 = 3, so 300 frames. A file step is the speed times one frame: 2.0 at 40,000 per
    // frame moves 80,000.
    if (MediaType() == TktFFmpegMediaType::fmtDVD)
        Step = (static_cast<int64_t>(GetHighResTickCount() - FSeekStart) / 500 + 1) * FrameDelay() * 100;
    else
        Step = RoundHalfEven(FSeekSpeed * static_cast<double>(FrameDelay()));
    if (FSeekRewinding)
        Step = -Step;
    // Limited to the media, because a target beyond the end would be folded round to the start by
    // FixPosition.
    const int64_t Target = std::clamp(Position() + Step, int64_t{0}, std::max<int64_t>(Duration(), 0));
    RampSeekSpeed();
    SetPosition(Target);
}

// Goes up one speed for each 750 ticks since the start: 1.5 after 750, 2 after 1,500, 4 after
// 2,250 and 8 after 3,000, where the first test ends it. One call makes at most one step.
void TktFFmpegPlayer::RampSeekSpeed() {
    if (FSeekSpeed >= MaxSeekSpeed)
        return;
    if (static_cast<int64_t>(GetHighResTickCount() - FSeekStart) < (FSeekCount + 1) * 750)
        return;
    ++FSeekCount;
    static constexpr float Speeds[] = {1.5f, 2.0f, 4.0f, 8.0f};
    FSeekSpeed = Speeds[std::min(FSeekCount, 4) - 1];
}

// ---- state ----

void TktFFmpegPlayer::SetTruePlayState(TktVideoPlayerState Value) {
    // The swap and the notice to the renderers happen under one lock, so that two threads cannot
    // pass on their states in the wrong order.
    std::lock_guard Guard(FPlayLock);
    if (FTruePlayState.exchange(Value) != Value)
        UpdatePlaying();
}

// Brings the playing event and the renderers in line with FTruePlayState and FPlayLocked; whoever
// changes either has to call it.
void TktFFmpegPlayer::UpdatePlaying() {
    std::lock_guard Guard(FPlayLock);
    // Every change of state cancels a pause that is still queued, or it would later act on a state
    // it was not meant for.
    int64_t Queued = -2;
    ExchangePausePos(Queued, -1);
    const bool Running = FTruePlayState.load() == TktVideoPlayerState::Playing && !FPlayLocked.load();
    if (Running)
        FPlayingEvent->SetEvent();
    else {
        FPlayingEvent->ResetEvent();
        // GotoStart may be waiting for the clock to reach the end; this makes it look again and
        // give up.
        FClockChangedEvent->SetEvent();
    }
    for (TktFFmpegPlayerBaseRenderer* R : {static_cast<TktFFmpegPlayerBaseRenderer*>(VideoRenderer()),
                                           static_cast<TktFFmpegPlayerBaseRenderer*>(AudioRenderer()),
                                           static_cast<TktFFmpegPlayerBaseRenderer*>(SubpicRenderer())})
        R->SetPlaying(Running);
}

void TktFFmpegPlayer::ResumePlayback() {
    const TktVideoPlayerState Before = FTruePlayState.load();
    if (Before == TktVideoPlayerState::Playing || FSeekLock.load())
        return;
    // The clock is anchored to the frozen position before the lock is released below. The other
    // way round, the position would for a moment include the time spent paused.
    ResetStartClock();
    SetTruePlayState(TktVideoPlayerState::Playing);
    SetHoldPos(-1);
    // Only a paused player holds the lock that SuspendPlayback took; one coming from Stopped has
    // none to give back.
    if (Before == TktVideoPlayerState::Paused)
        UnlockPosition();
}

// Takes one position lock for each change from Playing to Paused, which ResumePlayback gives back;
// the test for Playing keeps the two in balance.
void TktFFmpegPlayer::SuspendPlayback() {
    if (FTruePlayState.load() != TktVideoPlayerState::Playing || FSeekLock.load())
        return;
    SetTruePlayState(TktVideoPlayerState::Paused);
    LockPosition();
}

void TktFFmpegPlayer::Play() {
    if (!FPlayerInited.load() || FState.load() == TktVideoPlayerState::Playing)
        return;
    // Stop has paused the loops, so they are started again here. After a mere pause they are left
    // as they are.
    if (FTruePlayState.load() == TktVideoPlayerState::Stopped)
        for (TktFFmpegPlayerBaseRenderer* R : {static_cast<TktFFmpegPlayerBaseRenderer*>(VideoRenderer()),
                                               static_cast<TktFFmpegPlayerBaseRenderer*>(AudioRenderer()),
                                               static_cast<TktFFmpegPlayerBaseRenderer*>(SubpicRenderer())})
            if (R->PlayerInited())
                R->StartRenderLoop();
    // Stored before the resume, which does nothing during a user seek; ProgressEnd then finds the
    // wish here and resumes.
    FState.store(TktVideoPlayerState::Playing);
    ResumePlayback();
}

void TktFFmpegPlayer::Pause() {
    if (FState.load() != TktVideoPlayerState::Playing)
        return;
    // During a user seek playback is already suspended, so only this wish is recorded, and
    // ProgressEnd leaves the player paused.
    FState.store(TktVideoPlayerState::Paused);
    SuspendPlayback();
}

void TktFFmpegPlayer::Stop() {
    // Done even when the state is already Stopped: after an opening without Play the decode thread
    // is running all the same.
    PauseLoopsAndDecoding();
    // A stop between the loss and the return of the graphics device must hold, so DeviceChanged
    // may not start decoding again.
    FDeviceLostDecoding.store(false);
    if (FTruePlayState.load() == TktVideoPlayerState::Stopped)
        return;
    FlushQueues();
    FPosition.store(0);
    FState.store(TktVideoPlayerState::Stopped);
    // With the state at Stopped CurrentPosition returns FPosition whatever the lock count, so the
    // count can be cleared afterwards without the clock showing through.
    SetTruePlayState(TktVideoPlayerState::Stopped);
    FLockPosInternal.store(0);
    FWantPosition.store(-1);
    TakeWantedDVDBookmark();
    DefaultEvents();
    FClockChangedEvent->SetEvent();
}

void TktFFmpegPlayer::StepToNextFrame() {
    if (FSeekLock.load() || FState.load() != TktVideoPlayerState::Paused)
        return;
    // Each renderer is asked for a frame through its own event, while the state stays paused.
    VideoRenderer()->WantFrameEvent()->SetEvent();
    AudioRenderer()->WantFrameEvent()->SetEvent();
    SubpicRenderer()->WantFrameEvent()->SetEvent();
}

void TktFFmpegPlayer::PlayNext() {
    if (auto DVD = DVDPlayer(); DVD && FPlayerInited.load() && FState.load() == TktVideoPlayerState::Playing)
        DVD->DVDNextChapter();
}

void TktFFmpegPlayer::PlayPrev() {
    if (auto DVD = DVDPlayer(); DVD && FPlayerInited.load() && FState.load() == TktVideoPlayerState::Playing)
        DVD->DVDPrevChapter();
}

void TktFFmpegPlayer::StepToPrevFrame() {
    if (FSeekLock.load() || FState.load() != TktVideoPlayerState::Paused || !ActiveStream())
        return;
    // Goes back by a seek, three frames for a DVD and one for a file. At the start this can give a
    // negative position.
    SetPosition(Position() - FrameDelay() * (MediaType() == TktFFmpegMediaType::fmtDVD ? 3 : 1));
}

// All three queues are locked before the first is emptied, so that none is filled again while
// another still holds old packets.
void TktFFmpegPlayer::FlushQueues() {
    VideoRenderer()->LockQueue();
    AudioRenderer()->LockQueue();
    SubpicRenderer()->LockQueue();
    VideoRenderer()->FlushQueue();
    AudioRenderer()->FlushQueue();
    SubpicRenderer()->FlushQueue();
    AudioRenderer()->UnLockQueue();
    VideoRenderer()->UnLockQueue();
    SubpicRenderer()->UnLockQueue();
}

// ---- DVD ----

std::shared_ptr<IMemoryStream> TktFFmpegPlayer::GetDVDBookMarkStream() {
    // The bookmark carries the current position in 90 kHz ticks: 2,000,000 microseconds become
    // 180,000. Without a DVD, or when it gives no bookmark, the result is null.
    const std::shared_ptr<IktDVDPlayer> DVD = DVDPlayer();
    TktDVD_VM_Bookmark Bookmark;
    if (!DVD || !DVD->GetBookmark(Bookmark))
        return nullptr;
    // 90 kHz ticks; wide enough that no position overflows on the way.
    Bookmark.PGCPositionPTS =
        static_cast<int64_t>(static_cast<__int128>(CurrentPosition()) * 90000 / 1000000);
    return TktDVD_VM_Bookmark::CreateStream(Bookmark);
}

bool TktFFmpegPlayer::SetDVDBookMarkStream(const std::shared_ptr<IMemoryStream>& Stream, bool SetClipProps) {
    if (!Stream)
        return false;
    // Before the player is prepared, a copy of the content is kept, and QueueFirstFrame hands it
    // back to this method.
    if (!FPlayerInited.load()) {
        std::lock_guard Guard(FDVDBookmarkLock);
        // Handing in the stream already kept needs no second copy.
        if (Stream != FWantDVDBookMark)
            FWantDVDBookMark = NewMemoryStream(TBytes(Stream->Bytes().begin(), Stream->Bytes().end()));
        FWantSetClipProps = SetClipProps;
        return false;
    }
    // Withdraws a bookmark not yet taken. The event is set again only when the new content could
    // be read, so unreadable content leaves no bookmark pending.
    FWantDVDBookmarkEvent->ResetEvent();
    {
        std::lock_guard Guard(FDVDBookmarkLock);
        FDVDSetClipPropsLow.reset();
        FWantSetClipPropsLow = SetClipProps;
        // The clip properties are copied at the moment of the request and travel with the
        // bookmark; later changes do not reach it.
        if (SetClipProps)
            FDVDSetClipPropsLow = std::make_unique<TktDVDClipProps>(DVDClipProps());
        // The whole content, whatever the stream's position.
        const std::shared_ptr<IMemoryStream> Content =
            NewMemoryStream(TBytes(Stream->Bytes().begin(), Stream->Bytes().end()));
        if (TktDVD_VM_Bookmark::ReadFromStream(FWantDVDBookMarkLow, Content.get()))
            FWantDVDBookmarkEvent->SetEvent();
        FWantDVDBookMark.reset();
    }
    // The bookmark decides where to go on, so a position remembered earlier is dropped.
    FWantPosition.store(-1);
    return false;
}

bool TktFFmpegPlayer::WantsDVDBookmark() {
    std::lock_guard Guard(FDVDBookmarkLock);
    return FWantDVDBookMark != nullptr;
}

// Moving out of the member leaves it null, so the bookmark is handed out once and a second call
// returns null. TrySetPosition and Stop call this just to discard it.
std::shared_ptr<IMemoryStream> TktFFmpegPlayer::TakeWantedDVDBookmark(bool* SetClipProps) {
    std::lock_guard Guard(FDVDBookmarkLock);
    if (SetClipProps)
        *SetClipProps = FWantSetClipProps;
    return std::move(FWantDVDBookMark);
}

bool TktFFmpegPlayer::TakeDVDBookmark(TktDVD_VM_Bookmark& Bookmark, bool& SetClipProps,
                                      std::unique_ptr<TktDVDClipProps>& Props) {
    std::lock_guard Guard(FDVDBookmarkLock);
    // Tested and reset under the lock under which the bookmark is written, so it is taken whole
    // and only once.
    if (!FWantDVDBookmarkEvent->IsSet())
        return false;
    Bookmark = FWantDVDBookMarkLow;
    SetClipProps = FWantSetClipPropsLow;
    Props = std::move(FDVDSetClipPropsLow);
    FWantDVDBookmarkEvent->ResetEvent();
    return true;
}

void TktFFmpegPlayer::SetOnDVDNewSegment(TktDVDBookmarkNotify Value) {
    // The flag is worked out before Value is moved from. It lets the notifying side test for a
    // handler without touching the std::function, which is called from the main thread's queue.
    FHasDVDNewSegment.store(static_cast<bool>(Value));
    FOnDVDNewSegment = std::move(Value);
}

void TktFFmpegPlayer::SetOnDVDProhibitedUOPSChange(TktDVDProhibitedUOPSChangeNotify Value) {
    FHasDVDProhibitedUOPSChanged.store(static_cast<bool>(Value));
    FOnDVDProhibitedUOPSChanged = std::move(Value);
}

void TktFFmpegPlayer::DoOnDVDNewSegment() {
    const std::shared_ptr<IktDVDPlayer> DVD = DVDPlayer();
    TktDVD_VM_Bookmark Bookmark;
    if (!FHasDVDNewSegment.load() || !DVD || !DVD->GetBookmark(Bookmark))
        return;
    // The bookmark stands for the start of the segment, not for the place reached in it.
    Bookmark.PGCPositionPTS = 0;
    TThread::Queue(&FOnDVDNewSegment, [this, Bookmark] {
        // Asked again, as the handler may have been removed while the notice was queued.
        if (FOnDVDNewSegment)
            FOnDVDNewSegment(*this, Bookmark);
    });
}

void TktFFmpegPlayer::DoOnDVDNewProhibitedUOPS(TktDVDProhibitedUOPS ProhibitedUOPS) {
    if (!FHasDVDProhibitedUOPSChanged.load())
        return;
    // Queued under the segment notice's key: both go when the player does.
    TThread::Queue(&FOnDVDNewSegment, [this, ProhibitedUOPS] {
        if (FOnDVDProhibitedUOPSChanged)
            FOnDVDProhibitedUOPSChanged(*this, ProhibitedUOPS);
    });
}

// ---- seeking events of the decode thread ----

void TktFFmpegPlayer::BeginSeeking() {
    // The done event is reset first. If the seeking event were set while the last seek's done
    // event still stood, TrySetPosition would see a seek running and its wait would end at once.
    FSeekDoneEvent->ResetEvent();
    FInSeekingEvent->SetEvent();
}

void TktFFmpegPlayer::EndSeeking() {
    FInSeekingEvent->ResetEvent();
    FSeekDoneEvent->SetEvent();
}

// ---- end of media ----

bool TktFFmpegPlayer::IsEOF() {
    // An end set from outside counts at once, whatever the clock or the state says. The renderers'
    // own end counts only while playing, outside a user seek, and when the clock has come within
    // the margin of the end.
    if (FWantExternalEOFEvent->IsSet())
        return true;
    return FWantEOFEvent->IsSet() && !FSeekLock.load() && FPlayingEvent->IsSet() &&
           CurrentPosition() + EOFMargin >= ActualEndPos();
}

void TktFFmpegPlayer::SetEOF(bool Value) {
    if (Value)
        FWantExternalEOFEvent->SetEvent();
    else
        FWantExternalEOFEvent->ResetEvent();
}

void TktFFmpegPlayer::ResetEOF() {
    std::lock_guard Guard(FEventLock);
    // With this set, UpdateWantEOFEvent returns without judging a half-reset set of renderers. The
    // lock keeps other threads out; the flag covers calls that come back on this one, for which
    // the lock has to be recursive.
    FLockWantEOFEvent = true;
    VideoRenderer()->ResetEOF();
    SubpicRenderer()->ResetEOF();
    AudioRenderer()->ResetEOF();
    FWantEOFEvent->ResetEvent();
    FWantExternalEOFEvent->ResetEvent();
    FLockWantEOFEvent = false;
}

void TktFFmpegPlayer::UpdateWantEOFEvent() {
    std::lock_guard Guard(FEventLock);
    if (FLockWantEOFEvent)
        return;
    // Renderers without a valid stream do not hold up the end; a single valid one that has not
    // finished does.
    bool All = true;
    for (TktFFmpegPlayerBaseRenderer* R : {static_cast<TktFFmpegPlayerBaseRenderer*>(VideoRenderer()),
                                           static_cast<TktFFmpegPlayerBaseRenderer*>(AudioRenderer()),
                                           static_cast<TktFFmpegPlayerBaseRenderer*>(SubpicRenderer())})
        if (R->Valid() && !R->IsEOF())
            All = false;
    if (All)
        FWantEOFEvent->SetEvent();
    else
        FWantEOFEvent->ResetEvent();
}

void TktFFmpegPlayer::UpdateSeekTargetEvent() {
    {
        // The lock covers only the combined flag and is released before the renderers are told
        // below.
        std::lock_guard Guard(FEventLock);
        FWantSeekTarget.store(VideoRenderer()->WantSeekTarget() || AudioRenderer()->WantSeekTarget() ||
                              SubpicRenderer()->WantSeekTarget());
    }
    VideoRenderer()->UpdatePlayingEvent();
    AudioRenderer()->UpdatePlayingEvent();
    SubpicRenderer()->UpdatePlayingEvent();
}

void TktFFmpegPlayer::ActualPlayClipModeChanged() {
    if (ActualPlayClipMode() == TktVideoPlayerPlayClipMode::Off && GraphComplete() &&
        FTruePlayState.load() == TktVideoPlayerState::Playing) {
        // Playback goes on after the end was reached: the clock is anchored to the stored position
        // first, so that the time spent at the end does not count as played.
        ResetStartClock();
        FGraphRunningEvent->SetEvent();
        UpdatePlaying();
    }
}

void TktFFmpegPlayer::RepeatingChanged() {
    if (ActualRepeating() && GraphComplete() && FPlayerInited.load())
        SetPosition(0);
}

// ---- pause point ----

bool TktFFmpegPlayer::CheckPausePoint(int64_t FrameTime, int64_t Extra) {
    // A negative value means that no pause point is set (-1) or that its pause is already queued
    // (-2).
    const int64_t P = PausePos();
    if (P < 0 || FState.load() != TktVideoPlayerState::Playing || Position() < P)
        return false;
    // The clock reaching the point is not enough; the frame must have come far enough too. With
    // the point at 2,000,000 and Extra at 40,000, a frame at 2,000,000 does not trigger, one at
    // 2,040,000 does.
    if (FrameTime - StartPosOffset() < P + Extra)
        return false;
    QueuePause(P);
    return true;
}

void TktFFmpegPlayer::QueuePause(int64_t P) {
    // Around a seek the clock and the frames may belong to different places, so no pause is taken
    // from them.
    if (FWantSeekEvent->IsSet() || FInSeekingEvent->IsSet() || FWantSeekTarget.load())
        return;
    int64_t Expected = P;
    // Several threads may reach the point together; only the one that changes P to -2 goes on, so
    // a single pause is queued.
    if (!ExchangePausePos(Expected, -2))
        return;
    // Holds later frames back from now on, because the pause itself comes only when the main
    // thread gets to it.
    SetHoldPos(P);
    TThread::Queue(this, [this, P] {
        if (PausePos() != -2)
            return; // cancelled meanwhile
        Pause();
        SetPausePos(-1);
        if (FTruePlayState.load() == TktVideoPlayerState::Paused) {
            // Back to exactly the pause point.
            if (HoldPos() == P && FLockPosInternal.load() > 0 && FPosition.load() > StartPosOffset() + P)
                ApplyPosition(StartPosOffset() + P);
        } else
            SetHoldPos(-1);
    });
}

// True when the frame lies beyond the pause point and must not be shown yet. With a hold at
// 2,000,000 and D at 40,000, the frame at 2,000,000 passes and the one at 2,040,000 is held.
bool TktFFmpegPlayer::HoldFrame(int64_t T, int64_t D) {
    CheckPausePoint(T, D);
    const int64_t Hold = HoldPos();
    return Hold >= 0 && PausePos() < 0 && T - StartPosOffset() >= Hold + D;
}

void TktFFmpegPlayer::FrameUpdated() {
    FFrameCounter.fetch_add(1);
    DoOnFrameEvents();
    // The huge frame time always passes the frame test, so the clock alone decides. Half the
    // maximum leaves room for subtracting a negative start offset without overflow.
    CheckPausePoint(INT64_MAX / 2, 0);
}

// ---- audio ----

void TktFFmpegPlayer::UpdateActualVolume() {
    // Both mutes act on the result only, so the chosen volume comes back when they are lifted.
    FActualVolume.store(FLockMute.load() || FMute.load() ? 0 : FVolume.load());
}

void TktFFmpegPlayer::SetVolume(int32_t Value) {
    FVolume.store(std::clamp(Value, 0, 100));
    UpdateActualVolume();
}

void TktFFmpegPlayer::SetMute(bool Value) {
    FMute.store(Value);
    UpdateActualVolume();
}

// Kept apart from the user's mute, so that the end of a fast seek does not lift a mute the user
// has set.
void TktFFmpegPlayer::SetLockMute(bool Value) {
    FLockMute.store(Value);
    UpdateActualVolume();
}

void TktFFmpegPlayer::SetPlaybackSpeed(double Value) {
    // While playing, this freezes the position under the old speed, and the resume below anchors
    // the clock under the new one. Changing the speed alone would make the position jump. Zero,
    // negative and NaN values fall back to 1.0.
    SuspendPlayback();
    FPlaybackSpeed.store(Value > 0 ? Value : 1.0);
    ResumePlayback();
}

// ---- pictures ----

void TktFFmpegPlayer::SetContext(std::shared_ptr<IktContext> Value) {
    std::lock_guard Guard(FPictureLock);
    FContext = std::move(Value);
}

std::shared_ptr<IktContext> TktFFmpegPlayer::Context() {
    std::lock_guard Guard(FPictureLock);
    return FContext;
}

std::shared_ptr<IktSubpictureTexture> TktFFmpegPlayer::SubpicTexture() {
    std::lock_guard Guard(FPictureLock);
    return FSubpicTexture;
}

void TktFFmpegPlayer::SetSubpicTexture(std::shared_ptr<IktSubpictureTexture> Value) {
    std::lock_guard Guard(FPictureLock);
    FSubpicTexture = std::move(Value);
}

std::shared_ptr<IktEventObj> TktFFmpegPlayer::CreateOnFrameEvent() {
    auto Event = TktEventObj::Create(false);
    AddOnFrameEvent(Event);
    return Event;
}

// The list shares ownership, so an event stays alive and is signalled until RemOnFrameEvent is
// called with the same object.
void TktFFmpegPlayer::AddOnFrameEvent(std::shared_ptr<IktEventObj> Event) {
    std::lock_guard Guard(FFrameEventsLock);
    FOnFrameEventList.push_back(std::move(Event));
}

void TktFFmpegPlayer::RemOnFrameEvent(const std::shared_ptr<IktEventObj>& Event) {
    std::lock_guard Guard(FFrameEventsLock);
    std::erase(FOnFrameEventList, Event);
}

void TktFFmpegPlayer::DoOnFrameEvents() {
    std::lock_guard Guard(FFrameEventsLock);
    for (const auto& E : FOnFrameEventList)
        E->SetEvent();
}

bool TktFFmpegPlayer::GetCurrentBitmap(TktBitmap& Bitmap, bool AlphaRasterize) {
    // A picture with alpha of its own has nothing packed to recombine.
    return TextureToBitmap(Texture(), Bitmap, AlphaChannelMode(), AlphaRasterize && !NativeAlpha());
}

// Reads the decoded frame itself, not the texture, so it works without a graphics device having
// shown the picture.
bool TktFFmpegPlayer::CopyCurrentPicture(TktBitmap& Bitmap, bool AlphaRasterize) {
    const AVFrame* F = VideoRenderer()->CurrentFrame();
    if (!F || !F->data[0] || F->width <= 0 || F->height <= 0)
        return false;
    TktFrameData Data;
    for (int i = 0; i < 8; ++i) {
        // Only pointers are taken over: the planes still belong to the frame, which must stay
        // untouched until the conversion is done.
        Data.Data[i] = F->data[i];
        Data.LineSize[i] = F->linesize[i];
    }
    ConvertFrameToBitmap(Data, F->format, Bitmap, F->width, F->height, AlphaChannelMode(),
                         AlphaRasterize && !NativeAlpha(), true);
    return true;
}

// Takes a still from an opened file whose player is not prepared, as it moves the file's read
// position and uses the codec itself. Even when the result is false, the bitmap may have been
// filled with an earlier picture.
bool TktFFmpegPlayer::GetBitmapAtPos(TktBitmap& Bitmap, int64_t Pos, bool AlphaRasterize) {
    TktFFmpegPlayerVideoRenderer* V = VideoRenderer();
    AVStream* S = V->Stream();
    if (!V->Valid() || !S || FPlayerInited.load() || !Decoder())
        return false;
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> P(av_packet_alloc(),
                                                     [](AVPacket* X) { av_packet_free(&X); });
    if (!P || !V->InitRenderer())
        return false;
    enum class TTaken { None, Before, Copied };
    // Converted once into the stream's time base, in which the frame times count: 1,000,000 with
    // no first-frame offset becomes 90,000 at 1/90000.
    const int64_t Target = av_rescale_q(Pos + Decoder()->FirstFrameOffset(), AV_TIME_BASE_Q, S->time_base);
    // Decodes the packet (an empty one drains the codec). A seek lands on the key frame before the
    // position: pictures before it are passed over, except when draining (AnyTime).
    auto Take = [&](AVPacket* Packet, bool AnyTime) {
        TTaken Taken = TTaken::None;
        while (true) {
            int32_t R = 0;
            if (!V->DecodePacket(Packet, true, R))
                return Taken;
            const AVFrame* F = V->CurrentFrame();
            const int64_t T = F ? FrameTime(F) : AV_NOPTS_VALUE;
            // A picture without a time cannot be compared with the target, so it is accepted as it
            // is.
            if (T == AV_NOPTS_VALUE || T >= Target || AnyTime) {
                if (CopyCurrentPicture(Bitmap, AlphaRasterize))
                    return T == AV_NOPTS_VALUE || T >= Target ? TTaken::Copied : TTaken::Before;
            }
            Taken = TTaken::Before;
            // A picture that was still waiting in the decoder leaves the packet unsent: send it now.
            if (!(Packet->size > 0 && R == 0))
                return Taken;
        }
    };
    bool Found = false;
    // An attached picture is a single packet kept with the stream, so there is nothing to seek. If
    // the decoder gives nothing back for it, an empty packet makes it release the picture.
    if (S->disposition & AV_DISPOSITION_ATTACHED_PIC) {
        V->FlushCodecBuffers();
        if (Take(&S->attached_pic, true) == TTaken::None) {
            AVPacket* Empty = P.get();
            Take(Empty, true);
        }
    } else {
        // The codec is flushed after the seek, so that pictures from the old place are not taken
        // for the new one.
        Decoder()->SeekFile(Pos + Decoder()->FirstFrameOffset(), false);
        V->FlushCodecBuffers();
        if (AudioRenderer()->Valid())
            AudioRenderer()->FlushCodecBuffers();
        int32_t R;
        while ((R = ReadFrame(P.get())) >= 0) {
            const bool Mine = P->stream_index == S->index;
            const TTaken Taken = Mine ? Take(P.get(), false) : TTaken::None;
            // Unreferenced on every turn, including packets of other streams; it also leaves the
            // packet blank for the draining below.
            av_packet_unref(P.get());
            if (Taken == TTaken::Copied) {
                Found = true;
                break;
            }
        }
        if (!Found && (R == AVERROR_EOF || R == -1)) {
            // Threaded decoders hold back the last pictures: one at or after the position still
            // counts; one before it (the position lies past the end) fills the bitmap only.
            P->stream_index = S->index;
            // Draining goes on picture by picture, each one overwriting the bitmap, until the
            // target is met or the decoder has nothing left.
            TTaken Taken;
            do
                Taken = Take(P.get(), true);
            while (Taken == TTaken::Before);
            Found = Taken == TTaken::Copied;
        }
    }
    V->DeInitPlayer();
    return Found;
}

// ---- graphics device ----

void TktFFmpegPlayer::PauseLoopsAndDecoding() {
    AudioRenderer()->PauseRenderLoop();
    VideoRenderer()->PauseRenderLoop();
    StopDecodeThread();
    SubpicRenderer()->PauseRenderLoop();
}

void TktFFmpegPlayer::DeviceLost() {
    // The position and the running flag are both read before the next call, which stops the decode
    // thread and clears that flag.
    FDeviceLostPos.store(Position());
    FDeviceLostDecoding.store(FDecodeThreadRunning.load());
    PauseLoopsAndDecoding();
    FTexture.SetIntf(nullptr);
    VideoRenderer()->DeviceLost();
}

void TktFFmpegPlayer::DeviceChanged() {
    // The decode thread was stopped with the loops: bring it back when it ran, or nothing would
    // decode from the position asked for below.
    if (FDecodeThreadRunning.load() || FDeviceLostDecoding.exchange(false))
        StartDecodeThread();
    // Held to the end so that the state cannot change while the loops are started; a stopped
    // player gets no loops and no seek.
    std::lock_guard Guard(FPlayLock);
    if (FTruePlayState.load() == TktVideoPlayerState::Stopped)
        return;
    for (TktFFmpegPlayerBaseRenderer* R : {static_cast<TktFFmpegPlayerBaseRenderer*>(VideoRenderer()),
                                           static_cast<TktFFmpegPlayerBaseRenderer*>(AudioRenderer()),
                                           static_cast<TktFFmpegPlayerBaseRenderer*>(SubpicRenderer())})
        if (R->PlayerInited())
            R->StartRenderLoop();
    // The renderers lost their pictures with the device, so the old place is asked for again.
    SetPosition(FDeviceLostPos.load());
}

// ---- diagnostics ----

TktFFmpegPlayerStatistics TktFFmpegPlayer::Statistics() {
    TktFFmpegPlayerStatistics S;
    S.PicturesShown = FrameCounter();
    S.PicturesLate = VideoRenderer()->LatePictures();
    // Adds up the drops of those renderers that have a queue; a missing one counts as none.
    for (TktFFmpegPlayerBaseRenderer* R : {static_cast<TktFFmpegPlayerBaseRenderer*>(VideoRenderer()),
                                           static_cast<TktFFmpegPlayerBaseRenderer*>(AudioRenderer()),
                                           static_cast<TktFFmpegPlayerBaseRenderer*>(SubpicRenderer())})
        if (R->Queue())
            S.PacketsDropped += R->Queue()->Dropped();
    if (TktAudioContextQueue* Q = AudioRenderer()->ContextQueue())
        S.AudioBlocksDropped = Q->Dropped();
    return S;
}

std::vector<std::u16string> TktFFmpegPlayer::MediaInfoLines() {
    std::vector<std::u16string> Lines;
    char Stamp[64] = {};
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    // The caller's own struct is filled, where localtime would use one shared by all threads.
    localtime_r(&Now, &Local);
    std::strftime(Stamp, sizeof Stamp, "%Y-%m-%d %H:%M:%S", &Local);
    Lines.push_back(u"FFmpegPlayer - " + KTStr::FromUTF8(Stamp));
    Lines.push_back(FileName() + (AudioFile() ? u" (Audio)" : u""));
    Lines.push_back(u"Rotation: " + Num(Rotation()));
    Lines.push_back(u"Dims: " + Num(VideoWidth()) + u" x " + Num(VideoHeight()));
    Lines.push_back(u"Duration: " + FormatDuration(FileDuration()));
    Lines.push_back(u"Video Streams: " + Num(VideoStreamCount()));
    Lines.push_back(u"Audio Streams: " + Num(AudioStreamCount()));
    // The decoder may be missing, in which case the count is given as 0.
    Lines.push_back(u"Subpicture Streams: " + Num(Decoder() ? Decoder()->SubTitleStreamCount() : 0));
    if (VideoRenderer()->Valid()) {
        Lines.push_back(u"Video Stream Info");
        AddStreamLines(Lines, VideoRenderer()->Stream());
    }
    if (AudioRenderer()->Valid()) {
        Lines.push_back(u"Audio Stream Info");
        AddStreamLines(Lines, AudioRenderer()->Stream());
        Lines.push_back(AudioRenderer()->AudioValid() ? u"DirectSound Audio" : u"No Audio Device");
    }
    if (SubpicRenderer()->Valid()) {
        Lines.push_back(u"Subpicture stream info");
        AddStreamLines(Lines, SubpicRenderer()->Stream());
    }
    return Lines;
}

void TktFFmpegPlayer::LogMediaInfo() {
    GlobalLogList().TakeList(MediaInfoLines());
}
