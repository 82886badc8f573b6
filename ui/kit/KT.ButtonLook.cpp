/*
 * Turns a button's style colours and state into what a paint needs, and splits a caption into
 * shown text and accelerator. A style object resolves colours by name under a prefix and caches
 * them, and the pure look function then picks among them, so a paint calls Colors first and hands
 * the result to ButtonLook.
 */
#include "ui/kit/KT.ButtonLook.h"

#include "base/ui/KT.InterfaceColorType.h"

TktButtonLook ButtonLook(const TktButtonColors& Colors, const TktButtonLookInput& In) {
    TktButtonLook look;
    look.Arrow = In.DropDown;
    // Returns before State and Default are looked at, so a disabled default button keeps
    // BorderWidth 1 and the disabled border.
    if (!In.Enabled) {
        look.Fill = Colors.DisabledFill;
        look.Border = Colors.DisabledBorder;
        look.Text = Colors.DisabledText;
        return look;
    }
    look.Fill = Colors.Fill[static_cast<size_t>(In.State)];
    look.Text = Colors.Text;
    look.Border = In.Default ? Colors.DefaultBorder : Colors.Border;
    look.BorderWidth = In.Default ? 2 : 1;
    return look;
}

TktCaptionText CaptionText(std::u16string_view Caption) {
    TktCaptionText caption;
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] != u'&') {
            caption.Text += Caption[i];
            continue;
        }
        if (++i == Caption.size())
            break; // a lone "&" at the end marks nothing
        // "S&ave && E&xit" becomes "Save & Exit" with Accelerator 1: the doubled mark adds only a
        // character, and the later x finds the index already set.
        if (Caption[i] != u'&' && caption.Accelerator < 0)
            caption.Accelerator = static_cast<int32_t>(caption.Text.size());
        caption.Text += Caption[i];
    }
    return caption;
}

void TktButtonStyle::SetPrefix(const std::u16string& Prefix) {
    // The cache is keyed by revision and interface colour, not by prefix, so without this Colors
    // would go on returning the old prefix's values.
    Forget();
    for (size_t i = 0; i < FFills.size(); ++i) {
        FFills[i].SetStyleLookup(Prefix + u".fill.clr");
        FFills[i].SetStyleState(StyleStateNames[i]);
    }
    FBorder.SetStyleLookup(Prefix + u".border.clr");
    FText.SetStyleLookup(Prefix + u".text.clr");
    FDisabledFill.SetStyleLookup(Prefix + u".disabled.fill.clr");
    FDisabledBorder.SetStyleLookup(Prefix + u".disabled.border.clr");
    FDisabledText.SetStyleLookup(Prefix + u".disabled.text.clr");
    FDefaultBorder.SetStyleLookup(Prefix + u".default.border.clr");
}

TktButtonColors TktButtonStyle::Colors() {
    const uint64_t revision = ApplicationStyleBook().Revision();
    const auto interface = static_cast<uint8_t>(GetInterfaceColor());
    if (revision == FColorsRevision && interface == FColorsInterface)
        return FColors;
    FColorsRevision = revision;
    FColorsInterface = interface;
    TktButtonColors& colors = FColors;
    for (size_t i = 0; i < FFills.size(); ++i)
        colors.Fill[i] = FFills[i].Color();
    colors.Border = FBorder.Color();
    colors.Text = FText.Color();
    colors.DisabledFill = FDisabledFill.Color();
    colors.DisabledBorder = FDisabledBorder.Color();
    colors.DisabledText = FDisabledText.Color();
    colors.DefaultBorder = FDefaultBorder.Color();
    return colors;
}

void TktButtonStyle::Forget() {
    // 0 stands for "not read", so the next Colors call sees a mismatch with any nonzero revision
    // and resolves every name again.
    FColorsRevision = 0;
}
