#include "base/core/KT.Format.h"
#include "base/core/KT.GUID.h"
#include "base/core/KT.Str.h"
#include "base/core/KT.StringUtils.h"
#include "base/formats/KT.IniText.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/system/KT.Utils.h"
#include "presentation/elements/CR.ThemeElements.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideList.h"

#include <optional>

namespace {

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

std::u16string WholeText(TktTextResource* Resource) {
    if (!Resource)
        return {};
    Resource->Lock();
    TScopeExit unlock([Resource] { Resource->UnLock(); });
    return GetParagraphsText(Resource->Text(), -1, false);
}

} // namespace

std::u16string GetParagraphsText(const TaeTextData& Text, int32_t TemplateStyle, bool Exclude) {
    std::u16string result;
    for (int32_t i = 0; i < Text.ParagraphCount(); ++i) {
        const TaeRawParagraph& paragraph = Text.Paragraph(i);
        const bool ofStyle = paragraph.ParagraphAttributes().GetTemplateStyle() == TemplateStyle;
        if (TemplateStyle != -1 && ofStyle == Exclude)
            continue;
        if (!result.empty())
            result += u"\r\n";
        result += PlainParagraphText(paragraph.Text());
    }
    return std::u16string(KTIniText::Trim(result));
}

TktSlideElement* TktSlide::GetValidTextElement(const std::u16string& ElementUID, bool CheckHidden) const {
    TktSlideElement* element = FElementList->FindByUID(ElementUID);
    if (!element || !element->HasText() || (CheckHidden && element->Hidden()))
        return nullptr;
    return element;
}

TktTextResource* TktSlide::GetTextResource(const std::u16string& UID) const {
    TktSlideElement* element = FElementList->FindByUID(UID);
    return element && element->HasText() ? static_cast<TktTextResource*>(element->ForegroundResource())
                                         : nullptr;
}

TktSlideElement* TktSlide::GetMainTextElement(bool CheckHidden) {
    CheckMediaTitle();
    TktPresentation* presentation = Presentation();
    const TPresentationKind kind = presentation ? presentation->PresentationType() : TPresentationKind::None;
    if (kind == TPresentationKind::Song)
        if (TktSlideElement* song = GetValidTextElement(u"CONTENT_SONG", CheckHidden))
            return song;
    const bool scriptureLike = kind == TPresentationKind::Song || kind == TPresentationKind::Scripture ||
                               (FMasterSlide && FMasterSlide->UID() == u"SCRIPTURE");
    if (!scriptureLike) {
        const char16_t* uids[] = {u"TITLE", u"SUBTITLE", u"CONTENT_PRESENTATION", u"CONTENT_SONG",
                                  u"CONTENT_SCRIPTURE"};
        for (bool hidden : {CheckHidden, false}) {
            for (bool wantText : {true, false})
                for (const char16_t* uid : uids)
                    if (TktSlideElement* element = GetValidTextElement(uid, hidden))
                        if (!wantText || !WholeText(GetTextResource(uid)).empty())
                            return element;
            if (!CheckHidden)
                break;
        }
        return nullptr;
    }
    if (TktSlideElement* scripture = GetValidTextElement(u"CONTENT_SCRIPTURE", CheckHidden))
        return scripture;
    // An interactive slide titles its medium.
    return Interactive() ? GetValidTextElement(u"TITLE", false) : nullptr;
}

void TktSlide::GetMainText(std::u16string& Title, std::u16string& Content, int32_t& TextStyle) {
    Title.clear();
    Content.clear();
    TextStyle = 300;
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    const TPresentationKind kind = presentation->PresentationType();
    if (IsStandAlonePresentationKind(kind)) {
        Title = presentation->Title();
        return;
    }
    const bool isPresentation = kind == TPresentationKind::Presentation;
    const auto content = [&] {
        return isPresentation ? WholeText(GetTextResource(u"CONTENT_PRESENTATION")) : std::u16string();
    };
    TktSlideElement* element = GetMainTextElement(true);
    const std::u16string uid = element ? element->UID() : std::u16string();
    auto* resource = element ? static_cast<TktTextResource*>(element->ForegroundResource()) : nullptr;
    if (uid == u"CONTENT_SONG" || uid == u"CONTENT_SCRIPTURE") {
        TextStyle = uid == u"CONTENT_SONG" ? 102 : 202;
        resource->Lock();
        TScopeExit unlock([resource] { resource->UnLock(); });
        Title = GetParagraphsText(resource->Text(), TextStyle, false);
        Content = GetParagraphsText(resource->Text(), TextStyle, true);
    } else if (uid == u"TITLE") {
        Title = WholeText(resource);
        const std::u16string subtitle =
            isPresentation ? WholeText(GetTextResource(u"SUBTITLE")) : std::u16string();
        Content = content();
        if (Title.empty())
            Title = subtitle;
        else if (!subtitle.empty()) {
            if (!Content.empty())
                Title += u" - " + subtitle;
            else
                Content = subtitle;
        }
    } else if (uid == u"SUBTITLE") {
        Title = WholeText(resource);
        Content = content();
    } else if (element) {
        Content = content();
    }
    if (Title.empty() && kind == TPresentationKind::PowerPoint)
        Title = Format(u"Slide %d", {SlideNo()});
}

