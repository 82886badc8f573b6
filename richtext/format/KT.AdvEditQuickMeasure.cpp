// The quick measurer.
#include "richtext/format/KT.AdvEditQuickMeasure.h"

#include "richtext/model/KT.AdvEditDPI.h"

// Measures a string by laying it out: each call replaces the builder's text, formats it at the
// maximum width and returns the size of the items' layout bounds.
TaeQuickMeasure::TaeQuickMeasure() {
    FTextFormatter.SetFormatMode(TaeFormatMode::fmWYSIWYG);
    FTextFormatter.SetWordWrap(false);
    FTextFormatter.SetIgnoreAlignment(true);
}

void TaeQuickMeasure::SetDPIHelper(PktDPIHelper Value) {
    FTextFormatter.SetDPIHelper(Value ? std::move(Value) : std::make_shared<TktPointDPIHelper>(96));
}

TSizeF TaeQuickMeasure::Measurements(const std::u16string& Text) {
    FTextBuilder.ClearText();
    FTextBuilder.AddText(Text);
    // FMaxWidth is 1 until a caller sets it.
    FTextFormatter.Format(FTextBuilder.TextData(), FMaxWidth);
    const TRectF r = FTextFormatter.CalcItemsLayoutBounds();
    return {r.Width(), r.Height()};
}
