// Undo and redo of element undo actions: one handler per action tag.
#include "presentation/elements/CR.SlideElements.h"

#include "base/core/KT.Exceptions.h"
#include "base/undo/KT.UndoStack.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.PresentationsUndo.h"
#include "presentation/elements/CR.ShowResources.h"
#include "presentation/elements/CR.SlideElement.UndoRefs.h"
#include "presentation/elements/CR.StyleSections.h"

#include <memory>

namespace {

// Applies logged undo actions back to a slide element. UndoAction and RedoAction let the base
// class try first, then check that the action belongs to this element and hand it to one
// dispatcher, which picks a branch by the action's tag and takes either its "before" or its
// "after" values. Undo and redo therefore share nearly all code and differ by the IsUndo flag. The
// dispatcher holds the slide's lock throughout and reports one change when a handler succeeds.
// References to other elements are checked through a weak link kept in the action before they are
// used.
constexpr char16_t IncorrectUndoObject[] = u"Incorrect undo object";

// Beside the reference, a weak link that expires with the element.
class TElementLink : public TktObject {
public:
    explicit TElementLink(std::weak_ptr<IktUndoAwareObject> Ref) : FRef(std::move(Ref)) {}
    bool Alive() const { return !FRef.expired(); }

private:
    std::weak_ptr<IktUndoAwareObject> FRef;
};

// The link lives in the action's owned-object dictionary under a key derived from the reference's
// key: "child-element" gives "child-element$link". Both SetUndoElementRef and GetUndoElementRef
// must go through here, or a stored reference would be refused as dead.
std::u16string LinkKey(const std::u16string& Key) {
    return Key + u"$link";
}

// The slide's lock while an action is applied, so the render thread never sees half of it.
class TSlideLock {
public:
    // An element that has no owner has no host; the lock is then a no-op, and the destructor makes
    // the same test so that lock and unlock stay paired.
    explicit TSlideLock(IktElementHost* Host) : FHost(Host) {
        if (FHost)
            FHost->LockSlide();
    }
    ~TSlideLock() {
        if (FHost)
            FHost->UnLockSlide();
    }
    // A copy would unlock the same slide a second time.
    TSlideLock(const TSlideLock&) = delete;
    TSlideLock& operator=(const TSlideLock&) = delete;

private:
    IktElementHost* FHost;
};

class TStyleUpdate {
public:
    // Brackets style writes with the host's begin and end calls. In the dispatcher it is created
    // after the slide lock and dies first, so the style update ends while the slide is still
    // locked.
    explicit TStyleUpdate(IktElementHost* Host) : FHost(Host) {
        if (FHost)
            FHost->BeginStyleUpdate();
    }
    ~TStyleUpdate() {
        if (FHost)
            FHost->EndStyleUpdate();
    }
    TStyleUpdate(const TStyleUpdate&) = delete;
    TStyleUpdate& operator=(const TStyleUpdate&) = delete;

private:
    IktElementHost* FHost;
};

bool Has(const TktPropertySet& Set, const char16_t* Key) {
    return Set.Contains(Key);
}

// Default is returned both for a missing key and for a value that cannot be read as a boolean.
bool BoolOf(const TktPropertySet& Set, const char16_t* Key, bool Default) {
    bool value = Default;
    if (!KTVar::TryToBool(Set.GetPropertyValue(Key, TVariant(Default)), value))
        return Default;
    return value;
}

// A missing key leaves the string empty, which matches none of the dispatcher's tags and so ends
// in "not handled".
std::u16string StrOf(const TktPropertySet& Set, const char16_t* Key) {
    std::u16string value;
    KTVar::TryToStr(Set.GetPropertyValue(Key, TVariant()), value);
    return value;
}

// The section of Set, made empty first when missing.
TktPropertySet* SectionOf(TktPropertySet& Set, const std::u16string& Section) {
    return Set.Field(Section, true, TktFieldType::PropSet)->GetPropSet();
}

} // namespace