std::u16string TktSlide::Words() const {
    std::u16string words;
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        TktSlideElement* element = FElementList->Get(i);
        if (element->HasText() && !element->Hidden())
            words += WholeText(static_cast<TktTextResource*>(element->ForegroundResource())) + u"\r\n";
    }
    return words;
}

std::u16string TktSlide::GetNextBuildText() {
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return {};
    if (TktShowController* controller = presentation->ShowController();
        controller && controller->OptionsActive())
        return {};
    const int32_t no = SlideNo();
    if (no >= presentation->SlideCount())
        return {};
    std::u16string title, content;
    int32_t style = 0;
    presentation->GetSlide(no)->GetMainText(title, content, style);
    std::u16string result;
    if (!content.empty())
        result =
            presentation->PresentationType() == TPresentationKind::Presentation ? title : std::u16string();
    else
        result = title;
    if (result.empty())
        result = content;
    if (result.empty())
        result = u"NEXT SLIDE";
    const TVariant lines =
        presentation->GetGlobalStylePropertyValue(u"P", u"NextLine_Attributes", u"Line_Count");
    const bool twoLines = (lines.VarType() == varInteger || lines.VarType() == varInt64) && lines.VInt() > 1;
    return KeepFirstLines(result, twoLines ? 2 : 1);
}

std::u16string TktPresentation::Words() {
    TScopedLock<TktPresentation> lock(*this);
    std::u16string words;
    for (TktSlide* slide : FSlideList->Items())
        words += slide->Words() + u"\r\n\r\n";
    return words;
}

// ---- Media title ------------------------------------------------------------------------------

namespace {

bool ShowsMedia(const TktShowResource* Resource) {
    if (!Resource)
        return false;
    switch (Resource->ResourceType()) {
    case TktShowResourceType::rtImage:
    case TktShowResourceType::rtVideo:
    case TktShowResourceType::rtAudio:
    case TktShowResourceType::rtBuildVideo:
    case TktShowResourceType::rtPowerPoint:
    case TktShowResourceType::rtFeed:
        return true;
    default:
        return false;
    }
}

} // namespace

void TktSlide::CheckMediaTitle() {
    TktPresentation* presentation = Presentation();
    if (!presentation || IsThemePresentationKind(presentation->PresentationType()))
        return;
    presentation->BeginLoad();
    TScopeExit endLoad([presentation] { presentation->EndLoad(); });
    if (!Interactive()) {
        RemoveMediaTitle();
        return;
    }
    for (const char16_t* uid : {u"BACKGROUND", u"AUDIO"})
        if (TktSlideElement* element = FElementList->FindByUID(uid))
            for (TktElementPainter* painter : {&element->ForegroundPainter(), &element->BackgroundPainter()})
                if (painter->Interactive() && ShowsMedia(painter->Resource())) {
                    SetMediaTitle(painter->Resource()->Title());
                    return;
                }
    RemoveMediaTitle();
}

void TktSlide::SetMediaTitle(const std::u16string& Value) {
    if (!Interactive())
        return;
    TktSlideElement* title = FElementList->FindByUID(u"TITLE");
    if (title && !title->ForegroundPainter().Resource()) {
        FElementList->DeleteElement(FElementList->IndexOf(title));
        title = nullptr;
    }
    if (!title) {
        title = TktPresentationsLoader::CreateTextElement(*FElementList, u"TITLE");
        title->SetForegroundResource(
            TktPresentationsLoader::CreateResource(TktShowResourceType::rtText, NewGUIDString()));
        title->SetElementStyleType(TktSlideElementStyleType::estTitle);
        title->SetHidden(true);
    } else if (!title->HasText() || !title->Hidden() || title->ForegroundResource()->Title() == Value) {
        return;
    }
    title->AddMasterOverride(TktMasterOverrideFlag::mofText);
    auto* text = static_cast<TktTextResource*>(title->ForegroundResource());
    text->SetPlainText(Value);
    text->SetTitle(Value);
}

void TktSlide::RemoveMediaTitle() {
    TktPresentation* presentation = Presentation();
    const TPresentationKind kind = presentation ? presentation->PresentationType() : TPresentationKind::None;
    if (kind != TPresentationKind::Song && kind != TPresentationKind::Scripture)
        return;
    const int32_t index = FElementList->IndexOfUID(u"TITLE");
    if (index < 0)
        return;
    TUpdateBracket bracket(*this);
    SaveThemeIfNeeded();
    FElementList->DeleteElement(index);
    RestoreThemeIfNotModifed();
    FixThemeElements();
    Changed();
}

