/*
 * Drives the file handle and the player through opening, choosing streams, the clip window,
 * measuring a duration and DVD input. Opening a file picks its streams, and InitReader then opens
 * the codecs, after which a renderer becomes active and timing can be asked for. TTestHandle
 * stands in for the player and counts the notices the handle sends. DVD sources come from a
 * factory shared by the whole process, which is set just before the open and cleared right after
 * it.
 */
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"
#include "media/player/KT.FFmpeg.FileHandle.h"
#include "media/player/KT.FFmpeg.Player.h"
#include "media/player/tests/FakeDVDDecoder.h"
#include "media/player/tests/MediaClips.h"

#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
using TMode = TktVideoPlayerPlayClipMode;

// The handle with the player's side answered neutrally; counts clip-mode changes.
class TTestHandle : public TktFFmpegFileHandle {
public:
    // Default member initialisers run before this body, so the five event objects below already
    // exist when the renderers are connected.
    TTestHandle() { ConnectRenderers(); }
    int ModeChanges = 0;
    int RepeatChanges = 0;

    int64_t CurrentPosition() override { return 0; }
    void UpdateWantEOFEvent() override {}
    void UpdateSeekTargetEvent() override {
        // Unlike its empty neighbours this one passes the change on, because the video renderer
        // has an event of its own to bring up to date. The check covers a call made while there is
        // no video renderer.
        if (VideoRenderer())
            VideoRenderer()->UpdatePlayingEvent();
    }
    bool PlayerInited() override { return false; }
    bool WantSeekTarget() override { return false; }
    std::shared_ptr<IktEventObj> DequeueEvent() override { return FDequeue; }
    std::shared_ptr<IktEventObj> WantResyncEvent() override { return FResync; }
    std::shared_ptr<IktEventObj> WantSeekEvent() override { return FSeek; }
    std::shared_ptr<IktEventObj> InSeekingEvent() override { return FInSeeking; }
    std::shared_ptr<IktEventObj> OnSeekTargetEvent() override { return FOnTarget; }
    bool HoldFrame(int64_t, int64_t) override { return false; }
    void FrameUpdated() override {}
    void ReportPosition(int64_t) override {}
    void SetTexture(std::shared_ptr<IktTexture>) override {}
    std::shared_ptr<IktContext> Context() override { return nullptr; }
    bool Flip() override { return false; }
    // Full volume, normal speed and an unshifted pitch leave the media's own timing and sound as
    // they are.
    int32_t ActualVolume() override { return 100; }
    double PlaybackSpeed() override { return 1.0; }
    double AudioPitch() override { return 1.0; }
    double SemiToneOffset() override { return 0.0; }
    std::shared_ptr<IktSubpictureTexture> SubpicTexture() override { return nullptr; }
    void SetSubpicTexture(std::shared_ptr<IktSubpictureTexture>) override {}
    bool ClockRunning() override { return false; }

protected:
    // Counting the calls shows whether a change was reported once, twice or not at all, which the
    // final mode alone would not tell.
    void ActualPlayClipModeChanged() override { ++ModeChanges; }
    void RepeatingChanged() override { ++RepeatChanges; }

private:
    std::shared_ptr<IktEventObj> FDequeue = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> FResync = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> FSeek = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> FInSeeking = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> FOnTarget = TktEventObj::Create(false);
};

std::u16string Clip(const std::string& Name) {
    return KTStr::FromUTF8(TMediaClips::Get(Name));
}

// A DVD source as the DVD subsystem will give one: a file underneath, a 720 x 576 picture, and a
// navigation that records the pointer input it gets.
} // namespace