// A null Element is stored as a null reference without a link. GetUndoElementRef reads that as
// "present, but no element", which is how an action records that there was no master.
void SetUndoElementRef(IktUndoActionPropSet& Action, const std::u16string& Key, TktSlideElement* Element) {
    Action.GetObjectRefDictionary()[Key] = Element;
    if (Element)
        Action.GetObjectDictionary()[LinkKey(Key)] = std::make_unique<TElementLink>(Element->UndoAwareRef());
}

bool GetUndoElementRef(IktUndoActionPropSet& Action, const std::u16string& Key, TktSlideElement*& Element) {
    Element = nullptr;
    auto& refs = Action.GetObjectRefDictionary();
    const auto found = refs.find(Key);
    if (found == refs.end())
        return false;
    // Returns before the link is looked up, since a null reference has none.
    if (!found->second)
        return true;
    auto& owned = Action.GetObjectDictionary();
    const auto link = owned.find(LinkKey(Key));
    const auto* alive = link == owned.end() ? nullptr : dynamic_cast<const TElementLink*>(link->second.get());
    // The link is tested before the raw pointer is touched: a dynamic_cast on a freed element
    // would already be undefined behaviour. A missing link counts as a dead one.
    if (!alive || !alive->Alive())
        throw EKTException(IncorrectUndoObject);
    Element = dynamic_cast<TktSlideElement*>(found->second);
    if (!Element)
        throw EKTException(IncorrectUndoObject);
    return true;
}

void TktSlideElement::CastUndoAction(const std::shared_ptr<IktUndoAction>& Action,
                                     std::shared_ptr<IktUndoActionPropSet>& ElementAction) const {
    // The cast comes first because the test below reads the object ID through its result; an
    // action of another kind gives null and is refused there.
    ElementAction = std::dynamic_pointer_cast<IktUndoActionPropSet>(Action);
    // An element taken out of its slide (deleted, or moved to another slide as a copy) is held
    // by the list's action and no longer answers for what it logged while it was shown.
    if (!ElementAction || ElementAction->GetUndoObjectID() != FUndoObjectID ||
        !IsSlideElementUndoAction(Action) || FOwnedByUndoAction || FDestroying)
        throw EKTException(IncorrectUndoObject);
}

bool TktSlideElement::UndoAction(const std::shared_ptr<IktUndoAction>& Action) {
    TktUndoProcessingScope processing(UndoLogState());
    // Begin and end actions of the base class are settled here. Only what it does not recognise
    // reaches the cast, which throws instead of returning false.
    if (TktBeginEndUndoObject::UndoAction(Action))
        return true;
    std::shared_ptr<IktUndoActionPropSet> action;
    CastUndoAction(Action, action);
    return DispatchUndoAction(*action, true);
}

bool TktSlideElement::RedoAction(const std::shared_ptr<IktUndoAction>& Action) {
    TktUndoProcessingScope processing(UndoLogState());
    if (TktBeginEndUndoObject::RedoAction(Action))
        return true;
    std::shared_ptr<IktUndoActionPropSet> action;
    CastUndoAction(Action, action);
    return DispatchUndoAction(*action, false);
}

