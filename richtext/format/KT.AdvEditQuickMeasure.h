#pragma once
// TaeQuickMeasure: the size of a plain string in one font, laid out by its own formatter (no
// wrap, no alignment unless asked), for captions sized without a text element.
#include "richtext/builder/KT.AdvEditTextBuilder.h"
#include "richtext/format/KT.AdvEditFormatterWin.h"

class TaeQuickMeasure {
public:
    TaeQuickMeasure();

    TSizeF Measurements(const std::u16string& Text);
    float MeasureWidth(const std::u16string& Text) { return Measurements(Text).Width; }

    bool WordWrap() const { return FTextFormatter.WordWrap(); }
    void SetWordWrap(bool Value) { FTextFormatter.SetWordWrap(Value); }
    // Lays out at this helper's DPI (96 without one).
    void SetDPIHelper(PktDPIHelper Value);
    float MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(float Value) { FMaxWidth = Value; }
    const std::u16string& FontName() { return FTextBuilder.CurrentTextAttributes().GetFont(); }
    void SetFontName(const std::u16string& Value) { FTextBuilder.FontName(Value); }
    float FontSize() { return FTextBuilder.CurrentTextAttributes().GetSize(); }
    void SetFontSize(float PointSize) { FTextBuilder.Size(PointSize); }
    bool Bold() { return FTextBuilder.CurrentTextAttributes().IsBold(); }
    void SetBold(bool Value) { Value ? FTextBuilder.BoldOn() : FTextBuilder.BoldOff(); }
    bool Italic() { return FTextBuilder.CurrentTextAttributes().IsItalic(); }
    void SetItalic(bool Value) { Value ? FTextBuilder.ItalicOn() : FTextBuilder.ItalicOff(); }
    bool Underline() { return FTextBuilder.CurrentTextAttributes().IsUnderline(); }
    void SetUnderline(bool Value) { Value ? FTextBuilder.UnderlineOn() : FTextBuilder.UnderlineOff(); }

private:
    TaeTextBuilder FTextBuilder;
    TaeTextFormatterWin FTextFormatter;
    float FMaxWidth = 1.0f;
};