TEST(TktFFmpegFileHandle, OpensAClipChoosesItsStreamsAndTakesTheActiveRenderersTiming) {
    TTestHandle H;
    ASSERT_TRUE(H.OpenFile(Clip("h264_aac.mp4")));
    EXPECT_EQ(H.MediaType(), TktFFmpegMediaType::fmtFile);
    EXPECT_EQ(H.FileName(), Clip("h264_aac.mp4"));
    EXPECT_EQ(H.VideoStreamCount(), 1);
    EXPECT_FALSE(H.AudioFile());
    EXPECT_EQ(H.VideoStreamType(), AV_CODEC_ID_H264);
    // The stream is already chosen when OpenFile returns, before any codec is open.
    EXPECT_EQ(H.ActiveStream(), H.VideoRenderer()->Stream());
    EXPECT_EQ(H.ActiveRenderer(), nullptr); // no codec before the reader
    ASSERT_TRUE(H.InitReader());
    EXPECT_EQ(H.ActiveRenderer(), H.VideoRenderer());
    EXPECT_FLOAT_EQ(H.FramesPerSec(), 25.0f);
    // At 25 frames a second a frame lasts 1,000 / 25 = 40 ms, which FrameDelay gives as 40,000
    // microseconds.
    EXPECT_EQ(H.FrameDelayM(), 40);
    EXPECT_EQ(H.FrameDelay(), 40000);
    EXPECT_NEAR(static_cast<double>(H.FileDuration()), 1000000.0, 100000.0);
    EXPECT_EQ(H.VideoWidth(), 160);
    H.SetStartPos(100000);
    H.CloseFile();
    EXPECT_EQ(H.MediaType(), TktFFmpegMediaType::fmtNone);
    EXPECT_TRUE(H.FileName().empty());
    EXPECT_EQ(H.FileDuration(), 0);
    EXPECT_EQ(H.StartPos(), 100000); // the clip window outlives the media
    // A failed open is reported by the return value, and the handle was closed just before, so no
    // earlier media can answer for it.
    EXPECT_FALSE(H.OpenFile(Clip("missing.mp4")));
}

TEST(TktFFmpegFileHandle, AnAudioFileMakesTheAudioRendererTheActiveOne) {
    TTestHandle H;
    ASSERT_TRUE(H.OpenFile(Clip("audio_only.wav")));
    EXPECT_TRUE(H.AudioFile());
    EXPECT_EQ(H.ActiveStream(), H.AudioRenderer()->Stream());
    ASSERT_TRUE(H.InitReader());
    EXPECT_EQ(H.ActiveRenderer(), H.AudioRenderer());
    // The video renderer still exists for an audio file, but it no longer leads.
    EXPECT_FALSE(H.VideoRenderer()->Primary());
    EXPECT_NEAR(static_cast<double>(H.FileDuration()), 1000000.0, 50000.0);
    // A disabled audio leaves the stream unchosen.
    TTestHandle Silent;
    // Set before OpenFile, because that is where the streams are chosen.
    Silent.SetDisableAudio(true);
    ASSERT_TRUE(Silent.OpenFile(Clip("h264_aac.mp4")));
    EXPECT_EQ(Silent.AudioRenderer()->Stream(), nullptr);
    // Codec id 0 is AV_CODEC_ID_NONE, the answer while no audio stream is chosen.
    EXPECT_EQ(Silent.AudioStreamType(), 0);
}