// Returns false when the tag is unknown or its data is missing, and true when the action was
// applied or deliberately passed over. Every early return still releases the slide lock through
// its destructor.
bool TktSlideElement::DispatchUndoAction(IktUndoActionPropSet& ElementAction, bool IsUndo) {
    TSlideLock lock(Host());
    TktPropertySet& values = *ElementAction.GetPropSet();
    const std::u16string tag = StrOf(values, u"se-undo-action");
    const char16_t* side = IsUndo ? u"before" : u"after";
    bool handled = false;
    if (tag == u"spc-stylepropchange") {
        if (!Has(values, u"spc-styleprop-section"))
            return false;
        const std::u16string section = StrOf(values, u"spc-styleprop-section");
        const std::u16string field = StrOf(values, u"spc-styleprop-field");
        TktPropertyValue* stored = values.Field(u"spc-styleprop-newvalue");
        // The field type is recorded only with the new value, so undo writes the old value back
        // under that same type.
        const TktFieldType type = stored ? stored->FieldType() : TktFieldType::Null;
        TStyleUpdate update(Host());
        if (!IsUndo) {
            // Redo cannot go on without the new value, while undo can: it may only have to remove
            // the field.
            if (!stored)
                return false;
            SetStylePropertyValue(section, field, type, stored->AsVariant());
        } else if (BoolOf(values, u"spc-styleprop-valueexisted", false))
            SetStylePropertyValue(section, field, type,
                                  values.GetPropertyValue(u"spc-styleprop-oldvalue", TVariant()));
        else
            FStyleProperties->Remove(section, field); // the inherited value shows again
        handled = true;
    } else if (tag == u"se-focus" || tag == u"se-select") {
        const bool focus = tag == u"se-focus";
        // The keys are built from the direction, for example "se-focused-before" on undo and
        // "se-selected-after" on redo.
        const std::u16string key = std::u16string(focus ? u"se-focused-" : u"se-selected-") + side;
        if (!values.Contains(key))
            return false;
        const bool value = KTVar::ToInt64(values.GetPropertyValue(key, TVariant(false))) != 0;
        focus ? SetFocused(value) : SetSelected(value);
        handled = true;
    } else if (tag == u"se-nil-resource") {
        // Only the key's presence counts. An empty entry is valid and means that the painter had
        // no resource on that side.
        if (!ElementAction.GetObjectDictionary().contains(u"se-newresource-obj"))
            return false;
        SwapPainterResource(ElementAction);
        handled = true;
    } else if (tag == u"se-setmasteroverride") {
        const std::u16string key = std::u16string(u"se-ma-") + side;
        TktPropertyValue* stored = values.Field(key);
        if (!stored || stored->FieldType() != TktFieldType::PropSet)
            return false;
        SectionOf(*FStyleProperties, u"Overrides")->Assign(stored->GetPropSet());
        // An empty Overrides section is removed outright, so an element without overrides looks
        // the same as one that never had any.
        if (SectionIsEmpty(*FStyleProperties, u"Overrides"))
            FStyleProperties->Remove(u"Overrides");
        handled = true;
    } else if (tag == u"se-set-position" || tag == u"se-set-position-low") {
        float x, y, w, h;
        if (!GetUndoActionRect(ElementAction, x, y, w, h, std::u16string(u"pos-") + side + u"-"))
            return false;
        SetPositionLow(TktElementDims{x, y, w, h});
        DimsChanged();
        handled = true;
    } else if (tag == u"se-log-properties") {
        auto& owned = ElementAction.GetObjectDictionary();
        const auto found = owned.find(u"lp-section-obj");
        const auto* copy =
            found == owned.end() ? nullptr : dynamic_cast<TktPropertySet*>(found->second.get());
        if (!copy)
            return false;
        // Undo restores the record taken before the change, redo the one taken after it; the
        // other record of the pair is passed over (answering false would fail the sequence).
        if (BoolOf(values, u"lp-before", false) != IsUndo)
            return true;
        TktPropertySet* section = SectionOf(*FStyleProperties, StrOf(values, u"lp-section"));
        section->Assign(copy);
        // A fresh revision replaces the one copied from the record, so the restored section does
        // not reappear under an old number.
        section->SetPropertyValue(u"$revision$", TktFieldType::Int64, TVariant(NextStyleRevision()));
        handled = true;
    } else if (tag == u"se-set-hidden") {
        if (!Has(values, u"value"))
            return false;
        const bool value = BoolOf(values, u"value", false);
        // Only the new value is logged, so undo takes its opposite; this holds because the value
        // has just two states.
        SetHidden(IsUndo ? !value : value);
        handled = true;
    } else if (tag == u"se-child-add-or-remove")
        handled = ApplyChildAddOrRemove(ElementAction, IsUndo);
    else if (tag == u"se-set-master-element-low")
        handled = ApplySetMasterElement(ElementAction, IsUndo);
    else if (tag == u"se-setchangedproperties")
        handled = ApplyChangedProperties(ElementAction, IsUndo);
    if (handled)
        Changed();
    return handled;
}

