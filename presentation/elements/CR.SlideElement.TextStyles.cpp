// Template text styles of elements: which styles a style type uses, the resolved style sets
// cached by revision and shared by hash, and the text resource's auto-size factor.
#include "graphics/helpers/KT.DPIHelper.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/elements/CR.TextStyleTable.h"
#include "richtext/model/KT.AdvEditAttributes.Para.h"
#include "richtext/model/KT.AdvEditAttributes.Text.h"
#include "richtext/model/KT.AdvEditTextData.h"

#include <algorithm>
#include <cmath>

namespace {

using EST = TktSlideElementStyleType;

// Children of children are few; a loop of master links ends here.
constexpr int32_t MaxChildDepth = 64;

} // namespace

int32_t TktSlideElement::GetTemplateTextStyle(int32_t Index) const {
    auto from = [Index](int32_t First, int32_t Count) {
        return Index >= 0 && Index < Count ? First + Index : 0;
    };
    switch (ElementStyleType()) {
    case EST::estSong:
        return from(101, 2);
    case EST::estScripture:
        return from(201, 3);
    case EST::estPresentation:
        return from(302, 8);
    case EST::estTitle:
        return from(300, 1);
    case EST::estSubTitle:
        return from(301, 1);
    case EST::estCopyright:
        return from(103, 1);
    case EST::estFoldBackNextItem:
        return from(400, 1);
    case EST::estFoldBackClock:
        return from(401, 1);
    case EST::estFoldBackSI:
        return from(402, 1);
    case EST::estNurseryAlert:
        return from(500, 1);
    case EST::estMessageAlert:
        return from(600, 1);
    default:
        return 0;
    }
}

int32_t TktSlideElement::DefaultTextStyle() const {
    return GetTemplateTextStyle(0);
}

bool TktSlideElement::DoesTextStyleExist(int32_t TextStyle) {
    return TextStyleIndex(TextStyle) >= 0;
}

IktTextDefaultPropertySet TktSlideElement::FixTextStyles(const std::u16string& Section, int32_t TextStyle,
                                                         int64_t Revision) {
    return FixTextStylesLow(Section, TextStyle, Revision, 0);
}

IktTextDefaultPropertySet TktSlideElement::FixTextStylesLow(const std::u16string& Section, int32_t TextStyle,
                                                            int64_t Revision, int32_t Depth) {
    if (!FTextDefaultItems) {
        IktElementHost* host = Host();
        FTextDefaultItems =
            std::make_unique<TktTextDefaultItems>(host ? host->TextDefaultHashTable() : nullptr);
    }
    // A style never resolved reads revision 0 too: only a held set answers from the cache.
    if (IktTextDefaultPropertySet cached = FTextDefaultItems->GetPropSet(TextStyle);
        cached && FTextDefaultItems->GetRevision(TextStyle) == Revision)
        return cached;
    IktTextDefaultPropertySet set = TktTextDefaultItems::CreatePropSet();
    TktTextDefaultPropertySet& values = *set->GetObject();
    TktSlideElement* master = FMasterElement;
    IktElementHost* masterHost = master ? master->Host() : nullptr;
    // A master chain that loops back resolves field by field where it closes.
    if (master && master != this && masterHost && masterHost->PresentationUID() != u"GLOBAL" &&
        Depth < MaxChildDepth) {
        master->FixTextStylesLow(Section, TextStyle, Revision, Depth + 1);
        if (IktTextDefaultPropertySet inherited = master->FTextDefaultItems->GetPropSet(TextStyle))
            values.Assign(inherited->GetObject());
        values.Merge(OwnSection(Section, true), true);
    } else {
        for (const TktTextDefaultProperty& property : TextDefaultProperties) {
            const std::u16string name(property.Name);
            values.SetPropertyValue(name, property.FieldType, GetTextStylePropertyValue(Section, name));
        }
    }
    values.BuildHash();
    FTextDefaultItems->AddPropSet(set, TextStyle, Revision);
    return set;
}

void TktSlideElement::InvalidateTextStyles() {
    InvalidateTextStylesLow(0);
}

void TktSlideElement::InvalidateTextStylesLow(int32_t Depth) {
    auto* text = dynamic_cast<TktTextResource*>(HasPainters() ? ForegroundResource() : nullptr);
    if (!text || Depth >= MaxChildDepth)
        return;
    UnPrepared();
    text->InvalidateTextStyles();
    for (TktSlideElement* child : FChildElements)
        child->InvalidateTextStylesLow(Depth + 1);
}

