// A slide prepares itself for painting on any surface: the live element alone on a live main
// output, else every element in two passes (shapes, then the painters) around text auto-size.
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "richtext/builder/KT.AdvEditTextBuilder.h"

namespace {

bool PaintersPrepared(TktSlideElement& Element) {
    return Element.ShapePainter().Prepared() && Element.BackgroundPainter().Prepared() &&
           Element.ForegroundPainter().Prepared();
}

// Nothing but paragraph and line separators in the first paragraph, or no paragraph at all.
bool EmptyText(const TaeTextData& Text) {
    if (Text.ParagraphCount() == 0)
        return true;
    const std::u16string& first = Text.Paragraph(0).Text();
    return first.find_first_not_of(u"\u2029\u2028\r\n") == std::u16string::npos;
}

struct TFoldBackToken {
    const char16_t* FormatKey;
    const char16_t* DefaultFormat;
    const char16_t* Caption;
    const char16_t* TagUID;
    int32_t TemplateStyle;
};

// The token takes the format the presentation sets; an empty element gets the token's tag.
void UpdateTokenElement(TktPresentation& Presentation, TktTokenMap& Tokens, TktSlideElement& Element,
                        const TFoldBackToken& Token, bool AllowOverRun) {
    std::u16string format;
    KTVar::TryToStr(Presentation.GetGlobalStylePropertyValue(u"P", u"FoldBack_Attributes", Token.FormatKey),
                    format);
    if (format.empty())
        format = Token.DefaultFormat;
    if (auto found = Tokens.find(Token.TagUID); found != Tokens.end() && found->second) {
        found->second->Format = format;
        found->second->AllowOverRun = AllowOverRun;
    }
    auto& resource = *static_cast<TktTextResource*>(Element.ForegroundResource());
    resource.Lock();
    TScopeExit unlock([&] { resource.UnLock(); });
    if (!EmptyText(resource.Text()))
        return; // the operator's own text stays
    TaeTextBuilder builder;
    builder.TemplateStyleNo(Token.TemplateStyle);
    builder.AddTag(Token.Caption, Token.TagUID);
    resource.SetTextFromBuilder(builder);
    resource.InvalidateTextStyles();
    Element.UnPrepared();
}

} // namespace

void TktSlide::RefreshFoldBackTokens() {
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    TScopedLock<TktPresentation> lock(*presentation);
    TUpdateBracket bracket(*this);
    presentation->FixTokens(); // pending theme token values first
    {
        TktTokenData& tokenData = presentation->TokenData();
        TktTokenMap& tokens = tokenData.LockData();
        TScopeExit unlockTokens([&] { tokenData.UnLockData(); });
        static const TFoldBackToken clock{u"Clock_Format", u"hh:nn", u"CLOCK", u"CLOCK", 401};
        static const TFoldBackToken interval{u"SI_Format", u"hh:nn{ss}", u"SERVICE INTERVAL",
                                             u"SERVICE_INTERVAL", 402};
        for (int32_t i = 0; i < FElementList->Count(); ++i) {
            TktSlideElement& element = *FElementList->Get(i);
            if (!element.HasText() || element.Hidden())
                continue;
            if (element.UID() == u"FOLDBACK_CLOCK") {
                UpdateTokenElement(*presentation, tokens, element, clock, false);
            } else if (element.UID() == u"FOLDBACK_SI") {
                bool overRun = false;
                KTVar::TryToBool(presentation->GetGlobalStylePropertyValue(u"P", u"FoldBack_Attributes",
                                                                           u"SI_Allow_Overrun"),
                                 overRun);
                UpdateTokenElement(*presentation, tokens, element, interval, overRun);
            }
        }
    }
    bracket.End();
}

void TktSlide::PrepareSlide(bool InThread) {
    TktShowController* controller = ShowController();
    if (TktSlideElement* live =
            GetLivePowerPointElement() ? GetLivePowerPointElement() : GetLiveWebElement()) {
        if (live->Prepared())
            return;
        live->ForegroundPainter().Prepare(InThread);
        live->SetPreparedFlag(true); // the outside player shows it whatever the painter says
        return;
    }
    RefreshFoldBackTokens();
    if (!FForcePrepare && Prepared())
        return;
    if (FForcePrepare)
        for (int32_t i = 0; i < FElementList->Count(); ++i)
            FElementList->Get(i)->SetPreparedFlag(false);
    FForcePrepare = false;
    const auto aborted = [&] { return InThread && controller && controller->PrepareAborting(); };

    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        if (aborted())
            return;
        TktSlideElement& element = *FElementList->Get(i);
        if (!element.Prepared())
            element.ShapePainter().Prepare(false);
    }
    // On the worker the preparation's own hold of the model lock is left while the text is
    // fitted (the fit holds the lock itself).
    AutoSizeTextElements(InThread ? controller : nullptr);
    // On a live main output the PowerPoint element is shown by its player even without a
    // usable version: it is never prepared here.
    TktSlideElement* powerPoint = nullptr;
    if (OnLiveMainOutput() && Presentation()->PresentationType() == TPresentationKind::PowerPoint)
        powerPoint = FElementList->FindByUID(u"POWERPOINT");
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        if (aborted())
            return;
        TktSlideElement& element = *FElementList->Get(i);
        if (&element == powerPoint || element.Prepared())
            continue;
        element.BackgroundPainter().Prepare(InThread);
        element.ForegroundPainter().Prepare(InThread);
        if (PaintersPrepared(element))
            element.SetPreparedFlag(true);
    }
}

bool TktSlide::WaitForPrepareEvent(uint32_t TimeOut) {
    // A time-out past the signed range would read as "wait without limit".
    const int32_t wait =
        TimeOut > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(TimeOut);
    return FPrepareEvent && FPrepareEvent->WaitForSet(wait);
}

bool TktSlide::HasDVD() {
    TScopedLock<TktSlide> lock(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i)
        if (FElementList->Get(i)->ElementType() == TktSlideElementType::etDVD)
            return true;
    return false;
}

void TktSlide::RefereshMessageAlerts() {
    TktPresentation* presentation = Presentation();
    if (!presentation)
        return;
    TScopedLock<TktPresentation> lock(*presentation);
    TUpdateBracket bracket(*this);
    for (int32_t i = 0; i < FElementList->Count(); ++i) {
        TktSlideElement* element = FElementList->Get(i);
        if (TktMessageAlerts* alerts = element->MessageAlerts())
            element->UpdateMessageAlerts(alerts);
    }
    bracket.End();
}
