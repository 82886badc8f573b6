/*
 * Holds audio samples for one format and copies, mixes, silences or fills them. The memory is
 * either a plane array as FFmpeg allocates it (FFrameBuffer) or one raw block (FBuffer) with plane
 * pointers worked out in FPlanePtrs; SwrPtr hides the difference from the sample operations.
 * Either kind may be owned or borrowed, and FreeMemory runs before another buffer is taken over.
 * Offsets and lengths count samples per channel, and the operations cut them to FSampleCapacity.
 */
#include "media/audio/KT.AudioContext.Data.h"

#include "base/core/KT.Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

namespace {
// Source of the buffer ids. It is atomic because objects may be created on several threads; the
// first id handed out is 1.
std::atomic<int32_t> GBufferID{0};

// The channel mask FFmpeg assumes for a channel count, such as 3 (front left and front right) for
// two channels. The result is 0 where the default layout is not expressed as a mask.
uint64_t DefaultLayout(uint32_t Channels) {
    AVChannelLayout L{};
    av_channel_layout_default(&L, static_cast<int>(Channels));
    const uint64_t Mask = L.order == AV_CHANNEL_ORDER_NATIVE ? L.u.mask : 0;
    av_channel_layout_uninit(&L);
    return Mask;
}

// K is the volume with 8 fractional bits, 256 being full volume: a sample of 1000 with K = 128
// adds 500. The sum is made in the wider type and then clamped, so 32000 + 1000 in 16 bits gives
// 32767 instead of wrapping round. The shift rounds negative products down.
template <typename T, typename Wide>
void MixValues(T* D, const T* S, size_t N, Wide K, Wide Lo, Wide Hi) {
    for (size_t i = 0; i < N; ++i)
        D[i] = static_cast<T>(
            std::clamp<Wide>(static_cast<Wide>(D[i]) + ((K * static_cast<Wide>(S[i])) >> 8), Lo, Hi));
}
} // namespace

TktAudioContextFormat TktAudioContextFormat::Create(int32_t Format, uint32_t Frequency, uint32_t Channels,
                                                    uint64_t ChannelLayout, uint32_t FrameSize,
                                                    uint32_t FrameSizeInMS) {
    // A layout of 0 means unspecified and is replaced by the default for the channel count.
    return {Format,    Frequency,    Channels, ChannelLayout ? ChannelLayout : DefaultLayout(Channels),
            FrameSize, FrameSizeInMS};
}

int32_t TktAudioContextFormat::BytesPerSample() const noexcept {
    return av_get_bytes_per_sample(static_cast<AVSampleFormat>(Format));
}

// The numbers are FFmpeg's AVSampleFormat values. 5 to 9 are the planar forms of 0 to 4; the
// 64-bit integers came later as 10 (interleaved) and 11 (planar), hence the separate test.
bool TktAudioContextFormat::IsPlanarFormat() const noexcept {
    return (Format >= 5 && Format <= 9) || Format == 11;
}

// 3 and 4 are interleaved float and double, 8 and 9 their planar forms.
bool TktAudioContextFormat::IsFloatFormat() const noexcept {
    return Format == 3 || Format == 4 || Format == 8 || Format == 9;
}

// Converts a frame size at this format's frequency to the same duration at another: 1024 samples
// at 48000 become 940.8, so 941, at 44100. The product is made in double, as it could overflow 32
// bits.
uint32_t TktAudioContextFormat::GetFrameSizeForFrequency(uint32_t aFrameSize,
                                                         uint32_t aFrequency) const noexcept {
    if (Frequency == 0)
        return 0;
    return static_cast<uint32_t>(std::nearbyint(static_cast<double>(aFrameSize) * aFrequency / Frequency));
}

TktAudioContextData::TktAudioContextData(const TktAudioContextFormat& aFormat)
    : FFormat(aFormat), FBufferID(GBufferID.fetch_add(1) + 1) {
    Init();
}

TktAudioContextData::~TktAudioContextData() {
    FreeMemory();
}

