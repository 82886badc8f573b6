/*
 * Runs the FFmpeg video renderer against a fake player and short clips, and checks its rotation,
 * filters, alpha, seeking and timing. A test opens a clip, connects host, renderer and stream, and
 * then either decodes the packets itself or queues them as messages for the renderer. The renderer
 * asks the host for the clock and the end position, and hands back its texture, a frame count and
 * events, which the tests wait on and compare. In the playback tests the order matters:
 * initialise, queue the packets, set the clock, switch playing on, wait for an event, switch
 * playing off, deinitialise.
 */
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"
#include "media/player/KT.FFmpeg.Renderer.Video.h"
#include "media/player/tests/MediaClips.h"

#include "base/core/KT.HighResTimer.h"
#include "base/core/KT.Utf8.h"
#include "graphics/context/tests/KT.FakeContext.h"
#include "graphics/media/KT.MediaHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixfmt.h>
}

namespace {
// The player side: a clock that either stands where the test puts it or runs in real time from
// Start, a fake graphics context and a record of what was shown.
class TFakeVideoHost : public IktFFmpegVideoRendererHost {
public:
    // A context that fails to initialise is recorded as a failure but does not stop the
    // constructor, since gtest's fatal ASSERT macros cannot be used in one.
    explicit TFakeVideoHost(bool RealTime = false) : FRealTime(RealTime) {
        FContext = TFakeContext::Create();
        EXPECT_TRUE(FContext->InitContext(nullptr));
    }
    // The clock reaches 0 LeadUS from now: the first pictures are decoded before their time even
    // on a machine under load.
    void Start(int64_t LeadUS = 0) { FStartUS = GetHighResTickCountUS() + LeadUS; }

    // Position in microseconds of a host that is not in real time. It is atomic, like the other
    // plain values here, because the render thread may read it while the test thread writes.
    std::atomic<int64_t> Clock{0};
    // One second in microseconds. It answers for the end position, the file duration and the
    // duration alike, so a longer clip has to raise it before playing starts.
    std::atomic<int64_t> EndPos{1000000};
    std::atomic<int> Frames{0};
    std::shared_ptr<IktEventObj> Shown = TktEventObj::Create(false);
    std::atomic<bool> Flipped{false};
    std::shared_ptr<IktEventObj> EOFEvent = TktEventObj::Create(false);
    // Borrowed and set by Connect. It stays null until then, which is why the two update callbacks
    // below test it first.
    TktFFmpegPlayerBaseRenderer* Renderer = nullptr;
    std::shared_ptr<IktEventObj> Dequeue = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> WantResync = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> WantSeek = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> InSeeking = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> OnSeekTarget = TktEventObj::Create(false);
    TktSafeIntf<IktTexture> Texture;

