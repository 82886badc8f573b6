#include "base/core/KT.Exceptions.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlideUndoRecords.h"
#include "presentation/show/CR.UndoValues.h"

#include <optional>

using R = TSlideUndoRecords;

bool TktSlide::BeginUndo(bool AllowExtend, const std::u16string& Tag, const std::u16string& Caption) {
    return BeginObjectUndo(*this, UndoLogState(), FDestroying, FLoggingUndoAction, AllowExtend, Tag, Caption);
}

void TktSlide::EndUndo() {
    EndObjectUndo(*this, UndoLogState(), FDestroying, FLoggingUndoAction);
}

bool TktSlide::CanExtendUndo(const std::u16string& Tag) const {
    return CanExtendUndoSequence(UndoStack(), UndoObjectID(), Tag);
}

std::shared_ptr<IktUndoActionPropSet> TktSlide::NewSlideAction(const std::u16string& Name,
                                                               const std::u16string& Caption) {
    if (FDestroying || FLoggingUndoAction <= 0 || !UndoLogState().CanLogAction())
        return nullptr;
    auto action = NewSlideUndoAction(UndoObjectID(), Caption);
    UndoStack()->Push(action);
    action->GetPropSet()->SetPropertyValue(R::NameKey, TktFieldType::Str, Name);
    return action;
}

// The slide, else its element list or one of its elements: element edits log on the
// presentation's stack and come back here to be undone.
bool TktSlide::FindUndoObject(const TGUID& ID, std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) {
    if (TktBeginEndUndoObject::FindUndoObject(ID, UndoAwareObject))
        return true;
    return FElementList && FElementList->FindUndoObject(ID, UndoAwareObject);
}

void TktSlide::InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& UndoStack) {
    TktBeginEndUndoObject::InitUndoStackInfo(UndoStack);
    if (FElementList)
        FElementList->InitUndoStackInfo(UndoStack);
}

void TktSlide::LogAllProperties(bool Before) {
    if (auto action = NewSlideAction(R::TLogAllProperties::Name, u"(slide log all properties)"))
        R::TLogAllProperties::Record(*action, Before, FStyleProperties.get());
}

void TktSlide::LogSectionProperties(const std::u16string& Section, bool Before) {
    if (auto action = NewSlideAction(R::TLogProperties::Name, u"(slide log properties)"))
        R::TLogProperties::Record(*action, Section, Before, OwnSection(Section, true));
}

void TktSlide::LogChildAddOrRemove(TktSlide* Child, bool Removed) {
    BeginUndo(false, R::TChildAddOrRemove::Name, u"(add or remove child slide from slide)");
    TScopeExit end([this] { EndUndo(); });
    if (auto action = NewSlideAction(R::TChildAddOrRemove::Name, u"(add or remove child slide from slide)"))
        R::TChildAddOrRemove::Record(*action, Child, Removed);
}

void TktSlide::LogSetSelectionValue(const std::u16string& Field, bool First) {
    if (auto action = NewSlideAction(R::TSetSelectionValue::Name, u"Slide Selection Property Change"))
        R::TSetSelectionValue::Record(*action, Field, First);
}

void TktSlide::PlayBackAttributesChanged() {
    if (DoUpdateAction(SlideFlags::PlayBack)) {
        ++FPlayBackChangeCount;
        PlayBackSettingsChanged();
    }
}

void TktSlide::SelectionValueChanged(const std::u16string& Field) {
    if (Field == u"RepeatingType" || Field == u"Interactive") {
        PlayBackAttributesChanged();
    } else if (Field == u"Volume" || Field == u"Mute") {
        for (int32_t i = 0; i < FElementList->Count(); ++i)
            for (auto type : {TktElementPainterType::eptBackground, TktElementPainterType::eptForeground,
                              TktElementPainterType::eptShape})
                FElementList->Get(i)->Painter(type).VolumeChanged();
    }
}

void TktSlide::FreeThemeElement(TktSlideElement* Element) {
    const int32_t index = FElementList->IndexOf(Element);
    if (index < 0)
        return;
    BeginUndo(false, R::TThemeElementFree::Name, u"(Slide theme element free)");
    TScopeExit end([this] { EndUndo(); });
    Element->SetSelected(false); // logged while the element is still on the slide
    auto action = NewSlideAction(R::TThemeElementFree::Name, u"(Slide theme element free)");
    if (!action) {
        FElementList->DeleteElement(index);
    } else {
        R::TThemeElementFree::Record(*action, index, Element);
        R::TThemeElementFree::HandToAction(*FElementList, Element, *action);
    }
    Changed();
}

void TktSlide::MoveElementResource(TktSlideElement* Source, TktSlideElement* Dest,
                                   TktElementPainterType PainterType) {
    TktElementPainter& from = Source->Painter(PainterType);
    if (!from.OwnResource())
        return;
    const bool sourceOwned = from.OwnResource()->Element() == Source;
    BeginUndo(false, R::TMoveElementResource::Name, u"(move element resource to different element)");
    TScopeExit end([this] { EndUndo(); });
    if (auto action =
            NewSlideAction(R::TMoveElementResource::Name, u"(move element resource to different element)"))
        R::TMoveElementResource::Record(*action, Source, Dest, PainterType, sourceOwned);
    R::TMoveElementResource::Move(*Source, *Dest, PainterType, sourceOwned);
    Changed();
}

bool TktSlide::UndoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return UndoRedo(Action, true);
}

bool TktSlide::RedoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return UndoRedo(Action, false);
}

bool TktSlide::UndoRedo(const std::shared_ptr<IktUndoAction>& Action, bool Undo) {
    TktUndoProcessingScope processing(UndoLogState());
    if (Undo ? TktBeginEndUndoObject::UndoAction(Action) : TktBeginEndUndoObject::RedoAction(Action))
        return true;
    if (!Action || Action->GetUndoObjectID() != UndoObjectID() || !IsSlideAction(Action))
        throw TraceRaise(Exception(u"Incorrect undo object"));
    auto action = std::dynamic_pointer_cast<IktUndoActionPropSet>(Action);
    TScopedLock<TktSlide> lock(*this);
    std::optional<TUpdateBracket> bracket;
    if (Undo)
        bracket.emplace(*this);
    return R::Apply(*this, action, Undo);
}
