/*
 * Forwards each call to one owned SoundTouch object, which CreateInstance hands out only after the
 * version check. Channels and sample rate must be set before the first PutSamples, as the library
 * refuses input without them.
 */
#include "media/audio/KT.SoundTouch.h"

#include <SoundTouch.h>

namespace {
constexpr uint32_t MinVersionId = 20301;
} // namespace

// SoundTouch can also be built for 16-bit integer samples, which the float pointers passed below
// would not fit.
static_assert(sizeof(soundtouch::SAMPLETYPE) == sizeof(float), "the library must take float samples");

TktSoundTouch::TktSoundTouch() : FInstance(std::make_unique<soundtouch::SoundTouch>()) {}

// Defined here because unique_ptr needs the complete SoundTouch type to delete it.
TktSoundTouch::~TktSoundTouch() = default;

uint32_t TktSoundTouch::VersionId() {
    return soundtouch::SoundTouch::getVersionId();
}

std::unique_ptr<TktSoundTouch> TktSoundTouch::CreateInstance() {
    if (VersionId() <= MinVersionId)
        return nullptr;
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<TktSoundTouch>(new TktSoundTouch());
}

bool TktSoundTouch::SetSetting(int32_t SettingId, int32_t Value) {
    return FInstance->setSetting(SettingId, Value);
}

void TktSoundTouch::SetChannels(uint32_t Channels) {
    FInstance->setChannels(Channels);
}

void TktSoundTouch::SetSampleRate(uint32_t Rate) {
    FInstance->setSampleRate(Rate);
}

void TktSoundTouch::SetTempo(float Tempo) {
    FInstance->setTempo(Tempo);
}

void TktSoundTouch::SetPitch(float Pitch) {
    FInstance->setPitch(Pitch);
}

void TktSoundTouch::SetPitchSemiTones(float SemiTones) {
    FInstance->setPitchSemiTones(SemiTones);
}

void TktSoundTouch::PutSamples(const float* Samples, uint32_t Count) {
    FInstance->putSamples(Samples, Count);
}

uint32_t TktSoundTouch::ReceiveSamples(float* Out, uint32_t MaxCount) {
    return FInstance->receiveSamples(Out, MaxCount);
}