    // Start has to run before a real-time host is asked for a position: until then FStartUS is 0
    // and the result is the raw tick count. After Start(500000) the position begins near -500000
    // and passes 0 half a second later.
    int64_t CurrentPosition() override {
        return FRealTime ? GetHighResTickCountUS() - FStartUS.load() : Clock.load();
    }
    int64_t ActualEndPos() override { return EndPos.load(); }
    int64_t FileDuration() override { return EndPos.load(); }
    bool CanPreLoad() override { return false; }
    // Takes off the stream's start so that its first picture lands at 0, then converts to
    // microseconds. With a time base of 1/1000 and a start of 80, the stream time 480 becomes 400
    // units, which is 400000.
    int64_t StreamTimeToPosition(int64_t StreamTime, const AVStream* Stream) override {
        const int64_t Start = Stream->start_time == AV_NOPTS_VALUE ? 0 : Stream->start_time;
        return av_rescale_q(StreamTime - Start, Stream->time_base, AVRational{1, 1000000});
    }
    // Turns the renderer's end-of-file state into an event, so that a test can sleep until
    // playback is over instead of polling.
    void UpdateWantEOFEvent() override {
        if (Renderer && Renderer->IsEOF())
            EOFEvent->SetEvent();
    }
    void UpdateSeekTargetEvent() override {
        if (Renderer)
            Renderer->UpdatePlayingEvent();
    }
    bool AllowResync() override { return false; }
    bool PlayerInited() override { return false; }
    bool WantSeekTarget() override { return false; }
    std::shared_ptr<IktEventObj> DequeueEvent() override { return Dequeue; }
    std::shared_ptr<IktEventObj> WantResyncEvent() override { return WantResync; }
    std::shared_ptr<IktEventObj> WantSeekEvent() override { return WantSeek; }
    std::shared_ptr<IktEventObj> InSeekingEvent() override { return InSeeking; }
    std::shared_ptr<IktEventObj> OnSeekTargetEvent() override { return OnSeekTarget; }
    bool HoldFrame(int64_t, int64_t) override { return false; }
    // The count rises before the event is set, so a thread woken by Shown reads at least 1.
    void FrameUpdated() override {
        ++Frames;
        Shown->SetEvent();
    }
    void ReportPosition(int64_t) override {}
    // Replaces the texture shown before. Tests copy it into a shared_ptr of their own, which keeps
    // that texture alive while they look at it.
    void SetTexture(std::shared_ptr<IktTexture> Value) override { Texture = std::move(Value); }
    std::shared_ptr<IktContext> Context() override { return FContext; }
    bool Flip() override { return Flipped.load(); }
    bool PersistVideoProperties() override { return false; }
    bool InProgressSeek() override { return false; }
    TktFFmpegMediaType MediaType() override { return TktFFmpegMediaType::fmtFile; }
    int64_t Duration() override { return EndPos.load(); }

private:
    bool FRealTime;
    // The tick count at which the position reads 0.
    std::atomic<int64_t> FStartUS{0};
    std::shared_ptr<TFakeContext> FContext;
};

// An opened clip and its active video stream. If the clip is not found or does not open, Video
// stays null, so tests assert on Video before they touch Decoder. Video belongs to the decoder and
// must not be used after it.
struct TClip {
    std::unique_ptr<TktFFmpegFileStreamDecoder> Decoder;
    AVStream* Video = nullptr;

    explicit TClip(const std::string& Name) {
        const std::string Path = TMediaClips::Get(Name);
        if (Path.empty())
            return;
        Decoder = TktFFmpegFileStreamDecoder::Open(KTStr::FromUTF8(Path));
        if (Decoder)
            Video = Decoder->ActiveVideoStream();
    }
    // Reads from the decoder's current position until ReadFrame reports the end or an error, so a
    // second call would not start over. Each message carries its own clone, which the caller must
    // either queue or clear.
    std::vector<TktFFmpegMessage> VideoPackets() {
        std::vector<TktFFmpegMessage> Result;
        AVPacket* P = av_packet_alloc();
        while (Decoder->ReadFrame(P) >= 0) {
            if (P->stream_index == Video->index)
                Result.push_back({KTFFmpegMsg::Packet, av_packet_clone(P)});
            // P is reused for every read, so its reference is dropped here for packets of other
            // streams too. The clones hold references of their own and keep their data.
            av_packet_unref(P);
        }
        av_packet_free(&P);
        return Result;
    }
};

// The host learns of the renderer first, so a callback made from within one of the setters already
// finds it. The renderer gets the host's address, hence Host is declared before R in the tests and
// destroyed after it.
void Connect(TktFFmpegPlayerVideoRenderer& R, TFakeVideoHost& Host, AVStream* Stream) {
    Host.Renderer = &R;
    R.SetName(u"Video");
    R.SetPrimary(true);
    R.SetPlayer(&Host);
    R.SetStream(Stream);
}

// A bare stream whose rotation comes from a "rotate" entry or a display matrix.
struct TBareStream {
    // Must stay declared before Stream: members are initialised in declaration order and the
    // stream is created inside this context.
    AVFormatContext* Format = avformat_alloc_context();
    AVStream* Stream = avformat_new_stream(Format, nullptr);
    // Frees the stream as well, along with its metadata and side data.
    ~TBareStream() { avformat_free_context(Format); }
};
} // namespace