void TktAudioContextData::Init() {
    // A layout must name exactly as many speakers as there are channels. A mask with six bits set
    // on a two-channel format is replaced by the default.
    if (FFormat.ChannelLayout == 0 ||
        static_cast<uint32_t>(__builtin_popcountll(FFormat.ChannelLayout)) != FFormat.Channels)
        FFormat.ChannelLayout = DefaultLayout(FFormat.Channels);
    // Bytes of one sample across all channels, then of one second, without padding: 16-bit stereo
    // at 48000 gives 4 and 192000. FFmpeg reports a bad format as a negative number, which becomes
    // 0 here.
    FFrameSize = std::max(0, CalculateBufferSize(1, 1));
    FBytesPerSec = std::max(0, CalculateBufferSize(static_cast<int32_t>(FFormat.Frequency), 1));
}

// The array of plane pointers in the form FFmpeg's calls take, or null without a buffer.
// Interleaved data uses entry 0 alone.
uint8_t* const* TktAudioContextData::SwrPtr() const noexcept {
    if (FFrameBuffer)
        return FFrameBuffer;
    return FBuffer ? FPlanePtrs : nullptr;
}

uint8_t* TktAudioContextData::Buffer() const noexcept {
    uint8_t* const* P = SwrPtr();
    return P ? P[0] : nullptr;
}

// Returns FFmpeg's negative error code unchanged, so callers have to check the sign. aLineSize
// receives the bytes of one plane, or of all channels together when interleaved.
int32_t TktAudioContextData::CalculateBufferSize(int32_t Samples, int32_t Align, int32_t* aLineSize) const {
    int Line = 0;
    const int R = av_samples_get_buffer_size(&Line, static_cast<int>(FFormat.Channels), Samples,
                                             static_cast<AVSampleFormat>(FFormat.Format), Align);
    if (aLineSize)
        *aLineSize = Line;
    return R;
}

bool TktAudioContextData::AllocSamples(uint32_t aSampleSize) {
    FreeMemory();
    int Line = 0;
    uint8_t** Planes = nullptr;
    // Makes two allocations: the pointer array and a single block that holds every plane. The
    // final 1 asks for no padding between planes.
    const int R = av_samples_alloc_array_and_samples(&Planes, &Line, static_cast<int>(FFormat.Channels),
                                                     static_cast<int>(aSampleSize),
                                                     static_cast<AVSampleFormat>(FFormat.Format), 1);
    if (R < 0)
        return false;
    FFrameBuffer = Planes;
    FOwnsFrameBuffer = true;
    FBufferSize = static_cast<uint32_t>(R);
    FChannelStride = static_cast<uint32_t>(Line);
    FSampleCapacity = aSampleSize;
    return true;
}

void TktAudioContextData::FreeMemory() {
    if (FFrameBuffer && FOwnsFrameBuffer) {
        // Plane 0 is the start of the block shared by all planes, so freeing it frees the samples.
        // It has to go before the array that holds the pointer.
        av_freep(&FFrameBuffer[0]);
        av_freep(&FFrameBuffer);
    }
    FFrameBuffer = nullptr;
    FOwnsFrameBuffer = false;
    // FAllocSize is not 0 only for an owned block; a borrowed one is just forgotten.
    if (FBuffer && FAllocSize != 0)
        av_free(FBuffer);
    FBuffer = nullptr;
    std::fill(std::begin(FPlanePtrs), std::end(FPlanePtrs), nullptr);
    FBufferSize = 0;
    FAllocSize = 0;
}

// Borrows the caller's planes. FreeMemory has cleared FOwnsFrameBuffer, so neither the array nor
// the samples are freed here, and both must stay alive as long as this object uses them.
void TktAudioContextData::SetFrameBuffer(uint8_t** aBuffer, uint32_t aBufferSize, uint32_t aSampleCapacity,
                                         uint32_t aChannelStride) {
    FreeMemory();
    FFrameBuffer = aBuffer;
    FBufferSize = aBufferSize;
    FSampleCapacity = aSampleCapacity;
    FChannelStride = aChannelStride;
}

