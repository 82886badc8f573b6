// Change notices, focus and selection, and the undo logging scopes of slide elements.
#include "presentation/elements/CR.SlideElements.h"

#include "base/undo/KT.UndoStack.h"
#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.PresentationsUndo.h"
#include "presentation/elements/CR.ShowResources.h"

namespace {

// Master chains are short; one that loops back stops here instead of recursing forever.
constexpr int32_t MaxNoticeDepth = 64;

// CreateUndoAction stores the tag under this key in the action's own property set, next to the
// values its caller adds, so callers must not use the key for a value of their own.
constexpr char16_t ActionTagKey[] = u"se-undo-action";

// The show controller's update bracket, when there is a controller.
class TControllerUpdate {
public:
    // The host is kept only when it is there and has a show controller. That choice is made once,
    // so the destructor closes exactly the bracket opened here, and a null host makes the whole
    // object do nothing.
    explicit TControllerUpdate(IktElementHost* Host)
        : FHost(Host && Host->ShowController() ? Host : nullptr) {
        if (FHost)
            FHost->BeginControllerUpdate();
    }
    ~TControllerUpdate() {
        if (FHost)
            FHost->EndControllerUpdate();
    }
    TControllerUpdate(const TControllerUpdate&) = delete;
    TControllerUpdate& operator=(const TControllerUpdate&) = delete;

private:
    IktElementHost* FHost;
};

// An element's undo sequence, closed also when a step raises.
class TElementUndoSequence {
public:
    // BeginUndoSequence raises the element's logging count, which CreateUndoAction needs above
    // zero. Actions for the sequence must therefore be created while this object lives.
    TElementUndoSequence(TktSlideElement& Element, bool Append, const std::u16string& Tag,
                         const std::u16string& Caption)
        : FElement(Element) {
        FElement.BeginUndoSequence(Append, Tag, Caption);
    }
    ~TElementUndoSequence() {
        // A destructor must not let an exception out: during unwinding that would end the program.
        // The error is reported here instead.
        try {
            FElement.EndUndoSequence();
        } catch (const std::exception& e) {
            ReportAndFree(e);
        }
    }
    TElementUndoSequence(const TElementUndoSequence&) = delete;
    TElementUndoSequence& operator=(const TElementUndoSequence&) = delete;

private:
    TktSlideElement& FElement;
};

bool IsThemeEditOf(const TktSlideElement& Element) {
    IktElementHost* host = Element.Host();
    return host && host->IsThemeEdit();
}

// Callers use the result without a null test, so the lookup passes true and the type PropSet to
// get a section even where the set has none yet.
TktPropertySet* OwnSectionOf(TktPropertySet& Set, const std::u16string& Section) {
    return Set.Field(Section, true, TktFieldType::PropSet)->GetPropSet();
}

} // namespace

// ---- change notices ----

void TktSlideElement::DoUpdate(uint32_t Flags) {
    // The sections written inside the bracket are checked for changes first.
    RunQueuedSectionChecks();
    // Each bit is tested alone, in a fixed order: dims, content, change, unprepare. Flags 7 (1 + 2
    // + 4), for example, runs DimsChanged, ContentChanged and then Changed.
    if (Flags & 2)
        DimsChanged();
    if (Flags & 4)
        ContentChanged();
    if (Flags & 1)
        Changed();
    // Flag 8 has no deferred action: the repaint of the change covers it.
    if (Flags & 16)
        UnPrepared();
}

void TktSlideElement::Changed() {
    ChangedLow(0);
}

// Depth counts the steps down from the element that changed. Changed starts at 0 and each level of
// children adds 1.
void TktSlideElement::ChangedLow(int32_t Depth) {
    {
        // The lock covers only the flag test and the flag removal. It is released before the owner
        // and the children are told, so their code does not run under it.
        TLocked locked(*this);
        if (!DoUpdateAction(1))
            return;
        RemoveUpdateFlag(16); // a change covers the unprepare
    }
    // An element held by an undo action is not part of the show: it only loses its prepared state,
    // and neither the owner nor the children nor the change count take notice.
    if (FOwnedByUndoAction) {
        FPrepared = false;
        return;
    }
    // The bracket stays open until the method returns, so the owner's notice and the whole walk
    // through the children fall inside one controller update.
    TControllerUpdate update(Host());
    FPrepared = false;
    ++FChangeCount;
    if (FOwner && FOwner->OnElementNotice)
        FOwner->OnElementNotice(*this, TktElementNotice::enChanged);
    // The walk runs over a copy because a notice can lead to code that adds or removes children,
    // which would invalidate the iterators of the live list. With a limit of 64, elements at depth
    // 64 are still told but pass nothing on.
    if (Depth < MaxNoticeDepth)
        for (TktSlideElement* child : std::vector<TktSlideElement*>(FChildElements))
            child->ChangedLow(Depth + 1);
}

