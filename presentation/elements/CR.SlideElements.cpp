#include "presentation/elements/CR.SlideElements.h"

#include "presentation/elements/CR.ShowResources.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.GUID.h"
#include "base/core/KT.Str.h"
#include "base/synchronization/KT.ScopedLocks.h"
#include "base/undo/KT.UndoStack.h"
#include "presentation/elements/CR.PresentationsUndo.h"
#include "presentation/elements/CR.ThemeElements.h"

#include <algorithm>
#include <iterator>

namespace {

const std::u16string ElementSection = u"Element";
const std::u16string HiddenField = u"Hidden";

bool HasOwnValue(const TktPropertySet& Set, const std::u16string& Section, const std::u16string& Field) {
    return Set.Contains(Section, Field);
}

} // namespace

TktSlideElement::TktSlideElement(TktSlideElementList* AOwner, TktSlideElementType AType, std::u16string AUID)
    : FOwner(AOwner), FElementType(AType), Fuid(std::move(AUID)),
      FStyleProperties(std::make_unique<TktPropertySet>()) {
    if (Fuid.empty())
        Fuid = NewGUIDString();
    for (auto type : {TktElementPainterType::eptBackground, TktElementPainterType::eptForeground,
                      TktElementPainterType::eptShape})
        FPainters[static_cast<size_t>(type)] = std::make_unique<TktElementPainter>(this, type);
}

TktSlideElement::~TktSlideElement() {
    if (FOwner)
        FOwner->Extract(this);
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

void TktSlideElement::Changed() {
    FPrepared = false;
    ++FChangeCount;
    if (FOwner && FOwner->OnElementNotice)
        FOwner->OnElementNotice(*this, TktElementNotice::enChanged);
}

void TktSlideElement::FontFallbacksChanged() {
    if (!HasText())
        return;
    ++FFontFallbackCount;
    FPrepared = false;
}

void TktSlideElement::UpdateMessageAlerts(TktMessageAlerts* MessageAlerts) {
    if (Fuid == u"MESSAGE_ALERT")
        FMessageAlerts = MessageAlerts;
}

void TktSlideElement::Invalidate() {
    if (FOwner && FOwner->OnElementNotice)
        FOwner->OnElementNotice(*this, TktElementNotice::enInvalidate);
}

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

void TktSlideElement::SetHidden(bool Value) {
    SetStylePropertyValue(ElementSection, HiddenField, TktFieldType::Boolean, TVariant(Value));
}

TVariant TktSlideElement::GetStylePropertyValue(const std::u16string& Section, const std::u16string& Field,
                                                const TVariant& Default) const {
    for (const TktSlideElement* element = this; element; element = element->FMasterElement) {
        if (HasOwnValue(*element->FStyleProperties, Section, Field))
            return element->FStyleProperties->GetPropertyValue(Section, Field, Default);
        if (element->FMasterElement == this)
            break; // a master chain that loops back ends here
    }
    return Default;
}

void TktSlideElement::SetStylePropertyValue(const std::u16string& Section, const std::u16string& Field,
                                            TktFieldType FieldType, const TVariant& Value) {
    FStyleProperties->Field(Section, Field, true, FieldType)->SetAsVariant(Value);
}

void TktSlideElement::ResetStyleSections(const std::vector<const char16_t*>& Sections) {
    for (const char16_t* section : Sections)
        FStyleProperties->Remove(section);
}

void TktSlideElement::Assign(const TktSlideElement& Src) {
    if (&Src == this)
        return;
    FElementType = Src.FElementType;
    FElementStyleType = Src.FElementStyleType;
    Fuid = Src.Fuid;
    FDims = Src.FDims;
    FStyleProperties->Assign(Src.FStyleProperties.get());
    FMasterElement = Src.FMasterElement;
    FFromMaster = Src.FFromMaster;
    FMasterOverrides = Src.FMasterOverrides;
    FMute = Src.FMute;
    FSelected = Src.FSelected;
    for (size_t i = 0; i < std::size(FPainters); ++i)
        FPainters[i]->Assign(*Src.FPainters[i]);
}

// ---- List -------------------------------------------------------------------------------------

TktSlideElement* TktSlideElementList::Get(int32_t Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(u"List index out of bounds");
    return FItems[static_cast<size_t>(Index)];
}

namespace {

constexpr std::u16string_view ActionKey = u"sel-undo-action";
constexpr std::u16string_view IndexKey = u"sel-element-idx";
constexpr std::u16string_view RefKey = u"sel-element-ref";
constexpr std::u16string_view ObjKey = u"sel-element-obj";
constexpr std::u16string_view CreateTag = u"sel-create-element";
constexpr std::u16string_view DeleteTag = u"sel-delete";
constexpr std::u16string_view MoveTag = u"sel-move";

TktSlideElement* ReferencedElement(IktUndoActionPropSet& Action) {
    auto& refs = Action.GetObjectRefDictionary();
    const auto found = refs.find(std::u16string(RefKey));
    return found == refs.end() ? nullptr : dynamic_cast<TktSlideElement*>(found->second);
}

} // namespace

TktSlideElementList::~TktSlideElementList() {
    FDestroying = true;
    Clear();
}

bool TktSlideElementList::BeginUndoSequence(bool Append, const std::u16string& Tag,
                                            const std::u16string& Caption) {
    ++FLoggingUndoAction;
    if (FDestroying || !UndoLogState().CanLogAction())
        return false;
    TktUndoSequenceInfo info;
    if (Append && FUndoStack->GetUndoSeqInfo(info) && info.CanExtend &&
        info.BeginSeqObjectID == FUndoObjectID && info.Tag == Tag)
        FUndoStack->ExtendLastEventSequence();
    else
        FUndoStack->BeginEventSequence(FUndoObjectID, Caption, Tag);
    return true;
}

void TktSlideElementList::EndUndoSequence() {
    if (!FDestroying && UndoLogState().CanLogAction())
        FUndoStack->EndEventSequence();
    --FLoggingUndoAction;
}

std::shared_ptr<IktUndoActionPropSet> TktSlideElementList::NewUndoAction(const std::u16string& Tag,
                                                                         const std::u16string& Caption) {
    if (FDestroying || FLoggingUndoAction <= 0 || !UndoLogState().CanLogAction())
        return nullptr;
    auto action = NewElementListUndoAction(FUndoObjectID, Caption);
    FUndoStack->Push(action);
    action->GetPropSet()->SetPropertyValue(std::u16string(ActionKey), TktFieldType::Str, Tag);
    return action;
}

bool TktSlideElementList::StoreRemovedElement(TktSlideElement* Element, IktUndoActionPropSet& Action) {
    auto& owned = Action.GetObjectDictionary();
    if (owned.contains(std::u16string(ObjKey)) || IndexOf(Element) < 0)
        return false;
    Extract(Element);
    owned[std::u16string(ObjKey)].reset(Element);
    Element->FOwnedByUndoAction = true;
    return true;
}

bool TktSlideElementList::RestoreElement(IktUndoActionPropSet& Action) {
    auto& owned = Action.GetObjectDictionary();
    const auto found = owned.find(std::u16string(ObjKey));
    if (found == owned.end() || !found->second)
        return false;
    auto* element = static_cast<TktSlideElement*>(found->second.release());
    owned.erase(found);
    element->FOwnedByUndoAction = false;
    const int32_t index = static_cast<int32_t>(KTVar::ToInt64(
        Action.GetPropSet()->GetPropertyValue(std::u16string(IndexKey), TVariant(int32_t{-1}))));
    InsertElement(element, index);
    return true;
}

bool TktSlideElementList::UndoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return ApplyAction(Action, true);
}

