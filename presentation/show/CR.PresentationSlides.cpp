#include "base/synchronization/KT.ScopedLocks.h"
#include "base/system/KT.Utils.h"
#include "presentation/elements/CR.ThemeElements.h"
#include "presentation/show/CR.ClipboardPort.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationUndoRecords.h"
#include "presentation/show/CR.RenderPort.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.ShowRoutines.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideList.h"

#include "base/core/KT.GUID.h"

#include <set>

namespace {

// Opens an undo sequence of a presentation for a scope.
class TPresentationUndoScope {
public:
    TPresentationUndoScope(TktPresentation& P, bool AllowExtend, const std::u16string& Tag,
                           const std::u16string& Caption)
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
    if (auto action = NewPresentationAction(TPresentationUndoRecords::TCreateSlide::Name, u"Create Slide"))
        TPresentationUndoRecords::TCreateSlide::Record(*action, slide);
    return slide;
}

TktSlide* TktPresentation::CreateSlide() {
    TScopedLock<TktPresentation> lock(*this);
    TktSlide* slide = nullptr;
    {
        TPresentationUndoScope undo(*this, false, TPresentationUndoRecords::TCreateSlide::Name,
                                    u"Create Slide");
        slide = NewSlideAt(FSlideList->Count());
        Changed();
    }
    if (FCurrentSlideNum == 0)
        SetCurrentSlide(slide);
    return slide;
}

TktSlide* TktPresentation::CreateSlide(TktSlide* /*MasterSlide*/) {
    TScopedLock<TktPresentation> lock(*this);
    TPresentationUndoScope undo(*this, false, TPresentationUndoRecords::TCreateSlide::Name, u"Create Slide");
    TktSlide* slide = NewSlideAt(FSlideList->Count());
    Changed();
    return slide;
}

void TktPresentation::PutSlide(int32_t Index, TktSlide* Value) {
    TScopedLock<TktPresentation> lock(*this);
    FSlideList->Put(Index, Value);
}

int32_t TktPresentation::NonBackupSlideCount() {
    TScopedLock<TktPresentation> lock(*this);
    return FSlideList->NonBackupCount();
}

int32_t TktPresentation::IndexOfSlideByID(int64_t aRowID) {
    TScopedLock<TktPresentation> lock(*this);
    return FSlideList->IndexOfSlideByID(aRowID);
}

TktSlide* TktPresentation::FindSlideByID(int64_t aRowID) {
    TScopedLock<TktPresentation> lock(*this);
    return FSlideList->FindSlideByID(aRowID);
}

int32_t TktPresentation::VisibleIndexOfSlideByID(int64_t aRowID) {
    TScopedLock<TktPresentation> lock(*this);
    return FSlideList->VisibleIndexOfSlideByID(aRowID);
}

void TktPresentation::ClearChangedFlag() {
    TScopedLock<TktPresentation> lock(*this);
    for (TktSlide* slide : FSlideList->Items())
        slide->ClearChangedFlag();
}

TktSlide* TktPresentation::CreateSlideAtIndex(int32_t Index, bool Themed) {
    TScopedLock<TktPresentation> lock(*this);
    TUpdateBracket bracket(*this);
    TPresentationUndoScope undo(*this, false, TPresentationUndoRecords::TCreateSlide::Name, u"Create Slide");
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
    } else {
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
        using TRecord = TPresentationUndoRecords::TMoveSlide;
        TPresentationUndoScope undo(*this, false, TRecord::Name, u"Move Slide");
        if (auto action = NewPresentationAction(TRecord::Name, u"Move Slide"))
            TRecord::Record(*action, CurIndex, NewIndex);
        FSlideList->Move(CurIndex, NewIndex);
    }
    Changed();
}

