// The text builder.
#include "richtext/builder/KT.AdvEditTextBuilder.h"

#include "richtext/rtf/KT.AdvEditRTF.h"

TaeTextBuilder::TaeTextBuilder(const TaeTextAttributes* DefaultTextAttributes,
                               const TaeParagraphAttributes* DefaultParagraphAttributes)
    : FTextData(std::make_unique<TaeTextData>()),
      FDefaultTextAttributes(std::make_unique<TaeTextAttributes>(DefaultTextAttributes)),
      FDefaultParagraphAttributes(std::make_unique<TaeParagraphAttributes>()) {
    if (DefaultParagraphAttributes) {
        FDefaultParagraphAttributes->AssignAsDefaults(*DefaultParagraphAttributes);
        FDefaultParagraphAttributes->SetAllDefaults(false, false);
    }
    ResetAllAttributes();
}

TaeTextData& TaeTextBuilder::TextData() {
    EnsureParagraph();
    return *FTextData;
}

std::u16string TaeTextBuilder::RTF() {
    return TaeRTFParser().TextDataToRTF(*FTextData);
}

void TaeTextBuilder::SetRTF(std::u16string_view Value) {
    SetTextDataRTF(*FTextData, Value);
}

void TaeTextBuilder::Clear() {
    ResetAllAttributes();
    FTextData->Clear();
}

void TaeTextBuilder::ResetTextAttributes() {
    FCurrentTextAttributes = FDefaultTextAttributes->Clone();
}

void TaeTextBuilder::ResetParagraphAttributes() {
    FCurrentParagraphAttributes = std::make_unique<TaeParagraphAttributes>();
    FCurrentParagraphAttributes->Assign(*FDefaultParagraphAttributes);
}

void TaeTextBuilder::ResetAllAttributes() {
    ResetTextAttributes();
    ResetParagraphAttributes();
}

TaeRawParagraph* TaeTextBuilder::LastParagraph() {
    const int32_t count = FTextData->ParagraphCount();
    return count > 0 ? &FTextData->Paragraph(count - 1) : nullptr;
}

void TaeTextBuilder::EnsureParagraph() {
    if (FTextData->ParagraphCount() == 0)
        NewLine();
}

void TaeTextBuilder::AddText(std::u16string_view Text) {
    EnsureParagraph();
    FTextData->AppendText(Text, FCurrentTextAttributes.get());
}

void TaeTextBuilder::AddNewLine(std::u16string_view Text) {
    NewLine();
    FTextData->AppendText(Text, FCurrentTextAttributes.get());
}

void TaeTextBuilder::NewLine() {
    FTextData->NewParagraph(FTextData->ParagraphCount(), TaeNewParagraphUseAttribute::paNew,
                            FCurrentParagraphAttributes.get(), FCurrentTextAttributes.get());
}

void TaeTextBuilder::AddTag(std::u16string_view TagCaption, std::u16string_view TagGUID) {
    EnsureParagraph();
    FTextData->AppendImmutable(TaeTextRunImmutableType::itTagText, TagCaption, TagGUID,
                               FCurrentTextAttributes.get());
}

// ---- paragraph attributes -----------------------------------------------------------------------------

