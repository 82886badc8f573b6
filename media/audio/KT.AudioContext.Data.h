/*
 * Carries sound between a producer and the output device, with the numbers needed to read it. A
 * block is built from a format record that no setter replaces later, then gets storage, allocated
 * or attached, and only after that are samples copied, mixed or silenced in it. Capacity says how
 * many samples fit; the rendered count says how many a producer delivered. The block has no lock,
 * so threads that share one must take turns by their own means.
 */
#pragma once
// Blocks of audio samples in one of FFmpeg's sample formats, planar or interleaved, and the
// format record that describes them. A block holds its samples either as a plane array (owned,
// or borrowed from a decoded frame) or as one raw buffer (owned or borrowed) with computed plane
// pointers; every change of storage frees what was owned first.
#include <atomic>
#include <cstdint>
#include <memory>

struct TktAudioContextFormat {
    int32_t Format = 0; // an AVSampleFormat
    uint32_t Frequency = 0;
    uint32_t Channels = 0;
    uint64_t ChannelLayout = 0; // 0: the default layout of Channels
    uint32_t FrameSize = 1024;
    uint32_t FrameSizeInMS = 22;

    static TktAudioContextFormat Create(int32_t Format, uint32_t Frequency, uint32_t Channels,
                                        uint64_t ChannelLayout = 0, uint32_t FrameSize = 1024,
                                        uint32_t FrameSizeInMS = 22);
    uint32_t BufferSampleSize() const noexcept { return FrameSize; }
    int32_t BytesPerSample() const noexcept;
    int32_t BitsPerSample() const noexcept { return BytesPerSample() * 8; }
    bool IsPlanarFormat() const noexcept;
    bool IsInterleavedFormat() const noexcept { return !IsPlanarFormat(); }
    bool IsFloatFormat() const noexcept;
    uint32_t GetFrameSizeForFrequency(uint32_t aFrameSize, uint32_t aFrequency) const noexcept;
    // Format, frequency and channels only.
    friend bool operator==(const TktAudioContextFormat& A, const TktAudioContextFormat& B) noexcept {
        // Records that differ only in ChannelLayout or FrameSize compare equal, so equality does
        // not prove the same speaker order.
        return A.Format == B.Format && A.Frequency == B.Frequency && A.Channels == B.Channels;
    }
};

class TktAudioContextData;
using IktAudioContextData = std::shared_ptr<TktAudioContextData>;

class TktAudioContextData {
public:
    explicit TktAudioContextData(const TktAudioContextFormat& aFormat);
    ~TktAudioContextData();
    // A member-wise copy would leave two blocks owning the same memory, each freeing it.
    TktAudioContextData(const TktAudioContextData&) = delete;
    TktAudioContextData& operator=(const TktAudioContextData&) = delete;

    static IktAudioContextData Create(const TktAudioContextFormat& aFormat) {
        return std::make_shared<TktAudioContextData>(aFormat);
    }

    const TktAudioContextFormat& Format() const noexcept { return FFormat; }
    uint8_t* Buffer() const noexcept;
    uint8_t* const* SwrPtr() const noexcept;
    uint32_t BufferSize() const noexcept { return FBufferSize; }
    void SetBufferSize(uint32_t Value) noexcept { FBufferSize = Value; }
    uint32_t SampleCapacity() const noexcept { return FSampleCapacity; }
    void SetSampleCapacity(uint32_t Value) noexcept { FSampleCapacity = Value; }
    uint32_t ChannelStride() const noexcept { return FChannelStride; }
    void SetChannelStride(uint32_t Value) noexcept { FChannelStride = Value; }
    uint32_t RenderedSamples() const noexcept { return FRenderedSamples; }
    // The queue resets this to 0 and adds each CopyFrom result; ChunkStep reads a final 0 as
    // nothing delivered.
    void SetRenderedSamples(uint32_t Value) noexcept { FRenderedSamples = Value; }
    uint32_t FrameSize() const noexcept { return FFrameSize; }
    uint32_t BytesPerSec() const noexcept { return FBytesPerSec; }
    int32_t BufferID() const noexcept { return FBufferID; }
    double TestTonePhase() const noexcept { return FTestTonePhase; }
    void SetTestTonePhase(double Value) noexcept { FTestTonePhase = Value; }

    void Init();
    bool AllocSamples(uint32_t aSampleSize);
    void FreeMemory();
    void SetFrameBuffer(uint8_t** aBuffer, uint32_t aBufferSize, uint32_t aSampleCapacity,
                        uint32_t aChannelStride);
    // Planar formats need a non-zero stride: EInvalidArgumentException otherwise.
    void SetBuffer(uint8_t* aBuffer);
    // The memory stays the caller's and must outlive its use here. The SDL callback passes only a
    // byte count and then reads SampleCapacity: 8192 bytes of stereo 4-byte samples hold 1024.
    void SetRawBuffer(uint8_t* aBuffer, uint32_t aBufferSize, uint32_t aChannelStride);
    // Owns aBuffer (freed with av_free) when aAllocSize is not 0.
    void TakeRawBuffer(uint8_t* aBuffer, uint32_t aAllocSize, uint32_t aBufferSize, uint32_t aChannelStride);
    IktAudioContextData Clone() const;
    int32_t CalculateBufferSize(int32_t Samples, int32_t Align, int32_t* aLineSize = nullptr) const;
    void Clear();
    // May copy fewer samples than asked, and callers advance by the result. If 1024 are needed and
    // the queued block has 700 left, the next block supplies 324 at offset 700. A result of 0
    // makes the queue skip the block.
    uint32_t CopyFrom(const TktAudioContextData* aSrcData, uint32_t aSrcSampleOffset, uint32_t aSampleOffset,
                      uint32_t aNumSamples);
    uint32_t AddSilence2();
    uint32_t AddSilence2(uint32_t aSampleOffset, uint32_t aSampleLength);
    // Adds to what is already there, so the SDL callback silences its target first. Volume 50
    // gives -2000 hundredths of a decibel, hence an aVolume of 0.1.
    uint32_t MixFrom(const TktAudioContextData* aSrcData, uint32_t aSrcSampleOffset, uint32_t aSampleOffset,
                     uint32_t aNumSamples, float aVolume);
    void GenerateTestTone(uint32_t aSampleOffset, uint32_t aNumSamples);

private:
    bool HasPlanes() const noexcept { return SwrPtr() != nullptr; }
    uint32_t Clip(const TktAudioContextData* aSrcData, uint32_t aSrcSampleOffset, uint32_t aSampleOffset,
                  uint32_t aNumSamples) const noexcept;

    TktAudioContextFormat FFormat;
    // SetBufferSize leaves this untouched, so the allocation and the bytes in use can differ.
    uint32_t FAllocSize = 0;
    uint8_t* FBuffer = nullptr;
    uint32_t FBufferSize = 0;
    uint32_t FChannelStride = 0;
    uint32_t FRenderedSamples = 0;
    int32_t FBufferID = 0;
    uint32_t FSampleCapacity = 0;
    double FTestTonePhase = 0;
    uint8_t** FFrameBuffer = nullptr;
    // Tells an array allocated here from one lent by a decoded frame, which must not be freed
    // here.
    bool FOwnsFrameBuffer = false;
    uint8_t* FPlanePtrs[8] = {};
    uint32_t FFrameSize = 0;
    uint32_t FBytesPerSec = 0;
};