// ---- Fold-back texts --------------------------------------------------------------------------

void TktSlide::CreateFoldBackResources() {
    TScopedLock<TktSlide> lock(*this);
    TUpdateBracket bracket(*this);
    const std::pair<const char16_t*, TktSlideElementStyleType> texts[] = {
        {u"NEXT_SLIDE", TktSlideElementStyleType::estFoldBackNextItem},
        {u"FOLDBACK_CLOCK", TktSlideElementStyleType::estFoldBackClock},
        {u"FOLDBACK_SI", TktSlideElementStyleType::estFoldBackSI}};
    for (const auto& [uid, styleType] : texts) {
        TktSlideElement* element = FElementList->FindByUID(uid);
        if (!element) {
            element = FElementList->CreateElement(TktSlideElementType::etText, -1, uid);
            element->SetElementStyleType(styleType);
            element->SetPositionLow({0, 0, 1, 1});
        }
        if (!element->HasText())
            TktPresentation::CreateTextResource(*element, NewGUIDString(), nullptr);
    }
}

void TktSlide::UpdateFoldBackNextItem(const std::u16string& NextItem, int64_t DurationLeft) {
    TScopedLock<TktSlide> lock(*this);
    TUpdateBracket bracket(*this);
    const std::u16string next = GetNextBuildText();
    TktPresentation* presentation = Presentation();
    std::u16string text;
    if (!next.empty())
        text = u"..." + next;
    else if (presentation && SlideNo() == presentation->SlideList().Count())
        text = NextItem;
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        FElementList->Get(i)->UpdateFoldBackNextItem(text, DurationLeft);
}

// ---- Mirrored texts ---------------------------------------------------------------------------

void TktSlide::DuplicateText(TktSlideElement& Element) {
    if (FInDuplicateText)
        return;
    FInDuplicateText = true;
    TScopeExit clear([this] { FInDuplicateText = false; });
    const auto* source = dynamic_cast<TktTextResource*>(Element.ForegroundResource());
    if (!source)
        return;
    const std::u16string& uid = Element.UID();
    const std::u16string base = uid.substr(0, uid.find(u'#'));
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        TktSlideElement* element = FElementList->Get(i);
        const std::u16string& other = element->UID();
        const size_t hash = other.find(u'#');
        const bool mirror = other == base || (hash != std::u16string::npos &&
                                              KTStr::Same(std::u16string_view(other).substr(0, hash), base,
                                                          TStrFold::Unicode));
        auto* text = dynamic_cast<TktTextResource*>(element->ForegroundResource());
        if (element == &Element || !mirror || !text)
            continue;
        text->Assign(*source);
        element->SetPreparedFlag(false);
        element->InvalidateAutoSizeRevision();
    }
}

// ---- Services over the elements ---------------------------------------------------------------

void TktSlide::FixChildren() {
    std::optional<TUpdateBracket> controllerBracket;
    if (TktShowController* controller = ShowController())
        controllerBracket.emplace(*controller);
    std::optional<TUpdateBracket> presentationBracket;
    if (TktPresentation* presentation = Presentation())
        presentationBracket.emplace(*presentation);
    TUpdateBracket bracket(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        TktSlideElement* element = FElementList->Get(i);
        element->Changed();
        for (TktSlide* child : FChildSlides->Items())
            for (int32_t j = 0; j < child->ElementCount(); ++j)
                if (TktSlideElement* childElement = child->Elements(j);
                    childElement->MasterElement() == element)
                    childElement->Changed();
    }
}

void TktSlide::FontFallbacksChanged() {
    TScopedLock<TktSlide> lock(*this);
    TUpdateBracket bracket(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        FElementList->Get(i)->FontFallbacksChanged();
}

void TktSlide::UpdateMessageAlerts(TktMessageAlerts* MessageAlert) {
    TScopedLock<TktSlide> lock(*this);
    TUpdateBracket bracket(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        FElementList->Get(i)->UpdateMessageAlerts(MessageAlert);
}

void TktSlide::SpellCheckTextResources(IaeSpeller& Speller, IaeSpellerDialogCheck& DialogCheck,
                                       TktSpellCheckScope Scope, bool& Canceled) {
    Canceled = false;
    for (int32_t i = 0; i < FElementList->Count() && !Canceled; ++i) {
        TktSlideElement* element = FElementList->Get(i);
        auto* text = dynamic_cast<TktTextResource*>(element->ForegroundResource());
        if (!text || element->Hidden())
            continue;
        if (Scope == TktSpellCheckScope::scsSelectedTextElement && !element->Selected())
            continue;
        text->DoFullSpellCheck(Speller, DialogCheck, Canceled);
    }
}
