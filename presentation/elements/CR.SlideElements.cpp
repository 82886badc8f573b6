/*
 * Implements the slide element and the ordered list that holds the elements of a slide. An element
 * keeps its look as values in named style sections and its content in three painters, and passes
 * playback, device and data calls on to them; it reaches its host only through its owning list.
 * The list creates, deletes, moves and finds elements, logs these steps for undo, and offers input
 * to elements from the last to the first. Deleting under undo moves an element into the undo
 * action instead of freeing it. Acquire counts on list and element must stay paired so that render
 * data is held and dropped together.
 */
#include "presentation/elements/CR.SlideElements.h"

#include "presentation/elements/CR.ElementHost.h"
#include "presentation/elements/CR.ElementPainter.h"
#include "presentation/elements/CR.ShowResources.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.GUID.h"
#include "base/core/KT.Str.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/undo/KT.UndoStack.h"
#include "graphics/context/KT.ContextDims.h"
#include "presentation/elements/CR.PresentationsUndo.h"
#include "presentation/elements/CR.ThemeElements.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace {

const std::u16string ElementSection = u"Element";
const std::u16string HiddenField = u"Hidden";

} // namespace

TktSlideElement::TktSlideElement(TktSlideElementList* AOwner, TktSlideElementType AType, std::u16string AUID)
    : FOwner(AOwner), FElementType(AType), FStyleProperties(std::make_unique<TktPropertySet>()) {
    // An empty UID is replaced by a new GUID. The low setter is used because the element is not in
    // the list's items yet, so no background or audio slot may be claimed.
    SetUIDLow(AUID.empty() ? NewGUIDString() : std::move(AUID));
}

TktSlideElement::~TktSlideElement() {
    // Set first: PrepareForDestroy then skips the playback notice, and undo actions are refused
    // from here on.
    FDestroying = true;
    PrepareForDestroy();
    ClearRenderTargets();
    // Children outlive their master: they lose the link, not their life.
    while (!FChildElements.empty()) {
        // The loop needs SetMasterElement(nullptr) to take the child out of FChildElements. An
        // entry that no longer names this element as its master is simply popped, so the loop
        // still comes to an end.
        TktSlideElement* child = FChildElements.back();
        if (child->FMasterElement == this) {
            child->SetMasterElement(nullptr);
            if (IktElementHost* host = child->Host())
                host->FixThemeConnection();
        } else
            FChildElements.pop_back();
    }
    SetMasterElement(nullptr);
    for (auto& painter : FPainters)
        painter.reset();
}

// Each painter is stored at the index of its enum value. An element has either all three painters
// or none, which is why HasPainters is enough of a test before the others are used.
void TktSlideElement::CreatePainters() {
    for (auto type : {TktElementPainterType::eptBackground, TktElementPainterType::eptForeground,
                      TktElementPainterType::eptShape})
        FPainters[static_cast<size_t>(type)] = std::make_unique<TktElementPainter>(this, type);
}

// Detaches the element from its list without freeing it. The destructor uses it, and so does the
// list when it moves an element into an undo action; a second call finds no owner and returns.
void TktSlideElement::PrepareForDestroy() {
    if (!FOwner)
        return;
    FMessageAnimationStarted = false;
    // Fetched before Extract, which clears FOwner and with it the way to the host.
    IktElementHost* host = Host();
    FOwner->Extract(this);
    if (host && !FDestroying)
        host->PlayBackChanged();
    FOwner = nullptr;
}

TktShowResource* TktSlideElement::ForegroundResource() const {
    return ForegroundPainter().OwnResource();
}

void TktSlideElement::SetForegroundResource(std::unique_ptr<TktShowResource> Value) {
    ForegroundPainter().SetResource(std::move(Value));
}

bool TktSlideElement::HasText() const {
    const TktShowResource* resource = ForegroundResource();
    return resource && resource->ResourceType() == TktShowResourceType::rtText;
}

// Only text depends on fonts, so other elements stay prepared. The flag is cleared directly:
// children are not visited and the host is not told, unlike in UnPrepared.
void TktSlideElement::FontFallbacksChanged() {
    if (!HasText())
        return;
    ++FFontFallbackCount;
    FPrepared = false;
}

// The notice goes out only if DoUpdateAction lets it through and the owning list has a listener; a
// detached element stays silent.
void TktSlideElement::Invalidate() {
    if (!DoUpdateAction(8))
        return;
    if (FOwner && FOwner->OnElementNotice)
        FOwner->OnElementNotice(*this, TktElementNotice::enInvalidate);
}

// Two element types count as hidden whatever their style says. For the others the stored value may
// be a boolean or a number, and any number but zero means hidden.
bool TktSlideElement::Hidden() const {
    if (FElementType == TktSlideElementType::etPowerPoint ||
        FElementType == TktSlideElementType::etBuildVideoControl)
        return true;
    const TVariant value = GetStylePropertyValue(ElementSection, HiddenField, TVariant(false));
    return value.VarType() == varBoolean ? value.VBoolean() : value.VInt() != 0;
}

bool TktSlideElement::ConstrainDims() const {
    const TVariant value = GetStylePropertyValue(ElementSection, u"ConstrainDims", TVariant(false));
    return value.VarType() == varBoolean ? value.VBoolean() : value.VInt() != 0;
}

TktElementTextAutoSize TktSlideElement::TextAutoSize() const {
    const int64_t value = GetStylePropertyValue(u"Text_Format", u"Auto_Size", TVariant(0)).VInt();
    // The test is made on the 64-bit value, before the cast, so a large stored number cannot wrap
    // into a valid ordinal.
    if (value < 0 || value > static_cast<int64_t>(TktElementTextAutoSize::tasElement))
        return TktElementTextAutoSize::tasNone; // an unknown stored ordinal sizes nothing
    return static_cast<TktElementTextAutoSize>(value);
}

void TktSlideElement::SetTextAutoSize(TktElementTextAutoSize Value) {
    SetStylePropertyValue(u"Text_Format", u"Auto_Size", TktFieldType::Byte,
                          TVariant(static_cast<int32_t>(Value)));
}

bool TktSlideElement::NormalizeText() const {
    const TVariant value = GetStylePropertyValue(u"Text_Format", u"Normalize_Text", TVariant(false));
    return value.VarType() == varBoolean ? value.VBoolean() : value.VInt() != 0;
}

void TktSlideElement::SetNormalizeText(bool Value) {
    SetStylePropertyValue(u"Text_Format", u"Normalize_Text", TktFieldType::Boolean, TVariant(Value));
}

// Copies identity as well as looks: the UID is the same afterwards. Owner, prepared state and
// acquire count are not taken over, so the target stays in its own list with its own data to
// prepare.
void TktSlideElement::Assign(const TktSlideElement& Src) {
    if (&Src == this)
        return;
    FElementType = Src.FElementType;
    FElementStyleType = Src.FElementStyleType;
    Fuid = Src.Fuid;
    FThemeTypeIndex = Src.FThemeTypeIndex;
    FLayoutFlag = Src.FLayoutFlag;
    FDims = Src.FDims;
    FStyleProperties->Assign(Src.FStyleProperties.get());
    // Goes through the setter and not the field, because the master also keeps a list of its
    // children.
    SetMasterElement(Src.FMasterElement);
    FFromMaster = Src.FFromMaster;
    FMute = Src.FMute;
    FSelected = Src.FSelected;
    // Painters are created only when the source has some to copy; a source without painters leaves
    // existing ones as they are.
    if (!HasPainters() && Src.HasPainters())
        CreatePainters();
    if (HasPainters() && Src.HasPainters())
        for (size_t i = 0; i < std::size(FPainters); ++i)
            FPainters[i]->Assign(*Src.FPainters[i]);
}

// ---- List -------------------------------------------------------------------------------------

TktSlideElement* TktSlideElementList::Get(int32_t Index) const {
    // Throws instead of returning null, so MoveElement and DeleteElement can use it as their range
    // check before they change anything.
    if (Index < 0 || Index >= Count())
        throw EListError(u"List index out of bounds");
    return FItems[static_cast<size_t>(Index)];
}

namespace {

// Keys and tags shared by the code that logs list actions and the code that applies them.
// DeleteTag and the others are also used as sequence tags.
constexpr std::u16string_view ActionKey = u"sel-undo-action";
constexpr std::u16string_view IndexKey = u"sel-element-idx";
constexpr std::u16string_view RefKey = u"sel-element-ref";
constexpr std::u16string_view ObjKey = u"sel-element-obj";
constexpr std::u16string_view CreateTag = u"sel-create-element";
constexpr std::u16string_view DeleteTag = u"sel-delete";
constexpr std::u16string_view MoveTag = u"sel-move";

// Returns null when the action has no reference or it names something other than an element. The
// reference does not own the element; the owning entry sits in another dictionary under its own
// key.
TktSlideElement* ReferencedElement(IktUndoActionPropSet& Action) {
    auto& refs = Action.GetObjectRefDictionary();
    const auto found = refs.find(std::u16string(RefKey));
    return found == refs.end() ? nullptr : dynamic_cast<TktSlideElement*>(found->second);
}

} // namespace

