#pragma once
// TaeTextBuilder: builds a text document from code. Callers set current character and paragraph
// attributes, then append text, tags and new paragraphs, which take the current attributes.
// Every setter has a reset back to the builder's defaults. Paragraph setters also change the
// last paragraph written; character setters change only what is added next.
#include "richtext/model/KT.AdvEditTextData.h"

#include <memory>
#include <string>

class TaeTextBuilder {
public:
    explicit TaeTextBuilder(const TaeTextAttributes* DefaultTextAttributes = nullptr,
                            const TaeParagraphAttributes* DefaultParagraphAttributes = nullptr);

    // The document, given one empty paragraph with the current attributes when it has none.
    TaeTextData& TextData();
    std::u16string RTF();
    void SetRTF(std::u16string_view Value);
    std::u16string Text() const { return FTextData->TextPlain(); }
    TaeTextAttributes& CurrentTextAttributes() { return *FCurrentTextAttributes; }

    void Clear();
    void ClearText() { FTextData->Clear(); }
    void ResetTextAttributes();
    void ResetParagraphAttributes();
    void ResetAllAttributes();

    void AddText(std::u16string_view Text);
    void AddNewLine(std::u16string_view Text);
    void NewLine();
    void AddTag(std::u16string_view TagCaption, std::u16string_view TagGUID);

    // ---- paragraph attributes
    void Alignment(TaeParagraphAlignment Value);
    void AlignmentReset();
    void ParaHiddenWYSIWYG(bool Hidden);
    void ParaHiddenWYSIWYGReset();
    void ParaMarginLeft(float Value);
    void ParaMarginTop(float Value);
    void ParaMarginRight(float Value);
    void ParaMarginBottom(float Value);
    void ParaMarginLeftReset();
    void ParaMarginTopReset();
    void ParaMarginRightReset();
    void ParaMarginBottomReset();
    void ParaMargins(const TRectF& Rect);
    void ParaMarginsReset();
    void ListLevel(int32_t Value);
    void ListLevelReset();
    void ListLevelInc();
    void ListLevelDec();
    void ListBulletType(TaeListBulletType Value);
    void ListBulletTypeReset();
    void ListBulletText(std::u16string_view Value);
    void ListBulletTextReset();
    void ListBulletTextIndent(int32_t Value);
    void ListBulletTextIndentReset();
    void TemplateStyleNo(int32_t TemplateStyleNo);

