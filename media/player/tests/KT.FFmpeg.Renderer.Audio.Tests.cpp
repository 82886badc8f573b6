/*
 * Runs the audio renderer against a fake host, which supplies clock, volume, speed and events, and
 * a fake output that accepts formats but never asks for data. Real clips supply the stream and its
 * packets. A test connects host and stream to the renderer first, then initialises it, and either
 * feeds blocks straight to the tempo stage or enqueues packets and plays them to the end. The host
 * reports the end back to the test through an event.
 */
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"
#include "media/player/KT.FFmpeg.Renderer.Audio.h"
#include "media/player/tests/MediaClips.h"

#include "base/core/KT.HighResTimer.h"
#include "base/core/KT.Utf8.h"

#include <gtest/gtest.h>

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

namespace {
// An output that takes what the test allows and never pulls: queued blocks stay queued.
class TStillOutput : public IktAudioOutput {
public:
    explicit TStillOutput(bool TakesStereo) : FTakesStereo(TakesStereo) {}
    bool Open() override { return true; }
    // Format is both input and result: the sample format is rewritten to its packed counterpart,
    // for example planar float to interleaved float, and GetFormat later returns what was
    // accepted. Refusing two channels is what drives the renderer to its mono fallback.
    bool InitFormat(TktAudioContextFormat& Format) override {
        if (Format.Channels == 2 && !FTakesStereo)
            return false;
        Format.Format = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(Format.Format));
        FFormat = Format;
        return true;
    }
    void SetVolume(int32_t) override {}
    TktAudioContextFormat GetFormat() override { return FFormat; }
    bool CanRefill() override { return false; }
    void SetRunning(bool) override {}

private:
    bool FTakesStereo;
    TktAudioContextFormat FFormat;
};

TktAudioContextFactory StillContexts(bool TakesStereo = true) {
    // The flag is captured by value because the factory is called after this function has
    // returned. Each call builds a fresh context with an output of its own.
    return [TakesStereo] {
        return std::make_unique<TktAudioContext>(std::make_unique<TStillOutput>(TakesStereo));
    };
}

// The settings are atomics so that a test can change them while the renderer reads them from
// another thread. Positions are in microseconds, so the default end lies at one second.
class TFakeAudioHost : public IktFFmpegAudioRendererHost {
public:
    explicit TFakeAudioHost(bool RealTime = false) : FRealTime(RealTime) {}
    // The clock reaches 0 LeadUS from now: frames are decoded before their time even under load.
    void Start(int64_t LeadUS = 0) { FStartUS = GetHighResTickCountUS() + LeadUS; }
    std::atomic<int64_t> EndPos{1000000};
    std::atomic<int32_t> Volume{100};
    std::atomic<double> Speed{1.0};
    std::atomic<double> Pitch{1.0};
    TktFFmpegPlayerBaseRenderer* Renderer = nullptr;
    std::shared_ptr<IktEventObj> EOFEvent = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> Events[5] = {TktEventObj::Create(false), TktEventObj::Create(false),
                                              TktEventObj::Create(false), TktEventObj::Create(false),
                                              TktEventObj::Create(false)};