TktSlideElementList::~TktSlideElementList() {
    // With this set, BeginUndoSequence refuses to log, so Clear frees the elements instead of
    // storing them in undo actions.
    FDestroying = true;
    Clear();
}

// Returns whether a sequence was opened on the undo stack. The logging count rises in either case,
// so each call needs one EndUndoSequence, even after false.
bool TktSlideElementList::BeginUndoSequence(bool Append, const std::u16string& Tag,
                                            const std::u16string& Caption) {
    ++FLoggingUndoAction;
    if (FDestroying || !UndoLogState().CanLogAction())
        return false;
    TktUndoSequenceInfo info;
    // With Append, the last sequence is extended only if this same list began it under the same
    // tag; otherwise a new one starts.
    if (Append && FUndoStack->GetUndoSeqInfo(info) && info.CanExtend &&
        info.BeginSeqObjectID == FUndoObjectID && info.Tag == Tag)
        FUndoStack->ExtendLastEventSequence();
    else
        FUndoStack->BeginEventSequence(FUndoObjectID, Caption, Tag);
    return true;
}

void TktSlideElementList::EndUndoSequence() {
    // Asks the same condition as the begin call, so an end event is sent only where logging is
    // possible. The count drops in both cases.
    if (!FDestroying && UndoLogState().CanLogAction())
        FUndoStack->EndEventSequence();
    --FLoggingUndoAction;
}

// Returns null when nothing may be logged, which includes a call outside a begin and end pair. The
// action is pushed before it is complete; callers add their indexes and references to the returned
// object afterwards.
std::shared_ptr<IktUndoActionPropSet> TktSlideElementList::NewUndoAction(const std::u16string& Tag,
                                                                         const std::u16string& Caption) {
    if (FDestroying || FLoggingUndoAction <= 0 || !UndoLogState().CanLogAction())
        return nullptr;
    auto action = NewElementListUndoAction(FUndoObjectID, Caption);
    FUndoStack->Push(action);
    action->GetPropSet()->SetPropertyValue(std::u16string(ActionKey), TktFieldType::Str, Tag);
    return action;
}

// Hands the element over to the action, which owns it from then on. Refuses if the action already
// holds an element or if this one is not in the list, so that nothing gets two owners.
bool TktSlideElementList::StoreRemovedElement(TktSlideElement* Element, IktUndoActionPropSet& Action) {
    auto& owned = Action.GetObjectDictionary();
    if (owned.contains(std::u16string(ObjKey)) || IndexOf(Element) < 0)
        return false;
    // Out of the slide its media stop and its auto-size group measures again.
    Element->Stop();
    Element->InvalidateAutoSize(true, true);
    // From here the element has no owner and cannot reach its host, so the stop and the auto-size
    // call have to come before.
    Element->PrepareForDestroy();
    Extract(Element);
    owned[std::u16string(ObjKey)].reset(Element);
    // While this is set, CastUndoAction refuses actions addressed to the element. RestoreElement
    // clears it again.
    Element->FOwnedByUndoAction = true;
    return true;
}

// The counterpart of StoreRemovedElement: ownership returns from the action to the list. False
// means that the action holds no element.
bool TktSlideElementList::RestoreElement(IktUndoActionPropSet& Action) {
    auto& owned = Action.GetObjectDictionary();
    const auto found = owned.find(std::u16string(ObjKey));
    if (found == owned.end() || !found->second)
        return false;
    auto* element = static_cast<TktSlideElement*>(found->second.release());
    // The key has to go, not just its pointer: StoreRemovedElement refuses an action that still
    // contains it, and the next pass in the other direction would fail.
    owned.erase(found);
    element->FOwnedByUndoAction = false;
    // A missing index reads as -1, which InsertElement takes as "append".
    const int32_t index = static_cast<int32_t>(KTVar::ToInt64(
        Action.GetPropSet()->GetPropertyValue(std::u16string(IndexKey), TVariant(int32_t{-1}))));
    InsertElement(element, index);
    // Runs after the insertion, because measuring the group again needs the element back in its
    // slide.
    element->InvalidateAutoSize(false);
    return true;
}

bool TktSlideElementList::UndoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return ApplyAction(Action, true);
}

bool TktSlideElementList::RedoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return ApplyAction(Action, false);
}

// Throws for an action that is not this list's own, and returns false for one whose tag is unknown
// or whose data does not fit the list as it is now.
bool TktSlideElementList::ApplyAction(const std::shared_ptr<IktUndoAction>& Action, bool Undo) {
    TktUndoProcessingScope processing(UndoLogState());
    const auto action = std::dynamic_pointer_cast<IktUndoActionPropSet>(Action);
    if (!action || action->GetUndoObjectID() != FUndoObjectID || !IsElementListUndoAction(Action))
        throw EKTException(u"Incorrect undo object");
    const std::u16string name =
        KTVar::ToStr(action->GetPropSet()->GetPropertyValue(std::u16string(ActionKey), TVariant()));
    if (name == MoveTag) {
        const auto index = [&](const char16_t* Key) {
            return static_cast<int32_t>(
                KTVar::ToInt64(action->GetPropSet()->GetPropertyValue(Key, TVariant(-1))));
        };
        const int32_t from = index(u"curindex"), to = index(u"newindex");
        if (from < 0 || to < 0 || from >= Count() || to >= Count())
            return false;
        // Uses the plain move, which logs nothing. A move from 1 to 3 is undone by moving 3 to 1,
        // since both indexes are final positions.
        Undo ? MoveElement(to, from) : MoveElement(from, to);
        return true;
    }
    // Undoing a creation and redoing a deletion take the element out; the others put it back.
    bool takeOut;
    if (name == CreateTag)
        takeOut = Undo;
    else if (name == DeleteTag)
        takeOut = !Undo;
    else
        return false;
    if (!takeOut)
        return RestoreElement(*action);
    TktSlideElement* element = ReferencedElement(*action);
    return element && StoreRemovedElement(element, *action);
}

// The new element goes into the list first and gets its painters and undo data there. The result
// stays owned by the list; callers must not delete it.
TktSlideElement* TktSlideElementList::CreateElement(TktSlideElementType ElementType, int32_t InsertIndex,
                                                    std::u16string UID) {
    auto element = std::make_unique<TktSlideElement>(this, ElementType, std::move(UID));
    if (ElementType == TktSlideElementType::etText || ElementType == TktSlideElementType::etShape ||
        ElementType == TktSlideElementType::etComment) {
        element->SetElementStyleType(TktSlideElementStyleType::estText);
        element->SetWantCaret(true);
    }
    // The unique pointer keeps ownership across the insertion, so the element is freed if that
    // throws, and gives it up only once the list holds it.
    InsertElement(element.get(), InsertIndex);
    TktSlideElement* created = element.release();
    created->CreatePainters();
    BeginUndoSequence(false, std::u16string(CreateTag), u"Create Element");
    // Closes the sequence when the function returns, so whatever the later setup steps log falls
    // into the same sequence as the creation.
    TScopeExit end([this] { EndUndoSequence(); });
    if (auto action = NewUndoAction(std::u16string(CreateTag), u"Create Element")) {
        // The index as asked: redo of a creation past the end appends again.
        action->GetPropSet()->SetPropertyValue(std::u16string(IndexKey), TktFieldType::Int,
                                               TVariant(InsertIndex));
        action->GetObjectRefDictionary()[std::u16string(RefKey)] = created;
    }
    created->InitUndoStackInfo(FUndoStack);
    created->AddDefaultShapeIfNeeded();
    // A new element on an active slide holds its data like the others.
    std::lock_guard<TktCriticalSection> lock(FAquireLock);
    // Repeated once per outstanding acquire of the list. If the list was acquired twice, the
    // element starts at two and the later two releases bring it to zero. The list's lock is taken
    // before the element's own, as in the list's acquire and release.
    for (int32_t i = 0; i < FAquireCount; ++i)
        created->AquireResourceData();
    return created;
}

void TktSlideElementList::CreateBackgroundAndAudio() {
    // The order matters: the background takes index 0, so that index 1 exists for the audio.
    // SetBackground moves replacements to these same positions.
    CreateElement(TktSlideElementType::etNone, 0, u"BACKGROUND");
    CreateElement(TktSlideElementType::etNone, 1, u"AUDIO");
}

