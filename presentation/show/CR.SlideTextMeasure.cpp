#include "presentation/show/CR.SlideTextMeasure.h"

#include "richtext/format/KT.AdvEditQuickMeasure.h"

#include <algorithm>

TktSlideTextMeasure::TktSlideTextMeasure() = default;

TktSlideTextMeasure::~TktSlideTextMeasure() = default;

TPointF TktSlideTextMeasure::Measure(const std::u16string& Text, const std::u16string& FontName, float SizePt,
                                     bool Bold, bool Italic, bool Underline,
                                     const std::shared_ptr<IktDPIHelper>& DPI) {
    // Larger than any output shows; beyond it the formatter's whole points would overflow.
    constexpr float MaxPointSize = 16384;
    if (Text.empty() || !(SizePt > 0))
        return {0, 0};
    // The formatter turns points into pixels at the helper's DPI: at another DPI than 96 the size
    // is rescaled to the same pixel height, the one the text is drawn with.
    const int32_t pixelsPerInch = DPI && DPI->GetDPI() > 0 ? DPI->GetDPI() : 96;
    const float points = std::min(static_cast<float>(SizePt * 96.0 / pixelsPerInch), MaxPointSize);
    std::lock_guard guard(FLock);
    if (!FQuickMeasure)
        FQuickMeasure = std::make_unique<TaeQuickMeasure>();
    FQuickMeasure->SetDPIHelper(DPI);
    FQuickMeasure->SetFontName(FontName);
    FQuickMeasure->SetFontSize(points);
    FQuickMeasure->SetBold(Bold);
    FQuickMeasure->SetItalic(Italic);
    FQuickMeasure->SetUnderline(Underline);
    const TSizeF size = FQuickMeasure->Measurements(Text);
    return {size.Width, size.Height};
}
