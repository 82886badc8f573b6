#pragma once
// An audio output that never pulls, so that players in tests need no sound device.
#include "media/audio/KT.AudioContext.h"

#include <memory>

extern "C" {
#include <libavutil/samplefmt.h>
}

class TStillOutput : public IktAudioOutput {
public:
    bool Open() override { return true; }
    bool InitFormat(TktAudioContextFormat& Format) override {
        Format.Format = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(Format.Format));
        return true;
    }
    void SetVolume(int32_t) override {}
    TktAudioContextFormat GetFormat() override { return {}; }
    bool CanRefill() override { return false; }
    void SetRunning(bool) override {}
};

inline TktAudioContextFactory StillContexts() {
    return [] { return std::make_unique<TktAudioContext>(std::make_unique<TStillOutput>()); };
}
