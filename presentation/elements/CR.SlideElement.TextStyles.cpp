// Template text styles of elements: which styles a style type uses, the resolved style sets
// cached by revision and shared by hash, and the text resource's auto-size factor.
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElements.h"
#include "presentation/elements/CR.TextStyleTable.h"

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
    if (master && master != this && masterHost && masterHost->PresentationUID() != u"GLOBAL") {
        master->FixTextStyles(Section, TextStyle, Revision);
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