// Either moves the element into an undo action or, when nothing is logged, frees it. Callers must
// drop their pointer in both cases; an index out of range throws before any change.
void TktSlideElementList::DeleteElement(int32_t Index) {
    TktSlideElement* element = Get(Index);
    element->SetFocused(false);
    if (BeginUndoSequence(false, std::u16string(DeleteTag), u"Delete Element")) {
        TScopeExit end([this] { EndUndoSequence(); });
        if (auto action = NewUndoAction(std::u16string(DeleteTag), u"Delete Element")) {
            // The links to master and children are cut inside the open sequence and before the
            // element is stored, so what these calls log belongs to the deletion.
            element->SetMasterElement(nullptr);
            while (!element->FChildElements.empty())
                element->FChildElements.back()->SetMasterElement(nullptr);
            action->GetPropSet()->SetPropertyValue(std::u16string(IndexKey), TktFieldType::Int,
                                                   TVariant(Index));
            action->GetObjectRefDictionary()[std::u16string(RefKey)] = element;
            StoreRemovedElement(element, *action);
            return;
        }
    } else {
        // The begin call raised the logging count although it returned false; this takes it back.
        EndUndoSequence();
    }
    FItems.erase(FItems.begin() + Index);
    // With the owner cleared, the destructor's PrepareForDestroy returns at once and does not
    // search the list for an item that is already gone.
    element->FOwner = nullptr;
    delete element;
}

// An element with a master or a theme backup is reset and hidden but stays in the list; any other
// is deleted. A negative Index is looked up from the element, and a pair that does not match is
// left alone.
void TktSlideElementList::DeleteOrHideElement(TktSlideElement* Element, int32_t Index, bool* MarginsChanged,
                                              bool RestoreTheme) {
    if (Index < 0)
        Index = IndexOf(Element);
    bool pushes = false;
    if (Index >= 0 && Index < Count() && Get(Index) == Element) {
        // Read now, because the element may be freed further down.
        pushes = GetThemeElementInfo(Element->UID()).PushType == TktThemePushType::tptSource;
        if (Element->HasMasterElement() || Element->HasThemeBackup()) {
            // A theme placeholder disappears but returns with the theme's content when shown.
            Element->ResetElement();
            Element->SetHidden(true);
            const bool theme = FHost && FHost->IsThemePresentation();
            if (!theme && Element->HasEditable() &&
                Element->ElementStyleType() != TktSlideElementStyleType::estCopyright &&
                Element->UID() != u"NEXT_SLIDE" && Element->HasPainters()) {
                if (Element->HasText()) {
                    // The override goes before the resource, so that the emptied text no longer
                    // counts as the element's own choice over its master.
                    Element->RemoveMasterOverride(TktMasterOverrideFlag::mofText);
                    Element->ForegroundPainter().SetResource(std::unique_ptr<TktShowResource>());
                }
                if (Element->HasShape()) {
                    Element->RemoveMasterOverride(TktMasterOverrideFlag::mofShape);
                    Element->ShapePainter().SetResource(std::unique_ptr<TktShowResource>());
                }
                // The element takes the master's resources again, marked as coming from the
                // master, so it has the theme's content ready when it is shown.
                if (TktSlideElement* master = Element->ResolveMasterElement(1); master && master != Element)
                    Element->AssignResources(*master, true);
            }
        } else {
            Element->InvalidateAutoSize(true);
            DeleteElement(Index);
        }
    }
    if (RestoreTheme && FHost)
        FHost->RestoreThemeIfNotModifed();
    // With a result pointer the need for a margin check is only added to what earlier calls found,
    // and the caller checks once for the whole batch. Without one the host checks right away.
    if (MarginsChanged)
        *MarginsChanged = *MarginsChanged || pushes;
    else if (pushes && FHost)
        FHost->CheckAllMarginLimits();
}

// Finds the smallest free instance number. With 1, 2 and 4 in use for a base X the result is
// "X:3"; when 1 is free it is "X" without a number.
std::u16string TktSlideElementList::NextUID(const std::u16string& BaseUID) const {
    std::vector<int32_t> used;
    for (const TktSlideElement* element : FItems) {
        std::u16string base;
        int32_t instance = 0;
        if (SplitElementUID(element->UID(), base, instance) && base == BaseUID)
            used.push_back(instance);
    }
    std::sort(used.begin(), used.end());
    int32_t next = 1;
    // The sorted walk raises next on each match and stops at the first gap. Duplicates are smaller
    // than next by then and are skipped.
    for (const int32_t instance : used)
        if (instance == next)
            ++next;
        else if (instance > next)
            break;
    return next == 1 ? BaseUID : BaseUID + u":" + Format(u"%d", {next});
}

namespace {

// The number in Text (an optional sign and decimal digits, nothing else); false when there is none
// or it leaves 32 bits.
bool MirrorNumber(std::u16string_view Text, int64_t& Value) {
    size_t at = 0;
    const bool negative = !Text.empty() && Text[0] == u'-';
    if (!Text.empty() && (Text[0] == u'-' || Text[0] == u'+'))
        at = 1;
    // Covers the empty text and a lone sign.
    if (at == Text.size())
        return false;
    Value = 0;
    for (; at < Text.size(); ++at) {
        if (Text[at] < u'0' || Text[at] > u'9')
            return false;
        Value = Value * 10 + (Text[at] - u'0');
    }
    if (negative)
        Value = -Value;
    // The caller passes at most ten characters, so the sum stays below 10,000,000,000 and fits the
    // 64-bit value; the range test sees the true number, not a wrapped one.
    return Value >= INT32_MIN && Value <= INT32_MAX;
}

} // namespace

// Builds base, "#" and a counter above the numbers found. From the source "A#2" with "A", "A#2"
// and "A#5" in the list, the counter runs 1, 2, 3, 6 and the result is "A#6".
std::u16string TktSlideElementList::NextUIDMirror(const std::u16string& SourceUID) const {
    const std::u16string base = SourceUID.substr(0, SourceUID.find(u'#'));
    int64_t counter = 1;
    for (const TktSlideElement* element : FItems) {
        const std::u16string& uid = element->UID();
        // This is a prefix test, so "AB" also counts for the base "A". That can only push the
        // counter up and skip a number.
        if (!KTStr::StartsWith(uid, base, TStrFold::Unicode))
            continue;
        const size_t hash = uid.find(u'#');
        int64_t n = 0;
        // At most 10 characters after "#" are read: the number cannot run past 32 bits.
        if (hash != std::u16string::npos && MirrorNumber(std::u16string_view(uid).substr(hash + 1, 10), n))
            counter = std::max(counter, n + 1);
        else
            ++counter;
    }
    return base + u"#" + Format(u"%d", {counter});
}

void TktSlideElementList::MoveElement(int32_t CurIndex, int32_t NewIndex) {
    TktSlideElement* element = Get(CurIndex);
    // Called for its range check alone: both indexes are verified before the list changes.
    Get(NewIndex);
    FItems.erase(FItems.begin() + CurIndex);
    // NewIndex is the position in the finished list. Moving 0 to 2 in A, B, C, D first leaves B,
    // C, D and then gives B, C, A, D.
    FItems.insert(FItems.begin() + NewIndex, element);
}

// Takes the element out without freeing it, so the caller becomes responsible for it. An element
// that is not in this list is left untouched, its owner included.
void TktSlideElementList::Extract(TktSlideElement* Element) {
    auto found = std::find(FItems.begin(), FItems.end(), Element);
    if (found == FItems.end())
        return;
    FItems.erase(found);
    Element->FOwner = nullptr;
}

// An index below zero or past the end appends. The list takes ownership, and setting FOwner is
// what gives the element its host.
void TktSlideElementList::InsertElement(TktSlideElement* Element, int32_t InsertIndex) {
    if (InsertIndex < 0 || InsertIndex > Count())
        InsertIndex = Count();
    FItems.insert(FItems.begin() + InsertIndex, Element);
    Element->FOwner = this;
}

void TktSlideElementList::Clear() {
    // Runs from the end, so each logged index is valid when undo puts the elements back in
    // reverse: deletions at 2, 1, 0 return at 0, 1, 2.
    while (!FItems.empty())
        DeleteElement(Count() - 1);
}

int32_t TktSlideElementList::IndexOf(const TktSlideElement* Element) const {
    auto found = std::find(FItems.begin(), FItems.end(), Element);
    return found == FItems.end() ? -1 : static_cast<int32_t>(found - FItems.begin());
}

int32_t TktSlideElementList::IndexOfUID(const std::u16string& UID) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)]->UID() == UID)
            return i;
    return -1;
}

TktSlideElement* TktSlideElementList::FindByUID(const std::u16string& UID) const {
    const int32_t index = IndexOfUID(UID);
    return index < 0 ? nullptr : FItems[static_cast<size_t>(index)];
}

