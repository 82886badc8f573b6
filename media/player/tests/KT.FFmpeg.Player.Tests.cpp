#include "media/player/KT.FFmpeg.Player.h"
#include "media/player/tests/MediaClips.h"
#include "media/player/tests/PlayedTone.h"
#include "media/player/tests/StillAudio.h"

#include "base/core/KT.LogList.h"
#include "base/core/KT.Utf8.h"
#include "base/test/KT.EnvScope.h"
#include "base/test/KT.TestSupport.h"
#include "base/test/KT.TestTempFolder.h"
#include "base/threading/KT.MainThread.h"
#include "graphics/context/tests/KT.FakeContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {
std::unique_ptr<TktFFmpegPlayer> OpenedPlayer(const std::string& Clip) {
    auto P = std::make_unique<TktFFmpegPlayer>(StillContexts());
    EXPECT_TRUE(P->OpenFileNoStart(KTStr::FromUTF8(TMediaClips::Get(Clip))));
    P->GraphRunningEvent()->SetEvent(); // as the decode thread does while it decodes
    return P;
}

std::unique_ptr<TktFFmpegPlayer> InfoPlayer(const std::string& Clip) {
    auto P = std::make_unique<TktFFmpegPlayer>();
    EXPECT_TRUE(P->OpenFileInfoOnly(KTStr::FromUTF8(TMediaClips::Get(Clip))));
    EXPECT_TRUE(P->InitReaderIfNeeded());
    return P;
}

// Every pixel, row by row.
std::vector<uint32_t> Pixels(const TktBitmap& B) {
    std::vector<uint32_t> Out;
    for (int32_t Y = 0; Y < B.Height(); ++Y)
        for (int32_t X = 0; X < B.Width(); ++X)
            Out.push_back(B.GetPixel(X, Y));
    return Out;
}

// Runs Work on a thread of its own and answers whether it returned within TimeoutMS; a call that
// hangs is left behind (the test has failed then).
bool ReturnsWithin(std::function<void()> Work, int32_t TimeoutMS) {
    auto Done = TktEventObj::Create(false);
    std::thread([Work, Done] {
        Work();
        Done->SetEvent();
    }).detach();
    return Done->WaitForSet(TimeoutMS);
}
} // namespace

TEST(TktFFmpegPlayer, APositionSnapsToTheStartOfItsFrame) {
    auto P = OpenedPlayer("video_only.mp4");
    ASSERT_TRUE(P->PlayerInited());
    struct TCase {
        int64_t Asked, Got;
    };
    for (const TCase& C : {TCase{525000, 520000}, TCase{520000, 520000}, TCase{0, 0}, TCase{39999, 0}}) {
        P->SetPosition(C.Asked);
        EXPECT_EQ(P->Position(), C.Got) << C.Asked;
        EXPECT_TRUE(P->WantSeekEvent()->IsSet());
    }
}

TEST(TktFFmpegPlayer, APositionRequestDoesNotWaitForeverOnASeekThatNeverEnds) {
    auto P = OpenedPlayer("video_only.mp4");
    ASSERT_TRUE(P->PlayerInited());
    P->BeginSeeking(); // a decode thread stuck in its seek
    TktFFmpegPlayer* Player = P.get();
    ASSERT_TRUE(ReturnsWithin([Player] { Player->SetPosition(400000); }, 20000));
    EXPECT_EQ(P->Position(), 400000);
    EXPECT_TRUE(P->WantSeekEvent()->IsSet());
    // A seek that ends lets the request through at once.
    std::thread Decode([Player] { Player->EndSeeking(); });
    P->SetPosition(200000);
    Decode.join();
    EXPECT_EQ(P->Position(), 200000);
}

