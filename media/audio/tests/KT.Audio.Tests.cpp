/*
 * Checks the audio block type, the resampler and the bounded queue on small blocks whose samples
 * can be worked out by hand. The block tests cover format facts, cut-off copies, mixing and raw
 * planar memory; the resampler test covers room and format changes. The queue tests number their
 * blocks, so the sample values that come out show which block was kept, dropped or split. Where a
 * producer must wait, it runs on its own thread and signals an event, so that a hang shows as a
 * time-out.
 */
#include "media/audio/KT.AudioContext.Data.h"
#include "media/audio/KT.AudioContextQueue.h"
#include "media/audio/KT.FFmpegswr.h"

#include "base/core/KT.Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numbers>
#include <thread>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {
TktAudioContextFormat Fmt(int32_t F, uint32_t Rate, uint32_t Ch) {
    return TktAudioContextFormat::Create(F, Rate, Ch);
}

// Samples counts per channel. The check is EXPECT because gtest's ASSERT cannot be used in a
// function that returns a value.
IktAudioContextData Block(int32_t F, uint32_t Rate, uint32_t Ch, uint32_t Samples) {
    auto D = TktAudioContextData::Create(Fmt(F, Rate, Ch));
    EXPECT_TRUE(D->AllocSamples(Samples));
    return D;
}

// Indexes single 16-bit values: in an interleaved stereo block, sample n starts at index 2n.
int16_t* S16(const IktAudioContextData& D) {
    return reinterpret_cast<int16_t*>(D->Buffer());
}
} // namespace

TEST(TktAudioContextData, FormatFacts) {
    const auto F = Fmt(AV_SAMPLE_FMT_FLTP, 48000, 2);
    EXPECT_TRUE(F.IsPlanarFormat());
    EXPECT_TRUE(F.IsFloatFormat());
    EXPECT_EQ(F.BitsPerSample(), 32);
    // Create is given no layout; two channels yield the mask of front left (1) and front right
    // (2).
    EXPECT_EQ(F.ChannelLayout, 3u);
    // 1024 * 44100 / 48000 is 940.8, which must come out as 941.
    EXPECT_EQ(F.GetFrameSizeForFrequency(1024, 44100), 941u);
    EXPECT_FALSE(Fmt(20, 48000, 2).IsPlanarFormat());
    EXPECT_TRUE(Fmt(AV_SAMPLE_FMT_S16, 48000, 2) == Fmt(AV_SAMPLE_FMT_S16, 48000, 2));
    EXPECT_FALSE(Fmt(AV_SAMPLE_FMT_S16, 48000, 2) == Fmt(AV_SAMPLE_FMT_S16, 44100, 2));
}

TEST(TktAudioContextData, CopiesAndSilencesAreCutToTheCapacity) {
    auto Src = Block(AV_SAMPLE_FMT_S16, 48000, 2, 100);
    auto Dst = Block(AV_SAMPLE_FMT_S16, 48000, 2, 50);
    for (int i = 0; i < 200; ++i)
        S16(Src)[i] = static_cast<int16_t>(i + 1);
    // The offsets are source first, then destination. A destination offset of 50 or a source
    // offset of 100 is already the end of its block, so nothing is copied.
    EXPECT_EQ(Dst->CopyFrom(Src.get(), 0, 50, 10), 0u);
    EXPECT_EQ(Dst->CopyFrom(Src.get(), 100, 0, 10), 0u);
    EXPECT_EQ(Dst->CopyFrom(nullptr, 0, 0, 10), 0u);
    // Only 10 of the 100 samples fit behind offset 40. Source sample 10 starts at index 20, which
    // holds 21, and lands at index 80.
    EXPECT_EQ(Dst->CopyFrom(Src.get(), 10, 40, 100), 10u);
    EXPECT_EQ(S16(Dst)[80], 21);
    EXPECT_EQ(Dst->AddSilence2(40, 100), 10u);
    EXPECT_EQ(S16(Dst)[80], 0);
    EXPECT_EQ(Dst->AddSilence2(50, 1), 0u);
    // Within one block, overlapping.
    EXPECT_EQ(Src->CopyFrom(Src.get(), 0, 1, 99), 99u);
    // Everything moved up by one stereo sample, so index 2 now holds the 1 from index 0.
    EXPECT_EQ(S16(Src)[2], 1);
    auto Copy = Src->Clone();
    EXPECT_EQ(Copy->SampleCapacity(), 100u);
    EXPECT_EQ(S16(Copy)[2], 1);
    EXPECT_NE(Copy->Buffer(), Src->Buffer());
}

