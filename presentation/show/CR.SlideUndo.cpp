#include "presentation/show/CR.Presentations.h"

#include "base/core/KT.Exceptions.h"
#include "render/core/CR.PresentationsRender.h"
#include "presentation/show/CR.ScopedLocks.h"
#include "presentation/show/CR.UndoValues.h"

#include <optional>

namespace {

// A copy of a style property set kept by an undo action.
class TPropSetSnapshot : public TktObject {
public:
    explicit TPropSetSnapshot(const TktPropertySet* Source) { FSet.Assign(Source); }
    const TktPropertySet& Set() const noexcept { return FSet; }

private:
    TktPropertySet FSet;
};

} // namespace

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
    action->GetPropSet()->SetPropertyValue(u"sl-undo-action", TktFieldType::Str, Name);
    return action;
}

bool TktSlide::FindUndoObject(const TGUID& ID, std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) {
    return TktBeginEndUndoObject::FindUndoObject(ID, UndoAwareObject);
}

void TktSlide::InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& UndoStack) {
    TktBeginEndUndoObject::InitUndoStackInfo(UndoStack);
}

void TktSlide::LogAllProperties(bool Before) {
    if (auto action = NewSlideAction(u"sl-log-all-properties", u"(slide log all properties)")) {
        action->GetPropSet()->SetPropertyValue(u"lp-before", TktFieldType::Boolean, Before);
        action->GetObjectDictionary()[u"lp-section-obj"] = std::make_unique<TPropSetSnapshot>(FStyleProperties.get());
    }
}

void TktSlide::LogSectionProperties(const std::u16string& Section, bool Before) {
    if (auto action = NewSlideAction(u"sl-log-properties", u"(slide log properties)")) {
        action->GetPropSet()->SetPropertyValue(u"lp-before", TktFieldType::Boolean, Before);
        action->GetPropSet()->SetPropertyValue(u"lp-section", TktFieldType::Str, Section);
        action->GetObjectDictionary()[u"lp-section-obj"] = std::make_unique<TPropSetSnapshot>(OwnSection(Section, true));
    }
}