TEST(TktFFmpegFileHandle, TheClipWindowGivesThePlayingRange) {
    TTestHandle H;
    ASSERT_TRUE(H.OpenFile(Clip("h264_aac.mp4")));
    ASSERT_TRUE(H.InitReader());
    // Read from the handle instead of assuming exactly 1,000,000, since the container's duration
    // may differ a little.
    const int64_t F = H.FileDuration();
    // Only a start: the clip stays off.
    H.SetPlayClipMode(TMode::On);
    H.SetStartPos(200000);
    EXPECT_EQ(H.ActualPlayClipMode(), TMode::Off);
    EXPECT_EQ(H.ModeChanges, 0);
    // On plays the window as a clip of its own: offset 200,000 and length 500,000 - 200,000 =
    // 300,000. ABMode repeats the same window but keeps the timeline of the whole file, so its
    // offset is 0 and its duration F. Off ignores the window although both ends are still set.
    struct TCase {
        TMode Mode;
        int64_t Offset, Duration, ActualStart, ActualEnd;
        bool Repeating, CanPreLoad;
    };
    // The end completes the window, and the mode On requested earlier can now take effect.
    H.SetEndPos(500000);
    for (const TCase& C : {TCase{TMode::On, 200000, 300000, 200000, 500000, false, false},
                           TCase{TMode::ABMode, 0, F, 200000, 500000, true, false},
                           TCase{TMode::Off, 0, F, 0, F, false, true}}) {
        SCOPED_TRACE(static_cast<int>(C.Mode));
        H.SetPlayClipMode(C.Mode);
        EXPECT_EQ(H.ActualPlayClipMode(), C.Mode);
        EXPECT_EQ(H.StartPosOffset(), C.Offset);
        EXPECT_EQ(H.Duration(), C.Duration);
        EXPECT_EQ(H.ActualStartPos(), C.ActualStart);
        EXPECT_EQ(H.ActualEndPos(), C.ActualEnd);
        EXPECT_EQ(H.ActualRepeating(), C.Repeating);
        EXPECT_EQ(H.CanPreLoad(), C.CanPreLoad);
    }
    // On, ABMode and Off make three changes. The first row asks for the mode that was already
    // requested before the loop, so it adds no second notice for On.
    EXPECT_EQ(H.ModeChanges, 3);
    H.SetRepeating(true);
    // The same value again must not send another notice.
    H.SetRepeating(true);
    EXPECT_EQ(H.RepeatChanges, 1);

    // An end before the start, or past the media, reads back as the file's duration.
    H.SetPlayClipMode(TMode::On);
    H.SetStartPos(300000);
    H.SetEndPos(100000);
    EXPECT_EQ(H.StartPos(), 300000);
    EXPECT_EQ(H.EndPos(), F);
    H.SetEndPos(F + 5000000);
    EXPECT_EQ(H.EndPos(), F);
    // An end without a start starts the clip at 0.
    H.ResetClip();
    EXPECT_EQ(H.ActualPlayClipMode(), TMode::Off);
    H.SetEndPos(500000);
    EXPECT_EQ(H.StartPos(), 0);
    EXPECT_EQ(H.ActualPlayClipMode(), TMode::On);
    // A start past the media reads as 0.
    H.SetStartPos(F + 1);
    EXPECT_EQ(H.StartPos(), 0);
}

TEST(TktFFmpegFileHandle, AnMPEG1FileHasItsDurationMeasuredByReadingIt) {
    TTestHandle H;
    ASSERT_TRUE(H.OpenFile(Clip("mpeg1.mpg")));
    EXPECT_EQ(H.VideoStreamType(), AV_CODEC_ID_MPEG1VIDEO);
    ASSERT_TRUE(H.InitReader());
    // Measuring leaves the reader at the end of the file, so InitReader has to go back before
    // anyone reads.
    EXPECT_NEAR(static_cast<double>(H.FileDuration()), 1000000.0, 60000.0);
    EXPECT_EQ(H.VideoRenderer()->Duration(), H.FileDuration());
    // The read position is back at the start: the first packet is the stream's first.
    AVPacket* P = av_packet_alloc();
    // Without that return to the start, this read would give an end-of-file error instead of a
    // packet.
    ASSERT_GE(H.ReadFrame(P), 0);
    // The pts counts in the time base of its own stream, so that stream must go along for the
    // conversion to microseconds.
    EXPECT_LE(H.StreamTimeToPosition(P->pts, H.Decoder()->GetStream(P->stream_index)), 40000);
    av_packet_free(&P);
}