bool TktSlideElement::ApplyChildAddOrRemove(IktUndoActionPropSet& Action, bool IsUndo) {
    TktSlideElement* child = nullptr;
    if (!GetUndoElementRef(Action, u"child-element", child) || !child)
        return false;
    const bool removed = BoolOf(*Action.GetPropSet(), u"element-removed", false);
    // Undoing a removal (true, true) and redoing an addition (false, false) put the child back;
    // the two mixed cases take it out.
    if (IsUndo == removed)
        AddChild(child);
    else
        RemoveChild(child);
    return true;
}

bool TktSlideElement::ApplySetMasterElement(IktUndoActionPropSet& Action, bool IsUndo) {
    TktSlideElement* master = nullptr;
    if (!GetUndoElementRef(Action, IsUndo ? u"old-master-element" : u"new-master-element", master))
        return false;
    // The child lists come back through their own add-or-remove actions.
    FMasterElement = master;
    return true;
}

bool TktSlideElement::ApplyChangedProperties(IktUndoActionPropSet& Action, bool IsUndo) {
    const TktPropertySet& values = *Action.GetPropSet();
    const std::u16string field = StrOf(values, u"se-cp-field");
    if (field.empty())
        return false;
    // The records come in pairs, as for the logged sections: the one for the other direction is
    // reported as handled without touching the section.
    if (BoolOf(values, u"se-cp-before", false) != IsUndo)
        return true;
    TktPropertySet* section = SectionOf(*FStyleProperties, field);
    // A marker is either set to true or absent; false is never stored, so a false or missing value
    // in the record removes it.
    for (const char16_t* marker : {u"@changed", u"@mofChanged"}) {
        if (BoolOf(values, marker, false))
            section->SetPropertyValue(marker, TktFieldType::Boolean, TVariant(true));
        else
            section->Remove(marker);
    }
    return true;
}

// Exchanges the painter's resource with the one held by the action. The same call serves undo and
// redo, because each pass leaves the action holding what the next one needs.
void TktSlideElement::SwapPainterResource(IktUndoActionPropSet& Action) {
    auto& owned = Action.GetObjectDictionary();
    std::unique_ptr<TktShowResource> restored;
    if (const auto found = owned.find(u"se-newresource-obj"); found != owned.end()) {
        restored.reset(dynamic_cast<TktShowResource*>(found->second.get()));
        // Ownership has passed to restored, so the dictionary entry must let go before it is
        // erased, or the resource would be deleted twice.
        if (restored)
            (void)found->second.release();
        owned.erase(found);
    }
    TktPropertySet& values = *Action.GetPropSet();
    const int64_t type = KTVar::ToInt64(values.GetPropertyValue(u"se-newresource-paintertype", TVariant(1)));
    const bool stateUndo = BoolOf(values, u"se-newresource-state-undo", false);
    if (!HasPainters())
        return;
    TktElementPainter& painter = Painter(type == 0   ? TktElementPainterType::eptBackground
                                         : type == 1 ? TktElementPainterType::eptForeground
                                                     : TktElementPainterType::eptShape);
    std::unique_ptr<TktShowResource> old = painter.ExtractResource();
    // Only a resource that belongs to this element goes into the action; any other is dropped here
    // and not stored.
    if (old && old->Element() == this)
        old->SetElement(nullptr);
    else
        old.reset();
    if (restored)
        restored->SetOwnedByUndoAction(false);
    painter.SetResource(std::move(restored));
    painter.SetResourceData(nullptr);
    if (old)
        old->SetOwnedByUndoAction(true);
    // The entry is written even when old is null, because the dispatcher requires the key on the
    // next pass.
    owned[u"se-newresource-obj"] = std::move(old);
    values.SetPropertyValue(u"se-newresource-state-undo", TktFieldType::Boolean, TVariant(!stateUndo));
    Changed();
}

bool TktSlideElement::IsCurrentUndoSequence(const std::u16string& Tag) const {
    if (!FUndoStack)
        return false;
    TktUndoSequenceInfo info;
    if (!FUndoStack->GetUndoSeqInfo(info) || !info.CanExtend)
        return false;
    // A sequence normally counts as current only if this element began it under the same tag. The
    // generic selection tag matches whichever object began it.
    return (info.BeginSeqObjectID == FUndoObjectID && info.Tag == Tag) ||
           (Tag == u"ua-generic-selection" && info.Tag == Tag);
}