// Gives an element only if exactly one non-static element is selected; with none or several the
// result is null.
TktSlideElement* TktSlideElementList::SelectedElement() const {
    TktSlideElement* selected = nullptr;
    for (TktSlideElement* element : FItems)
        if (element->Selected() && !element->StaticElement()) {
            if (selected)
                return nullptr;
            selected = element;
        }
    return selected;
}

// The logged form of MoveElement. Equal indexes return early, so no empty sequence lands on the
// undo stack.
void TktSlideElementList::MoveElementLow(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex == NewIndex)
        return;
    BeginUndoSequence(false, std::u16string(MoveTag), u"(low move elements)");
    TScopeExit end([this] { EndUndoSequence(); });
    MoveElement(CurIndex, NewIndex);
    // Logged after the move: an index out of range throws from MoveElement first, and no action
    // for a failed move is recorded.
    if (auto action = NewUndoAction(std::u16string(MoveTag), u"(low move elements)")) {
        action->GetPropSet()->SetPropertyValue(u"curindex", TktFieldType::Int, TVariant(CurIndex));
        action->GetPropSet()->SetPropertyValue(u"newindex", TktFieldType::Int, TVariant(NewIndex));
    }
}

// Makes Value the only background or audio element and moves it to its fixed place. Null changes
// nothing in the list and only tells the host that the slot was given up.
void TktSlideElementList::SetBackground(TktSlideElement* Value, bool Audio) {
    if (FItems.empty())
        return;
    // The controller showing this slide plays another kind of background or audio now.
    TScopeExit tell([this] {
        if (FHost)
            FHost->PlayBackTypeChange();
    });
    if (!Value)
        return;
    const std::u16string uid = Audio ? u"AUDIO" : u"BACKGROUND";
    // Walks backwards because DeleteElement shortens the list; the items still to be visited keep
    // their indexes.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (FItems[static_cast<size_t>(i)] != Value && FItems[static_cast<size_t>(i)]->UID() == uid)
            DeleteElement(i);
    // Looked up only now, since the deletions may have shifted it. The wanted place is 0 or 1,
    // limited to the last item: in a list of one, audio stays at 0.
    const int32_t index = IndexOf(Value);
    const int32_t wanted = std::min(Audio ? 1 : 0, Count() - 1);
    if (index >= 0)
        MoveElementLow(index, wanted);
}

void TktSlideElementList::DeleteSelected() {
    bool marginsChanged = false;
    {
        // One outer sequence around the loop groups the deletions under a single caption, although
        // each deletion opens a sequence of its own.
        BeginUndoSequence(false, u"sel-delete-selected", u"Delete Selected Elements");
        TScopeExit end([this] { EndUndoSequence(); });
        // The index is checked against Count again on each pass, as deleting one element may take
        // others out of the list with it. Static elements are skipped.
        for (int32_t i = Count() - 1; i >= 0; --i)
            if (i < Count() && FItems[static_cast<size_t>(i)]->Selected() &&
                !FItems[static_cast<size_t>(i)]->StaticElement())
                DeleteOrHideElement(FItems[static_cast<size_t>(i)], i, &marginsChanged, false);
    }
    if (FHost) {
        // The theme check and the margin check were held back during the loop and run once here,
        // after the sequence has closed.
        FHost->RestoreThemeIfNotModifed();
        if (marginsChanged)
            FHost->CheckAllMarginLimits();
    }
}

void TktSlideElementList::ClearElements() {
    // Groups the single deletions of Clear, which has no sequence of its own around them.
    BeginUndoSequence(false, u"sel-clear", u"Clear Elements");
    TScopeExit end([this] { EndUndoSequence(); });
    Clear();
}

// Also counts internally selected and static elements. SelectedCountValid leaves out the static
// ones, and CreateSelectedList takes neither.
int32_t TktSlideElementList::SelectedCount() const {
    return static_cast<int32_t>(std::count_if(
        FItems.begin(), FItems.end(), [](auto* E) { return E->Selected() || E->InternalSelected(); }));
}

std::vector<TktSlideElement*> TktSlideElementList::CreateSelectedList() const {
    std::vector<TktSlideElement*> selected;
    std::copy_if(FItems.begin(), FItems.end(), std::back_inserter(selected),
                 [](auto* E) { return E->Selected() && !E->StaticElement(); });
    return selected;
}

// Joins one bit per theme element type over the visible elements; elements outside the theme table
// add 0.
int32_t TktSlideElementList::LayoutFlags() const {
    int32_t flags = 0;
    for (const TktSlideElement* element : FItems)
        if (!element->Hidden())
            flags |= element->LayoutFlag();
    return flags;
}

// True for an empty list. Hidden elements mostly count as prepared too, by the rule in Prepared.
bool TktSlideElementList::ElementsPrepared() const {
    // A PowerPoint slide shown live paints through the slide show, not through its element.
    const bool livePowerPoint = FHost && FHost->LivePowerPoint();
    return std::all_of(FItems.begin(), FItems.end(), [&](auto* E) {
        return (livePowerPoint && E->UID() == u"POWERPOINT") || E->Prepared();
    });
}

int32_t TktSlideElementList::IndexOfType(TktSlideElementType ElementType) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->ElementType() == ElementType)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TktSlideElementList::IndexOfStyleType(TktSlideElementStyleType StyleType) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->ElementStyleType() == StyleType)
            return static_cast<int32_t>(i);
    return -1;
}

TktSlideElement* TktSlideElementList::FindByStyleType(TktSlideElementStyleType StyleType) const {
    const int32_t index = IndexOfStyleType(StyleType);
    return index < 0 ? nullptr : FItems[static_cast<size_t>(index)];
}

TktSlideElement* TktSlideElementList::FindByType(TktSlideElementType ElementType) const {
    for (TktSlideElement* element : FItems)
        if (element->ElementType() == ElementType)
            return element;
    return nullptr;
}

// ---- Element model ----------------------------------------------------------------------------

namespace {

bool IsTextKind(TktSlideElementType Type) {
    return Type == TktSlideElementType::etText || Type == TktSlideElementType::etShape ||
           Type == TktSlideElementType::etComment;
}

// Accepts a stored boolean as well as a number, where any value but zero is true, so sections may
// hold either type.
bool StyleBool(const TktSlideElement& E, const char16_t* Section, const char16_t* Field, bool Default) {
    const TVariant value = E.GetStylePropertyValue(Section, Field, TVariant(Default));
    return value.VarType() == varBoolean ? value.VBoolean() : value.VInt() != 0;
}

int64_t StyleInt(const TktSlideElement& E, const char16_t* Section, const char16_t* Field, int64_t Default) {
    return E.GetStylePropertyValue(Section, Field, TVariant(Default)).VInt();
}

int32_t Percent(int64_t Value) {
    // Limits both what is read and what is written, so a stored 130 acts as 100 and a negative
    // value as 0.
    return static_cast<int32_t>(std::clamp<int64_t>(Value, 0, 100));
}

} // namespace

// The only place that sets the UID together with the two values derived from it. A theme index of
// 3 gives the flag 8, and an unknown UID gives index -1 and flag 0.
void TktSlideElement::SetUIDLow(std::u16string Value) {
    Fuid = std::move(Value);
    FThemeTypeIndex = ThemeElementIndex(Fuid);
    FLayoutFlag = FThemeTypeIndex < 0 ? 0 : 1 << FThemeTypeIndex;
}

// Besides the name this may change the list: taking the background or audio UID deletes the
// element that had it and moves this one into place. Without an owner only the name changes.
void TktSlideElement::SetUID(std::u16string Value) {
    if (Value == Fuid)
        return;
    // The old name is kept for the loop below, which has to notice that a slot is being given up.
    const std::u16string old = std::exchange(Fuid, {});
    SetUIDLow(std::move(Value));
    if (!FOwner)
        return;
    for (const auto& [uid, audio] : {std::pair{u"BACKGROUND", false}, std::pair{u"AUDIO", true}}) {
        if (Fuid == uid)
            FOwner->SetBackground(this, audio);
        else if (old == uid)
            FOwner->SetBackground(nullptr, audio); // gives the slot up, stays where it is
    }
}

// The theme table decides first, then the type stored in the element, and last the kind of
// element, where text, shape and comment count as text.
int32_t TktSlideElement::ElementStyleTypeOrd() const {
    if (FThemeTypeIndex >= 0) {
        const auto type = ThemeElementTable()[static_cast<size_t>(FThemeTypeIndex)].ElementStyleType;
        if (type != TktSlideElementStyleType::estNone)
            return static_cast<int32_t>(type);
    }
    if (FElementStyleType != TktSlideElementStyleType::estNone)
        return static_cast<int32_t>(FElementStyleType);
    return IsTextKind(FElementType) ? static_cast<int32_t>(TktSlideElementStyleType::estText) : 0;
}