void TktSlideElement::CheckAutoSizeFactor() {
    auto* text = dynamic_cast<TktTextResource*>(HasPainters() ? ForegroundResource() : nullptr);
    if (!text)
        return;
    TaeTextData& data = text->Text();
    if (TextAutoSize() != TktElementTextAutoSize::tasText) {
        data.ClearAutoSizeFactor();
        if (TktPropertySet* format = OwnSection(u"Text_Format", false))
            format->Remove(u"!AutoSizeFactor");
        return;
    }
    float factor = 1, baseLine = 0;
    int32_t style = 0;
    if (data.AutoSizeFactorExists(factor, baseLine, style))
        return;
    for (int32_t index = 0;; ++index) {
        style = GetTemplateTextStyle(index);
        factor = 1;
        baseLine = 0;
        data.GetFontSizeBaseLine(style, baseLine, factor);
        if (baseLine != 0 || style == 0)
            break;
    }
    data.SetAutoSizeFactor(factor, baseLine, style);
}

// ---- attributes of a template style ----

namespace {

double Number(const TktPropertySet& Set, const char16_t* Name) {
    const TVariant v = Set.GetPropertyValue(Name, TVariant());
    switch (v.VarType()) {
    case varDouble:
    case varDate:
        return v.VDouble();
    case varSingle:
        return v.VSingle();
    case varEmpty:
    case varNull:
    case varUString:
        return 0;
    case varBoolean:
        return v.VBoolean() ? 1 : 0;
    default:
        return static_cast<double>(v.VInt());
    }
}

bool IsTrue(const TktPropertySet& Set, const char16_t* Name) {
    const TVariant v = Set.GetPropertyValue(Name, TVariant());
    return v.VarType() == varBoolean && v.VBoolean();
}

// An ordinal outside the enumeration (a damaged file) reads as its first value.
template <class E>
E Ordinal(const TktPropertySet& Set, const char16_t* Name, E Last) {
    const double v = Number(Set, Name);
    return v >= 0 && v <= static_cast<double>(Last) ? static_cast<E>(static_cast<int32_t>(v)) : E{};
}

uint8_t Alpha(double Percent) {
    return static_cast<uint8_t>(std::clamp(std::nearbyint(Percent / 100 * 255), 0.0, 255.0));
}

} // namespace

bool TktSlideElement::GetTextStyleDefaults(int32_t TextStyle, std::unique_ptr<TaeTextAttributes>& TextAttrib,
                                           std::unique_ptr<TaeParagraphAttributes>& ParaAttrib,
                                           int64_t Revision) {
    TextAttrib.reset();
    ParaAttrib.reset();
    if (!DoesTextStyleExist(TextStyle))
        return false;
    auto text = std::make_unique<TaeTextAttributes>();
    auto para = std::make_unique<TaeParagraphAttributes>();
    text->ResetUpdatedFromSelection();
    para->ResetUpdatedFromSelection();
    text->SetTemplateStyle(TextStyle);
    para->SetTemplateStyle(TextStyle);
    const std::u16string section = TextStyleSectionName(TextStyle);
    if (Revision == 0)
        Revision = GetStylePropertyValue(section, u"$revision$").VInt();
    IktTextDefaultPropertySet set = FixTextStyles(section, TextStyle, Revision);
    const TktPropertySet& v = *set->GetObject();
    IktElementHost* host = Host();
    std::shared_ptr<IktDPIHelper> dpi = host ? host->DPIHelper() : nullptr;
    std::shared_ptr<TktDPIHelper> fallback;
    if (!dpi) {
        fallback = std::make_shared<TktDPIHelper>();
        dpi = fallback;
    }
    const TPointF target = host ? host->TargetSize() : TPointF{0, 0};
    const double area = std::trunc((std::trunc(target.X) + std::trunc(target.Y)) / 2);

    text->SetFont(v.GetPropertyValue(u"Font_Name", TVariant()).VarType() == varUString
                      ? v.GetPropertyValue(u"Font_Name", TVariant()).VUString()
                      : std::u16string());
    text->SetSize(static_cast<float>(dpi->PercentToPoint(Number(v, u"Font_Size"))));
    text->SetColor(static_cast<TColor>(Number(v, u"Font_Color")));
    text->SetAlpha(Alpha(Number(v, u"Font_Opacity")));
    text->SetShadow(IsTrue(v, u"Shadow_Enabled"));
    text->SetShadowColor(static_cast<TColor>(Number(v, u"Shadow_Color")));
    text->SetShadowAngle(static_cast<int32_t>(Number(v, u"Shadow_Angle")));
    text->SetShadowOffset(*dpi, std::nearbyint(area * Number(v, u"Shadow_Offset")));
    text->SetShadowRadius(*dpi, std::nearbyint(area * Number(v, u"Shadow_Blur")));
    text->SetShadowAlpha(Alpha(Number(v, u"Shadow_Opacity")));
    text->SetStroke(IsTrue(v, u"Outline_Enabled"));
    text->SetStrokeColor(static_cast<TColor>(Number(v, u"Outline_Color")));
    text->SetStrokeJoin(Ordinal(v, u"Outline_Join", TaeStrokeJoin::sjBevel));
    text->SetStrokePosition(Ordinal(v, u"Outline_Position", TaeStrokePosition::spInside));
    text->SetStrokeWidth(*dpi, area * Number(v, u"Outline_Size"));
    text->SetStrokeAlpha(Alpha(Number(v, u"Outline_Opacity")));
    text->SetBold(IsTrue(v, u"Font_Bold"));
    text->SetItalic(IsTrue(v, u"Font_Italic"));
    text->SetSuperscript(IsTrue(v, u"Font_Superscript"));
    text->SetSubscript(IsTrue(v, u"Font_Subscript"));
    text->SetUnderline(IsTrue(v, u"Font_Underline"));
    text->SetStrikeThrough(IsTrue(v, u"Font_StrikeThrough"));

    para->SetAlignment(Ordinal(v, u"Text_Alignment", TaeParagraphAlignment::aepaRight));
    para->SetListLevel(static_cast<int32_t>(Number(v, u"Indent_Level")));
    para->SetListBulletType(static_cast<TaeListBulletType>(
        static_cast<uint8_t>(std::clamp(Number(v, u"Bullet_Type"), 0.0, 0.0 + UINT8_MAX))));
    const TVariant bullet = v.GetPropertyValue(u"Bullet_Text", TVariant());
    para->SetBulletText(bullet.VarType() == varUString ? bullet.VUString() : std::u16string());
    para->SetMarginLeft(static_cast<float>(std::nearbyint(target.X * Number(v, u"Left_Margin"))));
    para->SetMarginRight(static_cast<float>(std::nearbyint(target.X * Number(v, u"Right_Margin"))));
    para->SetMarginTop(static_cast<float>(std::nearbyint(target.Y * Number(v, u"Top_Margin"))));
    para->SetMarginBottom(static_cast<float>(std::nearbyint(target.Y * Number(v, u"Bottom_Margin"))));
    TextAttrib = std::move(text);
    ParaAttrib = std::move(para);
    return true;
}