void TktSlide::LogChildAddOrRemove(TktSlide* Child, bool Removed) {
    BeginUndo(false, u"sl-child-add-or-remove", u"(add or remove child slide from slide)");
    TScopeExit end([this] { EndUndo(); });
    if (auto action = NewSlideAction(u"sl-child-add-or-remove", u"(add or remove child slide from slide)")) {
        action->GetPropSet()->SetPropertyValue(u"slide-removed", TktFieldType::Boolean, Removed);
        action->GetObjectRefDictionary()[u"child-slide"] = Child;
    }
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
    auto& values = *action->GetPropSet();
    auto& owned = action->GetObjectDictionary();
    auto& refs = action->GetObjectRefDictionary();
    const std::u16string name = PropStr(values, u"sl-undo-action");

    if (name == u"spc-stylepropchange") {
        if (!values.Contains(u"spc-styleprop-section"))
            return false;
        const std::u16string section = PropStr(values, u"spc-styleprop-section");
        const std::u16string field = PropStr(values, u"spc-styleprop-field");
        TktPropertyValue* newValue = values.Field(u"spc-styleprop-newvalue");
        const TktFieldType type = newValue ? newValue->FieldType() : TktFieldType::Str;
        if (!Undo) {
            SetStylePropertyValue(section, field, type, newValue ? newValue->AsVariant() : TVariant());
        } else if (PropBool(values, u"spc-styleprop-valueexisted", false)) {
            SetStylePropertyValue(section, field, type, values.Field(u"spc-styleprop-oldvalue")->AsVariant());
        } else {
            if (TktPropertySet* own = OwnSection(section, false))
                own->Remove(field);
            SetStylePropertyValue(section, field, type, GetStylePropertyValue(section, field));
        }
        return true;
    }
    if (name == u"sl-select") {
        const std::u16string key = Undo ? u"sl-selected-before" : u"sl-selected-after";
        if (!values.Contains(u"sl-selected-before"))
            return false;
        FSelected = PropBool(values, key, false);
        SelectionChangedNotice();
        return true;
    }
    if (name == u"sl-reorder-element-low") {
        if (!values.Contains(u"curindex"))
            return false;
        const int32_t cur = static_cast<int32_t>(PropInt(values, u"curindex", -1));
        const int32_t next = static_cast<int32_t>(PropInt(values, u"newindex", -1));
        Undo ? FElementList->MoveElement(next, cur) : FElementList->MoveElement(cur, next);
        Changed();
        return true;
    }
    if (name == u"sl-log-properties" || name == u"sl-log-all-properties") {
        if (!values.Contains(u"lp-before"))
            return false;
        if (PropBool(values, u"lp-before", false) != Undo)
            return true; // undo applies the "before" snapshot, redo the "after" one
        auto* snapshot = static_cast<TPropSetSnapshot*>(FindOwned(owned, u"lp-section-obj"));
        if (!snapshot)
            return false;
        if (name == u"sl-log-all-properties") {
            FStyleProperties->Assign(&snapshot->Set());
        } else {
            const std::u16string section = PropStr(values, u"lp-section");
            OwnSection(section, true)->Assign(&snapshot->Set());
            StampRevision(section);
        }
        Changed();
        return true;
    }
    if (name == u"sl-set-master-slide-low") {
        if (!refs.contains(u"old-master-slide"))
            return false;
        FMasterSlide = static_cast<TktSlide*>(FindRef(refs, Undo ? u"old-master-slide" : u"new-master-slide"));
        return true;
    }
    if (name == u"sl-set-theme") {
        if (!refs.contains(u"old-theme"))
            return false;
        auto* newTheme = static_cast<TktPresentation*>(FindRef(refs, u"new-theme"));
        const bool ownOnUndo = PropBool(values, u"own-on-undo", false);
        TktPresentation* presentation = Presentation();
        if (Undo) {
            FTheme = static_cast<TktPresentation*>(FindRef(refs, u"old-theme"));
            if (newTheme && ownOnUndo && presentation && newTheme->Owner() == &presentation->Themes())
                presentation->MoveThemeToLimbo(newTheme, action);
        } else {
            if (ownOnUndo && PropBool(values, u"state-undo", false) && presentation) {
                auto* theme = static_cast<TktPresentation*>(TakeOwned(owned, u"theme-obj"));
                if (theme) {
                    presentation->TakeThemeBack(theme);
                    values.SetPropertyValue(u"state-undo", TktFieldType::Boolean, false);
                    newTheme = theme;
                }
            }
            FTheme = newTheme;
        }
        return true;
    }
    if (name == u"sl-child-add-or-remove") {
        auto* child = static_cast<TktSlide*>(FindRef(refs, u"child-slide"));
        if (!child)
            return false;
        const bool removed = PropBool(values, u"slide-removed", false);
        if (removed == Undo) {
            if (FChildSlides->IndexOf(child) < 0)
                FChildSlides->Add(child);
        } else {
            FChildSlides->Extract(child);
        }
        return true;
    }
    if (name == u"sl-save-theme") {
        if (!values.Contains(u"rowid-before"))
            return false;
        FIsModifiedTheme = !Undo;
        if (!Undo)
            ClearChangedFlag();
        FRowID = PropInt(values, Undo ? u"rowid-before" : u"rowid-after", 0);
        return true;
    }
    if (name == u"sl-restore-theme") {
        if (!values.Contains(u"rowid-before"))
            return false;
        FRowID = PropInt(values, Undo ? u"rowid-before" : u"rowid-after", 0);
        FIsModifiedTheme = Undo;
        if (!Undo)
            FHidden = false;
        return true;
    }
    return false;
}
