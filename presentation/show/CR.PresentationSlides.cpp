#include "presentation/show/CR.Presentations.h"

#include "presentation/show/CR.ScopedLocks.h"

#include <set>

namespace {

// Opens an undo sequence of a presentation for a scope.
class TPresentationUndoScope {
public:
    TPresentationUndoScope(TktPresentation& P, bool AllowExtend, const std::u16string& Tag, const std::u16string& Caption)
        : FP(P), FLogging(P.BeginUndo(AllowExtend, Tag, Caption)) {}
    ~TPresentationUndoScope() { FP.EndUndo(); }
    TPresentationUndoScope(const TPresentationUndoScope&) = delete;
    TPresentationUndoScope& operator=(const TPresentationUndoScope&) = delete;
    bool Logging() const noexcept { return FLogging; }

private:
    TktPresentation& FP;
    bool FLogging;
};

} // namespace

TktSlide* TktPresentation::NewSlideAt(int32_t Index) {
    auto* slide = new TktSlide(FSlideList.get());
    slide->SetRowID(NextTempRowID());
    slide->InitUndoStackInfo(UndoStack());
    FSlideList->Insert(std::clamp(Index, 0, FSlideList->Count()), slide);
    if (auto action = NewPresentationAction(u"p-create-slide", u"Create Slide"))
        action->GetObjectRefDictionary()[u"p-slide-ref"] = slide;
    return slide;
}

TktSlide* TktPresentation::CreateSlide() {
    TScopedLock<TktPresentation> lock(*this);
    TktSlide* slide = nullptr;
    {
        TPresentationUndoScope undo(*this, false, u"p-create-slide", u"Create Slide");
        slide = NewSlideAt(FSlideList->Count());
        Changed();
    }
    if (FCurrentSlideNum == 0)
        SetCurrentSlide(slide);
    return slide;
}

TktSlide* TktPresentation::CreateSlideAtIndex(int32_t Index, bool Themed) {
    TScopedLock<TktPresentation> lock(*this);
    TUpdateBracket bracket(*this);
    TPresentationUndoScope undo(*this, false, u"p-create-slide", u"Create Slide");
    TktSlide* remembered = CurrentSlide();
    TScopeExit restore([&] {
        const int32_t no = remembered ? FSlideList->IndexOf(remembered) + 1 : 1;
        FCurrentSlideNum = std::min(no, FSlideList->Count());
    });
    TktSlide* candidate = nullptr;
    if (Themed && FSlideList->Count() > 0)
        candidate = FSlideList->Get(Index > 0 ? std::min(Index, FSlideList->Count()) - 1 : 0)->MasterSlide();
    Index = std::clamp(Index, 0, FSlideList->Count());
    TktSlide* slide = NewSlideAt(Index);
    if (candidate && candidate->Presentation() && !candidate->Presentation()->IsGlobal()) {
        const bool wantsContent = Index > 0 ? candidate->UID() == u"TITLE" : candidate->UID() != u"TITLE";
        if (wantsContent)
            if (TktSlide* titleContent = candidate->Presentation()->FindSlideByUID(u"TITLE_CONTENT"))
                candidate = titleContent;
    }
    if (candidate) {
        slide->SetTheme(candidate->Presentation());
        slide->SetThemeSlideUID(candidate->UID());
    } else if (Themed) {
        slide->FixThemeConnection(true);
    }
    Changed();
    return slide;
}

TktSlide* TktPresentation::AddOrReplaceSlide(TktSlide* aSlide, bool Merge, bool SelectionCopy) {
    if (IsCurrentPresentation())
        ShowController()->KillFocus();
    TktSlide* target = Merge ? FindSlideByUID(aSlide->UID()) : nullptr;
    if (!target)
        target = CreateSlide();
    TktPresentationAssignFlags flags = AssignFlag(TktPresentationAssignFlag::patWantTheme);
    if (SelectionCopy)
        flags |= AssignFlag(TktPresentationAssignFlag::patSelectionCopy);
    target->Assign(aSlide, flags);
    return target;
}

void TktPresentation::MoveSlide(int32_t CurIndex, int32_t NewIndex) {
    {
        TScopedLock<TktPresentation> lock(*this);
        const int32_t remembered = FCurrentSlideNum;
        TScopeExit restore([&] { FCurrentSlideNum = remembered; });
        TPresentationUndoScope undo(*this, false, u"p-move-slide", u"Move Slide");
        if (auto action = NewPresentationAction(u"p-move-slide", u"Move Slide")) {
            action->GetPropSet()->SetPropertyValue(u"cur-index", TktFieldType::Int, CurIndex);
            action->GetPropSet()->SetPropertyValue(u"new-index", TktFieldType::Int, NewIndex);
        }
        FSlideList->Move(CurIndex, NewIndex);
    }
    Changed();
}