TEST(TktFFmpegPlayer, GotoStartNearTheEndEndsOnAStandingClockAndLoopsOnARunningOne) {
    auto P = OpenedPlayer("video_only.mp4");
    ASSERT_TRUE(P->PlayerInited());
    TktFFmpegPlayer* Player = P.get();
    // The start is already decoded behind the end (a pre-load is ready).
    P->VideoRenderer()->SetEOF(true, false);
    ASSERT_TRUE(P->VideoRenderer()->PreLoadReady());
    P->ApplyPosition(P->ActualEndPos() - 50000);
    ASSERT_TRUE(ReturnsWithin([Player] { Player->GotoStart(); }, 20000)); // stopped: the clock stands
    EXPECT_EQ(P->Position(), 0);

    P->Play();
    P->ApplyPosition(P->ActualEndPos() - 30000);
    P->VideoRenderer()->SetEOF(true, false);
    ASSERT_TRUE(ReturnsWithin([Player] { Player->GotoStart(); }, 20000));
    // The clock ran on past the end into the pre-decoded start.
    EXPECT_LT(P->Position(), 500000);
    EXPECT_TRUE(P->VideoRenderer()->WantSeekTarget());
    P->Pause();
    P->ApplyPosition(P->ActualEndPos() - 30000);
    P->VideoRenderer()->SetEOF(true, false);
    ASSERT_TRUE(ReturnsWithin([Player] { Player->GotoStart(); }, 20000)); // paused: stands
    EXPECT_EQ(P->Position(), 0);
}

TEST(TktFFmpegPlayer, FastSeekingStepsByTheSpeedOncePerFrameWithoutWaiting) {
    auto P = OpenedPlayer("video_only.mp4");
    ASSERT_TRUE(P->PlayerInited());
    P->Play();
    P->Pause();
    P->ApplyPosition(0);
    EXPECT_TRUE(P->SeekStart(false, true)); // grouped: no timer, the caller positions
    EXPECT_TRUE(P->InSeek());
    EXPECT_FALSE(P->SeekStart(true, false)); // a second start keeps the first direction
    P->SeekEnd();
    EXPECT_FALSE(P->InSeek());
    EXPECT_FALSE(P->SeekStart(false, false));
    EXPECT_EQ(P->SeekTimerInterval(), 40); // paced by the timer: one frame per tick
    const int64_t Before = P->Position();
    P->SeekTimerTick();
    EXPECT_EQ(P->Position(), Before + 40000); // 1.5 frames, at the start of the frame they reach
    P->SeekEnd();
    CheckSynchronize(0); // ticks queued meanwhile are withdrawn
}

TEST(TktFFmpegPlayer, TheVolumeInForceIsZeroWhileMuted) {
    TktFFmpegPlayer P;
    EXPECT_EQ(P.ActualVolume(), 100);
    P.SetVolume(40);
    EXPECT_EQ(P.ActualVolume(), 40);
    P.SetMute(true);
    EXPECT_EQ(P.ActualVolume(), 0);
    P.SetMute(false);
    P.SetLockMute(true);
    EXPECT_EQ(P.ActualVolume(), 0);
    P.SetLockMute(false);
    P.SetVolume(250);
    EXPECT_EQ(P.ActualVolume(), 100);
}

TEST(TktFFmpegPlayer, FrameEventsAreSetOnEveryPictureUntilRemoved) {
    TktFFmpegPlayer P;
    auto E = P.CreateOnFrameEvent();
    P.FrameUpdated();
    EXPECT_TRUE(E->IsSet());
    E->ResetEvent();
    P.RemOnFrameEvent(E);
    P.FrameUpdated();
    EXPECT_FALSE(E->IsSet());
    EXPECT_EQ(P.FrameCounter(), 2);
}