TEST(TktFFmpegPlayerVideoRenderer, RotationComesFromTheRotateEntryElseTheDisplayMatrix) {
    struct TCase {
        const char* Rotate; // nullptr: no entry
        double Matrix;      // the matrix's counter-clockwise angle; NAN: no display matrix
        int32_t Rotation;
    };
    // Results are clockwise degrees from 0 to 359. "-90" gains a full turn and gives 270, while
    // "359.5" rounds to 360 and wraps to 0. An entry of "0" does not settle the matter: the
    // matrix's -90 counter-clockwise then counts as 90 clockwise.
    const TCase Cases[] = {
        {"90", NAN, 90},   {"-90", NAN, 270}, {"45", NAN, 45},    {"360", NAN, 0},
        {"359.5", NAN, 0}, {"0", -90, 90},    {nullptr, 90, 270}, {nullptr, NAN, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << (C.Rotate ? C.Rotate : "none") << " / " << C.Matrix);
        TBareStream S;
        if (C.Rotate)
            av_dict_set(&S.Stream->metadata, "rotate", C.Rotate, 0);
        // NAN compares unequal even to itself, so only isnan can recognise the "no matrix" cases.
        if (!std::isnan(C.Matrix)) {
            auto* M = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(S.Stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            ASSERT_NE(M, nullptr);
            av_display_rotation_set(M, -C.Matrix); // takes the clockwise angle
        }
        EXPECT_EQ(TktFFmpegPlayerVideoRenderer::StreamRotation(S.Stream), C.Rotation);
    }
}

TEST(TktFFmpegPlayerVideoRenderer, EachRotationHasItsFilters) {
    using TFilters = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(TktFFmpegPlayerVideoRenderer::RotationFilters(0), TFilters{});
    EXPECT_EQ(TktFFmpegPlayerVideoRenderer::RotationFilters(90), (TFilters{{"transpose", "clock"}}));
    EXPECT_EQ(TktFFmpegPlayerVideoRenderer::RotationFilters(180), (TFilters{{"vflip", ""}, {"hflip", ""}}));
    EXPECT_EQ(TktFFmpegPlayerVideoRenderer::RotationFilters(270), (TFilters{{"transpose", "cclock"}}));
    // Angles that are not quarter turns go to the rotate filter in radians with two decimals: 45
    // degrees is 0.785, written 0.79, and 300 degrees is 5.236, written 5.24.
    EXPECT_EQ(TktFFmpegPlayerVideoRenderer::RotationFilters(45), (TFilters{{"rotate", "0.79"}}));
    EXPECT_EQ(TktFFmpegPlayerVideoRenderer::RotationFilters(300), (TFilters{{"rotate", "5.24"}}));
}

TEST(TktFFmpegPlayerVideoRenderer, ARotatedClipIsTurnedByItsGraphAndReportsItsTurnedSize) {
    TClip Clip("rotated.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TFakeVideoHost Host; // the player outlives its renderers
    TktFFmpegPlayerVideoRenderer R;
    Connect(R, Host, Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    // The muxer stores "rotate" 90 as a matrix that reads 90 degrees counter-clockwise: turned
    // 270 clockwise, as FFmpeg's own command turns it.
    EXPECT_EQ(R.Rotation(), 270);
    // The clip is 160 by 120. The quarter turn swaps the sides, and the renderer already reports
    // this before a packet has been decoded.
    EXPECT_EQ(R.Size(), (TPoint{120, 160}));
    EXPECT_TRUE(R.HasFilterGraph());
    auto Packets = Clip.VideoPackets();
    TktFPVRDecodeData D;
    bool Got = false;
    // The loop runs on after the first picture because the remaining packets still have to be
    // freed. Got keeps later packets from overwriting D.
    for (auto& M : Packets) {
        if (!Got)
            Got = R.DecodePacket(M.Packet(), D, true);
        TktFFmpegMessageQueue::ClearMsgPacket(M);
    }
    ASSERT_TRUE(Got);
    EXPECT_EQ(D.Width, 120);
    EXPECT_EQ(D.Height, 160);
}

TEST(TktFFmpegPlayerVideoRenderer, AnInterlacedStreamGetsAGraphOfSourceAndSinkOnly) {
    TClip Clip("mpeg2_interlaced.mpg");
    ASSERT_NE(Clip.Video, nullptr);
    TFakeVideoHost Host; // the player outlives its renderers
    TktFFmpegPlayerVideoRenderer R;
    Connect(R, Host, Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    EXPECT_TRUE(R.Interlaced());
    // Rules out rotation as the reason for the filter graph, which leaves interlacing.
    EXPECT_EQ(R.Rotation(), 0);
    EXPECT_TRUE(R.HasFilterGraph());
    TClip Progressive("video_only.mp4");
    ASSERT_NE(Progressive.Video, nullptr);
    // Changes the stream on a renderer that is already initialised: neither the interlaced state
    // nor the graph may survive from the previous stream.
    R.SetStream(Progressive.Video);
    EXPECT_FALSE(R.Interlaced());
    EXPECT_FALSE(R.HasFilterGraph());
}

TEST(TktFFmpegPlayerVideoRenderer, VP9AlphaOpensTheAlphaDecoderAndGivesAFourthPlane) {
    TClip Clip("vp9_alpha.webm");
    ASSERT_NE(Clip.Video, nullptr);
    TFakeVideoHost Host; // the player outlives its renderers
    TktFFmpegPlayerVideoRenderer R;
    Connect(R, Host, Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    // Initialising alone does not open the alpha decoder. It is there once packets have been
    // decoded, as the check after the loop shows.
    EXPECT_FALSE(R.HasAlphaCodec());
    auto Packets = Clip.VideoPackets();
    TktFPVRDecodeData D;
    bool Got = false;
    for (auto& M : Packets) {
        if (!Got)
            Got = R.DecodePacket(M.Packet(), D, true);
        TktFFmpegMessageQueue::ClearMsgPacket(M);
    }
    ASSERT_TRUE(Got);
    EXPECT_TRUE(R.HasAlphaCodec());
    EXPECT_EQ(D.PixelFormat, AV_PIX_FMT_YUVA420P);
    // YUVA420P keeps Y, U and V in planes 0 to 2 and alpha in plane 3.
    EXPECT_NE(D.Pict.data[3], nullptr);
    R.UpdateValues(D);
    EXPECT_TRUE(R.NativeAlpha());
}

TEST(TktFFmpegPlayerVideoRenderer, ASeekShowsThePictureThatReachesTheTargetFirst) {
    TClip Clip("video_only.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TFakeVideoHost Host; // the player outlives its renderers
    TktFFmpegPlayerVideoRenderer R;
    Connect(R, Host, Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    // The target goes into the queue ahead of the packets, so it is known before the first picture
    // is decoded. At 40 ms a picture, pictures 0 to 9 lie before 400000 and picture 10 starts
    // exactly on it.
    ASSERT_TRUE(R.Enqueue({KTFFmpegMsg::SeekTarget, int64_t{400000}}));
    for (auto& M : Clip.VideoPackets())
        ASSERT_TRUE(R.Enqueue(M));
    // Threaded decoders hold pictures back until the end of the data.
    ASSERT_TRUE(R.Enqueue({KTFFmpegMsg::Drain, int64_t{0}}));
    // As the decode thread steps frames during a seek: one message at a time.
    while (Host.Frames.load() == 0 && R.ProcessMessages(false)) {
    }
    // Exactly one: the pictures before the target are decoded but must not reach the host.
    ASSERT_EQ(Host.Frames.load(), 1);
    EXPECT_EQ(R.LastFrameTime(), 400000);
    EXPECT_TRUE(Host.OnSeekTarget->IsSet());
    EXPECT_FALSE(R.InSeekTarget());
    std::shared_ptr<IktTexture> Shown = Host.Texture;
    ASSERT_NE(Shown, nullptr);
    EXPECT_EQ(Shown->Width(), 160u);
    EXPECT_EQ(Shown->Height(), 120u);
}

TEST(TktFFmpegPlayerVideoRenderer, TheRenderThreadPlaysAgainstTheClockToTheEnd) {
    TClip Clip("video_only.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TFakeVideoHost Host(true); // the player outlives its renderers
    TktFFmpegPlayerVideoRenderer R;
    Connect(R, Host, Clip.Video);
    ASSERT_TRUE(R.InitPlayer());
    for (auto& M : Clip.VideoPackets())
        ASSERT_TRUE(R.Enqueue(M));
    ASSERT_TRUE(R.Enqueue({KTFFmpegMsg::Drain, int64_t{0}}));
    // The clock is set before playing starts, because the render thread measures pictures against
    // it.
    Host.Start(500000);
    R.SetPlaying(true);
    ASSERT_TRUE(Host.EOFEvent->WaitForSet(20000));
    EXPECT_GE(Host.Frames.load(), 1);
    // In one second of 40 ms pictures the last two start at 920000 and 960000. A slow machine may
    // drop pictures, so either of them is accepted as the last one shown.
    EXPECT_GE(R.LastFrameTime(), 920000);
    std::shared_ptr<IktTexture> Shown = Host.Texture;
    EXPECT_NE(Shown, nullptr);
    R.SetPlaying(false);
    R.DeInitPlayer();
}

TEST(TktFFmpegPlayerVideoRenderer, AVariableRateClipShowsEveryPictureAtItsOwnTime) {
    // The container's rate says 25 a second; the second second runs at 50.
    TClip Clip("vfr_25_50.mkv");
    ASSERT_NE(Clip.Video, nullptr);
    // Both rates are overwritten so that the renderer sees 25 a second, whatever the demuxer
    // worked out from the file.
    Clip.Video->r_frame_rate = AVRational{25, 1};
    Clip.Video->avg_frame_rate = AVRational{25, 1};
    TFakeVideoHost Host(true);
    // Two seconds, to match the clip: 25 pictures in the first and 50 in the second make the 75
    // expected at the end.
    Host.EndPos = 2000000;
    TktFFmpegPlayerVideoRenderer R;
    Connect(R, Host, Clip.Video);
    ASSERT_TRUE(R.InitPlayer());
    R.SetDuration(2000000); // the container gives none
    // Only the durations are changed, the timestamps stay. In a time base of 1/1000 each packet
    // claims 40 units, yet in the second half the pictures come 20 apart, so a renderer going by
    // duration alone would misplace them.
    for (auto& M : Clip.VideoPackets()) {
        // Every packet lasts a picture of the container's rate, as a rate-stamped container says.
        M.Packet()->duration = av_rescale_q(40000, AVRational{1, 1000000}, Clip.Video->time_base);
        ASSERT_TRUE(R.Enqueue(M));
    }
    ASSERT_TRUE(R.Enqueue({KTFFmpegMsg::Drain, int64_t{0}}));
    Host.Start(500000);
    R.SetPlaying(true);
    ASSERT_TRUE(Host.EOFEvent->WaitForSet(20000));
    R.SetPlaying(false);
    // Playing is off and this wait is over before the two counters are added up: a picture counted
    // between the two reads would spoil the sum.
    R.WaitForSafeEvent();
    // Each picture is shown, or dropped as late on a slow machine; none is lost to an early end.
    EXPECT_EQ(Host.Frames.load() + R.LatePictures(), 75);
    R.DeInitPlayer();
}

TEST(TktFFmpegPlayerVideoRenderer, ALatePictureIsDroppedOnlyWhenTheNextIsDueAndCounted) {
    // 25 pictures a second against a standing clock: picture 0 lasts to 40 ms, picture 1 to 80 ms.
    struct TCase {
        int64_t Clock;
        int64_t Late;
    } const Cases[] = {{20000, 0}, {50000, 1}};
    // At 20000 picture 0 is still running, so nothing is late. At 50000 its time ended at 40000
    // and picture 1 has been due since then, so picture 0 is dropped and counted and picture 1 is
    // shown.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Clock);
        TClip Clip("video_only.mp4");
        ASSERT_NE(Clip.Video, nullptr);
        TFakeVideoHost Host;
        Host.Clock = C.Clock;
        TktFFmpegPlayerVideoRenderer R;
        Connect(R, Host, Clip.Video);
        ASSERT_TRUE(R.InitPlayer());
        for (auto& M : Clip.VideoPackets())
            ASSERT_TRUE(R.Enqueue(M));
        R.SetPlaying(true);
        // The picture of the moment is shown although late; the render thread then waits for the
        // next one's time, which the standing clock never reaches.
        ASSERT_TRUE(Host.Shown->WaitForSet(20000));
        // Can be read while the render thread is still running, since the standing clock makes no
        // further picture late.
        EXPECT_EQ(R.LatePictures(), C.Late);
        R.SetPlaying(false);
        R.WaitForSafeEvent();
        R.DeInitPlayer();
    }
}
