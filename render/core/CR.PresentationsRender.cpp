#include "render/core/CR.PresentationsRender.h"

#include "base/formats/KT.IniText.h"
#include "richtext/model/KT.AdvEditTextData.h"

namespace {

std::atomic<TktPresentationClipboardAccess*> ClipboardInstance{nullptr};

bool AsBoolean(const TVariant& V) {
    return V.VarType() == varBoolean ? V.VBoolean() : (!V.IsEmpty() && !V.IsNull() && V.VInt() != 0);
}

std::u16string PlainParagraphText(std::u16string_view Raw) {
    std::u16string text;
    for (char16_t c : Raw) {
        if (c == 0x2028 || c == 0x2029)
            text += u"\r\n";
        else if (c != u'\t' && (c < u' ' || c == 0x00A0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A)))
            text += u' ';
        else
            text += c;
    }
    return std::u16string(KTIniText::Trim(text));
}

} // namespace

std::shared_ptr<TktPropertySet> TktTextDefaultHashTable::Share(uint32_t Hash, std::shared_ptr<TktPropertySet> Set) {
    auto [slot, added] = FSets.try_emplace(Hash, std::move(Set));
    return slot->second;
}

TktPresentationClipboardAccess* TktPresentationClipboardAccess::Instance() noexcept {
    return ClipboardInstance.load();
}

void TktPresentationClipboardAccess::SetInstance(TktPresentationClipboardAccess* Value) noexcept {
    ClipboardInstance.store(Value);
}

TcrPresentationLookOptions TcrPresentationLook::GetOptions(const TGlobalReader& ReadGlobal,
                                                         const std::u16string& Prefix) {
    const std::u16string section = Prefix + u"_Output_Monitor";
    return {AsBoolean(ReadGlobal(u"C", section, u"Show_Background")),
            AsBoolean(ReadGlobal(u"C", section, u"Show_Foreground"))};
}

std::shared_ptr<IktUndoActionPropSet> NewSlideUndoAction(const TGUID& OwnerID, std::u16string_view Caption) {
    auto action = NewUndoActionPropSet(OwnerID, Caption);
    action->GetPropSet()->SetPropertyValue(u"ActionFromSlide", TktFieldType::Boolean, true);
    return action;
}

bool IsSlideAction(const std::shared_ptr<IktUndoAction>& Action) {
    auto action = std::dynamic_pointer_cast<IktUndoActionPropSet>(Action);
    if (!action)
        return false;
    const TVariant mark = action->GetPropSet()->GetPropertyValue(u"ActionFromSlide", TVariant(false));
    return mark.VarType() == varBoolean && mark.VBoolean();
}

std::u16string SlideTextOfStyle(const TaeTextData& Text, int32_t TextStyle, bool Others) {
    std::u16string result;
    for (int32_t i = 0; i < Text.ParagraphCount(); ++i) {
        const TaeRawParagraph& paragraph = Text.Paragraph(i);
        const bool ofStyle = TextStyle == -1 || paragraph.ParagraphAttributes().GetTemplateStyle() == TextStyle;
        if (ofStyle == Others)
            continue;
        if (!result.empty())
            result += u"\r\n";
        result += PlainParagraphText(paragraph.Text());
    }
    return std::u16string(KTIniText::Trim(result));
}