TEST(TktFFmpegPlayer, PlaysAClipWithSoundToTheEndAndLoopsItWhenRepeating) {
    for (bool Repeating : {false, true}) {
        SCOPED_TRACE(Repeating);
        auto P = std::make_unique<TktFFmpegPlayer>(StillContexts());
        auto Context = TFakeContext::Create();
        ASSERT_TRUE(Context->InitContext(nullptr));
        P->SetContext(Context);
        auto Ended = TktEventObj::Create(false);
        std::atomic<int> Ends{0};
        P->SetOnGraphComplete([&](int64_t Duration, bool&) {
            EXPECT_NEAR(static_cast<double>(Duration), 10000000.0, 1000000.0); // 100-ns units
            if (++Ends == (Repeating ? 2 : 1))
                Ended->SetEvent();
        });
        P->SetRepeating(Repeating);
        ASSERT_TRUE(P->OpenFile(KTStr::FromUTF8(TMediaClips::Get("h264_aac.mp4"))));
        EXPECT_TRUE(P->AudioRenderer()->AudioValid());
        P->Play();
        ASSERT_TRUE(Ended->WaitForSet(30000));
        EXPECT_GE(P->FrameCounter(), 1);
        const auto Shown = P->Texture();
        ASSERT_NE(Shown, nullptr);
        EXPECT_EQ(Shown->Width(), 160u);
        P->Stop();
        EXPECT_EQ(P->Position(), 0);
        P->CloseFile();
    }
}

TEST(TktFFmpegPlayer, APictureAtAPositionIsThatPositionsNotItsKeyFrames) {
    // One key frame at the start: a picture further on must be decoded up to, not the key frame.
    auto P = InfoPlayer("video_only.mp4");
    TktBitmap First, Later, Again;
    ASSERT_TRUE(P->GetBitmapAtPos(First, 0, false));
    ASSERT_TRUE(P->GetBitmapAtPos(Later, 520000, false));
    ASSERT_TRUE(P->GetBitmapAtPos(Again, 0, false)); // seeking back works as well
    EXPECT_EQ(Later.Width(), 160);
    EXPECT_EQ(Later.Height(), 120);
    EXPECT_NE(Pixels(First), Pixels(Later));
    EXPECT_EQ(Pixels(First), Pixels(Again));

    // Past the end the codec is drained: the last picture fills the bitmap, but it is not found.
    TktBitmap Past;
    EXPECT_FALSE(P->GetBitmapAtPos(Past, 5000000, false));
    EXPECT_EQ(Past.Width(), 160);
}

TEST(TktFFmpegPlayer, BitmapsAtPositionsOnlyForAMediaOpenedForInformation) {
    // Cover art fills the bitmap but is no picture of the media's time.
    auto Cover = InfoPlayer("cover_art.mp3");
    TktBitmap Art;
    EXPECT_FALSE(Cover->GetBitmapAtPos(Art, 0, false));
    EXPECT_EQ(Art.Width(), 64);

    // Nothing to decode: the bitmap stays as it was.
    auto Audio = InfoPlayer("audio_only.wav");
    TktBitmap None;
    EXPECT_FALSE(Audio->GetBitmapAtPos(None, 0, false));
    EXPECT_TRUE(None.IsEmpty());

    // A player prepared for playback owns its decoder on other threads.
    auto Playing = OpenedPlayer("video_only.mp4");
    TktBitmap Refused;
    EXPECT_FALSE(Playing->GetBitmapAtPos(Refused, 0, false));
    EXPECT_TRUE(Refused.IsEmpty());
}

TEST(TktFFmpegPlayer, PreparingLogsTheMediasDescription) {
    auto P = OpenedPlayer("h264_aac.mp4");
    const std::u16string Text = GlobalLogList().GetText();
    const std::u16string Name = KTStr::FromUTF8(TMediaClips::Get("h264_aac.mp4"));
    for (const std::u16string& Line :
         {u"\r\n" + Name + u"\r\n",
          std::u16string(u"\r\nRotation: 0\r\nDims: 160 x 120\r\nDuration: 0:01\r\n"),
          std::u16string(u"Video Streams: 1\r\nAudio Streams: 1\r\nSubpicture Streams: 0\r\n"),
          std::u16string(
              u"Video Stream Info\r\n    Index: 0\r\n    CodecName: h264 (H.264 / AVC / MPEG-4 AVC / "
              u"MPEG-4 part 10)\r\n    Dims: 160 x 120\r\n    Duration: 0:01\r\n"),
          std::u16string(u"Audio Stream Info\r\n    Index: 1\r\n    CodecName: aac (AAC (Advanced Audio "
                         u"Coding))\r\n    Duration: 0:01\r\nDirectSound Audio")})
        EXPECT_NE(Text.find(Line), std::u16string::npos) << KTStr::ToUTF8(Line) << "\nin\n"
                                                         << KTStr::ToUTF8(Text);
    EXPECT_EQ(Text.find(u"FFmpegPlayer - "), Text.find(u"\r\n") + 2); // the first line after the header
}