TktSlideElementStyleType TktSlideElement::ElementStyleType() const {
    const int32_t ord = ElementStyleTypeOrd();
    // Checked before the cast, so an ordinal outside the enum reads as none.
    if (ord < 0 || ord > static_cast<int32_t>(TktSlideElementStyleType::estFoldBackSI))
        return TktSlideElementStyleType::estNone;
    return static_cast<TktSlideElementStyleType>(ord);
}

// Null once the element has left its list. Code that needs the host after Extract has to fetch it
// before.
IktElementHost* TktSlideElement::Host() const {
    return FOwner ? FOwner->Host() : nullptr;
}

std::shared_ptr<IktContext> TktSlideElement::Context() const {
    IktElementHost* host = Host();
    return host && host->ShowController() ? host->Context() : nullptr;
}

// Does nothing for an element without painters, so the calls forwarded through it need no test of
// their own.
void TktSlideElement::ForEachPainter(const std::function<void(TktElementPainter&)>& Step) const {
    if (HasPainters())
        for (const auto& painter : FPainters)
            Step(*painter);
}

bool TktSlideElement::AnyPainter(const std::function<bool(TktElementPainter&)>& Test) const {
    if (HasPainters())
        for (const auto& painter : FPainters)
            if (Test(*painter))
                return true;
    return false;
}

// Drops the element's own textures as well as those of its painters. The prepared flag falls with
// them, so they have to be built again before the element counts as ready.
void TktSlideElement::DeviceLost() {
    FPrepared = false;
    FBorderTexture.reset();
    FShadowTexture.reset();
    FReflectionMask.reset();
    ForEachPainter([](TktElementPainter& P) { P.DeviceLost(); });
    ClearRenderTargets();
}

void TktSlideElement::DeviceChanged() {
    ForEachPainter([](TktElementPainter& P) { P.DeviceChanged(); });
}

void TktSlideElement::ValidateRender() {
    ForEachPainter([](TktElementPainter& P) { P.ValidateRender(); });
}

// Asks the base class first, then the shape, foreground and background painters. A painter is
// asked only when it has a resource of its own, not one it shows from elsewhere.
bool TktSlideElement::FindUndoObject(const TGUID& ID, std::shared_ptr<IktUndoAwareObject>& UndoAwareObject) {
    if (TktBeginEndUndoObject::FindUndoObject(ID, UndoAwareObject))
        return true;
    if (!HasPainters())
        return false;
    for (auto type : {TktElementPainterType::eptShape, TktElementPainterType::eptForeground,
                      TktElementPainterType::eptBackground})
        if (Painter(type).OwnResource() && Painter(type).FindUndoObject(ID, UndoAwareObject))
            return true;
    return false;
}

bool TktSlideElement::IsShowing() const {
    if (!HasPainters())
        return FShadowTexture || FBorderTexture;
    const auto shows = [](const TktElementPainter& P) { return P.Resource() && P.Opacity() != 0; };
    // The element's opacity hides only its background. The foreground counts by its painter's
    // opacity alone, and a shadow or border texture is enough by itself.
    return (Opacity() != 0 && shows(BackgroundPainter())) || shows(ForegroundPainter()) || FShadowTexture ||
           FBorderTexture;
}

bool TktSlideElement::Prepared() const {
    // A hidden element needs no preparation and counts as ready. The exceptions still have to be
    // prepared; without them the PowerPoint and video control types, which always report hidden,
    // would pass at once.
    if (Hidden() && FElementType != TktSlideElementType::etWeb &&
        FElementType != TktSlideElementType::etPowerPoint &&
        FElementType != TktSlideElementType::etBuildVideoControl && Fuid != u"POWERPOINT")
        return true;
    if (!FPrepared)
        return false;
    if (!HasPainters())
        return true;
    return ShapePainter().Prepared() && BackgroundPainter().Prepared() && ForegroundPainter().Prepared();
}

namespace {
// Master chains are short; one that loops back stops here instead of recursing forever.
constexpr int32_t MaxChildDepth = 64;
} // namespace

// Setting the flag to true stays on this element, while false also spreads to the children, whose
// content may come from this master. Neither tells the host.
void TktSlideElement::SetPreparedFlag(bool Value) {
    SetPreparedFlagLow(Value, 0);
}

void TktSlideElement::SetPreparedFlagLow(bool Value, int32_t Depth) {
    FPrepared = Value;
    if (!Value && Depth < MaxChildDepth)
        for (TktSlideElement* child : FChildElements)
            child->SetPreparedFlagLow(false, Depth + 1);
}

void TktSlideElement::UnPrepared() {
    UnPreparedLow(0);
}

void TktSlideElement::UnPreparedLow(int32_t Depth) {
    // A refused update ends the walk on this branch: the flag stays, the children are not visited
    // and the host is not told.
    if (!DoUpdateAction(16))
        return;
    FPrepared = false;
    if (Depth < MaxChildDepth)
        for (TktSlideElement* child : FChildElements)
            child->UnPreparedLow(Depth + 1);
    // Each element reached by the walk reports to its own host, which suits children that sit on
    // another slide than their master.
    if (IktElementHost* host = Host())
        host->ElementUnPrepared();
}

// ---- render data ----

void TktSlideElement::AquireResourceData() {
    std::lock_guard<TktCriticalSection> lock(FAquireLock);
    // Counted under the same lock as the painter calls, so a release on another thread cannot slip
    // in between the count and the data.
    ++FAquireCount;
    ForEachPainter([](TktElementPainter& P) { P.Acquire(); });
}

void TktSlideElement::ReleaseResourceData() {
    std::lock_guard<TktCriticalSection> lock(FAquireLock);
    // An unpaired release is ignored, so the count never drops below zero and the painters get no
    // release without an acquire.
    if (FAquireCount <= 0)
        return;
    --FAquireCount;
    ForEachPainter([](TktElementPainter& P) { P.Release(); });
    // element painting: the last release drops the decorations
    if (FAquireCount == 0) {
        FBorderTexture.reset();
        FShadowTexture.reset();
        FReflectionMask.reset();
        FPrepared = false;
    }
}

int32_t TktSlideElement::AquireCount() const {
    std::lock_guard<TktCriticalSection> lock(FAquireLock);
    return FAquireCount;
}

// The loudest painter decides; the result is 0 when there are no painters or none reports more.
int32_t TktSlideElement::GetResourceVolume(const TktShowResourceData& Data) const {
    int32_t loudest = 0;
    ForEachPainter([&](TktElementPainter& P) { loudest = std::max(loudest, P.VolumeFor(Data)); });
    return loudest;
}

void TktSlideElement::DataChanged(const TktShowResourceData& Data, uint32_t Flags) {
    ForEachPainter([&](TktElementPainter& P) { P.DataChanged(&Data, Flags); });
}

// ---- forwarders ----

void TktSlideElement::Play(uint32_t Flags) {
    ForEachPainter([&](TktElementPainter& P) { P.Play(Flags); });
}
void TktSlideElement::Pause(uint32_t Flags) {
    ForEachPainter([&](TktElementPainter& P) { P.Pause(Flags); });
}
void TktSlideElement::Stop() {
    ForEachPainter([](TktElementPainter& P) { P.Stop(); });
}
void TktSlideElement::ProgressStart() {
    ForEachPainter([](TktElementPainter& P) { P.ProgressStart(); });
}
void TktSlideElement::ProgressEnd() {
    ForEachPainter([](TktElementPainter& P) { P.ProgressEnd(); });
}
void TktSlideElement::VolumeChanged() {
    ForEachPainter([](TktElementPainter& P) { P.VolumeChanged(); });
}
bool TktSlideElement::UpdatePlayback() {
    bool any = false;
    // The painter is called on the left of the "or", so each one is updated even after an earlier
    // one has returned true.
    ForEachPainter([&](TktElementPainter& P) { any = P.UpdatePlayback() || any; });
    return any;
}

// Painters are told only on a real change; VolumeChanged makes them work out their volume again.
void TktSlideElement::SetInternalMute(bool Value) {
    if (Value == FMute)
        return;
    FMute = Value;
    VolumeChanged();
}

// ---- style values ----

