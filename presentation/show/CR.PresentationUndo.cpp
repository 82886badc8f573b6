#include "base/core/KT.Exceptions.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/types/KT.TypeEx.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationUndoRecords.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.UndoValues.h"

#include <algorithm>

using R = TPresentationUndoRecords;

bool TktPresentation::BeginUndo(bool AllowExtend, const std::u16string& Tag, const std::u16string& Caption) {
    return BeginObjectUndo(*this, UndoLogState(), FDestroying, FLoggingUndoAction, AllowExtend, Tag, Caption);
}

void TktPresentation::EndUndo() {
    EndObjectUndo(*this, UndoLogState(), FDestroying, FLoggingUndoAction);
}

bool TktPresentation::CanExtendUndo(const std::u16string& Tag) const {
    return CanExtendUndoSequence(UndoStack(), UndoObjectID(), Tag);
}

std::shared_ptr<IktUndoActionPropSet> TktPresentation::NewPresentationAction(const std::u16string& Name,
                                                                             const std::u16string& Caption) {
    if (FDestroying || FLoggingUndoAction <= 0 || !UndoLogState().CanLogAction())
        return nullptr;
    return NewMarkedAction(*UndoStack(), UndoObjectID(), Caption, R::MarkKey, R::NameKey, Name);
}

std::shared_ptr<IktUndoActionPropSet>
TktPresentation::TakeLastPresentationAction(const std::u16string& Name) {
    if (FDestroying || FLoggingUndoAction <= 0 || !UndoLogState().CanLogAction())
        return nullptr;
    const auto& stack = UndoStack();
    TktUndoSequenceInfo info;
    if (!stack->GetUndoSeqInfo(info) || !info.LastInSequence)
        return nullptr;
    auto action = std::dynamic_pointer_cast<IktUndoActionPropSet>(info.LastInSequence);
    if (!action || action->GetUndoObjectID() != UndoObjectID() || !IsPresentationAction(action) ||
        PropStr(*action->GetPropSet(), R::NameKey) != Name)
        return nullptr;
    stack->DeleteLastAction();
    return action;
}

bool TktPresentation::IsPresentationAction(const std::shared_ptr<IktUndoAction>& Action) {
    return IsMarkedAction(Action, R::MarkKey);
}

void TktPresentation::LogStringProperty(const std::u16string& Field, const std::u16string& Caption,
                                        const std::u16string& Before, const std::u16string& After) {
    BeginUndo(true, R::TSetStringProperty::Name, Caption);
    TScopeExit end([this] { EndUndo(); });
    if (auto action = NewPresentationAction(R::TSetStringProperty::Name, Caption))
        R::TSetStringProperty::Record(*action, Field, Before, After);
}

void TktPresentation::LogIntProperty(const std::u16string& Field, const std::u16string& Caption,
                                     int32_t Before, int32_t After) {
    BeginUndo(true, R::TSetIntProperty::Name, Caption);
    TScopeExit end([this] { EndUndo(); });
    if (auto action = NewPresentationAction(R::TSetIntProperty::Name, Caption))
        R::TSetIntProperty::Record(*action, Field, Before, After);
}

bool TktPresentation::FindUndoObject(const TGUID& ID, std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) {
    if (TktBeginEndUndoObject::FindUndoObject(ID, UndoAwareObject))
        return true;
    if (FSlideList->FindUndoObject(ID, UndoAwareObject) || FThemes->FindUndoObject(ID, UndoAwareObject))
        return true;
    for (TktPresentation* theme : FUndoLimboListLow)
        if (theme->FindUndoObject(ID, UndoAwareObject))
            return true;
    UndoAwareObject = nullptr;
    return false;
}

void TktPresentation::InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& UndoStack) {
    TktBeginEndUndoObject::InitUndoStackInfo(UndoStack);
    FThemes->InitUndoStackInfo(UndoStack);
    FSlideList->SetUndoStack(UndoStack);
}

bool TktPresentation::UndoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return UndoRedo(Action, true);
}

bool TktPresentation::RedoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return UndoRedo(Action, false);
}

void TktPresentation::TakeThemeBack(TktPresentation* Theme) {
    std::erase(FUndoLimboListLow, Theme);
    Theme->FUndoLimboListExt = nullptr;
    Theme->FOwner = FThemes.get();
    FThemes->Add(Theme);
}

bool TktPresentation::UndoRedo(const std::shared_ptr<IktUndoAction>& Action, bool Undo) {
    TktUndoProcessingScope processing(UndoLogState());
    if (Undo ? TktBeginEndUndoObject::UndoAction(Action) : TktBeginEndUndoObject::RedoAction(Action))
        return true;
    if (!Action || Action->GetUndoObjectID() != UndoObjectID() || !IsPresentationAction(Action))
        throw TraceRaise(Exception(u"Incorrect undo object"));
    auto action = std::dynamic_pointer_cast<IktUndoActionPropSet>(Action);
    TScopedLock<TktPresentation> lock(*this);
    return R::Apply(*this, action, Undo);
}

void TktPresentation::MoveThemeToLimbo(TktPresentation* Theme,
                                       const std::shared_ptr<IktUndoActionPropSet>& Action) {
    Theme->Detach();
    FUndoLimboListLow.push_back(Theme);
    Theme->FUndoLimboListExt = &FUndoLimboListLow;
    R::TThemeLimbo::Record(*Action, Theme);
}

void TktPresentation::LogChildSlideChange(TktSlide* Slide, bool IsRemoved) {
    BeginUndo(false, R::TChildAddOrRemove::Name, u"(add or remove child slide from pres)");
    TScopeExit end([this] { EndUndo(); });
    if (auto action =
            NewPresentationAction(R::TChildAddOrRemove::Name, u"(add or remove child slide from pres)"))
        R::TChildAddOrRemove::Record(*action, Slide, IsRemoved);
}

void TktPresentation::AddChildSlide(TktSlide* Slide) {
    LogChildSlideChange(Slide, false);
    if (std::find(FChildSlides.begin(), FChildSlides.end(), Slide) == FChildSlides.end())
        FChildSlides.push_back(Slide);
    Slide->SetThemeFieldLow(this);
}

void TktPresentation::RemoveChildSlide(TktSlide* Slide) {
    if (!Slide->Destroying())
        LogChildSlideChange(Slide, true);
    std::erase(FChildSlides, Slide);
    if (Slide->Theme() == this)
        Slide->SetThemeFieldLow(nullptr);
}