    // ---- character attributes
    void FontName(std::u16string_view Name) { FCurrentTextAttributes->SetFont(Name); }
    void FontNameReset() { FCurrentTextAttributes->SetFontDefault(); }
    void Size(float PointSize) { FCurrentTextAttributes->SetSize(PointSize); }
    void SizeReset() { FCurrentTextAttributes->SetSizeDefault(); }
    void Color(TColor Value) { FCurrentTextAttributes->SetColor(Value); }
    void ColorReset() { FCurrentTextAttributes->SetColorDefault(); }
    void BackgroundColor(TColor Value) { FCurrentTextAttributes->SetBGColor(Value); }
    void BackgroundColorReset() { FCurrentTextAttributes->SetBGColorDefault(); }
    void Alpha(uint8_t Value) { FCurrentTextAttributes->SetAlpha(Value); }
    void AlphaReset() { FCurrentTextAttributes->SetAlphaDefault(); }
    void BoldOn() { FCurrentTextAttributes->SetBoldOn(); }
    void BoldOff() { FCurrentTextAttributes->SetBoldOff(); }
    void BoldReset() { FCurrentTextAttributes->SetBoldDefault(); }
    void ItalicOn() { FCurrentTextAttributes->SetItalicOn(); }
    void ItalicOff() { FCurrentTextAttributes->SetItalicOff(); }
    void ItalicReset() { FCurrentTextAttributes->SetItalicDefault(); }
    void StrikeThroughOn() { FCurrentTextAttributes->SetStrikeThroughOn(); }
    void StrikeThroughOff() { FCurrentTextAttributes->SetStrikeThroughOff(); }
    void StrikeThroughReset() { FCurrentTextAttributes->SetStrikeThroughDefault(); }
    void UnderlineOn() { FCurrentTextAttributes->SetUnderlineOn(); }
    void UnderlineOff() { FCurrentTextAttributes->SetUnderlineOff(); }
    void UnderlineReset() { FCurrentTextAttributes->SetUnderlineDefault(); }
    void SuperscriptOn() { FCurrentTextAttributes->SetSuperscriptOn(); }
    void SuperscriptOff() { FCurrentTextAttributes->SetSuperscriptOff(); }
    void SuperscriptReset() { FCurrentTextAttributes->SetSuperscriptDefault(); }
    void SubscriptOn() { FCurrentTextAttributes->SetSubscriptOn(); }
    void SubscriptOff() { FCurrentTextAttributes->SetSubscriptOff(); }
    void SubscriptReset() { FCurrentTextAttributes->SetSubscriptDefault(); }
    void StrokeOn() { FCurrentTextAttributes->SetStrokeOn(); }
    void StrokeOff() { FCurrentTextAttributes->SetStrokeOff(); }
    void StrokeOnReset() { FCurrentTextAttributes->SetStrokeOnDefault(); }
    void StrokeColor(TColor Value) { FCurrentTextAttributes->SetStrokeColor(Value); }
    void StrokeColorReset() { FCurrentTextAttributes->SetStrokeColorDefault(); }
    void StrokeAlpha(uint8_t Value) { FCurrentTextAttributes->SetStrokeAlpha(Value); }
    void StrokeAlphaReset() { FCurrentTextAttributes->SetStrokeAlphaDefault(); }
    void StrokeWidth(const IktDPIHelper& DPIHelper, double Width) {
        FCurrentTextAttributes->SetStrokeWidth(DPIHelper, Width);
    }
    void StrokeWidthReset() { FCurrentTextAttributes->SetStrokeWidthDefault(); }
    void StrokeJoin(TaeStrokeJoin Value) { FCurrentTextAttributes->SetStrokeJoin(Value); }
    void StrokeJoinReset() { FCurrentTextAttributes->SetStrokeJoinDefault(); }
    void StrokePosition(TaeStrokePosition Value) { FCurrentTextAttributes->SetStrokePosition(Value); }
    void StrokePositionReset() { FCurrentTextAttributes->SetStrokePositionDefault(); }
    void StrokeProperties(const IktDPIHelper& DPIHelper, bool On, TColor Color, uint8_t Alpha, double Width,
                          TaeStrokeJoin Join, TaeStrokePosition Position);
    void StrokePropertiesReset();
    void ShadowOn() { FCurrentTextAttributes->SetShadowOn(); }
    void ShadowOff() { FCurrentTextAttributes->SetShadowOff(); }
    void ShadowOnReset() { FCurrentTextAttributes->SetShadowOnDefault(); }
    void ShadowColor(TColor Value) { FCurrentTextAttributes->SetShadowColor(Value); }
    void ShadowColorReset() { FCurrentTextAttributes->SetShadowColorDefault(); }
    void ShadowAlpha(uint8_t Value) { FCurrentTextAttributes->SetShadowAlpha(Value); }
    void ShadowAlphaReset() { FCurrentTextAttributes->SetShadowAlphaDefault(); }
    void ShadowAngle(int32_t Degrees) { FCurrentTextAttributes->SetShadowAngle(Degrees); }
    void ShadowAngleReset() { FCurrentTextAttributes->SetShadowAngleDefault(); }
    void ShadowRadius(const IktDPIHelper& DPIHelper, uint8_t Radius) {
        FCurrentTextAttributes->SetShadowRadius(DPIHelper, Radius);
    }
    void ShadowRadiusReset() { FCurrentTextAttributes->SetShadowRadiusDefault(); }
    void ShadowOffset(const IktDPIHelper& DPIHelper, int32_t Offset) {
        FCurrentTextAttributes->SetShadowOffset(DPIHelper, Offset);
    }
    void ShadowOffsetReset() { FCurrentTextAttributes->SetShadowOffsetDefault(); }
    void ShadowProperties(const IktDPIHelper& DPIHelper, bool On, TColor Color, uint8_t Alpha, uint8_t Radius,
                          int32_t Angle, int32_t Offset);
    void ShadowPropertiesReset();

private:
    void EnsureParagraph();
    TaeRawParagraph* LastParagraph();
    template <class F>
    void Para(F Apply) {
        Apply(*FCurrentParagraphAttributes);
        if (TaeRawParagraph* last = LastParagraph())
            Apply(last->ParagraphAttributes());
    }

    std::unique_ptr<TaeTextData> FTextData;
    std::unique_ptr<TaeTextAttributes> FDefaultTextAttributes;
    std::unique_ptr<TaeParagraphAttributes> FDefaultParagraphAttributes;
    std::unique_ptr<TaeTextAttributes> FCurrentTextAttributes;
    std::unique_ptr<TaeParagraphAttributes> FCurrentParagraphAttributes;
};