// Sets the pointers only, not the sizes. For planar formats FChannelStride must already be right,
// which is why TakeRawBuffer calls this last.
void TktAudioContextData::SetBuffer(uint8_t* aBuffer) {
    FBuffer = aBuffer;
    std::fill(std::begin(FPlanePtrs), std::end(FPlanePtrs), nullptr);
    if (!aBuffer)
        return;
    if (FFormat.IsPlanarFormat()) {
        if (FChannelStride == 0)
            throw TraceRaise(EInvalidArgumentException(u"Planar buffer requires non-zero ChannelStride"));
        // Planes lie one stride apart: with a stride of 4096 the second channel starts at byte
        // 4096. FPlanePtrs is filled for eight channels at most.
        for (uint32_t i = 0; i < std::min<uint32_t>(FFormat.Channels, 8); ++i)
            FPlanePtrs[i] = aBuffer + static_cast<size_t>(i) * FChannelStride;
    } else {
        FPlanePtrs[0] = aBuffer;
    }
}

// A non-zero aAllocSize hands over ownership, and the block must then come from av_malloc because
// FreeMemory releases it with av_free. The old buffer is freed first, so aBuffer must not be a
// block this object already owns.
void TktAudioContextData::TakeRawBuffer(uint8_t* aBuffer, uint32_t aAllocSize, uint32_t aBufferSize,
                                        uint32_t aChannelStride) {
    FreeMemory();
    FBufferSize = aBufferSize;
    FAllocSize = aAllocSize;
    // At least 1 for both, as an unknown format or a count of 0 would otherwise lead to a division
    // by zero.
    const uint32_t Channels = std::max<uint32_t>(FFormat.Channels, 1);
    const uint32_t Bps = std::max(FFormat.BytesPerSample(), 1);
    // Without a given stride a planar block is split evenly: 8192 bytes of two-channel planar
    // float give a stride of 4096 and a capacity of 4096 / 4 = 1024. For interleaved 16-bit stereo
    // the same 8192 bytes hold 8192 / (2 * 2) = 2048 samples.
    FChannelStride = aChannelStride != 0 ? aChannelStride
                                         : (aAllocSize != 0 ? aAllocSize : FBufferSize) /
                                               (FFormat.IsPlanarFormat() ? Channels : 1);
    FSampleCapacity = FFormat.IsPlanarFormat() ? FChannelStride / Bps : FBufferSize / (Bps * Channels);
    SetBuffer(aBuffer);
}

// An allocation size of 0 marks the block as borrowed; it is never freed here.
void TktAudioContextData::SetRawBuffer(uint8_t* aBuffer, uint32_t aBufferSize, uint32_t aChannelStride) {
    TakeRawBuffer(aBuffer, 0, aBufferSize, aChannelStride);
}

// Copies the samples into memory the new object owns, even where this one only borrows its buffer,
// so the copy can outlive the source.
IktAudioContextData TktAudioContextData::Clone() const {
    auto C = Create(FFormat);
    if (FFrameBuffer) {
        if (C->AllocSamples(FSampleCapacity))
            av_samples_copy(C->FFrameBuffer, FFrameBuffer, 0, 0, static_cast<int>(FSampleCapacity),
                            static_cast<int>(FFormat.Channels), static_cast<AVSampleFormat>(FFormat.Format));
    } else if (FBuffer) {
        // At least one byte, so that the allocation size passed on is not 0 and the copy counts as
        // owned.
        auto* Copy = static_cast<uint8_t*>(av_malloc(std::max<uint32_t>(FBufferSize, 1)));
        if (Copy) {
            std::memcpy(Copy, FBuffer, FBufferSize);
            C->TakeRawBuffer(Copy, std::max<uint32_t>(FBufferSize, 1), FBufferSize, FChannelStride);
        }
    }
    C->FBufferSize = FBufferSize;
    C->FChannelStride = FChannelStride;
    C->FSampleCapacity = FSampleCapacity;
    return C;
}

