// The quick measurer.
#include "richtext/format/KT.AdvEditQuickMeasure.h"

TaeQuickMeasure::TaeQuickMeasure() {
    FTextFormatter.SetFormatMode(TaeFormatMode::fmWYSIWYG);
    FTextFormatter.SetWordWrap(false);
    FTextFormatter.SetIgnoreAlignment(true);
}

TSizeF TaeQuickMeasure::Measurements(const std::u16string& Text) {
    FTextBuilder.ClearText();
    FTextBuilder.AddText(Text);
    FTextFormatter.Format(FTextBuilder.TextData(), FMaxWidth);
    const TRectF r = FTextFormatter.CalcItemsLayoutBounds();
    return {r.Width(), r.Height()};
}
