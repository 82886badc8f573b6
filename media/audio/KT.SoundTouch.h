#pragma once
// Our own thin face over the SoundTouch library (tempo and pitch of interleaved 32-bit float
// audio), so that the rest of the program names no SoundTouch type.
#include <cstdint>
#include <memory>

namespace soundtouch {
class SoundTouch;
}

class TktSoundTouch {
public:
    // The library's version id (for example 20302 for 2.3.2).
    static uint32_t VersionId();
    // Nil when the library is older than the tempo processing needs (id 20301 or lower).
    static std::unique_ptr<TktSoundTouch> CreateInstance();
    ~TktSoundTouch();
    TktSoundTouch(const TktSoundTouch&) = delete;
    TktSoundTouch& operator=(const TktSoundTouch&) = delete;

    // The library's setting ids: 3 sequence, 4 seek window, 5 overlap (milliseconds; 0 automatic).
    bool SetSetting(int32_t SettingId, int32_t Value);
    void SetChannels(uint32_t Channels);
    void SetSampleRate(uint32_t Rate);
    void SetTempo(float Tempo);
    void SetPitch(float Pitch);
    void SetPitchSemiTones(float SemiTones);
    // Counts are samples per channel.
    void PutSamples(const float* Samples, uint32_t Count);
    uint32_t ReceiveSamples(float* Out, uint32_t MaxCount);

private:
    TktSoundTouch();
    std::unique_ptr<soundtouch::SoundTouch> FInstance;
};