    // Without real time the clock stands at 0. With it, the position is the time since FStartUS
    // and is negative during the lead: after Start(500000) it begins at about -500000. Start has
    // to come before playing, since until then the raw tick count is returned.
    int64_t CurrentPosition() override { return FRealTime ? GetHighResTickCountUS() - FStartUS.load() : 0; }
    int64_t ActualEndPos() override { return EndPos.load(); }
    int64_t FileDuration() override { return EndPos.load(); }
    bool CanPreLoad() override { return false; }
    int64_t StreamTimeToPosition(int64_t StreamTime, const AVStream* Stream) override {
        // Converts from the stream's time base to microseconds: with a base of 1/44100, a stream
        // time of 22050 becomes 500000.
        return av_rescale_q(StreamTime, Stream->time_base, AVRational{1, 1000000});
    }
    void UpdateWantEOFEvent() override {
        // The event is set only once the renderer itself says it is at the end, so a test waiting
        // on it is not woken by an earlier update. Renderer is null until Connect has run.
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
    std::shared_ptr<IktEventObj> DequeueEvent() override { return Events[0]; }
    std::shared_ptr<IktEventObj> WantResyncEvent() override { return Events[1]; }
    std::shared_ptr<IktEventObj> WantSeekEvent() override { return Events[2]; }
    std::shared_ptr<IktEventObj> InSeekingEvent() override { return Events[3]; }
    std::shared_ptr<IktEventObj> OnSeekTargetEvent() override { return Events[4]; }
    int32_t ActualVolume() override { return Volume.load(); }
    double PlaybackSpeed() override { return Speed.load(); }
    double AudioPitch() override { return Pitch.load(); }
    double SemiToneOffset() override { return 0.0; }
    void ReportPosition(int64_t) override {}

private:
    bool FRealTime;
    std::atomic<int64_t> FStartUS{0};
};

// When the clip is missing or does not open, Decoder and Audio stay null, so tests check Audio
// before going on. Audio is a borrowed pointer to a stream of the opened media and must not be
// used after Decoder is gone.
struct TAudioClip {
    std::unique_ptr<TktFFmpegFileStreamDecoder> Decoder;
    AVStream* Audio = nullptr;
    explicit TAudioClip(const std::string& Name) {
        const std::string Path = TMediaClips::Get(Name);
        if (!Path.empty())
            Decoder = TktFFmpegFileStreamDecoder::Open(KTStr::FromUTF8(Path));
        if (Decoder)
            Audio = Decoder->ActiveAudioStream();
    }
    // Reads on to the end of the media, so a second call on the same clip would find nothing more.
    // Decoder and Audio must not be null.
    std::vector<TktFFmpegMessage> Packets() {
        std::vector<TktFFmpegMessage> Result;
        AVPacket* P = av_packet_alloc();
        while (Decoder->ReadFrame(P) >= 0) {
            // The clone holds its own reference to the data, so it survives the unref that readies
            // P for the next read. Packets of other streams are let go.
            if (P->stream_index == Audio->index)
                Result.push_back({KTFFmpegMsg::Packet, av_packet_clone(P)});
            av_packet_unref(P);
        }
        av_packet_free(&P);
        return Result;
    }
};

// Has to run before InitRenderer or InitPlayer, which need the stream and the host. The link goes
// both ways: the host keeps a pointer to the renderer to ask it about the end.
void Connect(TktFFmpegPlayerAudioRenderer& R, TFakeAudioHost& Host, AVStream* Stream) {
    Host.Renderer = &R;
    R.SetPrimary(true);
    R.SetPlayer(&Host);
    R.SetStream(Stream);
}

// A block of Samples silent stereo float samples at Rate.
IktAudioContextData Block(uint32_t Rate, uint32_t Samples) {
    auto D = TktAudioContextData::Create(TktAudioContextFormat::Create(AV_SAMPLE_FMT_FLT, Rate, 2));
    EXPECT_TRUE(D->AllocSamples(Samples));
    D->GenerateTestTone(0, Samples);
    return D;
}
} // namespace

TEST(TktFFmpegPlayerAudioRenderer, SetsUpStereoOrFallsBackToMono) {
    TAudioClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Audio, nullptr);
    // The second pass uses an output that refuses two channels, so the same stereo setup must end
    // with one channel while rate and frame size stay the same.
    for (bool Stereo : {true, false}) {
        SCOPED_TRACE(Stereo);
        TFakeAudioHost Host;
        TktFFmpegPlayerAudioRenderer R(StillContexts(Stereo));
        Connect(R, Host, Clip.Audio);
        ASSERT_TRUE(R.InitRenderer());
        EXPECT_TRUE(R.AudioValid());
        EXPECT_EQ(R.Format().Channels, Stereo ? 2u : 1u);
        EXPECT_EQ(R.Format().Frequency, 44100u);
        EXPECT_EQ(R.Format().FrameSize, 1024u);
        EXPECT_EQ(R.Format().Format, AV_SAMPLE_FMT_FLT); // the output's interleaved form
        R.DeInitRenderer();
        EXPECT_FALSE(R.AudioValid());
    }
}

