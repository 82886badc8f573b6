#include "presentation/show/CR.Presentations.h"

#include "presentation/show/CR.ScopedLocks.h"

TktPresentation* TktPresentation::GlobalTheme() {
    TScopedLock<TktPresentation> lock(*this);
    if (IsGlobal())
        return this;
    return IsTheme() ? FOwner->FindGlobalTheme() : FThemes->FindGlobalTheme();
}

TktPresentation* TktPresentation::NearestTheme(int32_t Index) {
    TScopedLock<TktPresentation> lock(*this);
    const auto& slides = FSlideList->Items();
    const int32_t count = static_cast<int32_t>(slides.size());
    if (Index >= 0 && Index < count && slides[static_cast<size_t>(Index)]->Theme())
        return slides[static_cast<size_t>(Index)]->Theme();
    TktPresentation* remembered = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (i > Index && remembered)
            break;
        if (i != Index && slides[static_cast<size_t>(i)]->Theme())
            remembered = slides[static_cast<size_t>(i)]->Theme();
    }
    if (remembered)
        return remembered;
    if (FThemes->Count() == 0)
        return nullptr;
    if (FThemes->GetItem(0)->IsGlobal() && FThemes->Count() >= 2)
        return FThemes->GetItem(1);
    return FThemes->GetItem(0);
}

void TktPresentation::FixThemeConnection(bool CheckLock) {
    if (CheckLock && !DoUpdateAction(PresentationFlags::ThemeConnection))
        return;
    FixThemeConnectionSlides(false);
}

void TktPresentation::FixThemeConnectionSlides(bool CheckLock) {
    if (CheckLock && !DoUpdateAction(PresentationFlags::ThemeConnectionSlides))
        return;
    TScopedLock<TktPresentation> lock(*this);
    RemoveUpdateFlag(PresentationFlags::ThemeConnection | PresentationFlags::ThemeConnectionSlides);
    for (int32_t i = 0; i < FThemes->Count(); ++i)
        FThemes->GetItem(i)->RemoveUpdateFlag(PresentationFlags::ThemeConnection |
                                             PresentationFlags::ThemeConnectionSlides);
    for (TktSlide* slide : FSlideList->Items())
        slide->FWantFixThemeConnection = true;
    const bool remembered = FInFixThemeConnection;
    FInFixThemeConnection = true;
    TScopeExit restore([&] { FInFixThemeConnection = remembered; });
    const auto fixSlides = [](TktPresentation* p) {
        for (TktSlide* slide : std::vector<TktSlide*>(p->FSlideList->Items()))
            if (slide->FWantFixThemeConnection)
                slide->FixThemeConnectionLow();
        for (TktSlide* slide : std::vector<TktSlide*>(p->FSlideList->Items()))
            if (slide->FWantFixThemeElements)
                slide->FixThemeElements();
    };
    for (int32_t level : {8, 4})
        for (int32_t i = 0; i < FThemes->Count(); ++i)
            if (TktPresentation* theme = FThemes->GetItem(i); theme->Level() == level)
                fixSlides(theme);
    fixSlides(this);
}

void TktPresentation::DeleteThemeIfNotUsed(TktPresentation* Theme) {
    if (IsThemeInUse(Theme) || FThemes->IndexOf(Theme) < 0)
        return;
    for (TktSlide* slide : Theme->FSlideList->Items())
        if (slide->IsModifiedTheme())
            return;
    BeginUndo(false, u"p-delete-theme-unused-seq", u"(delete unused theme seq)");
    TScopeExit end([this] { EndUndo(); });
    if (auto action = NewPresentationAction(u"p-delete-theme", u"(delete theme from list)"))
        MoveThemeToLimbo(Theme, action);
    else
        FThemes->DeletePresentationByUID(Theme->UID(), Theme->RevUID());
}

TktPresentation* TktPresentation::ThemeLike(TktPresentation* Theme, bool Assigning) {
    TktPresentation* top = TopPresentation();
    TktPresentationList& list = IsTheme() ? *FOwner : *top->FThemes;
    if (TktPresentation* found = list.FindPresentationByUID(Theme->UID(), Theme->RevUID())) {
        if (!Assigning && found != Theme)
            found->Merge(Theme);
        return found;
    }
    if (IsTheme())
        return nullptr;
    TktPresentation* copy = list.CreatePresentation(Theme->PresentationTypeOrd());
    copy->InitUndoStackInfo(UndoStack());
    copy->Assign(Theme, true, false);
    return copy;
}
