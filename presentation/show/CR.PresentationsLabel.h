#pragma once
// Jumping to a slide by typing: a label's shortcut key (Verse, Chorus...), optionally followed by
// digits, then Enter goes to the first slide with that label and number; digits alone and Enter go
// to a slide by number, "0" to the first chorus. The slide list and the outline editor keep one
// typing state each and offer every key they do not handle themselves.
#include "base/ui/KT.ShortCutText.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TktPresentation;

// The typing state of one control.
struct TcrLabelKeyDownData {
    // The label shortcut typed; 0 when none.
    TShortCut TypedSlideShortCut = 0;
    // The digits typed.
    std::u16string TypedSlideNo;
    // Tick count (ms) of the last digit or label key.
    uint32_t TypedSlideTick = 0;
};

// Milliseconds of a monotonic tick; GetTickCount when none is given.
using TcrLabelTickSource = std::function<uint32_t()>;

// Digits typed further apart than this start a new number.
inline constexpr uint32_t LabelDigitTimeoutMS = 6000;

// Handles one key; True when the key was taken. SlideNo is the 1-based slide number to activate
// (the caller clamps it to the slides there are), or -1. Enter that is taken is set to 0.
bool JumpToSlideByLabel(uint16_t& Key, char16_t& KeyChar, uint8_t Shift, TktPresentation* Presentation,
                        TcrLabelKeyDownData& State, int32_t& SlideNo,
                        const TcrLabelTickSource& Ticks = nullptr);

// The 1-based position (hidden slides count) of the first slide whose song label is a known label
// with ShortCut among its shortcuts and whose number is Number (ignoring case), any number with
// AnyNumber; -1 when none is, or without a presentation.
int32_t FindSlideByLabel(TktPresentation* Presentation, TShortCut ShortCut, std::u16string_view Number,
                         bool AnyNumber);
