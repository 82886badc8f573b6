#pragma once
// A styled button's look, free of the toolkit: its colours as the style gives them, and from
// them and the button's state the fill, border, text and drop-down arrow it is drawn with. One
// table for every state, disabled being a state of its own that hover and press do not change.
#include "ui/kit/KT.StyleResource.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// What the style gives a button (ARGB), read under the button's lookup prefix ("kt.button").
struct TktButtonColors {
    std::array<TAlphaColor, 6> Fill{}; // by TktStyleState
    TAlphaColor Border = 0;
    TAlphaColor Text = 0;
    TAlphaColor DisabledFill = 0;
    TAlphaColor DisabledBorder = 0;
    TAlphaColor DisabledText = 0;
    TAlphaColor DefaultBorder = 0; // the frame that marks the default button
    bool operator==(const TktButtonColors&) const = default;
};

struct TktButtonLookInput {
    TktStyleState State = TktStyleState::Normal;
    bool Enabled = true;
    bool Default = false;  // answers Return in its window
    bool DropDown = false; // opens a menu
};

struct TktButtonLook {
    TAlphaColor Fill = 0;
    TAlphaColor Border = 0;
    TAlphaColor Text = 0;
    int32_t BorderWidth = 1; // 2 marks the default button
    bool Arrow = false;      // the drop-down arrow, in the text colour
    bool operator==(const TktButtonLook&) const = default;
};

TktButtonLook ButtonLook(const TktButtonColors& Colors, const TktButtonLookInput& In);

// A caption as shown: "&" marks the next character as the accelerator (the first such mark
// counts), "&&" stands for "&" itself.
struct TktCaptionText {
    std::u16string Text;
    int32_t Accelerator = -1; // index into Text, -1: none
    bool operator==(const TktCaptionText&) const = default;
};
TktCaptionText CaptionText(std::u16string_view Caption);

// The style's names under a prefix: Prefix + ".fill.clr" (by state), ".border.clr", ".text.clr",
// ".disabled.fill.clr", ".disabled.border.clr", ".disabled.text.clr", ".default.border.clr".
class TktButtonStyle {
public:
    explicit TktButtonStyle(const std::u16string& Prefix = u"kt.button") { SetPrefix(Prefix); }
    void SetPrefix(const std::u16string& Prefix);
    // Read once per style and interface colour: a paint answers from what the last read found.
    TktButtonColors Colors();
    // The next read resolves again.
    void Forget();

private:
    TktButtonColors FColors;
    uint64_t FColorsRevision = 0; // of the style book; 0: not read yet
    uint8_t FColorsInterface = 0; // the interface colour they were read under

    std::array<TktStyleResource, 6> FFills;
    TktStyleResource FBorder, FText, FDisabledFill, FDisabledBorder, FDisabledText, FDefaultBorder;
};