bool TktSlideElement::StaticElement() const {
    return StyleBool(*this, u"Element", u"Static", false);
}
void TktSlideElement::SetStaticElement(bool Value) {
    SetStylePropertyValue(u"Element", u"Static", TktFieldType::Boolean, TVariant(Value));
}
int32_t TktSlideElement::Rotation() const {
    // Brings any stored angle into 0 to 359: -90 gives 270, and 450 gives 90. The added 360 is
    // needed because % keeps the sign in C++.
    return static_cast<int32_t>(((StyleInt(*this, u"Element", u"Rotation", 0) % 360) + 360) % 360);
}
void TktSlideElement::SetRotation(int32_t Value) {
    SetStylePropertyValue(u"Element", u"Rotation", TktFieldType::Int, TVariant(((Value % 360) + 360) % 360));
    // The style write alone does not announce new dimensions, and turning changes the area that
    // the element covers.
    NotifyDimsChanged();
}
bool TktSlideElement::IsFlipped() const {
    return StyleBool(*this, u"Element", u"IsFlipped", false);
}
void TktSlideElement::SetIsFlipped(bool Value) {
    SetStylePropertyValue(u"Element", u"IsFlipped", TktFieldType::Boolean, TVariant(Value));
    NotifyDimsChanged();
}
int32_t TktSlideElement::Opacity() const {
    return Percent(StyleInt(*this, u"Element", u"Opacity", 100));
}
void TktSlideElement::SetOpacity(int32_t Value) {
    SetStylePropertyValue(u"Element", u"Opacity", TktFieldType::Byte, TVariant(Percent(Value)));
}

TktElementBorder TktSlideElement::Border() const {
    const int64_t value = StyleInt(*this, u"Border", u"Style", 0);
    // The background has no border whatever is stored, and an ordinal outside the enum counts as
    // none.
    if (Fuid == u"BACKGROUND" || value < 0 || value > static_cast<int64_t>(TktElementBorder::ebPictureFrame))
        return TktElementBorder::ebNone;
    return static_cast<TktElementBorder>(value);
}
void TktSlideElement::SetBorder(TktElementBorder Value) {
    SetStylePropertyValue(u"Border", u"Style", TktFieldType::Byte, TVariant(static_cast<int32_t>(Value)));
}
uint32_t TktSlideElement::BorderColor() const {
    // Colours are stored as signed 32-bit values. 0xFF000000 is written as -16777216, and the cast
    // to unsigned turns it back into the same bits.
    return static_cast<uint32_t>(StyleInt(*this, u"Border", u"Color", 0xFF000000));
}
void TktSlideElement::SetBorderColor(uint32_t Value) {
    SetStylePropertyValue(u"Border", u"Color", TktFieldType::Int, TVariant(static_cast<int32_t>(Value)));
}
int32_t TktSlideElement::BorderSize() const {
    return static_cast<int32_t>(StyleInt(*this, u"Border", u"Size", 0));
}
void TktSlideElement::SetBorderSize(int32_t Value) {
    SetStylePropertyValue(u"Border", u"Size", TktFieldType::Int, TVariant(Value));
}
TktElementBorderJoin TktSlideElement::BorderJoin() const {
    const int64_t value = StyleInt(*this, u"Border", u"Join", 0);
    // An unknown ordinal falls back to the round join.
    return value < 0 || value > 2 ? TktElementBorderJoin::ebjRound : static_cast<TktElementBorderJoin>(value);
}
void TktSlideElement::SetBorderJoin(TktElementBorderJoin Value) {
    SetStylePropertyValue(u"Border", u"Join", TktFieldType::Byte, TVariant(static_cast<int32_t>(Value)));
}
void TktSlideElement::SetBorderPosition(TktElementBorderPosition Value) {
    SetStylePropertyValue(u"Border", u"Position", TktFieldType::Byte, TVariant(static_cast<int32_t>(Value)));
}
int32_t TktSlideElement::BorderOpacity() const {
    return Percent(StyleInt(*this, u"Border", u"Opacity", 100));
}
void TktSlideElement::SetBorderOpacity(int32_t Value) {
    SetStylePropertyValue(u"Border", u"Opacity", TktFieldType::Byte, TVariant(Percent(Value)));
}
bool TktSlideElement::Shadow() const {
    // The background has neither shadow nor reflection, even if its style enables them.
    return Fuid != u"BACKGROUND" && StyleBool(*this, u"Shadow", u"Enabled", false);
}
void TktSlideElement::SetShadow(bool Value) {
    SetStylePropertyValue(u"Shadow", u"Enabled", TktFieldType::Boolean, TVariant(Value));
}
uint32_t TktSlideElement::ShadowColor() const {
    return static_cast<uint32_t>(StyleInt(*this, u"Shadow", u"Color", 0xFF000000));
}
void TktSlideElement::SetShadowColor(uint32_t Value) {
    SetStylePropertyValue(u"Shadow", u"Color", TktFieldType::Int, TVariant(static_cast<int32_t>(Value)));
}
int32_t TktSlideElement::ShadowOffset() const {
    return static_cast<int32_t>(StyleInt(*this, u"Shadow", u"Offset", 0));
}
void TktSlideElement::SetShadowOffset(int32_t Value) {
    SetStylePropertyValue(u"Shadow", u"Offset", TktFieldType::Int, TVariant(Value));
}
int32_t TktSlideElement::ShadowAngle() const {
    return static_cast<int32_t>(StyleInt(*this, u"Shadow", u"Angle", 0));
}
void TktSlideElement::SetShadowAngle(int32_t Value) {
    SetStylePropertyValue(u"Shadow", u"Angle", TktFieldType::Int, TVariant(Value));
}
uint8_t TktSlideElement::ShadowRadius() const {
    // Clamped before it is narrowed: a stored 300 becomes 255, where the cast alone would give 44.
    return static_cast<uint8_t>(std::clamp<int64_t>(StyleInt(*this, u"Shadow", u"Radius", 0), 0, 255));
}
void TktSlideElement::SetShadowRadius(uint8_t Value) {
    SetStylePropertyValue(u"Shadow", u"Radius", TktFieldType::Int, TVariant(static_cast<int32_t>(Value)));
}
int32_t TktSlideElement::ShadowOpacity() const {
    return Percent(StyleInt(*this, u"Shadow", u"Opacity", 100));
}
void TktSlideElement::SetShadowOpacity(int32_t Value) {
    SetStylePropertyValue(u"Shadow", u"Opacity", TktFieldType::Byte, TVariant(Percent(Value)));
}
bool TktSlideElement::Reflection() const {
    return Fuid != u"BACKGROUND" && StyleBool(*this, u"Reflection", u"Enabled", false);
}
void TktSlideElement::SetReflection(bool Value) {
    SetStylePropertyValue(u"Reflection", u"Enabled", TktFieldType::Boolean, TVariant(Value));
}
int32_t TktSlideElement::ReflectionSize() const {
    return static_cast<int32_t>(StyleInt(*this, u"Reflection", u"Size", 0));
}
void TktSlideElement::SetReflectionSize(int32_t Value) {
    SetStylePropertyValue(u"Reflection", u"Size", TktFieldType::Int, TVariant(Value));
}
int32_t TktSlideElement::ReflectionDistance() const {
    return static_cast<int32_t>(StyleInt(*this, u"Reflection", u"Distance", 0));
}
void TktSlideElement::SetReflectionDistance(int32_t Value) {
    SetStylePropertyValue(u"Reflection", u"Distance", TktFieldType::Int, TVariant(Value));
}
int32_t TktSlideElement::ReflectionBlur() const {
    return static_cast<int32_t>(StyleInt(*this, u"Reflection", u"Blur", 0));
}
void TktSlideElement::SetReflectionBlur(int32_t Value) {
    SetStylePropertyValue(u"Reflection", u"Blur", TktFieldType::Int, TVariant(Value));
}
int32_t TktSlideElement::ReflectionOpacity() const {
    return Percent(StyleInt(*this, u"Reflection", u"Opacity", 100));
}
void TktSlideElement::SetReflectionOpacity(int32_t Value) {
    SetStylePropertyValue(u"Reflection", u"Opacity", TktFieldType::Byte, TVariant(Percent(Value)));
}
TktElementVertAlignment TktSlideElement::VertTextAlignment() const {
    const int64_t value = StyleInt(*this, u"Text_Layout", u"Vertical_Alignment", 1);
    // An ordinal outside 0 to 2 is read as centred.
    return value < 0 || value > 2 ? TktElementVertAlignment::evaCenter
                                  : static_cast<TktElementVertAlignment>(value);
}
void TktSlideElement::SetVertTextAlignment(TktElementVertAlignment Value) {
    SetStylePropertyValue(u"Text_Layout", u"Vertical_Alignment", TktFieldType::Byte,
                          TVariant(static_cast<int32_t>(Value)));
}
int32_t TktSlideElement::TextScrollingOrd() const {
    return static_cast<int32_t>(StyleInt(*this, u"Text_Format", u"Scrolling", 0));
}
bool TktSlideElement::WordWrapping() const {
    // Scrolling text never wraps; the stored wrapping value stays and applies again once scrolling
    // is off.
    return TextScrollingOrd() == 0 && StyleBool(*this, u"Text_Format", u"Word_Wrapping", true);
}
void TktSlideElement::SetWordWrapping(bool Value) {
    SetStylePropertyValue(u"Text_Format", u"Word_Wrapping", TktFieldType::Boolean, TVariant(Value));
}
bool TktSlideElement::HasVisibleBorder() const {
    // All three conditions are needed, so a style with zero size or zero opacity does not enlarge
    // the outer dimensions.
    return Border() != TktElementBorder::ebNone && BorderSize() > 0 && BorderOpacity() > 0;
}
bool TktSlideElement::HasShape() const {
    return HasPainters() && ShapePainter().Resource() != nullptr;
}

