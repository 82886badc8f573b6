#include "richtext/measure/KT.MeasureText.h"

#include <algorithm>

float TktMeasureText::GetScaledFactor(float) {
    return 1.0f;
}

void TktMeasureText::SetFontName(const std::u16string& Value) {
    if (Value != FFontName) {
        FFontName = Value;
        FNeedsUpdate = true;
    }
}

void TktMeasureText::SetFontSize(float Value) {
    if (Value != FFontSize) {
        FFontSize = Value;
        FNeedsUpdate = true;
    }
}

void TktMeasureText::SetFontStyle(TktMeasureFontStyles Value) {
    if (Value != FFontStyle) {
        FFontStyle = Value;
        FNeedsUpdate = true;
    }
}

void TktMeasureText::SetScale(float Value) {
    if (Value != FScale) {
        FScale = Value;
        FNeedsUpdate = true;
    }
}

void TktMeasureText::ApplySettings() {
    if (!FNeedsUpdate)
        return;
    FScaledFactor = GetScaledFactor(FScale);
    FTextLayout.SetFontName(FFontName);
    FTextLayout.SetFontSize(FFontSize * FScaledFactor);
    FTextLayout.SetBold(FFontStyle.Contains(TktMeasureFontStyle::Bold));
    FTextLayout.SetItalic(FFontStyle.Contains(TktMeasureFontStyle::Italic));
    FTextLayout.SetUnderline(FFontStyle.Contains(TktMeasureFontStyle::Underline));
    FNeedsUpdate = false;
}

float TktMeasureText::TextWidth(std::u16string_view Text) {
    ApplySettings();
    return FTextLayout.MeasureWidth(std::u16string(Text)) / FScaledFactor;
}

std::u16string TktMeasureText::WordWrapText(std::u16string_view Text, float Width) {
    return WrapTextToWidth(
        Text, [this](std::u16string_view Piece) { return TextWidth(Piece); }, Width);
}

TktTextLines MeasureTextLines(std::u16string_view Text, TktMeasureText& Measure) {
    TktTextLines lines;
    if (Text.empty())
        return lines;
    size_t start = 0;
    while (true) {
        size_t end = start;
        while (end < Text.size() && Text[end] != u'\r' && Text[end] != u'\n')
            ++end;
        ++lines.Count;
        lines.Width = std::max(lines.Width, Measure.TextWidth(Text.substr(start, end - start)));
        if (end >= Text.size())
            break;
        end += Text[end] == u'\r' && end + 1 < Text.size() && Text[end + 1] == u'\n' ? 2 : 1;
        if (end >= Text.size())
            break;
        start = end;
    }
    return lines;
}

namespace {

class TWordWrapBuilder final : public IWordWrapBuilder {
public:
    float ScaleFactor(float Scale) override { return TktMeasureText::GetScaledFactor(Scale); }
    std::shared_ptr<IWordWrapBatch> NewBatch(std::u16string_view FontName, double FontSize,
                                             float Scale) override {
        auto measure = std::make_shared<TktMeasureText>();
        measure->SetFontName(std::u16string(FontName));
        measure->SetFontSize(static_cast<float>(FontSize));
        measure->SetScale(Scale);
        // The batch owns the measuring object through its function.
        return NewWordWrapBatch([measure](std::u16string_view Text) { return measure->TextWidth(Text); });
    }
};

} // namespace

std::shared_ptr<IWordWrapBuilder> NewWordWrapBuilder() {
    return std::make_shared<TWordWrapBuilder>();
}