TEST(TktFFmpegPlayer, AnAudioDeviceThatDoesNotOpenIsReportedAndThePicturesStillPlay) {
    class TClosedOutput : public TStillOutput {
    public:
        bool InitFormat(TktAudioContextFormat&) override { return false; }
    };
    TLogCapture Log;
    auto P = std::make_unique<TktFFmpegPlayer>(
        [] { return std::make_unique<TktAudioContext>(std::make_unique<TClosedOutput>()); });
    EXPECT_TRUE(P->OpenFileNoStart(KTStr::FromUTF8(TMediaClips::Get("h264_aac.mp4"))));
    EXPECT_TRUE(P->VideoRenderer()->PlayerInited());
    EXPECT_FALSE(P->AudioRenderer()->AudioValid());
    const auto Texts = Log.Texts();
    EXPECT_TRUE(std::any_of(Texts.begin(), Texts.end(), [](const std::u16string& T) {
        return T.find(u"No Audio Device") != std::u16string::npos;
    }));
    P->CloseFile();
}

TEST(TktFFmpegPlayer, ALostDeviceDropsThePictureAndANewOneResumesDecodingAtThePosition) {
    auto P = std::make_unique<TktFFmpegPlayer>(StillContexts());
    auto Context = TFakeContext::Create();
    ASSERT_TRUE(Context->InitContext(nullptr));
    P->SetContext(Context);
    auto Frame = P->CreateOnFrameEvent();
    ASSERT_TRUE(P->OpenFile(KTStr::FromUTF8(TMediaClips::Get("video_only.mp4"))));
    ASSERT_TRUE(Frame->WaitForSet(20000));
    P->Play();
    P->Pause();
    P->SetPosition(400000);
    ASSERT_TRUE(P->OnSeekTargetEvent()->WaitForSet(20000));
    ASSERT_NE(P->Texture(), nullptr);
    TktBitmap Current;
    EXPECT_TRUE(P->GetCurrentBitmap(Current, false));
    EXPECT_EQ(Current.Width(), 160);

    P->DeviceLost();
    EXPECT_EQ(P->Texture(), nullptr);
    TktBitmap NoPicture;
    EXPECT_FALSE(P->GetCurrentBitmap(NoPicture, false));
    EXPECT_EQ(P->State(), TktVideoPlayerState::Paused);

    Frame->ResetEvent();
    P->DeviceChanged();
    EXPECT_EQ(P->Position(), 400000);
    // The decoding runs again: the picture at the remembered position comes back.
    ASSERT_TRUE(Frame->WaitForSet(20000));
    EXPECT_NE(P->Texture(), nullptr);
    P->CloseFile();
}

// A frame event that asks for the next step the moment a picture is announced (on the renderer's
// thread, before the announcement returns), until the player has shown Pictures pictures; Done is
// set with that one. It counts by the player's own tally: a picture that comes before the event is
// added (a pause may still let the picture that waited for its time through) is not waited for
// again.
class TSteppingEvent : public IktEventObj {
public:
    TSteppingEvent(TktFFmpegPlayer& Player, int Pictures) : FPlayer(Player), FPictures(Pictures) {}
    void SetEvent() override {
        if (FPlayer.FrameCounter() < FPictures)
            FPlayer.StepToNextFrame();
        else
            Done->SetEvent();
    }
    void Default() override {}
    void ResetEvent() override {}
    bool IsSet() override { return false; }
    bool IsAbandoned() override { return false; }
    uint32_t WaitFor(int32_t) override { return WAIT_TIMEOUT; }
    bool WaitForSet(int32_t) override { return false; }
    int GetHandle() const override { return -1; }
    void SetHandle(int) override {}
    std::shared_ptr<TktEventObj> Done = TktEventObj::Create(false);

private:
    TktFFmpegPlayer& FPlayer;
    const int FPictures;
};