void TktSlideElement::DimsChanged() {
    DimsChangedLow(0);
}

void TktSlideElement::DimsChangedLow(int32_t Depth) {
    {
        TLocked locked(*this);
        if (!DoUpdateAction(2))
            return;
        // A pending plain change is dropped once the dims notice goes ahead, under the same lock
        // as the test above.
        RemoveUpdateFlag(1);
    }
    FPrepared = false;
    // A child that overrides its dims is left out, and everything below it too, since the notice
    // travels only through the child itself.
    if (Depth < MaxNoticeDepth)
        for (TktSlideElement* child : std::vector<TktSlideElement*>(FChildElements))
            if (!child->IsMasterOverride(TktMasterOverrideFlag::mofDims))
                child->DimsChangedLow(Depth + 1);
    // The host is told after the children, so in a chain the deepest element is reported first and
    // the element that started the notice last.
    if (IktElementHost* host = Host())
        host->ElementDimsChanged(*this);
}

void TktSlideElement::ContentChanged() {
    if (!DoUpdateAction(4))
        return;
    // The text or shape changed: their data move on, so the decorations made from them go.
    if (HasPainters()) {
        // The painters may have no resource data yet. Then there is no revision to move on, hence
        // the test on the pointer.
        if (HasText())
            if (const auto& data = ForegroundPainter().ResourceData())
                data->NewRevision();
        if (HasShape())
            if (const auto& data = ShapePainter().ResourceData())
                data->NewRevision();
    }
    PropagateContent();
}

// Copies this element's text and shape into the resources of its direct children. It makes no
// recursive call, so anything deeper depends on what Assign on a child's resource sets off.
void TktSlideElement::PropagateContent() {
    if (!HasEditable() || !HasPainters())
        return;
    if (HasText()) {
        TktShowResource* text = ForegroundResource();
        // A static element imposes its text on each child with a text resource of its own,
        // overrides included. Otherwise a child of theme type or one with the mofText override
        // keeps its text.
        const bool isStatic = StaticElement();
        for (TktSlideElement* child : FChildElements) {
            // A child may use the very resource this element uses. The comparison with text avoids
            // assigning that resource to itself.
            TktShowResource* own = child->HasText() ? child->ForegroundResource() : nullptr;
            if (own && own != text &&
                (isStatic ||
                 (!child->IsThemeType() && !child->IsMasterOverride(TktMasterOverrideFlag::mofText))))
                own->Assign(*text);
        }
        IktElementHost* host = Host();
        if (host)
            host->DuplicateText(*this);
        if (host && host->ShowController())
            InvalidateAutoSizeRevision();
    }
    if (HasShape()) {
        // Shapes are compared through OwnResource on both sides, and the override has no exception
        // for static elements here: a child with mofShape keeps its shape in every case.
        TktShowResource* shape = ShapePainter().OwnResource();
        for (TktSlideElement* child : FChildElements) {
            TktShowResource* own = child->HasPainters() ? child->ShapePainter().OwnResource() : nullptr;
            if (shape && own && own != shape && !child->IsMasterOverride(TktMasterOverrideFlag::mofShape))
                own->Assign(*shape);
        }
    }
}

void TktSlideElement::Invalidate1() {
    Invalidate();
}

// ---- focus and selection ----