TEST(TktAudioContextData, MixClampsAndTheToneAdvances) {
    auto A = Block(AV_SAMPLE_FMT_S16, 48000, 1, 4);
    auto B = Block(AV_SAMPLE_FMT_S16, 48000, 1, 4);
    // Both sums leave the 16-bit range; wrapping instead of clamping would give -2 here and 0 for
    // the negative pair.
    S16(A)[0] = 32767, S16(B)[0] = 32767;
    S16(A)[1] = -32768, S16(B)[1] = -32768;
    S16(A)[2] = 100, S16(B)[2] = 50;
    EXPECT_EQ(A->MixFrom(B.get(), 0, 0, 4, 1.0f), 4u);
    EXPECT_EQ(S16(A)[0], 32767);
    EXPECT_EQ(S16(A)[1], -32768);
    EXPECT_EQ(S16(A)[2], 150);
    auto T = Block(AV_SAMPLE_FMT_FLT, 48000, 2, 10);
    T->GenerateTestTone(0, 10);
    // Ten samples of a 440 Hz tone advance the phase by about 0.576 radians, from which the next
    // call can go on without a jump.
    EXPECT_NEAR(T->TestTonePhase(), 10 * 2 * std::numbers::pi * 440 / 48000, 1e-9);
    // Indexes 2 and 3 are the left and right value of the second sample: both channels carry the
    // same tone.
    EXPECT_FLOAT_EQ(reinterpret_cast<float*>(T->Buffer())[3], reinterpret_cast<float*>(T->Buffer())[2]);
}

TEST(TktAudioContextData, PlanarRawBuffersNeedAStride) {
    auto D = TktAudioContextData::Create(Fmt(AV_SAMPLE_FMT_FLTP, 48000, 2));
    std::vector<uint8_t> Raw(800);
    // A bare pointer does not tell where the second channel's plane begins.
    EXPECT_THROW(D->SetBuffer(Raw.data()), EInvalidArgumentException);
    D->SetRawBuffer(Raw.data(), 800, 0); // stride from the size: 400 per plane
    EXPECT_EQ(D->ChannelStride(), 400u);
    // 400 bytes per plane hold 100 float samples of 4 bytes.
    EXPECT_EQ(D->SampleCapacity(), 100u);
    EXPECT_EQ(D->SwrPtr()[1], Raw.data() + 400);
}

TEST(TktFFmpegswr, MakesRoomByTheRateAndRebuildsOnAFormatChange) {
    TktFFmpegswr Swr(Fmt(AV_SAMPLE_FMT_FLTP, 48000, 2));
    auto In = Block(AV_SAMPLE_FMT_S16, 44100, 2, 1024);
    auto Out = Swr.ScaleAudio(In, 1024);
    ASSERT_NE(Out, nullptr);
    // 1024 samples at 44100 Hz make at most 1115 at 48000; the exact count is left open because
    // the resampler may keep some back.
    EXPECT_LE(Out->SampleCapacity(), 1115u);
    EXPECT_GT(Out->SampleCapacity(), 0u);
    EXPECT_EQ(Out->Format().Format, AV_SAMPLE_FMT_FLTP);
    // The new source rate forces a second context in the same converter.
    auto In48 = Block(AV_SAMPLE_FMT_S16, 48000, 2, 480);
    auto Out48 = Swr.ScaleAudio(In48, 480);
    ASSERT_NE(Out48, nullptr);
    TktFFmpegswr Empty(Fmt(AV_SAMPLE_FMT_S16, 48000, 2));
    auto None = Block(AV_SAMPLE_FMT_S16, 48000, 2, 1);
    // No input and nothing delayed in a fresh context leave no samples to make room for, hence
    // nil.
    EXPECT_EQ(Empty.ScaleAudio(None, 0), nullptr);
    EXPECT_EQ(Empty.ScaleAudio(nullptr, 10), nullptr);
}

TEST(TktAudioContextQueue, TheOutputGetsQueuedSamplesThenSilence) {
    TktAudioContextQueue Q;
    auto A = Block(AV_SAMPLE_FMT_S16, 48000, 1, 3);
    S16(A)[0] = 1, S16(A)[1] = 2, S16(A)[2] = 3;
    ASSERT_TRUE(Q.QueueAudio(A));
    S16(A)[0] = 99; // the queue holds its own copy
    ASSERT_TRUE(Q.QueueAudio(A));
    auto Chunk = Block(AV_SAMPLE_FMT_S16, 48000, 1, 4);
    uint64_t Stamp = 0;
    Q.RenderAudio(*Chunk, Stamp);
    EXPECT_EQ(Chunk->RenderedSamples(), 4u);
    EXPECT_EQ(std::vector<int16_t>(S16(Chunk), S16(Chunk) + 4), (std::vector<int16_t>{1, 2, 3, 99}));
    EXPECT_GT(Stamp, 0u);
    // The first chunk took 1, 2, 3 and the 99 that begins the second block. This one must resume
    // inside that block, at 2 and 3, and fill up with silence.
    Q.RenderAudio(*Chunk, Stamp);
    EXPECT_EQ(Chunk->RenderedSamples(), 2u);
    EXPECT_EQ(std::vector<int16_t>(S16(Chunk), S16(Chunk) + 4), (std::vector<int16_t>{2, 3, 0, 0}));
}

