#include "media/audio/KT.AudioContext.h"
#include "media/audio/KT.AudioContextQueue.h"

#include "base/test/KT.EnvScope.h"
#include "base/test/KT.TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {
// Counts the chunks it is asked for and signals the first.
class TCountingInput : public IktAudioInput {
public:
    void RenderAudio(TktAudioContextData& Data, uint64_t&) override {
        Data.GenerateTestTone(0, Data.SampleCapacity());
        Data.SetRenderedSamples(Data.SampleCapacity());
        const int N = ++Chunks;
        if (N == 1)
            First->SetEvent();
        if (N == 2)
            Second->SetEvent(); // the first chunk has gone to the device whole
    }
    void PlayingChanged(bool Playing) override { LastPlaying = Playing; }
    std::atomic<int> Chunks{0};
    std::atomic<bool> LastPlaying{false};
    std::shared_ptr<IktEventObj> First = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> Second = TktEventObj::Create(false);
};

// The loudest 16-bit sample of a raw file that SDL's disk driver wrote.
int PeakOfRawS16(const std::string& Bytes) {
    int Peak = 0;
    for (size_t i = 0; i + 1 < Bytes.size(); i += 2) {
        const auto V =
            static_cast<int16_t>(static_cast<uint8_t>(Bytes[i]) | (static_cast<uint8_t>(Bytes[i + 1]) << 8));
        Peak = std::max(Peak, std::abs(static_cast<int>(V)));
    }
    return Peak;
}
} // namespace

TEST(TktAudioContext, VolumeInHundredthsOfADecibel) {
    const struct {
        int32_t Volume, Level;
    } Cases[] = {{0, -10000}, {100, 0}, {50, -2000}, {1, -3960}, {-5, -10000}};
    for (const auto& C : Cases)
        EXPECT_EQ(VolumeToHundredthsDB(C.Volume), C.Level) << C.Volume;
    EXPECT_FLOAT_EQ(GainOfHundredthsDB(0), 1.0f);
    EXPECT_FLOAT_EQ(GainOfHundredthsDB(-10000), 0.0f);
    EXPECT_NEAR(GainOfHundredthsDB(-2000), 0.1f, 1e-6);
}

TEST(TktAudioContext, WithoutAnOutputNothingPlays) {
    TktAudioContext Context(nullptr);
    EXPECT_FALSE(Context.Valid());
    TktAudioContextFormat F = TktAudioContextFormat::Create(AV_SAMPLE_FMT_FLTP, 48000, 2);
    EXPECT_FALSE(Context.InitFormat(F));
    Context.Play();
    EXPECT_FALSE(Context.Playing());
    // Without input a chunk is silence, fully rendered.
    auto Chunk = TktAudioContextData::Create(F);
    ASSERT_TRUE(Chunk->AllocSamples(16));
    Context.ChunkStep(*Chunk);
    EXPECT_EQ(Chunk->RenderedSamples(), 16u);
}

TEST(TktAudioContext, PlaysQueuedAudioThroughSDLsDummyDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto Owned = TktAudioContext::CreateSDL();
    TktAudioContext& Context = *Owned;
    ASSERT_TRUE(Context.Valid());
    TktAudioContextFormat F = TktAudioContextFormat::Create(AV_SAMPLE_FMT_FLTP, 48000, 2);
    ASSERT_TRUE(Context.InitFormat(F));
    EXPECT_EQ(F.Format, AV_SAMPLE_FMT_FLT);
    auto Input = std::make_shared<TCountingInput>();
    Context.SetInput(Input);
    Context.SetVolume(50);
    Context.Play();
    EXPECT_TRUE(Input->LastPlaying);
    EXPECT_TRUE(Input->First->WaitForSet(10000));
    Context.Pause();
    EXPECT_FALSE(Input->LastPlaying);
    const int After = Input->Chunks;
    EXPECT_GE(After, 1);
}

TEST(TktAudioContext, EachOfAHundredBackToBackContextsIsHeard) {
    // As one media follows another: the next context opens while the last one is released on
    // another thread. Each writes to its own file through SDL's disk driver.
    TEnvScope Env{"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"};
    TEnvScope::Set("SDL_AUDIODRIVER", "disk");
    TEnvScope::Set("SDL_DISKAUDIODELAY", "1");
    TTestTempFolder Folder;
    constexpr int Opens = 100;
    std::vector<std::future<void>> Releases;
    for (int i = 0; i < Opens; ++i) {
        SCOPED_TRACE(i);
        TEnvScope::Set("SDL_DISKAUDIOFILE", Folder.At(std::to_string(i) + ".raw").c_str());
        std::shared_ptr<TktAudioContext> Context = TktAudioContext::CreateSDL();
        ASSERT_TRUE(Context->Valid());
        TktAudioContextFormat F = TktAudioContextFormat::Create(AV_SAMPLE_FMT_S16, 48000, 2);
        ASSERT_TRUE(Context->InitFormat(F));
        auto Input = std::make_shared<TCountingInput>();
        Context->SetInput(Input);
        Context->Play();
        // A pause mutes at once, also a chunk still in the making: the first one is heard once
        // the second is asked for.
        ASSERT_TRUE(Input->Second->WaitForSet(10000));
        Releases.push_back(std::async(std::launch::async, [Released = std::move(Context)]() mutable {
            Released->Pause();
            Released.reset();
        }));
    }
    for (auto& R : Releases)
        R.wait();
    for (int i = 0; i < Opens; ++i)
        EXPECT_GT(PeakOfRawS16(Folder.Read(std::to_string(i) + ".raw")), 10000) << "open " << i;
}