TEST(TktFFmpegPlayer, AStepAskedForWhileAPictureIsAnnouncedIsNotLost) {
    auto P = std::make_unique<TktFFmpegPlayer>(StillContexts());
    auto Context = TFakeContext::Create();
    ASSERT_TRUE(Context->InitContext(nullptr));
    P->SetContext(Context);
    ASSERT_TRUE(P->OpenFile(KTStr::FromUTF8(TMediaClips::Get("video_only.mp4"))));
    P->Play();
    P->Pause();
    auto Stepper = std::make_shared<TSteppingEvent>(*P, 10);
    P->AddOnFrameEvent(Stepper);
    P->StepToNextFrame();
    EXPECT_TRUE(Stepper->Done->WaitForSet(20000)); // ten pictures, each asked for by the one before
    P->RemOnFrameEvent(Stepper);
    P->CloseFile();
}

TEST(TktFFmpegPlayer, SteppingAClipWithSoundReachesItsLastPicture) {
    auto P = std::make_unique<TktFFmpegPlayer>(StillContexts());
    auto Context = TFakeContext::Create();
    ASSERT_TRUE(Context->InitContext(nullptr));
    P->SetContext(Context);
    auto First = P->CreateOnFrameEvent();
    ASSERT_TRUE(P->OpenFile(KTStr::FromUTF8(TMediaClips::Get("h264_aac_10s.mp4"))));
    P->Play();
    P->Pause();
    ASSERT_TRUE(First->WaitForSet(20000));
    P->RemOnFrameEvent(First);
    auto Stepper = std::make_shared<TSteppingEvent>(*P, 250); // the clip's pictures
    P->AddOnFrameEvent(Stepper);
    P->StepToNextFrame();
    EXPECT_TRUE(Stepper->Done->WaitForSet(60000)) << "stopped after " << P->FrameCounter() << " pictures";
    EXPECT_EQ(P->Position(), 9960000); // the last picture's place
    P->RemOnFrameEvent(Stepper);
    P->CloseFile();
}

TEST(TktFFmpegPlayer, AContinuousToneBesidePicturesIsPlayedWithoutAHole) {
    // A 1 kHz tone of AAC blocks beside pictures, played by the player through SDL's disk driver
    // and read back.
    TEnvScope Env{"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"};
    TTestTempFolder Folder;
    TEnvScope::Set("SDL_AUDIODRIVER", "disk");
    TEnvScope::Set("SDL_DISKAUDIOFILE", Folder.At("played.raw").c_str());
    auto P = std::make_unique<TktFFmpegPlayer>();
    auto Context = TFakeContext::Create();
    ASSERT_TRUE(Context->InitContext(nullptr));
    P->SetContext(Context);
    auto Ended = TktEventObj::Create(false);
    P->SetOnGraphComplete([&](int64_t, bool&) { Ended->SetEvent(); });
    ASSERT_TRUE(P->OpenFile(KTStr::FromUTF8(TMediaClips::Get("tone_h264_aac.mp4"))));
    ASSERT_TRUE(P->AudioRenderer()->AudioValid());
    P->Play();
    ASSERT_TRUE(Ended->WaitForSet(30000));
    const std::string Played = Folder.Read("played.raw");
    P->Stop();
    P->CloseFile();
    // The output's first chunk is asked for before the first block's time: a block released only
    // then leaves the chunk after the first silent.
    EXPECT_GT(Played.size(), 48000u * 2 * sizeof(float) * 4); // more than 4 s came out
    EXPECT_LT(LongestSilence(Played, 2), 48u);                // under a millisecond
}
