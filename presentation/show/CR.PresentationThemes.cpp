/*
 * Decides which theme each slide of a presentation follows, and swaps, merges and drops the themes
 * it carries. A connection pass is requested either at once or through an update flag, then fixes
 * theme slides before the presentation's own slides and finally marks token data as stale.
 * UpdateTheme drives most of this inside update brackets, an undo sequence and a pause of the show
 * controller. Theme list, slide flags and token data are shared state, so several entry points
 * take the presentation lock and call each other while holding it, which requires that lock to be
 * re-entrant. The rest are walks over the slides for thumbnails, child slides, fonts, alerts,
 * spelling and hint text.
 */
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/system/KT.Utils.h"
#include "presentation/elements/CR.ThemeElements.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.PresentationUndoRecords.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideList.h"

#include "base/core/KT.GUID.h"

#include <algorithm>
#include <optional>

TktPresentation* TktPresentation::GlobalTheme() {
    TScopedLock<TktPresentation> lock(*this);
    return GlobalThemeInternal();
}

// Takes no lock itself; GlobalTheme is the locking way in. A theme held in a theme list searches
// that list, so it finds its global sibling, while other presentations search their own themes.
TktPresentation* TktPresentation::GlobalThemeInternal() {
    if (IsGlobal())
        return this;
    TktPresentationList* owner = FOwner.load();
    return owner && owner->IsThemeList() ? owner->FindGlobalTheme() : FThemes->FindGlobalTheme();
}

// Looks for a theme in order: the slide at Index, the slide just before it, the first themed slide
// after it, then the theme list. An Index outside the list is allowed and skips the first step, so
// Index equal to the slide count starts from the last slide.
TktPresentation* TktPresentation::NearestTheme(int32_t Index) {
    TScopedLock<TktPresentation> lock(*this);
    const auto& slides = FSlideList->Items();
    const int32_t count = static_cast<int32_t>(slides.size());
    if (Index >= 0 && Index < count && slides[static_cast<size_t>(Index)]->Theme())
        return slides[static_cast<size_t>(Index)]->Theme();
    TktPresentation* remembered = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // Past Index the walk ends as soon as something is remembered. With themes A, none, (Index
        // 2), B the empty slide 1 overwrites A, so the result is B; with A, B, (Index 2), C it is
        // B.
        if (i > Index && remembered)
            break;
        // A slide without a theme is remembered too: the nearest slide before Index decides.
        if (i != Index)
            remembered = slides[static_cast<size_t>(i)]->Theme();
    }
    if (remembered)
        return remembered;
    if (FThemes->Count() == 0)
        return nullptr;
    // The global theme is passed over when another one exists; alone in the list, it is still
    // returned.
    if (FThemes->GetItem(0)->IsGlobal() && FThemes->Count() >= 2)
        return FThemes->GetItem(1);
    return FThemes->GetItem(0);
}

// With CheckLock the pass runs only if DoUpdateAction agrees, otherwise the request rests with the
// flag. Unlike FixThemeConnectionSlides, this also marks the slides of the themes, so they are
// reconnected as well.
void TktPresentation::FixThemeConnection(bool CheckLock) {
    if (CheckLock && !DoUpdateAction(PresentationFlags::ThemeConnection))
        return;
    SetWantFixThemeConnection(true);
    for (int32_t i = 0; i < FThemes->Count(); ++i)
        FThemes->GetItem(i)->SetWantFixThemeConnection(true);
    DoFixThemeConnection();
}

// Marks only this presentation's own slides; callers must mark its themes separately.
void TktPresentation::SetWantFixThemeConnection(bool Value) {
    for (TktSlide* slide : FSlideList->Items())
        slide->FWantFixThemeConnection = Value;
}

void TktPresentation::FixThemeConnectionSlides(bool CheckLock) {
    if (CheckLock && !DoUpdateAction(PresentationFlags::ThemeConnectionSlides))
        return;
    DoFixThemeConnection();
}