bool TktSlideElementList::RedoAction(const std::shared_ptr<IktUndoAction>& Action) {
    return ApplyAction(Action, false);
}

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

TktSlideElement* TktSlideElementList::CreateElement(TktSlideElementType ElementType, int32_t InsertIndex,
                                                    std::u16string UID) {
    auto element = std::make_unique<TktSlideElement>(this, ElementType, std::move(UID));
    if (ElementType == TktSlideElementType::etText || ElementType == TktSlideElementType::etShape ||
        ElementType == TktSlideElementType::etComment)
        element->SetElementStyleType(TktSlideElementStyleType::estText);
    InsertElement(element.get(), InsertIndex);
    TktSlideElement* created = element.release();
    BeginUndoSequence(false, std::u16string(CreateTag), u"Create Element");
    TScopeExit end([this] { EndUndoSequence(); });
    if (auto action = NewUndoAction(std::u16string(CreateTag), u"Create Element")) {
        // The index as asked: redo of a creation past the end appends again.
        action->GetPropSet()->SetPropertyValue(std::u16string(IndexKey), TktFieldType::Int,
                                               TVariant(InsertIndex));
        action->GetObjectRefDictionary()[std::u16string(RefKey)] = created;
    }
    return created;
}

void TktSlideElementList::CreateBackgroundAndAudio() {
    CreateElement(TktSlideElementType::etNone, 0, u"BACKGROUND");
    CreateElement(TktSlideElementType::etNone, 1, u"AUDIO");
}