TEST(TktFFmpegFileHandle, PointerInputReachesTheDVDOnlyInsideItsPicture) {
    TTestHandle Plain;
    int32_t Cursor = 0;
    EXPECT_FALSE(Plain.MouseDown(1, 0, {10, 10}, Cursor)); // no DVD
    EXPECT_FALSE(Plain.KeyDown(13, 0));

    const std::u16string File = Clip("video_only.mp4");
    // Only a borrowed pointer: the decoder itself is returned to the handle, so Made may be used
    // only while H keeps it open.
    TFakeDVDDecoder* Made = nullptr;
    TktFFmpegDecoder::SetDVDDecoderFactory(
        [&](std::u16string_view) -> std::unique_ptr<TktFFmpegDecoder> {
            auto D = std::make_unique<TFakeDVDDecoder>(File);
            Made = D.get();
            return D;
        },
        nullptr);
    TTestHandle H;
    const bool Opened = H.OpenFile(u"/media/disc/VIDEO_TS/VIDEO_TS.IFO");
    // The result is kept in Opened so that the factory, which refers to locals of this test, is
    // cleared before an ASSERT can return.
    TktFFmpegDecoder::SetDVDDecoderFactory(nullptr, nullptr);
    ASSERT_TRUE(Opened);
    ASSERT_NE(Made, nullptr);
    ASSERT_TRUE(Made->Opened);
    // The point is scaled to the DVD's 720 x 576 picture, by 4.5 across and 4.8 down, so {80, 60}
    // becomes {360, 288}.
    EXPECT_TRUE(H.MouseDown(1, 0, {80, 60}, Cursor));
    EXPECT_FALSE(H.MouseDown(1, 0, {200, 60}, Cursor)); // 900 > 720
    EXPECT_FALSE(H.MouseDown(1, 0, {-1, 60}, Cursor));
    // Three presses were made on H, but the two outside the picture must not reach the navigation.
    ASSERT_EQ(Made->Record().Downs.size(), 1u);
    EXPECT_EQ(Made->Record().Downs[0], (TPoint{360, 288}));
    EXPECT_EQ(Made->Record().Locks, 0);
    EXPECT_TRUE(H.KeyDown(13, 0));
}

TEST(TktFFmpegPlayer, ChapterStepsReachTheDVDOnlyWhilePlaying) {
    const std::u16string File = Clip("video_only.mp4");
    TFakeDVDDecoder* Made = nullptr;
    TktFFmpegDecoder::SetDVDDecoderFactory(
        [&](std::u16string_view) -> std::unique_ptr<TktFFmpegDecoder> {
            auto D = std::make_unique<TFakeDVDDecoder>(File);
            Made = D.get();
            return D;
        },
        nullptr);
    // The player owns the handle and so the fake decoder; Made stays usable until CloseFile below.
    TktFFmpegPlayer P;
    const bool Opened = P.OpenFileNoStart(u"/media/disc/VIDEO_TS/VIDEO_TS.IFO");
    TktFFmpegDecoder::SetDVDDecoderFactory(nullptr, nullptr);
    ASSERT_TRUE(Opened);
    ASSERT_NE(Made, nullptr);
    P.PlayNext(); // stopped: nothing
    EXPECT_EQ(Made->Record().Chapter, 1);
    P.Play();
    P.PlayNext();
    P.PlayNext();
    P.PlayPrev();
    // While playing, the chapter goes from 1 to 2, to 3 and back to 2. The call made while stopped
    // must not have counted, or this would be 3.
    EXPECT_EQ(Made->Record().Chapter, 2);
    P.Pause();
    P.PlayPrev();
    // A step taken while paused would have given 1.
    EXPECT_EQ(Made->Record().Chapter, 2);
    P.CloseFile();

    TktFFmpegPlayer Plain; // a file has no chapters to step
    ASSERT_TRUE(Plain.OpenFileNoStart(File));
    Plain.Play();
    // No value is checked here; the step only has to pass through without a DVD navigation to take
    // it.
    Plain.PlayNext();
    Plain.CloseFile();
}