void TktPresentation::DoFixThemeConnection() {
    TScopedLock<TktPresentation> lock(*this);
    // Both flags are dropped up front because this one pass serves both requests, including those
    // raised earlier with CheckLock set.
    RemoveUpdateFlag(PresentationFlags::ThemeConnection | PresentationFlags::ThemeConnectionSlides);
    for (int32_t i = 0; i < FThemes->Count(); ++i)
        FThemes->GetItem(i)->RemoveUpdateFlag(PresentationFlags::ThemeConnection |
                                              PresentationFlags::ThemeConnectionSlides);
    for (TktSlide* slide : FSlideList->Items())
        slide->FWantFixThemeConnection = true;
    const bool remembered = FInFixThemeConnection;
    FInFixThemeConnection = true;
    // Nothing in the pass can give a slide a theme when there is none to find: then no slide
    // needs to look for its nearest one, which keeps a pass over a long presentation linear.
    const bool rememberedNoTheme = FNoThemeToFind;
    // Both tests are needed: NearestTheme can take a theme from a neighbouring slide as well as
    // from the list.
    FNoThemeToFind =
        FThemes->Count() == 0 && std::none_of(FSlideList->Items().begin(), FSlideList->Items().end(),
                                              [](TktSlide* Slide) { return Slide->Theme(); });
    // The previous values are put back rather than false, so a pass started inside another leaves
    // the outer one's state intact.
    TScopeExit restore([&] {
        FInFixThemeConnection = remembered;
        FNoThemeToFind = rememberedNoTheme;
    });
    // Each loop walks a copy of the list, so slides added or removed by a fix don't invalidate the
    // iteration. Flags are read just before each call, and elements are fixed only after all
    // connections in that presentation are done.
    const auto fixSlides = [](TktPresentation* p) {
        for (TktSlide* slide : std::vector<TktSlide*>(p->FSlideList->Items()))
            if (slide->FWantFixThemeConnection)
                slide->FixThemeConnectionLow();
        for (TktSlide* slide : std::vector<TktSlide*>(p->FSlideList->Items()))
            if (slide->FWantFixThemeElements)
                slide->FixThemeElements();
    };
    // Themes at level 8 go first, then level 4, and the own slides last. A theme at another level
    // gets no pass here.
    for (int32_t level : {8, 4})
        for (int32_t i = 0; i < FThemes->Count(); ++i)
            if (TktPresentation* theme = FThemes->GetItem(i); theme->Level() == level)
                fixSlides(theme);
    fixSlides(this);
    WantFixTokens();
}

// Keeps the theme if it is in use, is not in this list, or has a slide with modifications that
// deletion would lose.
void TktPresentation::DeleteThemeIfNotUsed(TktPresentation* Theme) {
    if (IsThemeInUse(Theme) || FThemes->IndexOf(Theme) < 0)
        return;
    for (TktSlide* slide : Theme->FSlideList->Items())
        if (slide->IsModifiedTheme())
            return;
    BeginUndo(false, u"p-delete-theme-unused-seq", u"(delete unused theme seq)");
    TScopeExit end([this] { EndUndo(); });
    // With an undo action the theme moves to limbo under that action instead of being deleted;
    // without one it is deleted directly.
    if (auto action =
            NewPresentationAction(TPresentationUndoRecords::TDeleteTheme::Name, u"(delete theme from list)"))
        MoveThemeToLimbo(Theme, action);
    else
        FThemes->DeletePresentationByUID(Theme->UID(), Theme->RevUID());
}