void TktSlideElementList::DeleteElement(int32_t Index) {
    TktSlideElement* element = Get(Index);
    if (BeginUndoSequence(false, std::u16string(DeleteTag), u"Delete Element")) {
        TScopeExit end([this] { EndUndoSequence(); });
        if (auto action = NewUndoAction(std::u16string(DeleteTag), u"Delete Element")) {
            element->SetMasterElement(nullptr);
            action->GetPropSet()->SetPropertyValue(std::u16string(IndexKey), TktFieldType::Int,
                                                   TVariant(Index));
            action->GetObjectRefDictionary()[std::u16string(RefKey)] = element;
            StoreRemovedElement(element, *action);
            return;
        }
    } else {
        EndUndoSequence();
    }
    FItems.erase(FItems.begin() + Index);
    element->FOwner = nullptr;
    delete element;
}

void TktSlideElementList::DeleteOrHideElement(TktSlideElement* Element, int32_t Index) {
    if (Index < 0)
        Index = IndexOf(Element);
    if (Index < 0 || Index >= Count() || Get(Index) != Element)
        return;
    if (Element->MasterElement()) {
        Element->SetHidden(true);
        return;
    }
    DeleteElement(Index);
}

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
    return Value >= INT32_MIN && Value <= INT32_MAX;
}

} // namespace

std::u16string TktSlideElementList::NextUIDMirror(const std::u16string& SourceUID) const {
    const std::u16string base = SourceUID.substr(0, SourceUID.find(u'#'));
    int64_t counter = 1;
    for (const TktSlideElement* element : FItems) {
        const std::u16string& uid = element->UID();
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
    Get(NewIndex);
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, element);
}

void TktSlideElementList::Extract(TktSlideElement* Element) {
    auto found = std::find(FItems.begin(), FItems.end(), Element);
    if (found == FItems.end())
        return;
    FItems.erase(found);
    Element->FOwner = nullptr;
}

void TktSlideElementList::InsertElement(TktSlideElement* Element, int32_t InsertIndex) {
    if (InsertIndex < 0 || InsertIndex > Count())
        InsertIndex = Count();
    FItems.insert(FItems.begin() + InsertIndex, Element);
    Element->FOwner = this;
}

void TktSlideElementList::Clear() {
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

TktSlideElement* TktSlideElementList::SelectedElement() const {
    TktSlideElement* selected = nullptr;
    for (TktSlideElement* element : FItems)
        if (element->Selected()) {
            if (selected)
                return nullptr;
            selected = element;
        }
    return selected;
}

void TktSlideElementList::MoveElementLow(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex == NewIndex)
        return;
    BeginUndoSequence(false, std::u16string(MoveTag), u"(low move elements)");
    TScopeExit end([this] { EndUndoSequence(); });
    MoveElement(CurIndex, NewIndex);
    if (auto action = NewUndoAction(std::u16string(MoveTag), u"(low move elements)")) {
        action->GetPropSet()->SetPropertyValue(u"curindex", TktFieldType::Int, TVariant(CurIndex));
        action->GetPropSet()->SetPropertyValue(u"newindex", TktFieldType::Int, TVariant(NewIndex));
    }
}

void TktSlideElementList::SetBackground(TktSlideElement* Value, bool Audio) {
    if (FItems.empty() || !Value)
        return;
    const std::u16string uid = Audio ? u"AUDIO" : u"BACKGROUND";
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (FItems[static_cast<size_t>(i)] != Value && FItems[static_cast<size_t>(i)]->UID() == uid)
            DeleteElement(i);
    const int32_t index = IndexOf(Value);
    const int32_t wanted = std::min(Audio ? 1 : 0, Count() - 1);
    if (index >= 0)
        MoveElementLow(index, wanted);
}

void TktSlideElementList::DeleteSelected() {
    BeginUndoSequence(false, u"sel-delete-selected", u"Delete Selected Elements");
    TScopeExit end([this] { EndUndoSequence(); });
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (i < Count() && FItems[static_cast<size_t>(i)]->Selected())
            DeleteOrHideElement(FItems[static_cast<size_t>(i)], i);
}

void TktSlideElementList::ClearElements() {
    BeginUndoSequence(false, u"sel-clear", u"Clear Elements");
    TScopeExit end([this] { EndUndoSequence(); });
    Clear();
}

int32_t TktSlideElementList::SelectedCount() const {
    return static_cast<int32_t>(
        std::count_if(FItems.begin(), FItems.end(), [](auto* E) { return E->Selected(); }));
}

std::vector<TktSlideElement*> TktSlideElementList::CreateSelectedList() const {
    std::vector<TktSlideElement*> selected;
    std::copy_if(FItems.begin(), FItems.end(), std::back_inserter(selected),
                 [](auto* E) { return E->Selected(); });
    return selected;
}

int32_t TktSlideElementList::LayoutFlags() const {
    int32_t flags = 0;
    for (const TktSlideElement* element : FItems)
        if (!element->Hidden())
            flags |= LayoutFlagOfUID(element->UID());
    return flags;
}

bool TktSlideElementList::ElementsPrepared() const {
    return std::all_of(FItems.begin(), FItems.end(), [](auto* E) { return E->Prepared(); });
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