// ---- geometry (least forms) ----

float TktSlideElement::Zoom() const {
    // Without a host the factor is 1, so sizes are taken as they are stored.
    IktElementHost* host = Host();
    return host ? host->Zoom() : 1;
}

float TktSlideElement::OutputScale() const {
    IktElementHost* host = Host();
    return host ? host->OutputScale() : 1;
}

// FDims holds fractions of the slide's screen rectangle. On a slide at Left 100 with Width 800, X
// 0.25 gives 300 and a width of 0.5 gives 400. Without a host the full rectangle stands in for the
// slide.
TktVectorRectF TktSlideElement::ScreenDims() const {
    IktElementHost* host = Host();
    const TktVectorRectF box = host ? host->SlideScreenRect() : TktVectorRectF::Full();
    return TktVectorRectF::Create(TPointF{box.Left + FDims.X * box.Width, box.Top + FDims.Y * box.Height},
                                  FDims.Width * box.Width, FDims.Height * box.Height);
}

TktVectorRectF TktSlideElement::ScreenOuterDims() const {
    TktVectorRectF dims = ScreenDims();
    if (HasVisibleBorder()) {
        // The border is centred on the edge, so half of it lies outside: size 6 at zoom 0.5 adds
        // 1.5 on each side.
        const float half = BorderSize() * Zoom() / 2;
        dims.Inflate(half, half);
    }
    return dims;
}

TktVectorRectF TktSlideElement::ScreenOuterAngleDims(bool /*Hot*/) const {
    return ScreenOuterAngleDimsLow();
}

TktVectorRectF TktSlideElement::WorldDims() const {
    auto context = Context();
    // Without a context there is no conversion, and the screen rectangle itself is returned.
    return context ? context->Dims()->ScreenToWorld(ScreenDims()) : ScreenDims();
}

TktVectorRectF TktSlideElement::WorldPaintDims() const {
    auto context = Context();
    return context ? context->Dims()->ScreenToWorldPaint(ScreenDims()) : ScreenDims();
}

// Joins the element's box with the areas its painters draw. Empty when there is no show controller
// or renderer.
TktVectorRectF TktSlideElement::GetPaintExtent(bool ForHandles, bool Rotated, bool IncludeText,
                                               bool RealDims) const {
    IktElementHost* host = Host();
    if (!host || !host->ShowController() || !host->HasRenderer())
        return {};
    const bool shapeData = HasShapeData();
    TktVectorRectF rect;
    // Elements with shape data are measured by what they paint, and their box counts only for
    // handles. The rectangle otherwise starts empty, which UnionVectorRect ignores.
    if (!shapeData || ForHandles)
        rect = Rotated && Rotation() != 0 ? ScreenOuterAngleDimsLow() : ScreenOuterDims();
    if (HasPainters()) {
        const TPointF centre = ScreenDims().CenterPoint();
        const auto extend = [&](const TktElementPainter& Painter) {
            TktVectorRectF dims = RealDims ? Painter.MinMaxDimsReal() : Painter.MinMaxDims();
            // Painters can have their own rotation, but they all turn about the centre of the
            // element's box and not about that of their own area.
            if (Rotated && Painter.PaintRotation() != 0)
                dims = dims.GetAngleRect(Painter.PaintRotation(), centre);
            rect = UnionVectorRect(rect, dims);
        };
        const bool text = HasText();
        // A shape takes the place of the background, so the background counts only without one.
        // The foreground counts as text if asked for, or as other content if there is no shape.
        if (!HasShape())
            extend(BackgroundPainter());
        if ((IncludeText && text) || (!HasShape() && !text))
            extend(ForegroundPainter());
        extend(ShapePainter());
    }
    // An empty extent must stay empty: padding it for the handles would make an area out of
    // nothing.
    if (!rect.IsEmpty()) {
        const float pad = ForHandles ? 32 * WindowScale() : 0;
        rect.Inflate(pad, pad);
    }
    return rect;
}

// The distance from the unrotated paint extent to the element's box; it is positive where painting
// reaches out beyond the left or top edge.
TPointF TktSlideElement::OffsetToElement(bool RealDims) const {
    const TktVectorRectF extent = GetPaintExtent(false, false, true, RealDims);
    const TktVectorRectF dims = ScreenDims();
    return {dims.Left - extent.Left, dims.Top - extent.Top};
}

void TktSlideElement::ApplyScrollOffset(TktVectorRectF& /*Fill*/) const {}

// ---- scrolling ----

TktScrollDir TktSlideElement::ScrollDir() const {
    std::lock_guard<TktCriticalSection> lock(FScrollingLock);
    return FScrollDir;
}
float TktSlideElement::ScrollVOffset() const {
    std::lock_guard<TktCriticalSection> lock(FScrollingLock);
    return FScrollVOffset;
}
void TktSlideElement::SetScrollVOffset(float Value) {
    // The scroll values are read and written under their own lock, apart from the acquire lock, so
    // a reader on another thread gets a whole value.
    std::lock_guard<TktCriticalSection> lock(FScrollingLock);
    FScrollVOffset = Value;
}

// ---- List: selection, render data and forwarders ----------------------------------------------

int32_t TktSlideElementList::SelectedCountValid() const {
    return static_cast<int32_t>(std::count_if(FItems.begin(), FItems.end(), [](auto* E) {
        return (E->Selected() || E->InternalSelected()) && !E->StaticElement();
    }));
}

uint32_t TktSlideElementList::SelectedTypes() const {
    uint32_t types = 0;
    for (const TktSlideElement* element : FItems)
        if (element->Selected())
            types |= 1u << static_cast<unsigned>(element->ElementType());
    return types;
}

TktSlideElementType TktSlideElementList::FocusedType() const {
    // Needs a single selected element that is also focused; a multiple selection gives etNone.
    const TktSlideElement* element = SelectedElement();
    return element && element->Focused() ? element->ElementType() : TktSlideElementType::etNone;
}

TktVectorRectF TktSlideElementList::ScreenOuterAngleDimsSelected(bool Hot) const {
    TktVectorRectF result;
    bool first = true;
    for (const TktSlideElement* element : FItems) {
        if (!element->Selected())
            continue;
        const TktVectorRectF dims = element->ScreenOuterAngleDims(Hot);
        // The first rectangle is taken as it is, so even an empty one keeps its position if
        // nothing else is selected.
        result = first ? dims : UnionVectorRect(result, dims);
        first = false;
    }
    return result;
}

void TktSlideElementList::UnfocusOthers(TktSlideElement* Element) {
    // Walks over a copy of the list, because losing the focus can change the list and would
    // invalidate the iteration.
    for (TktSlideElement* element : std::vector<TktSlideElement*>(FItems))
        if (element != Element)
            element->SetFocused(false);
}

void TktSlideElementList::DeleteObsolete() {
    bool marginsChanged = false;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (i >= Count())
            continue;
        TktSlideElement* element = FItems[static_cast<size_t>(i)];
        if (!element->WantObsoleteDelete())
            continue;
        // Cleared before the call, since a theme placeholder is only hidden and stays in the list;
        // it would be picked again next time. Afterwards the pointer may no longer be valid.
        element->SetWantObsoleteDelete(false);
        DeleteOrHideElement(element, i, &marginsChanged, false);
    }
    if (FHost) {
        FHost->RestoreThemeIfNotModifed();
        if (marginsChanged)
            FHost->CheckAllMarginLimits();
    }
}

// Sets the flags directly on each element, without the update gate, the children or the host
// notice that UnPrepared involves.
void TktSlideElementList::Resizing() {
    for (TktSlideElement* element : FItems) {
        element->FResizing = true;
        element->FPrepared = false;
    }
}

void TktSlideElementList::UnPrepared() {
    for (TktSlideElement* element : std::vector<TktSlideElement*>(FItems))
        element->UnPrepared();
}

// The list keeps its own count beside those of its elements, so that CreateElement can bring a
// later element up to the same level.
void TktSlideElementList::AquireResourceData() {
    std::lock_guard<TktCriticalSection> lock(FAquireLock);
    ++FAquireCount;
    for (TktSlideElement* element : FItems)
        element->AquireResourceData();
}