// Keeps the memory and its capacity; only the contents and the count of rendered samples start
// afresh.
void TktAudioContextData::Clear() {
    if (FFrameBuffer)
        AddSilence2();
    else if (FBuffer)
        std::memset(FBuffer, 0, FBufferSize);
    FRenderedSamples = 0;
}

uint32_t TktAudioContextData::AddSilence2() {
    return AddSilence2(0, FSampleCapacity);
}

uint32_t TktAudioContextData::AddSilence2(uint32_t aSampleOffset, uint32_t aSampleLength) {
    // The offset is tested before the subtraction below, which would wrap round in unsigned
    // arithmetic if the offset lay past the capacity.
    if (!HasPlanes() || aSampleLength == 0 || aSampleOffset >= FSampleCapacity)
        return 0;
    // With a capacity of 1024, silencing 100 samples from 1000 on covers the last 24, and 24 is
    // returned.
    const uint32_t N = std::min(aSampleLength, FSampleCapacity - aSampleOffset);
    av_samples_set_silence(const_cast<uint8_t**>(SwrPtr()), static_cast<int>(aSampleOffset),
                           static_cast<int>(N), static_cast<int>(FFormat.Channels),
                           static_cast<AVSampleFormat>(FFormat.Format));
    return N;
}

// The number of samples that can be moved: the least of what the source has left, what fits here
// and what was asked. 100 samples from offset 1000 of a 1024-sample source give 24. Formats are
// not compared, and callers read both sides in this object's format, so the source must have the
// same sample format and channel count.
uint32_t TktAudioContextData::Clip(const TktAudioContextData* aSrcData, uint32_t aSrcSampleOffset,
                                   uint32_t aSampleOffset, uint32_t aNumSamples) const noexcept {
    if (!aSrcData || aNumSamples == 0 || aSampleOffset >= FSampleCapacity ||
        aSrcSampleOffset >= aSrcData->FSampleCapacity || !HasPlanes() || !aSrcData->HasPlanes())
        return 0;
    return std::min(
        {aSrcData->FSampleCapacity - aSrcSampleOffset, FSampleCapacity - aSampleOffset, aNumSamples});
}

uint32_t TktAudioContextData::CopyFrom(const TktAudioContextData* aSrcData, uint32_t aSrcSampleOffset,
                                       uint32_t aSampleOffset, uint32_t aNumSamples) {
    const uint32_t N = Clip(aSrcData, aSrcSampleOffset, aSampleOffset, aNumSamples);
    if (N == 0)
        return 0;
    // av_samples_copy moves overlapping ranges of one buffer safely (memmove).
    av_samples_copy(const_cast<uint8_t**>(SwrPtr()), aSrcData->SwrPtr(), static_cast<int>(aSampleOffset),
                    static_cast<int>(aSrcSampleOffset), static_cast<int>(N),
                    static_cast<int>(FFormat.Channels), static_cast<AVSampleFormat>(FFormat.Format));
    return N;
}