TEST(TktAudioContextQueue, AFullQueueWaitsForTheOutputThenDropsItsOldestAndCountsIt) {
    TktAudioContextQueue Q;
    auto A = Block(AV_SAMPLE_FMT_S16, 48000, 1, 1);
    for (int i = 0; i < 20; ++i) {
        S16(A)[0] = static_cast<int16_t>(i);
        // Succeeds even when full, since it is the oldest block that goes, not the new one.
        ASSERT_TRUE(Q.QueueAudio(A, 20));
        // The first block that finds no room waits; the output took nothing, so it is stalled.
        EXPECT_EQ(Q.DeviceStalled(), i >= 12) << i;
    }
    EXPECT_EQ(Q.Count(), 12);
    EXPECT_EQ(Q.Dropped(), 8);
    auto Chunk = Block(AV_SAMPLE_FMT_S16, 48000, 1, 1);
    uint64_t Stamp = 0;
    Q.RenderAudio(*Chunk, Stamp);
    // Twenty blocks into twelve places cost blocks 0 to 7, so 8 is the oldest left.
    EXPECT_EQ(S16(Chunk)[0], 8);
}

TEST(TktAudioContextQueue, AFullQueueLosesNothingToAnOutputThatTakes) {
    TktAudioContextQueue Q;
    auto A = Block(AV_SAMPLE_FMT_S16, 48000, 1, 1);
    for (int i = 0; i < TktAudioContextQueue::DefaultCapacity; ++i) {
        S16(A)[0] = static_cast<int16_t>(i);
        ASSERT_TRUE(Q.QueueAudio(A));
    }
    auto Queued = TktEventObj::Create(false);
    std::thread Producer([&] {
        S16(A)[0] = 99;
        // The time-out is far above the 300 ms checked below, so the producer cannot give up by
        // itself and mark the output stalled.
        EXPECT_TRUE(Q.QueueAudio(A, 60000));
        Queued->SetEvent();
    });
    // The producer waits for room (a queue that dropped at once would let it go here)...
    EXPECT_FALSE(Queued->WaitForSet(300));
    // ...until the output takes the oldest block: that makes the room, nothing is dropped.
    auto Chunk = Block(AV_SAMPLE_FMT_S16, 48000, 1, 1);
    uint64_t Stamp = 0;
    Q.RenderAudio(*Chunk, Stamp);
    EXPECT_EQ(S16(Chunk)[0], 0);
    EXPECT_TRUE(Queued->WaitForSet(60000));
    Producer.join();
    EXPECT_EQ(Q.Dropped(), 0);
    EXPECT_FALSE(Q.DeviceStalled());
    // Blocks 1 to 11 come first; the twelfth pull gets the producer's 99, which shows that the
    // waiting block kept its place in the order.
    for (int i = 1; i <= TktAudioContextQueue::DefaultCapacity; ++i) {
        Q.RenderAudio(*Chunk, Stamp);
        EXPECT_EQ(S16(Chunk)[0], i < TktAudioContextQueue::DefaultCapacity ? i : 99);
    }
}

TEST(TktAudioContextQueue, AProducerGivesUpOnAnOutputThatTakesNothing) {
    // A queue without room stands for an output that never takes: the producer must come back.
    auto Q = std::make_shared<TktAudioContextQueue>(0);
    auto A = Block(AV_SAMPLE_FMT_S16, 48000, 1, 1);
    auto Done = TktEventObj::Create(false);
    // Starts as true, so that a false below can only come from QueueAudio.
    std::atomic<bool> Result{true};
    std::thread Producer([&] {
        Result = Q->QueueAudio(A, 50);
        Done->SetEvent();
    });
    const bool Returned = Done->WaitForSet(10000);
    if (!Returned)
        Q->AbortEvent()->SetEvent(); // let the stuck producer go so that the test can end
    Producer.join();
    EXPECT_TRUE(Returned);
    EXPECT_FALSE(Result);
    EXPECT_TRUE(Q->DeviceStalled());
    EXPECT_EQ(Q->Dropped(), 1);
    // Stopping the output releases a waiting producer at once.
    Q->AbortEvent()->SetEvent();
    EXPECT_FALSE(Q->QueueAudio(A, 60000));
    // A block refused because of the abort counts as dropped too.
    EXPECT_EQ(Q->Dropped(), 2);
}

TEST(TktAudioContextQueue, ProducerAndOutputOnTwoThreads) {
    TktAudioContextQueue Q(4);
    auto A = Block(AV_SAMPLE_FMT_S16, 48000, 1, 8);
    std::atomic<bool> Stop{false};
    std::thread Output([&] {
        auto Chunk = Block(AV_SAMPLE_FMT_S16, 48000, 1, 8);
        uint64_t Stamp = 0;
        while (!Stop)
            Q.RenderAudio(*Chunk, Stamp);
    });
    for (int i = 0; i < 500; ++i)
        Q.QueueAudio(A);
    // Set only after the last block is queued, so the output keeps taking while the producer may
    // be waiting for room.
    Stop = true;
    Output.join();
    EXPECT_LE(Q.Count(), 4);
}