void TktPresentation::DeleteSlide(int32_t Index) {
    {
        TScopedLock<TktPresentation> lock(*this);
        using TRecord = TPresentationUndoRecords::TDeleteSlide;
        TPresentationUndoScope undo(*this, false, TRecord::Name, u"Delete Slide");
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
        if (auto action = NewPresentationAction(TRecord::Name, u"Delete Slide")) {
            ExtractSlide(slide);
            slide->FOwner = nullptr;
            TRecord::Record(*action, Index, slide);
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
    SetAspectRatioStr(type == TktPresentationDisplayType::dtFoldBack ||
                              type == TktPresentationDisplayType::dtAltOutput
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
            FSlideList->Get(0)->RestartPlayBack(false); // plays again when the controller plays
            return;
        }
        // The wrap starts the show again: the progress last computed no longer holds.
        if (TktShowController* controller = ShowController();
            controller && controller->CurrentPresentation() == this)
            controller->SetProgressValid(false);
        ResetSlidesToStart();
        target = 1;
    }
    if (target < 1 || target > FSlideList->Count())
        return;
    if (ForceRestart)
        FSlideList->Get(target - 1)->RestartPlayBack(true);
    StepTo(target);
}

// ---- Adding and duplicating -------------------------------------------------------------------

void TktPresentation::UnSelectSlides() {
    TScopedLock<TktPresentation> lock(*this);
    // Through the logged setter: undo gives the selection back.
    for (TktSlide* slide : FSlideList->Items())
        slide->SetSelected(false);
    SelectionChangedNotice();
}

int32_t TktPresentation::SelectedLevel() {
    TScopedLock<TktPresentation> lock(*this);
    int32_t level = 0;
    const int32_t visible = FSlideList->VisibleCount();
    for (int32_t i = 0; i < visible && i < FSlideList->Count(); ++i)
        if (TktSlide* slide = FSlideList->Get(i); slide->Selected())
            level |= slide->Level();
    return level;
}

std::vector<int64_t> TktPresentation::GetSelectedRowIDs() {
    TScopedLock<TktPresentation> lock(*this);
    std::vector<int64_t> ids;
    for (TktSlide* slide : FSlideList->Items())
        if (slide->Selected())
            ids.push_back(slide->RowID());
    return ids;
}

void TktPresentation::UpdateSelected(const std::set<int64_t>& SelectedIDs) {
    TScopedLock<TktPresentation> lock(*this);
    for (TktSlide* slide : FSlideList->Items())
        slide->SetSelected(SelectedIDs.contains(slide->RowID()));
}

void TktPresentation::BeginSelectionUpdate(bool AllowExtend, const std::u16string& Caption) {
    if (++FSelectionUpdateDepth == 1)
        BeginUndo(AllowExtend, u"ua-generic-selection", Caption);
}

void TktPresentation::EndSelectionUpdate(bool CheckDeleteObsolete) {
    if (--FSelectionUpdateDepth > 0)
        return;
    TScopeExit end([this] { EndUndo(); });
    if (CheckDeleteObsolete && (!UndoStack() || UndoStack()->GetCanAdd()))
        DeleteObsoleteElements();
}

TktSlideElementTypes TktPresentation::SelectedTypes() {
    TktSlide* slide = CurrentSlide();
    return slide ? slide->SelectedTypes() : 0;
}

TktSlideElementType TktPresentation::FocusedType() {
    TktSlide* slide = CurrentSlide();
    return slide ? slide->FocusedType() : TktSlideElementType::etNone;
}

TktSlide* TktPresentation::AddSlide(bool DuplicateSelected) {
    TScopedLock<TktPresentation> lock(*this);
    TPresentationUndoScope undo(*this, false, u"p-create-slide2", u"Add or Duplicate Slides");
    TUpdateBracket bracket(*this);
    if (DuplicateSelected && FSlideList->SelectedCount() > 0) {
        std::vector<TktSlide*> selected;
        for (TktSlide* slide : FSlideList->Items())
            if (slide->Selected())
                selected.push_back(slide);
        int32_t point = FSlideList->IndexOf(selected.back()) + 1;
        std::vector<TktSlide*> copies;
        for (TktSlide* source : selected) {
            TktSlide* copy = CreateSlideAtIndex(point++, true);
            copy->CopySlide(source);
            copy->FixThemeConnection(false);
            copy->UpdateCopyrightInfo();
            copies.push_back(copy);
        }
        UnSelectSlides();
        SetCurrentSlideNum(copies.back()->SlideNo());
        for (TktSlide* copy : copies)
            copy->SetSelected(true);
        return copies.back();
    }
    TktSlide* slide = CreateSlideAtIndex(FCurrentSlideNum, true);
    slide->FixThemeConnection(false);
    slide->UpdateCopyrightInfo();
    UnSelectSlides();
    SetCurrentSlideNum(slide->SlideNo());
    return slide;
}

void TktPresentation::AddPresentationAtIndex(TktPresentation* Src, int32_t& Index, bool ReUseRowIDs) {
    TPresentationUndoScope undo(*this, false, u"p-undo-add-presentation", u"Add Presentation");
    const auto pair = LockShowControllerPair(ShowController(), Src->ShowController());
    TScopeExit unlock([&] { UnLockShowControllerPair(pair); });
    BeginLoad();
    TScopeExit endLoad([this] { EndLoad(); });
    if (IsStandAlonePresentationKind(PresentationType()) && PresentationType() != TPresentationKind::Web)
        SetPresentationType(TPresentationKind::Presentation);
    TokenData().Merge(Src->TokenData());
    Index = std::clamp(Index, 0, FSlideList->Count());
    for (TktSlide* source : std::vector<TktSlide*>(Src->SlideList().Items())) {
        if (source->Hidden())
            continue;
        TktSlide* slide = CreateSlide();
        const int64_t rowID = ReUseRowIDs ? source->RowID() : slide->RowID();
        const std::u16string uid =
            FSlideList->FindSlideByUID(source->UID()) ? NewGUIDString() : source->UID();
        slide->Assign(source, rowID, uid, AssignFlag(TktPresentationAssignFlag::patWantTheme));
        slide->FixThemeConnection(false);
        // Elements the master brought in that the source lacks stay out of sight.
        for (int32_t i = 0; i < slide->ElementCount(); ++i)
            if (TktSlideElement* element = slide->Elements(i); !source->FindElementByUID(element->UID()))
                element->SetHidden(true);
        slide->UpdateCopyrightInfo();
        MoveSlide(FSlideList->IndexOf(slide), Index);
        ++Index;
    }
}

// ---- Presentation clipboard -------------------------------------------------------------------

bool TktPresentation::CanCopySelectedSlides() {
    return TktPresentationClipboardAccess::Instance() != nullptr && CurrentSlide();
}

bool TktPresentation::CanCopySelectedElements() {
    TktSlide* slide = CanCopySelectedSlides() ? CurrentSlide() : nullptr;
    return slide && slide->ElementList().SelectedElement();
}

bool TktPresentation::CanPasteElements() {
    const auto clipboard = TktPresentationClipboardAccess::Instance();
    return clipboard && clipboard->ValidPaste() &&
           clipboard->PasteItem() == TktPresentationPasteKind::piSelectedElements && CurrentSlide();
}

void TktPresentation::CopySelectedElementsToClipboard() {
    CopyToClipboard(TktPresentationPasteKind::piSelectedElements);
}

void TktPresentation::CopySelectedSlidesToClipboard() {
    CopyToClipboard(TktPresentationPasteKind::piSelectedSlides);
}

void TktPresentation::CopyToClipboard(TktPresentationPasteKind PasteItem) {
    const auto clipboard = TktPresentationClipboardAccess::Instance();
    if (!clipboard || !CurrentSlide())
        return;
    TScopedLock<TktPresentation> lock(*this);
    const std::shared_ptr<IktUndoStack> stack = UndoStack();
    if (stack)
        stack->BeginBlockNewActions();
    TScopeExit unblock([&] {
        if (stack)
            stack->EndBlockNewActions();
    });
    auto copy = std::make_unique<TktPresentation>(nullptr, PresentationTypeOrd());
    copy->Assign(this, true, true);
    TktObject* held = copy.release();
    clipboard->TakeAndCopy(held, PasteItem);
    delete held; // whatever the clipboard did not take
}

void TktPresentation::CutSelectedElementsToClipboard() {
    TScopedLock<TktPresentation> lock(*this);
    if (!CanCutSelectedElements())
        return;
    CopySelectedElementsToClipboard();
    CurrentSlide()->DeleteSelectedElements(); // logged, so a cut can be undone
}

void TktPresentation::PasteElements(bool /*FlattenSource*/) {
    const auto clipboard = TktPresentationClipboardAccess::Instance();
    if (!clipboard || !clipboard->ValidPaste() ||
        clipboard->PasteItem() != TktPresentationPasteKind::piSelectedElements)
        return;
    TScopedLock<TktPresentation> lock(*this);
    TktSlide* destination = CurrentSlide();
    if (!destination)
        return;
    TPresentationUndoScope undo(*this, false, u"p-paste-elements", u"Paste Element(s)");
    auto* source = dynamic_cast<TktPresentation*>(clipboard->PresentationRef());
    TktSlide* sourceSlide = source ? source->CurrentSlide() : nullptr;
    if (!sourceSlide)
        return;
    {
        TUpdateBracket bracket(*destination);
        TScopedLock<TktSlide> slideLock(*destination);
        const bool logging = destination->BeginUndo(false, u"sl-copy-elements-in", u"Add Elements");
        (void)logging;
        TScopeExit end([destination] { destination->EndUndo(); });
        destination->UnSelectElements();
        destination->SaveThemeIfNeeded();
        for (int32_t i = 0; i < sourceSlide->ElementCount(); ++i) {
            const TktSlideElement* element = sourceSlide->Elements(i);
            if (!element->Selected())
                continue;
            if (GetThemeElementInfo(element->UID()).UID.size() > 0) {
                std::u16string base;
                int32_t instance = 0;
                SplitElementUID(element->UID(), base, instance);
                if (TktSlideElement* existing = destination->FindElementByUID(base);
                    existing && existing->Hidden()) {
                    existing->Assign(*element);
                    existing->SetHidden(false);
                    continue;
                }
            }
            TktSlideElement* copy = destination->CopyElement(*element);
            // Copies pasted over the same place step down and right until they stand alone.
            for (int32_t j = 0; j < destination->ElementCount(); ++j) {
                const TktSlideElement* other = destination->Elements(j);
                if (other != copy && other->Dims().X == copy->Dims().X && other->Dims().Y == copy->Dims().Y) {
                    TktElementDims dims = copy->Dims();
                    dims.X += 0.025f;
                    dims.Y += 0.025f;
                    copy->SetPositionLow(dims);
                    j = -1;
                }
            }
        }
    }
    destination->FixThemeConnection(false);
}

// ---- Builds and progress ----------------------------------------------------------------------

void TktPresentation::PrevBuild() {
    TScopedLock<TktPresentation> lock(*this);
    if (TktSlide* slide = CurrentSlide())
        slide->PrevBuild();
}

void TktPresentation::NextBuild() {
    TScopedLock<TktPresentation> lock(*this);
    if (TktSlide* slide = CurrentSlide())
        slide->NextBuild();
}

bool TktPresentation::AtBuildLimit(bool Begin) {
    const int32_t limit = Begin ? 1 : FSlideList->Count();
    TktSlide* slide = CurrentSlide();
    if (FCurrentSlideNum != limit || !slide)
        return FCurrentSlideNum == limit;
    TktShowResourceData* data = slide->GetLiveBuildResourceData();
    if (!data)
        return true;
    return Begin ? data->AtBegOfSlideBuilds() : data->AtEndOfSlideBuilds();
}

bool TktPresentation::AtBegOfBuilds() {
    return AtBuildLimit(true);
}

bool TktPresentation::AtEndOfBuilds() {
    return AtBuildLimit(false);
}

void TktPresentation::InspectProps(IInspectWriter& Writer) {
    TScopedLock<TktPresentation> lock(*this);
    Writer.BeginObject(u"")
        .Prop(u"Title", std::u16string_view(FTitle))
        .Prop(u"SlideCount", FSlideList->Count());
    Writer.BeginList(u"Slides");
    for (TktSlide* slide : FSlideList->Items())
        Writer.BeginObject(u"")
            .Prop(u"UID", std::u16string_view(slide->UID()))
            .Prop(u"RowID", slide->RowID())
            .EndObject();
    Writer.EndList().EndObject();
}

void TktPresentation::ResetSlidesToStart() {
    TScopedLock<TktPresentation> lock(*this);
    for (TktSlide* slide : FSlideList->Items())
        slide->ResetSlideToStart();
}

bool TktPresentation::CalculateProgress(bool WantAction, bool UpdateController) {
    TktSlide* slide = CurrentSlide();
    int64_t progress = 0, duration = 0;
    if (slide) {
        if (!slide->Prepared())
            return false;
        slide->CalculateProgress();
        progress = slide->Progress();
        duration = slide->Duration();
    }
    TktShowController* controller = ShowController();
    if (!controller)
        return false;
    if (UpdateController)
        controller->SetDurationAndProgress(duration, std::min(progress, duration));
    if (controller->ProgressValid() && controller->IsLastProgress(duration, progress))
        return false;
    if (!WantAction)
        return true;
    controller->SetProgressValid(true);
    if (controller->MainShowController())
        if (IktPresentationsRenderer* renderer = controller->Renderer())
            renderer->UpdateFoldBackDurationLeft(duration - progress);
    controller->SetLastProgress(duration, progress);
    if (controller->InProgress())
        return true;
    if (controller->PlayState() != TktPlayBackState::pbsPlaying || !slide ||
        controller->MasterShowController())
        return true;
    if (slide->Looping() && progress >= duration) {
        slide->RestartPlayBack(false);
    } else if (slide->GetEffectiveSlideAdvanceAction() != TktSlideAdvanceType::saClick &&
               !slide->FWaitingForUserAction && progress >= duration) {
        slide->FWaitingForUserAction = true;
        NextSlide(true);
    }
    return true;
}