uint32_t TktAudioContextData::MixFrom(const TktAudioContextData* aSrcData, uint32_t aSrcSampleOffset,
                                      uint32_t aSampleOffset, uint32_t aNumSamples, float aVolume) {
    const uint32_t N = Clip(aSrcData, aSrcSampleOffset, aSampleOffset, aNumSamples);
    if (N == 0)
        return 0;
    const bool Planar = FFormat.IsPlanarFormat();
    const uint32_t Ch = FFormat.Channels;
    const uint32_t Planes = Planar ? Ch : 1;
    // Planar data has one value per sample in each plane. Interleaved data has all channels in
    // plane 0, so counts and offsets grow by the channel count: 100 stereo samples from offset 10
    // are 200 values from value 20.
    const size_t Values = Planar ? N : static_cast<size_t>(N) * Ch;
    const size_t DOff = Planar ? aSampleOffset : static_cast<size_t>(aSampleOffset) * Ch;
    const size_t SOff = Planar ? aSrcSampleOffset : static_cast<size_t>(aSrcSampleOffset) * Ch;
    // Used by the integer formats alone. Steps are 1/256, so 0.5 becomes 128 and a volume below
    // 1/512 becomes 0.
    const int64_t K = std::llrint(static_cast<double>(aVolume) * 256.0);
    for (uint32_t p = 0; p < Planes; ++p) {
        uint8_t* D = SwrPtr()[p];
        const uint8_t* S = aSrcData->SwrPtr()[p];
        switch (FFormat.Format) {
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
            MixValues<int16_t, int64_t>(reinterpret_cast<int16_t*>(D) + DOff,
                                        reinterpret_cast<const int16_t*>(S) + SOff, Values, K, -32768, 32767);
            break;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
            // A 32-bit sample times the volume needs more than 32 bits, so the sum is made in 64
            // bits before it is clamped.
            MixValues<int32_t, int64_t>(reinterpret_cast<int32_t*>(D) + DOff,
                                        reinterpret_cast<const int32_t*>(S) + SOff, Values, K, INT32_MIN,
                                        INT32_MAX);
            break;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: {
            // Float samples take the volume as given, without the rounding to 1/256, and are held
            // to the range -1 to 1.
            auto* DF = reinterpret_cast<float*>(D) + DOff;
            auto* SF = reinterpret_cast<const float*>(S) + SOff;
            for (size_t i = 0; i < Values; ++i)
                DF[i] = std::clamp(DF[i] + SF[i] * aVolume, -1.0f, 1.0f);
            break;
        }
        default:
            break;
        }
    }
    return N;
}

void TktAudioContextData::GenerateTestTone(uint32_t aSampleOffset, uint32_t aNumSamples) {
    if (!HasPlanes() || aNumSamples == 0 || aSampleOffset >= FSampleCapacity || FFormat.Frequency == 0)
        return;
    const uint32_t N = std::min(aNumSamples, FSampleCapacity - aSampleOffset);
    const bool Planar = FFormat.IsPlanarFormat();
    const uint32_t Ch = FFormat.Channels;
    // The phase step per sample for 440 Hz; at 48000 it is about 0.0576, or some 109 samples a
    // cycle.
    const double Step = 2 * std::numbers::pi * 440.0 / FFormat.Frequency;
    for (uint32_t i = 0; i < N; ++i) {
        // The phase is a member, so a following call continues the wave where this one stopped,
        // without a jump between buffers. Each sample's value goes to all channels alike.
        const double V = std::sin(FTestTonePhase);
        FTestTonePhase += Step;
        // Keeps the phase small, so that precision does not fade as the tone runs on.
        if (FTestTonePhase >= 2 * std::numbers::pi)
            FTestTonePhase -= 2 * std::numbers::pi;
        for (uint32_t c = 0; c < Ch; ++c) {
            uint8_t* Plane = SwrPtr()[Planar ? c : 0];
            // In interleaved stereo, sample 5 of channel 1 is value 5 * 2 + 1 = 11; in planar data
            // it is value 5 of its own plane.
            const size_t Index =
                Planar ? aSampleOffset + i : (static_cast<size_t>(aSampleOffset) + i) * Ch + c;
            switch (FFormat.Format) {
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P:
                // Scaled by 32767 rather than 32768, as a peak of +1 would not fit 16 bits
                // otherwise.
                reinterpret_cast<int16_t*>(Plane)[Index] = static_cast<int16_t>(std::lrint(V * 32767));
                break;
            case AV_SAMPLE_FMT_S32:
            case AV_SAMPLE_FMT_S32P:
                reinterpret_cast<int32_t*>(Plane)[Index] =
                    static_cast<int32_t>(std::llrint(V * 2147483647.0));
                break;
            case AV_SAMPLE_FMT_FLT:
            case AV_SAMPLE_FMT_FLTP:
                reinterpret_cast<float*>(Plane)[Index] = static_cast<float>(V);
                break;
            default:
                return;
            }
        }
    }
}