void TktSlideElement::SetFocused(bool Value) {
    if (Value == FFocused)
        return;
    // Focus exists only with a show controller. Without one the call leaves the state as it is,
    // also when the request is to lose focus.
    IktElementHost* host = Host();
    if (!host || !host->ShowController())
        return;
    // Locals are destroyed in reverse order, so the undo sequence declared next is closed before
    // the controller update ends.
    TControllerUpdate update(host);
    TElementUndoSequence sequence(*this, false, u"se-focus", u"Element Focus");
    std::shared_ptr<IktUndoActionPropSet> action;
    if (CreateUndoAction(u"se-focus", u"Element Focus", action)) {
        // Both values are written before FFocused changes. When nothing can be logged the action
        // is skipped, but the focus still moves.
        action->GetPropSet()->SetPropertyValue(u"se-focused-before", TktFieldType::Boolean,
                                               TVariant(FFocused));
        action->GetPropSet()->SetPropertyValue(u"se-focused-after", TktFieldType::Boolean, TVariant(Value));
    }
    if (Value && FOwner) {
        // The flag is up only while the owner takes focus from the other elements, so code reached
        // from that call can tell that this element is about to get it.
        FGainingFocus = true;
        FOwner->UnfocusOthers(this);
        FGainingFocus = false;
    }
    // FFocused still has the old value here, and Value differs from it, so true means that this
    // element is losing focus and must give up the caret.
    if (FFocused)
        host->SetCaretElement(nullptr);
    FFocused = Value;
    ForEachPainter([&](TktElementPainter& P) { P.FocusedChanged(Value); });
    // The caret is taken only after the painters know the new state. A theme element in theme
    // editing gets focus without a caret.
    if (FFocused && FWantCaret && !(IsThemeType() && host->IsThemeEdit()))
        host->SetCaretElement(this);
}

void TktSlideElement::SetSelected(bool Value) {
    if (Value == FSelected)
        return;
    IktElementHost* host = Host();
    // Unlike SetFocused, this works without a host: the bracket accepts null and the host notice
    // at the end is tested. Other elements are not deselected, so several can be selected at once.
    TControllerUpdate update(host);
    // A click that changes several selections extends one sequence.
    TElementUndoSequence sequence(*this, true, u"ua-generic-selection", u"Element Selection");
    std::shared_ptr<IktUndoActionPropSet> action;
    if (CreateUndoAction(u"se-select", u"Element Selection", action)) {
        action->GetPropSet()->SetPropertyValue(u"se-selected-before", TktFieldType::Boolean,
                                               TVariant(FSelected));
        action->GetPropSet()->SetPropertyValue(u"se-selected-after", TktFieldType::Boolean, TVariant(Value));
    }
    FSelected = Value;
    ForEachPainter([&](TktElementPainter& P) { P.SelectedChanged(Value); });
    if (host)
        host->SelectionChanged();
}

bool TktSlideElement::CanFocus() const {
    if (ElementStyleType() == TktSlideElementStyleType::estCopyright && !IsThemeEditOf(*this))
        return false;
    return AnyPainter([](TktElementPainter& P) { return P.CanFocus(); });
}

bool TktSlideElement::CanDBLClickFocus() const {
    if (ElementStyleType() == TktSlideElementStyleType::estCopyright && !IsThemeEditOf(*this))
        return false;
    return AnyPainter([](TktElementPainter& P) { return P.CanDBLClickFocus(); });
}

// An element without painters or without text counts as editable. With text, theme editing allows
// the elements that are not of theme type, and normal editing those that are not static.
bool TktSlideElement::CanEdit() const {
    if (!HasPainters() || !HasText())
        return true;
    return IsThemeEditOf(*this) ? !IsThemeType() : !StaticElement();
}

bool TktSlideElement::WantDBLClick() const {
    return AnyPainter([](TktElementPainter& P) { return P.WantDBLClick(); });
}

// ---- logging scopes ----

bool TktSlideElement::BeginUndoSequence(bool Append, const std::u16string& Tag,
                                        const std::u16string& Caption) {
    // The count goes up even when the method returns false, so each call needs its EndUndoSequence
    // whatever the result. The result only tells whether a sequence was opened or extended on the
    // stack.
    ++FLoggingUndoAction;
    if (FDestroying || !UndoLogState().CanLogAction())
        return false;
    // Append joins the current sequence only if that one carries the same tag. With another tag on
    // top, a new sequence is begun as if Append were false.
    if (Append && IsCurrentUndoSequence(Tag))
        FUndoStack->ExtendLastEventSequence();
    else
        FUndoStack->BeginEventSequence(FUndoObjectID, Caption, Tag);
    return true;
}

void TktSlideElement::EndUndoSequence() {
    // The count goes down even when closing the stack's sequence raises.
    struct TDown {
        int32_t& Count;
        ~TDown() { --Count; }
    } down{FLoggingUndoAction};
    if (!FDestroying && UndoLogState().CanLogAction())
        FUndoStack->EndEventSequence();
}