TEST(TktFFmpegPlayerAudioRenderer, TheTempoStageShortensByTheSpeedAndWorksAtMost48kHz) {
    TAudioClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Audio, nullptr);
    TFakeAudioHost Host;
    TktFFmpegPlayerAudioRenderer R(StillContexts());
    Connect(R, Host, Clip.Audio);
    ASSERT_TRUE(R.InitRenderer());
    // Neutral: the block is left as it is.
    IktAudioContextData D = Block(48000, 1024);
    // Keeps a second reference to the block, so the comparison below shows that D was not replaced
    // by another one. The returned figure is a size in bytes, not a number of samples.
    const IktAudioContextData Same = D;
    EXPECT_EQ(R.ApplyTempo(D, 1024), static_cast<int32_t>(Same->BufferSize()));
    EXPECT_EQ(D, Same);
    Host.Speed = 2.0;
    uint32_t Out = 0;
    // The stage may take in several blocks before it gives one back. Until then In still points to
    // the block passed in, so a changed pointer marks the first output; 50 blocks is the limit for
    // it to appear.
    for (int I = 0; I < 50 && Out == 0; ++I) {
        IktAudioContextData In = Block(48000, 1024);
        const IktAudioContextData Before = In;
        R.ApplyTempo(In, 1024);
        if (In != Before) {
            Out = In->SampleCapacity();
            EXPECT_EQ(In->Format().Format, AV_SAMPLE_FMT_FLT);
        }
    }
    ASSERT_GT(Out, 0u);
    // At double speed 1024 samples shrink to 512 at most; the first output may be shorter.
    EXPECT_LE(Out, 512u);
    // A 96 kHz source goes through the stage at 48 kHz.
    TktFFmpegPlayerAudioRenderer R96(StillContexts());
    TFakeAudioHost Host96;
    Connect(R96, Host96, Clip.Audio);
    ASSERT_TRUE(R96.InitRenderer());
    Host96.Speed = 1.5;
    IktAudioContextData Last;
    for (int I = 0; I < 50 && !Last; ++I) {
        // 2048 samples at 96 kHz last as long as 1024 at 48 kHz, so these blocks cover the same
        // time as those above.
        IktAudioContextData In = Block(96000, 2048);
        const IktAudioContextData Before = In;
        R96.ApplyTempo(In, 2048);
        if (In != Before)
            Last = In;
    }
    ASSERT_NE(Last, nullptr);
    EXPECT_EQ(Last->Format().Frequency, 48000u);
}

TEST(TktFFmpegPlayerAudioRenderer, PlaysAnAudioFileToTheEndAndQueuesNothingWhileMuted) {
    for (int32_t Volume : {100, 0}) {
        SCOPED_TRACE(Volume);
        TAudioClip Clip("audio_only.wav");
        ASSERT_NE(Clip.Audio, nullptr);
        TFakeAudioHost Host(true);
        Host.Volume = Volume;
        TktFFmpegPlayerAudioRenderer R(StillContexts());
        Connect(R, Host, Clip.Audio);
        ASSERT_TRUE(R.InitPlayer());
        for (auto& M : Clip.Packets())
            ASSERT_TRUE(R.Enqueue(M));
        // The whole clip is queued before the clock starts, and the half second of lead lets
        // decoding get ahead of the first block's time.
        Host.Start(500000);
        R.SetPlaying(true);
        ASSERT_TRUE(Host.EOFEvent->WaitForSet(20000));
        R.SetPlaying(false);
        // Playing is switched off and the renderer given time to come to rest before the queue is
        // inspected, so the counts no longer move.
        R.WaitForSafeEvent();
        TktAudioContextQueue* Q = R.ContextQueue();
        ASSERT_NE(Q, nullptr);
        if (Volume == 0) {
            EXPECT_EQ(Q->Count(), 0);
            // Zero drops shows that the muted blocks never entered the queue, rather than being
            // queued and then given up.
            EXPECT_EQ(Q->Dropped(), 0);
        } else {
            // The output never pulled: the queue stalled full and then gave up its oldest blocks;
            // the end keeps what waits.
            EXPECT_EQ(Q->Count(), TktAudioContextQueue::DefaultCapacity);
            EXPECT_TRUE(Q->DeviceStalled());
            EXPECT_GT(Q->Dropped(), 0);
        }
        // Checked for both volumes: even when muted, the renderer must work through the clip's
        // time to within a tenth of a second of its one-second mark.
        EXPECT_GE(R.LastFrameTime(), 900000);
        R.DeInitPlayer();
    }
}
