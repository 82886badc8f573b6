#pragma once
// Converts audio blocks of any sample format, rate and channel layout into one fixed target
// format with libswresample. The context is made on the first conversion and again whenever the
// source's format (sample format, rate, channel count) changes; one that failed to initialise
// stays, so that blocks of that source format give nil until it changes.
#include "media/audio/KT.AudioContext.Data.h"

struct SwrContext;

class TktFFmpegswr {
public:
    explicit TktFFmpegswr(const TktAudioContextFormat& aFormat) : FDstFormat(aFormat) {}
    ~TktFFmpegswr();
    TktFFmpegswr(const TktFFmpegswr&) = delete;
    TktFFmpegswr& operator=(const TktFFmpegswr&) = delete;

    const TktAudioContextFormat& DstFormat() const noexcept { return FDstFormat; }
    // A new block in the target format owning its samples, or nil.
    IktAudioContextData ScaleAudio(const IktAudioContextData& aSrcData, uint32_t aSrcSamples);
    // The samples ScaleAudio makes room for on the next call (0 without a context).
    int64_t OutputSamplesFor(uint32_t aSrcSamples) const;

private:
    SwrContext* FSwrCtx = nullptr;
    bool FHaveContext = false;
    TktAudioContextFormat FDstFormat;
    TktAudioContextFormat FLastFormat;
};