bool TktSlideElement::CreateUndoAction(const std::u16string& Tag, const std::u16string& Caption,
                                       std::shared_ptr<IktUndoActionPropSet>& Action) {
    // Cleared first, so that a caller may test the pointer later instead of the result, as
    // SetMasterOverrides does for its second copy.
    Action = nullptr;
    // A positive logging count means a BeginUndoSequence is still open on this element. Without
    // one no action is made, and callers carry on unlogged.
    if (FLoggingUndoAction <= 0 || FDestroying || !UndoLogState().CanLogAction())
        return false;
    Action = NewSlideElementUndoAction(FUndoObjectID, Caption);
    // The action is pushed before it is filled. Stack and caller share the object, so values the
    // caller sets afterwards still belong to the pushed action.
    FUndoStack->Push(Action);
    Action->GetPropSet()->SetPropertyValue(ActionTagKey, TktFieldType::Str, TVariant(Tag));
    return true;
}

void TktSlideElement::LogSectionProperties(const std::u16string& Section, bool Before) {
    std::shared_ptr<IktUndoActionPropSet> action;
    if (!CreateUndoAction(u"se-log-properties", u"(element log properties)", action))
        return;
    action->GetPropSet()->SetPropertyValue(u"lp-before", TktFieldType::Boolean, TVariant(Before));
    action->GetPropSet()->SetPropertyValue(u"lp-section", TktFieldType::Str, TVariant(Section));
    // The action gets its own copy, since the live section is about to change or be removed and
    // would no longer show the logged state.
    auto copy = std::make_unique<TktPropertySet>();
    copy->Assign(OwnSectionOf(*FStyleProperties, Section));
    action->GetObjectDictionary()[u"lp-section-obj"] = std::move(copy);
}

// Takes the resource away from the painter and hands it to an undo action. Without painters or
// without an open undo sequence it does nothing, so the painter keeps its resource.
void TktSlideElement::ClearResource(TktElementPainterType PainterType) {
    std::shared_ptr<IktUndoActionPropSet> action;
    if (!HasPainters() || !CreateUndoAction(u"se-nil-resource", u"(nil resource)", action))
        return;
    TktPropertySet& values = *action->GetPropSet();
    values.SetPropertyValue(u"se-newresource-state-undo", TktFieldType::Boolean, TVariant(true));
    values.SetPropertyValue(u"se-newresource-paintertype", TktFieldType::Int,
                            TVariant(static_cast<int32_t>(PainterType)));
    TktElementPainter& painter = Painter(PainterType);
    std::unique_ptr<TktShowResource> resource = painter.ExtractResource();
    // Only a resource that belongs to this element goes into the action, and it is detached from
    // the element first. For one that belongs elsewhere the pointer is dropped and the action's
    // entry stays null.
    if (resource && resource->Element() == this)
        resource->SetElement(nullptr);
    else
        resource.reset(); // not this element's to keep
    painter.SetResource(std::unique_ptr<TktShowResource>());
    painter.SetResourceData(nullptr);
    if (resource)
        resource->SetOwnedByUndoAction(true);
    action->GetObjectDictionary()[u"se-newresource-obj"] = std::move(resource);
}

void TktSlideElement::InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& UndoStack) {
    TktBeginEndUndoObject::InitUndoStackInfo(UndoStack);
    if (!HasPainters())
        return;
    // The cast gives null both for a layer without its own resource and for a resource that takes
    // no part in undo, so those layers are passed over.
    for (auto type : {TktElementPainterType::eptShape, TktElementPainterType::eptForeground,
                      TktElementPainterType::eptBackground})
        if (auto* aware = dynamic_cast<IktUndoAwareObject*>(Painter(type).OwnResource()))
            aware->InitUndoStackInfo(UndoStack);
}

// ---- the list's undo identity ----

bool TktSlideElementList::FindUndoObject(const TGUID& ID,
                                         std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) {
    // The list's own identity is tried first, then its elements in list order. The search ends at
    // the first one that knows the ID.
    if (TktUndoObject::FindUndoObject(ID, UndoAwareObject))
        return true;
    for (TktSlideElement* element : FItems)
        if (element->FindUndoObject(ID, UndoAwareObject))
            return true;
    return false;
}

void TktSlideElementList::InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& UndoStack) {
    TktUndoObject::InitUndoStackInfo(UndoStack);
    for (TktSlideElement* element : FItems)
        element->InitUndoStackInfo(UndoStack);
}
