#pragma once
// The width of plain text in one font through the project's formatter, plain-text wrapping with it,
// and the word-wrap builder that measures bible verses this way.
#include "data/scripture/CR.WordWrap.h"
#include "richtext/format/KT.AdvEditQuickMeasure.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class TktMeasureFontStyle : uint8_t { Bold, Italic, Underline };
KT_ENUM_INFO("KT.MeasureText", TktMeasureFontStyle, Bold, Italic, Underline)
using TktMeasureFontStyles = TFlags<TktMeasureFontStyle>;

class TktMeasureText {
public:
    TktMeasureText() = default;

    // Our layout works at the real size for every scale, so the factor is always 1.
    static float GetScaledFactor(float Scale);

    const std::u16string& FontName() const { return FFontName; }
    void SetFontName(const std::u16string& Value);
    float FontSize() const { return FFontSize; }
    void SetFontSize(float Value);
    TktMeasureFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(TktMeasureFontStyles Value);
    float Scale() const { return FScale; }
    void SetScale(float Value);
    // Font settings changed since the layout was last set up.
    bool NeedsUpdate() const { return FNeedsUpdate; }

    float TextWidth(std::u16string_view Text);
    std::u16string WordWrapText(std::u16string_view Text, float Width);

private:
    void ApplySettings();

    bool FNeedsUpdate = true;
    std::u16string FFontName = u"DejaVu Sans";
    float FFontSize = 12;
    TktMeasureFontStyles FFontStyle;
    float FScale = 1;
    float FScaledFactor = 1;
    TaeQuickMeasure FTextLayout;
};

struct TktTextLines {
    int32_t Count = 0;
    float Width = 0; // the widest line
};
// The lines of Text (split at CR, LF or CR LF) and the widest of them.
TktTextLines MeasureTextLines(std::u16string_view Text, TktMeasureText& Measure);

std::shared_ptr<IWordWrapBuilder> NewWordWrapBuilder();