void TaeTextBuilder::Alignment(TaeParagraphAlignment Value) {
    Para([&](TaeParagraphAttributes& P) { P.SetAlignment(Value); });
}
void TaeTextBuilder::AlignmentReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetAlignmentDefault(); });
}
void TaeTextBuilder::ParaHiddenWYSIWYG(bool Hidden) {
    Para([&](TaeParagraphAttributes& P) { P.SetHiddenWYSIWYG(Hidden); });
}
void TaeTextBuilder::ParaHiddenWYSIWYGReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetHiddenWYSIWYGDefault(); });
}
void TaeTextBuilder::ParaMarginLeft(float Value) {
    Para([&](TaeParagraphAttributes& P) { P.SetMarginLeft(Value); });
}
void TaeTextBuilder::ParaMarginTop(float Value) {
    Para([&](TaeParagraphAttributes& P) { P.SetMarginTop(Value); });
}
void TaeTextBuilder::ParaMarginRight(float Value) {
    Para([&](TaeParagraphAttributes& P) { P.SetMarginRight(Value); });
}
void TaeTextBuilder::ParaMarginBottom(float Value) {
    Para([&](TaeParagraphAttributes& P) { P.SetMarginBottom(Value); });
}
void TaeTextBuilder::ParaMarginLeftReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetMarginLeftDefault(); });
}
void TaeTextBuilder::ParaMarginTopReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetMarginTopDefault(); });
}
void TaeTextBuilder::ParaMarginRightReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetMarginRightDefault(); });
}
void TaeTextBuilder::ParaMarginBottomReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetMarginBottomDefault(); });
}
void TaeTextBuilder::ParaMargins(const TRectF& Rect) {
    Para([&](TaeParagraphAttributes& P) { P.SetMargins(Rect); });
}
void TaeTextBuilder::ParaMarginsReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetMarginsDefault(); });
}
void TaeTextBuilder::ListLevel(int32_t Value) {
    Para([&](TaeParagraphAttributes& P) { P.SetListLevel(Value); });
}
void TaeTextBuilder::ListLevelReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetListLevelDefault(); });
}
void TaeTextBuilder::ListLevelInc() {
    Para([&](TaeParagraphAttributes& P) { P.SetListLevel(P.GetListLevel() + 1); });
}
void TaeTextBuilder::ListLevelDec() {
    if (FCurrentParagraphAttributes->GetListLevel() < 1)
        return;
    Para([&](TaeParagraphAttributes& P) { P.SetListLevel(P.GetListLevel() - 1); });
}
void TaeTextBuilder::ListBulletType(TaeListBulletType Value) {
    Para([&](TaeParagraphAttributes& P) { P.SetListBulletType(Value); });
}
void TaeTextBuilder::ListBulletTypeReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetListBulletTypeDefault(); });
}
void TaeTextBuilder::ListBulletText(std::u16string_view Value) {
    Para([&](TaeParagraphAttributes& P) { P.SetBulletText(Value); });
}
void TaeTextBuilder::ListBulletTextReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetBulletTextDefault(); });
}
void TaeTextBuilder::ListBulletTextIndent(int32_t Value) {
    Para([&](TaeParagraphAttributes& P) { P.SetBulletTextIndent(Value); });
}
void TaeTextBuilder::ListBulletTextIndentReset() {
    Para([&](TaeParagraphAttributes& P) { P.SetBulletTextIndentDefault(); });
}
void TaeTextBuilder::TemplateStyleNo(int32_t TemplateStyleNo) {
    Para([&](TaeParagraphAttributes& P) { P.SetTemplateStyle(TemplateStyleNo); });
    FCurrentTextAttributes->SetTemplateStyle(TemplateStyleNo);
}

// ---- grouped character attributes ---------------------------------------------------------------------

void TaeTextBuilder::StrokeProperties(const IktDPIHelper& DPIHelper, bool On, TColor Color, uint8_t Alpha,
                                      double Width, TaeStrokeJoin Join, TaeStrokePosition Position) {
    On ? StrokeOn() : StrokeOff();
    StrokeColor(Color);
    StrokeAlpha(Alpha);
    StrokeWidth(DPIHelper, Width);
    StrokeJoin(Join);
    StrokePosition(Position);
}

void TaeTextBuilder::StrokePropertiesReset() {
    StrokeOnReset();
    StrokeColorReset();
    StrokeAlphaReset();
    StrokeWidthReset();
    StrokeJoinReset();
    StrokePositionReset();
}

void TaeTextBuilder::ShadowProperties(const IktDPIHelper& DPIHelper, bool On, TColor Color, uint8_t Alpha,
                                      uint8_t Radius, int32_t Angle, int32_t Offset) {
    On ? ShadowOn() : ShadowOff();
    ShadowColor(Color);
    ShadowAlpha(Alpha);
    ShadowRadius(DPIHelper, Radius);
    ShadowAngle(Angle);
    ShadowOffset(DPIHelper, Offset);
}

void TaeTextBuilder::ShadowPropertiesReset() {
    ShadowOnReset();
    ShadowColorReset();
    ShadowAlphaReset();
    ShadowRadiusReset();
    ShadowAngleReset();
    ShadowOffsetReset();
}