void TktPresentation::DeleteSlide(int32_t Index) {
    {
        TScopedLock<TktPresentation> lock(*this);
        TPresentationUndoScope undo(*this, false, u"p-delete-slide", u"Delete Slide");
        TktSlide* slide = FSlideList->Get(Index);
        slide->SetMasterSlide(nullptr);
        if (undo.Logging())
            while (slide->ChildSlides().Count() > 0) {
                TktSlide* child = slide->ChildSlides().Get(slide->ChildSlides().Count() - 1);
                if (child->MasterSlide() == slide)
                    slide->RemoveChildSlide(child);
                else
                    slide->ChildSlides().Extract(child);
            }
        if (auto action = NewPresentationAction(u"p-delete-slide", u"Delete Slide")) {
            action->GetPropSet()->SetPropertyValue(u"del-index", TktFieldType::Int, Index);
            action->GetPropSet()->SetPropertyValue(u"del-uid", TktFieldType::Str, slide->UID());
            ExtractSlide(slide);
            slide->FOwner = nullptr;
            action->GetObjectDictionary()[u"del-slide-object"].reset(slide);
        } else {
            RemoveSlide(slide);
        }
    }
    Changed();
}

void TktPresentation::ClearSlideListWithLog() {
    if (FSlideList->Count() == 0)
        return;
    if (UndoLogState().CanLogAction()) {
        TPresentationUndoScope undo(*this, false, u"p-clear-slide-list", u"(clear slide list)");
        for (int32_t i = FSlideList->Count() - 1; i >= 0; --i)
            DeleteSlide(i);
        return;
    }
    TScopedLock<TktPresentation> lock(*this);
    while (FSlideList->Count() > 0)
        RemoveSlide(FSlideList->Get(FSlideList->Count() - 1));
}

void TktPresentation::RemoveSlide(TktSlide* Slide) {
    TScopedLock<TktPresentation> lock(*this);
    TktShowController* controller = ShowController();
    // Every state that shows the slide lets go of it before it may be freed; the three that
    // follow the show then take the new current slide.
    std::vector<TktRenderStateSlot> noted;
    if (controller)
        for (int i = 0; i < RenderStateSlotCount; ++i) {
            auto slot = static_cast<TktRenderStateSlot>(i);
            auto& state = controller->RenderState(slot);
            if (state.Slide() != Slide)
                continue;
            if (slot == TktRenderStateSlot::rsCurrent || slot == TktRenderStateSlot::rsActive ||
                slot == TktRenderStateSlot::rsPaused) {
                Slide->HideSlide();
                noted.push_back(slot);
            }
            state.Clear();
        }
    FSlideList->Remove(Slide);
    if (FCurrentSlideNum > FSlideList->Count()) {
        --FCurrentSlideNum;
        CurrentSlideChanged();
    }
    if (noted.empty())
        return;
    TktSlide* current = CurrentSlide();
    for (auto slot : noted)
        controller->RenderState(slot).SetSlide(current);
    controller->Invalidate();
}

void TktPresentation::ExtractSlide(TktSlide* Slide) {
    FSlideList->SetOwnsObjects(false);
    TScopeExit own([this] { FSlideList->SetOwnsObjects(true); });
    RemoveSlide(Slide);
}

void TktPresentation::ReinsertSlide(TktSlide* Slide, int32_t Index) {
    Slide->FOwner = FSlideList.get();
    if (Index < 0 || Index > FSlideList->Count())
        Index = FSlideList->Count();
    FSlideList->Insert(Index, Slide);
}

int32_t TktPresentation::IndexOfSlideByUID(const std::u16string& UID) {
    TScopedLock<TktPresentation> lock(*this);
    return FSlideList->IndexOfSlideByUID(UID);
}

TktSlide* TktPresentation::FindSlideByUID(const std::u16string& UID) {
    TScopedLock<TktPresentation> lock(*this);
    return FSlideList->FindSlideByUID(UID);
}

bool TktPresentation::ContainsDuplicateUIDs() {
    TScopedLock<TktPresentation> lock(*this);
    std::set<std::u16string> seen;
    for (TktSlide* slide : FSlideList->Items())
        if (!seen.insert(slide->UID()).second)
            return true;
    return false;
}