// Finds the counterpart of Theme by UID and RevUID together. A theme searches the list that owns
// it, so it must have an owner, and gets null when nothing matches; other presentations search the
// top presentation's list and create a copy there if needed.
TktPresentation* TktPresentation::ThemeLike(TktPresentation* Theme, bool Assigning) {
    TktPresentation* top = TopPresentation();
    TktPresentationList& list = IsTheme() ? *FOwner.load() : *top->FThemes;
    if (TktPresentation* found = list.FindPresentationByUID(Theme->UID(), Theme->RevUID())) {
        // Merging is skipped while assigning, and also when the match is Theme itself.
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

// ---- Applying themes --------------------------------------------------------------------------

void TktPresentation::UpdateTheme(TktPresentation* AGlobalTheme, TktPresentation* DefaultTheme,
                                  bool ResetLayout) {
    TktShowController* controller = ShowController();
    // Read before Pause, since only a show that was playing is started again at the end.
    const TktPlayBackState playState = controller ? controller->PlayState() : TktPlayBackState::pbsStopped;
    if (controller) {
        controller->Pause();
        controller->AbortThreads();
    }
    // Scope guards run in reverse order of declaration: own bracket, unused themes, controller
    // bracket, lock, undo sequence, and playback last. Reordering these declarations changes that
    // sequence.
    TScopeExit resume([&] {
        if (controller && playState == TktPlayBackState::pbsPlaying)
            controller->Play();
    });
    BeginUndo(false, u"p-undo-update-theme-seq", u"Update Theme");
    TScopeExit endUndo([this] { EndUndo(); });
    // Slides are noted by index, and the index is checked against the count again before use, in
    // case the list has shrunk.
    std::vector<int32_t> scriptureSlides;
    const auto noteScripture = [&](int32_t Index, TktSlide* Slide) {
        if (Slide->IsScriptureSlide() &&
            std::find(scriptureSlides.begin(), scriptureSlides.end(), Index) == scriptureSlides.end())
            scriptureSlides.push_back(Index);
    };
    TScopedLock<TktPresentation> lock(*this);
    std::optional<TUpdateBracket> controllerBracket;
    if (controller)
        controllerBracket.emplace(*controller);
    // Themes no longer used go once the own bracket has delivered its flags.
    TScopeExit dropUnused([this] {
        // Walks backwards, and tests the index again because one deletion may shorten the list by
        // more than one. The outer undo sequence is still open here, so these deletions fall
        // inside it.
        for (int32_t i = FThemes->Count() - 1; i >= 0; --i)
            if (i < FThemes->Count())
                DeleteThemeIfNotUsed(FThemes->GetItem(i));
    });
    TUpdateBracket bracket(*this);
    // These two display types lose their slide themes when no default is given. Slides are
    // detached before the non-global themes are deleted, so none still refers to a deleted theme.
    const auto type = DisplayType();
    if ((type == TktPresentationDisplayType::dtFoldBack || type == TktPresentationDisplayType::dtAltOutput) &&
        !DefaultTheme) {
        for (int32_t i = 0; i < FSlideList->Count(); ++i) {
            TktSlide* slide = FSlideList->Get(i);
            noteScripture(i, slide);
            if (slide->Theme()) {
                slide->SetTheme(nullptr);
                slide->Changed();
            }
        }
        for (int32_t i = FThemes->Count() - 1; i >= 0; --i)
            if (TktPresentation* theme = FThemes->GetItem(i); !theme->IsGlobal())
                FThemes->DeletePresentationByUID(theme->UID(), theme->RevUID());
    }
    // Source is copied only when Found is null; an existing theme keeps its content and just gets
    // the undo stack.
    const auto themeCopy = [this](TktPresentation* Found, TktPresentation* Source) {
        TktPresentation* target = Found;
        if (!target) {
            target = FThemes->CreatePresentation(Source->PresentationTypeOrd());
            if (UndoStack())
                target->InitUndoStackInfo(UndoStack());
            target->Assign(Source, true, false);
        }
        if (UndoStack())
            target->InitUndoStackInfo(UndoStack());
        return target;
    };
    if (AGlobalTheme) {
        TktPresentation* target = GlobalTheme();
        if (!target) {
            target = FThemes->CreatePresentation(AGlobalTheme->PresentationTypeOrd());
            if (UndoStack())
                target->InitUndoStackInfo(UndoStack());
        }
        target->Assign(AGlobalTheme, true, false);
        // The target is never null here, so this call copies nothing and only sets the undo stack
        // again after Assign.
        themeCopy(target, AGlobalTheme);
        FixThemeConnection(true);
    }
    if (DefaultTheme) {
        TktPresentation* target = themeCopy(
            FThemes->FindPresentationByUID(DefaultTheme->UID(), DefaultTheme->RevUID()), DefaultTheme);
        for (int32_t i = 0; i < FSlideList->Count(); ++i) {
            TktSlide* slide = FSlideList->Get(i);
            noteScripture(i, slide);
            if (slide->Theme() != target) {
                slide->SetTheme(target);
                slide->Changed();
            }
        }
        FixThemeConnection(true);
    }
    if (ResetLayout) {
        // Passing false runs the pass now instead of leaving it to the bracket, because the layout
        // reset and the scripture fix below work on connected slides.
        FixThemeConnection(false);
        for (TktSlide* slide : FSlideList->Items())
            if (!slide->Interactive())
                slide->ResetThemeChanged();
    } else if (!scriptureSlides.empty()) {
        FixThemeConnection(false);
    }
    for (int32_t index : scriptureSlides)
        if (index < FSlideList->Count())
            FSlideList->Get(index)->FixScriptureElementsLow();
    Changed();
}

void TktPresentation::ReApply(TktPresentation* Src) {
    TScopedLock<TktPresentation> lock(*this);
    std::optional<TUpdateBracket> controllerBracket;
    if (TktShowController* controller = ShowController())
        controllerBracket.emplace(*controller);
    TUpdateBracket bracket(*this);
    // Child slides living in other presentations are collected before Assign, which may change the
    // child lists, and are then pointed at this theme again. The search keeps a child shared by
    // several slides from being listed twice.
    std::vector<TktSlide*> attached;
    for (TktSlide* slide : FSlideList->Items())
        for (TktSlide* child : slide->ChildSlides().Items())
            if (child->Presentation() != this &&
                std::find(attached.begin(), attached.end(), child) == attached.end())
                attached.push_back(child);
    Assign(Src, true, false);
    for (TktSlide* child : attached)
        child->SetTheme(this);
}

void TktPresentation::ThemeContextChanged() {
    TcrThemeBase::ThemeContextChanged(*this);
}

bool TktPresentation::HasAnyModifiedThemeSlides() {
    for (TktSlide* slide : FSlideList->Items())
        if (slide->IsModifiedTheme())
            return true;
    return false;
}

// Gives an empty string for anything that is not a theme; the suffix is added to the result only,
// so FTitle stays unchanged.
std::u16string TktPresentation::ThemeTitle() {
    if (!IsThemeType() && !IsTheme())
        return {};
    return HasAnyModifiedThemeSlides() ? FTitle + u" (modified)" : FTitle;
}

TktSlide* TktPresentation::ThumbSlide() {
    TScopedLock<TktPresentation> lock(*this);
    if (FSlideList->Count() == 0)
        return nullptr;
    // The first UID present wins: a theme with PHOTO_VERT and TITLE slides shows PHOTO_VERT. If
    // none is found, the first slide is used.
    if (IsThemeType())
        for (const char16_t* uid : {u"PHOTO_HORZ", u"PHOTO_VERT", u"TITLE_CONTENT_PHOTO", u"TITLE"})
            if (TktSlide* slide = FSlideList->FindSlideByUID(uid))
                return slide;
    return FSlideList->Get(0);
}

void TktPresentation::ForceThumbnailUpdates() {
    for (TktSlide* slide : FSlideList->Items()) {
        // Every slide draws its own new revision, and the presentation draws one after all of
        // them.
        slide->FThumbDesiredRev = NextLayoutRevision();
        slide->FSpoilThumbRev = false;
    }
    FThumbDesiredRev = NextLayoutRevision();
    FSpoilThumbRev = false;
}

void TktPresentation::UnprepareSlides() {
    TUpdateBracket bracket(*this);
    for (TktSlide* slide : FSlideList->Items())
        slide->UnPrepared();
}

void TktPresentation::FixChildSlides() {
    std::optional<TUpdateBracket> controllerBracket;
    if (TktShowController* controller = ShowController())
        controllerBracket.emplace(*controller);
    TUpdateBracket bracket(*this);
    // Iterates over a copy because FixChildren may alter the slide list.
    for (TktSlide* slide : std::vector<TktSlide*>(FSlideList->Items()))
        slide->FixChildren();
}

void TktPresentation::FontFallbacksChanged() {
    TScopedLock<TktPresentation> lock(*this);
    TUpdateBracket bracket(*this);
    for (TktSlide* slide : FSlideList->Items())
        slide->FontFallbacksChanged();
}

void TktPresentation::SetOrUpdateMessageAlerts(TktMessageAlerts* MessageAlerts) {
    TScopedLock<TktPresentation> lock(*this);
    TUpdateBracket bracket(*this);
    for (TktSlide* slide : FSlideList->Items())
        slide->UpdateMessageAlerts(MessageAlerts);
}

void TktPresentation::SpellCheckTextResources(IaeSpeller& Speller, IaeSpellerDialogCheck& DialogCheck,
                                              TktSpellCheckScope Scope, bool& Canceled) {
    Canceled = false;
    // Outside presentation scope only the current slide is checked; without a current slide
    // nothing matches and Canceled stays false.
    TktSlide* current = Scope == TktSpellCheckScope::scsPresentation ? nullptr : CurrentSlide();
    for (TktSlide* slide : std::vector<TktSlide*>(FSlideList->Items())) {
        if (Scope != TktSpellCheckScope::scsPresentation && slide != current)
            continue;
        slide->SpellCheckTextResources(Speller, DialogCheck, Scope, Canceled);
        if (Canceled)
            return;
    }
}

// Climbs from a theme to the presentation owning its list and on upwards, since token data of a
// theme is rolled up into its users. It stops at a non-theme or a theme without an owner.
void TktPresentation::WantFixTokens() {
    for (TktPresentation* p = this; p;
         p = p->IsTheme() && p->FOwner ? p->FOwner.load()->Presentation() : nullptr)
        p->FWantFixTokens = true;
}

void TktPresentation::FixTokens() {
    if (!FWantFixTokens)
        return;
    // Cleared before the recursion, so presentations whose masters refer back to each other return
    // at once instead of recursing forever.
    FWantFixTokens = false;
    std::vector<TktPresentation*> sources;
    for (TktSlide* slide : FSlideList->Items()) {
        TktSlide* master = slide->MasterSlide();
        TktPresentation* source = master ? master->Presentation() : nullptr;
        if (source && source != this && std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    }
    // All sources are brought up to date first, then each is rolled up once, however many slides
    // share it as master.
    for (TktPresentation* source : sources)
        source->FixTokens();
    for (TktPresentation* source : sources)
        FTokenData->RollUp(*source->FTokenData);
}

void TktPresentation::SetMessageTokenData(const TktTokenData& Source) {
    // Clearing the flag keeps a later FixTokens from rolling master tokens into the assigned data,
    // until WantFixTokens sets it again.
    FWantFixTokens = false;
    FTokenData->Assign(Source);
    FTokenData->SetEditMode(TktTokenEditMode::temEdit);
}

// Fills empty text elements of a theme with their hint text; elements that already have text keep
// it, so repeated calls change nothing more.
void TcrThemeBase::ThemeContextChanged(TktPresentation& Presentation) {
    if (!Presentation.IsThemeType())
        return;
    Presentation.BeginLoad();
    TScopeExit endLoad([&] { Presentation.EndLoad(); });
    for (TktSlide* slide : Presentation.SlideList().Items())
        for (int32_t i = 0; i < slide->ElementCount(); ++i) {
            TktSlideElement* element = slide->Elements(i);
            const std::u16string hint = GetThemeElementInfo(element->UID()).HintText;
            if (hint.empty() || element->ElementType() != TktSlideElementType::etText)
                continue;
            // The cast gives null both for a missing resource and for one of another kind; either
            // way a new text resource is created.
            auto* text = dynamic_cast<TktTextResource*>(element->ForegroundResource());
            if (!text)
                text = static_cast<TktTextResource*>(
                    TktPresentation::CreateTextResource(*element, NewGUIDString(), nullptr));
            if (text->Text().TextPlain().empty())
                text->SetPlainText(hint);
        }
}