void TktSlideElementList::ReleaseResourceData() {
    std::lock_guard<TktCriticalSection> lock(FAquireLock);
    if (FAquireCount <= 0)
        return; // an unpaired release would unprepare data of another slide
    --FAquireCount;
    for (TktSlideElement* element : FItems)
        element->ReleaseResourceData();
}

int32_t TktSlideElementList::AquireCount() const {
    std::lock_guard<TktCriticalSection> lock(FAquireLock);
    return FAquireCount;
}

int32_t TktSlideElementList::GetResourceVolume(const TktShowResourceData& Data) const {
    int32_t loudest = 0;
    for (const TktSlideElement* element : FItems)
        loudest = std::max(loudest, element->GetResourceVolume(Data));
    return loudest;
}

void TktSlideElementList::DataChanged(const TktShowResourceData& Data, uint32_t Flags) {
    for (TktSlideElement* element : std::vector<TktSlideElement*>(FItems))
        element->DataChanged(Data, Flags);
}

// Each generated method runs over a copy of the list, so an element may add or remove items during
// its call without breaking the loop. It suits calls whose result is not needed.
#define CR_FORWARD(Name, Call)                                                                               \
    void TktSlideElementList::Name {                                                                         \
        for (TktSlideElement * element : std::vector<TktSlideElement*>(FItems))                              \
            element->Call;                                                                                   \
    }
CR_FORWARD(DeviceLost(), DeviceLost())
CR_FORWARD(DeviceChanged(), DeviceChanged())
CR_FORWARD(ValidateRender(), ValidateRender())
CR_FORWARD(PlayElements(uint32_t Flags), Play(Flags))
CR_FORWARD(PauseElements(uint32_t Flags), Pause(Flags))
CR_FORWARD(Stop(), Stop())
CR_FORWARD(ProgressStart(), ProgressStart())
CR_FORWARD(ProgressEnd(), ProgressEnd())
CR_FORWARD(PlayPrev(), PlayPrev())
CR_FORWARD(PlayNext(), PlayNext())
CR_FORWARD(SeekEnd(), SeekEnd())
CR_FORWARD(VolumeChanged(), VolumeChanged())
CR_FORWARD(ElementHidden(), ElementHidden())
CR_FORWARD(DragLeave(), DragLeave())
#undef CR_FORWARD

bool TktSlideElementList::SeekStart(bool Rewinding) {
    bool any = false;
    for (TktSlideElement* element : std::vector<TktSlideElement*>(FItems))
        any = element->SeekStart(Rewinding) || any;
    return any;
}

bool TktSlideElementList::UpdatePlayback() {
    bool any = false;
    for (TktSlideElement* element : std::vector<TktSlideElement*>(FItems))
        any = element->UpdatePlayback() || any;
    return any;
}

// Elements are asked from the last to the first, and the first one that takes the key ends the
// search. Key is passed by reference, so an element can change it for the caller.
bool TktSlideElementList::KeyDown(uint16_t& Key, TShiftState Shift) {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (FItems[static_cast<size_t>(i)]->KeyDown(Key, Shift))
            return true;
    return false;
}

bool TktSlideElementList::TextInput(const std::u16string& Text) {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (FItems[static_cast<size_t>(i)]->TextInput(Text))
            return true;
    return false;
}

// An empty rectangle adds nothing. Without these tests an empty one at 0,0 would stretch the
// result to the origin.
TktVectorRectF UnionVectorRect(const TktVectorRectF& A, const TktVectorRectF& B) {
    if (B.IsEmpty())
        return A;
    if (A.IsEmpty())
        return B;
    return TktVectorRectF::Create(std::min(A.Left, B.Left), std::min(A.Top, B.Top),
                                  std::max(A.GetRight(), B.GetRight()),
                                  std::max(A.GetBottom(), B.GetBottom()));
}

// ---- Element: overrides, deletion and input ----------------------------------------------------

bool TktSlideElement::HasEditable() const {
    return HasText() || HasShape();
}

// Copies layer by layer what the source shows, inherited content included, and does nothing unless
// both sides have painters.
void TktSlideElement::AssignResources(const TktSlideElement& Source, bool FromMaster) {
    if (!HasPainters() || !Source.HasPainters())
        return;
    for (auto type : {TktElementPainterType::eptBackground, TktElementPainterType::eptForeground,
                      TktElementPainterType::eptShape})
        Painter(type).AssignResource(Source.Painter(type).Resource(), FromMaster);
}

// The index -1 makes the list look it up, and the null pointer has the margins checked at once.
// The element may be freed by this call, so nothing of it may be used afterwards.
void TktSlideElement::DeleteFromSlide() {
    if (FOwner)
        FOwner->DeleteOrHideElement(this, -1, nullptr, true);
}

// Turns a screen point into one relative to the box of the layer, undoing the rotation first and
// then the flip.
void TktSlideElement::ScreenToResource(TktElementPainterType Layer, TPointF& Pt) const {
    const TktVectorRectF dims = ScreenDims();
    const TktElementPainter* painter = HasPainters() ? &Painter(Layer) : nullptr;
    const int32_t angle = painter ? painter->PaintRotation() : 0;
    if (angle != 0)
        Pt = TktVectorRectF::GetAnglePt(360 - angle, Pt, dims.CenterPoint());
    if (painter && painter->IsPaintFlipped())
        Pt.X = dims.Left + dims.GetRight() - Pt.X;
    Pt.X -= dims.Left;
    Pt.Y -= dims.Top;
}

// ---- List: pointer input ------------------------------------------------------------------------

namespace {

// The point rotated back about the element's centre lies in its unrotated paint extent (bounds
// inclusive), or the element's own hit test takes it.
bool ElementHit(TktSlideElement& Element, const TPointF& Pt, int32_t Rotation) {
    const TktVectorRectF dims = Element.ScreenDims();
    // Turning by 360 less the angle reverses the rotation, so the point can be compared with an
    // upright rectangle.
    const TPointF pt = TktVectorRectF::GetAnglePt(360 - Rotation, Pt, dims.CenterPoint());
    const TktVectorRectF extent = Element.GetPaintExtent(false, false, true, false);
    // The smaller and larger edge are sorted out first, so an extent with a negative width or
    // height still works.
    const bool inside = pt.X >= std::min(extent.Left, extent.GetRight()) &&
                        pt.X <= std::max(extent.Left, extent.GetRight()) &&
                        pt.Y >= std::min(extent.Top, extent.GetBottom()) &&
                        pt.Y <= std::max(extent.Top, extent.GetBottom());
    // The element's own test gets the original point, not the one turned back.
    return inside || Element.HitTest(Pt) != 0;
}

} // namespace

// Offers the press to the elements under the point, from the last to the first, until one takes
// it. An element that is hit but declines lets the press through to those before it.
bool TktSlideElementList::MouseDown(TMouseButton Button, TShiftState Shift, const TPointF& Pt,
                                    TCursor& Cursor) {
    Cursor = 0;
    if (!FHost || !FHost->ShowController() || !FHost->HasRenderer())
        return false;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TktSlideElement* element = FItems[static_cast<size_t>(i)];
        if (ElementHit(*element, Pt, element->PaintRotation()) &&
            element->MouseDown(Button, Shift, Pt, Cursor))
            return true;
    }
    return false;
}

bool TktSlideElementList::MouseMove(TShiftState Shift, const TPointF& Pt, TCursor& Cursor) {
    // Reset first, so the caller gets no old cursor when there is nothing to show or no element
    // responds.
    Cursor = 0;
    if (!FHost || !FHost->ShowController() || !FHost->HasRenderer())
        return false;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TktSlideElement* element = FItems[static_cast<size_t>(i)];
        if (ElementHit(*element, Pt, element->PaintRotation()) && element->MouseMove(Shift, Pt, Cursor))
            return true;
    }
    return false;
}

bool TktSlideElementList::MouseUp(TMouseButton Button, TShiftState Shift, const TPointF& Pt,
                                  TCursor& Cursor) {
    Cursor = 0;
    if (!FHost || !FHost->ShowController() || !FHost->HasRenderer())
        return false;
    // A release goes to whoever took the press, wherever the pointer is now.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (FItems[static_cast<size_t>(i)]->MouseUp(Button, Shift, Pt, Cursor))
            return true;
    return false;
}

// Works like the press, without a cursor. Pt is passed by reference to the element, which can
// change it for the caller.
bool TktSlideElementList::ContextPopup(TPointF& Pt, void* Menu) {
    if (!FHost || !FHost->ShowController() || !FHost->HasRenderer())
        return false;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TktSlideElement* element = FItems[static_cast<size_t>(i)];
        if (ElementHit(*element, Pt, element->Rotation()) && element->ContextPopup(Pt, Menu))
            return true;
    }
    return false;
}
