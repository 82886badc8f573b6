#pragma once
// The playback controls a show resource or its render data offer the operator.
#include <cstdint>

enum class TktPlayBackAttribute : uint8_t {
    pbaSeeking,
    pbaNextPrev,
    pbaProgress,
    pbaProgressEnabled,
    pbaPlayPause,
    pbaChapters,
    pbaMenu,
    pbaRepeating,
    pbaAudio,
    pbaTime,
    pbaBlackOrLogo
};
// A bit per attribute, stored as 16 bits.
using TktPlayBackAttributes = uint16_t;