void TktPresentation::Assign(TktPresentation* Src, bool Deep, bool SelectionCopy) {
    if (Src == this)
        return;
    const auto pair = LockShowControllerPair(ShowController(), Src->ShowController());
    TScopeExit unlock([&] { UnLockShowControllerPair(pair); });
    BeginLoad();
    TScopeExit endLoad([this] { EndLoad(); });
    FPresentationType = Src->FPresentationType;
    SetTitle(Src->FTitle);
    SetAuthor(Src->FAuthor);
    SetCopyright(Src->FCopyright);
    SetAdministrator(Src->FAdministrator);
    SetReferenceNumber(Src->FReferenceNumber);
    SetProviderID(Src->FProviderID);
    FLooping = Src->FLooping;
    FAutoTheme = Src->FAutoTheme;
    Fdbid = Src->Fdbid;
    FModified = Src->FModified;
    Fuid = Src->Fuid;
    FRevUID = Src->FRevUID;
    FGlobalUID = Src->FGlobalUID;
    SetLayoutRev(Src->LayoutRev());
    FDescription = Src->FDescription;
    FTags = Src->FTags;
    FVendorID = Src->FVendorID;
    FNotes = Src->FNotes;
    FModifiedDate = Src->FModifiedDate;
    FOrderIndex = Src->FOrderIndex;
    FReady = Src->FReady;
    FErrorNo = Src->FErrorNo;
    FpptState = Src->FpptState;
    FOutputSize = Src->OutputSize();
    FTargetSize = Src->TargetSize();
    FTokenData->Assign(*Src->FTokenData);
    FCalculateAspectDimsInited = false;
    const auto type = DisplayType();
    SetAspectRatioStr(type == TktPresentationDisplayType::dtFoldBack || type == TktPresentationDisplayType::dtAltOutput
                          ? std::u16string()
                          : Src->FAspectRatioStr);
    // A current picture of the source replaces ours; an empty one never replaces a picture.
    if (FThumbnail->IsEmpty() || (!Src->FThumbnail->IsEmpty() && Src->ThumbDesiredRev() == Src->FThumbRev)) {
        FThumbnail->Assign(*Src->FThumbnail);
        FThumbRev = Src->FThumbRev;
    }
    FThumbDesiredRev = Src->ThumbDesiredRev();
    FGlobals->Assign(Src->FGlobals.get());
    if (!Deep)
        return;
    if (!IsTheme())
        FThemes->Assign(*Src->FThemes);
    ClearSlideListWithLog();
    int32_t copied = 0;
    for (TktSlide* source : Src->FSlideList->Items()) {
        if (SelectionCopy && !source->Selected())
            continue;
        TktSlide* copy = AddOrReplaceSlide(source, false, SelectionCopy);
        ++copied;
        if (SelectionCopy) {
            copy->SetSelectedLow(true);
            if (source == Src->CurrentSlide())
                FCurrentSlideNum = copied;
        }
    }
}

void TktPresentation::Merge(TktPresentation* Src) {
    const auto pair = LockShowControllerPair(ShowController(), Src->ShowController());
    TScopeExit unlock([&] { UnLockShowControllerPair(pair); });
    BeginLoad();
    TScopeExit endLoad([this] { EndLoad(); });
    FTokenData->Merge(*Src->FTokenData);
    for (TktSlide* source : Src->FSlideList->Items()) {
        if (TktSlide* own = FSlideList->FindSlideByUID(source->UID()))
            own->Merge(source);
        else
            AddOrReplaceSlide(source, true, false);
    }
    for (int32_t index = 0; index < Src->FSlideList->Count() && index <= FSlideList->Count() - 1; ++index) {
        const int32_t cur = FSlideList->IndexOfSlideByUID(Src->FSlideList->Get(index)->UID());
        if (cur >= 0 && cur != index)
            MoveSlide(cur, index);
    }
}

// ---- Navigation -------------------------------------------------------------------------------

bool TktPresentation::IsShown() {
    TktShowController* controller = ShowController();
    if (!controller)
        return false;
    TktSlide* active = controller->RenderState(TktRenderStateSlot::rsActive).Slide();
    return (controller->LogoScreen() && active && active->Presentation() == this) ||
           controller->CurrentPresentation() == this;
}

void TktPresentation::StepTo(int32_t Target) {
    if (IsShown())
        SetCurrentSlideNum(Target); // the go-live of the controller takes it from here
    else
        SetCurrentSlideNumLow(Target);
}

void TktPresentation::FirstSlide() {
    TScopedLock<TktPresentation> lock(*this);
    if (FCurrentSlideNum > 1 && FSlideList->Count() > 0)
        StepTo(1);
}

void TktPresentation::LastSlide() {
    TScopedLock<TktPresentation> lock(*this);
    if (FCurrentSlideNum != FSlideList->Count() && FSlideList->Count() > 0)
        StepTo(FSlideList->Count());
}

void TktPresentation::PrevSlide() {
    TScopedLock<TktPresentation> lock(*this);
    if (FCurrentSlideNum > 1 && FSlideList->Count() > 0)
        StepTo(FCurrentSlideNum - 1);
}

void TktPresentation::NextSlide(bool ForceRestart) {
    TScopedLock<TktPresentation> lock(*this);
    int32_t target = FCurrentSlideNum + 1;
    if (FCurrentSlideNum == FSlideList->Count()) {
        if (!FLooping) {
            if (TktShowController* controller = ShowController())
                controller->ShowEnd();
            return;
        }
        if (FSlideList->Count() == 1) {
            FSlideList->Get(0)->ResetSlideToStart();
            return;
        }
        for (TktSlide* slide : FSlideList->Items())
            slide->ResetSlideToStart();
        target = 1;
    }
    if (target < 1 || target > FSlideList->Count())
        return;
    if (ForceRestart)
        FSlideList->Get(target - 1)->ResetSlideToStart();
    StepTo(target);
}
