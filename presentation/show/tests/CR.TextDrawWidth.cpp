/*
 * Builds the text in one font and style, formats it and takes the width from the bounds of the
 * laid-out items.
 */
#include "presentation/show/tests/CR.TextDrawWidth.h"

#include "richtext/builder/KT.AdvEditTextBuilder.h"
#include "richtext/format/KT.AdvEditFormatterWin.h"
#include "richtext/test/KT.PinnedFonts.h"

void UseTestFonts() {
    UsePinnedFonts();
}

float DrawnLineWidth(const std::u16string& Text, const std::u16string& FontName, float Points, bool Bold,
                     bool Italic, const std::shared_ptr<IktDPIHelper>& DPI) {
    TaeTextBuilder builder;
    builder.FontName(FontName);
    builder.Size(Points);
    Bold ? builder.BoldOn() : builder.BoldOff();
    Italic ? builder.ItalicOn() : builder.ItalicOff();
    builder.AddText(Text);
    TaeTextFormatterWin formatter(DPI);
    formatter.SetFormatMode(TaeFormatMode::fmWYSIWYG);
    // With wrapping on, a long text could break, and the bounds would give its widest line instead
    // of the whole text.
    formatter.SetWordWrap(false);
    formatter.SetIgnoreAlignment(true);
    formatter.Format(builder.TextData(), 1);
    return formatter.CalcItemsLayoutBounds().Width();
}