bool TktSlideElement::UpdateTextStyleDefaults(int32_t TextStyle, bool CheckRev) {
    auto* resource = dynamic_cast<TktTextResource*>(HasPainters() ? ForegroundResource() : nullptr);
    if (!resource)
        return false;
    if (FTextStyleRevisions.size() != TextStyleCount)
        FTextStyleRevisions.assign(TextStyleCount, 0);
    std::vector<int32_t> styles;
    for (int32_t i = 0; i < TextStyleCount; ++i)
        if (TextStyle == -1 || TextStyle == TextStyleAt(i))
            styles.push_back(TextStyleAt(i));
    std::unique_ptr<TktInt32List> known = resource->Text().GetAttributesDefaultTemplateList();
    IktElementHost* host = Host();
    std::shared_ptr<IktDPIHelper> dpi = host ? host->DPIHelper() : nullptr;
    const int32_t height = dpi ? dpi->GetOutputSize().Height() : 0;
    bool pushed = false;
    for (int32_t style : styles) {
        if (!known || known->IndexOf(static_cast<uint32_t>(style)) < 0)
            continue;
        const size_t index = static_cast<size_t>(TextStyleIndex(style));
        const int64_t rev = GetStylePropertyValue(TextStyleSectionName(style), u"$revision$").VInt();
        if (CheckRev && height == FLastDPIHeight && FTextStyleRevisions[index] == rev)
            continue;
        FLastDPIHeight = height;
        std::unique_ptr<TaeTextAttributes> text;
        std::unique_ptr<TaeParagraphAttributes> para;
        if (!GetTextStyleDefaults(style, text, para, rev))
            continue;
        resource->Text().SetDefaultTextAttributes(*text, style, nullptr);
        resource->Text().SetDefaultParaAttributes(*para, style, nullptr);
        FTextStyleRevisions[index] = rev;
        pushed = true;
    }
    return pushed;
}

void TktSlideElement::InvalidateAutoSize(bool ForcePrepare, bool Siblings) {
    auto sizes = [](const TktSlideElement& E) {
        return E.HasPainters() && E.HasText() && E.TextAutoSize() == TktElementTextAutoSize::tasText &&
               E.NormalizeText();
    };
    if (!FOwner || !sizes(*this))
        return;
    IktElementHost* host = Host();
    if (!Siblings)
        InvalidateAutoSizeRevision();
    else if (host && host->MasterSlideElements())
        for (TktSlideElementList* slide : host->SiblingSlideElements()) {
            TktSlideElement* sibling = slide ? slide->FindByUID(Fuid) : nullptr;
            if (sibling && sibling != this && sizes(*sibling) && !sibling->Hidden())
                sibling->InvalidateAutoSizeRevision();
        }
    if (ForcePrepare) {
        UnPrepared();
        if (host)
            host->ForcePrepare();
    }
}
