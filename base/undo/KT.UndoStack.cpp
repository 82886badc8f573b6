#include "base/undo/KT.UndoStack.h"

#include "base/containers/KT.Hash.h"
#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Format.h"
#include "base/core/KT.Types.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace {

constexpr int32_t MaxSequences = 100;
constexpr int32_t MaxActions = 100000;
constexpr int32_t MaxListPos = 0x7FFFFFFE;
// Pushes closer together than this may join one sequence.
constexpr uint64_t ExtendWindowMs = 5000;

// Revision ids: one process-wide counter, incremented before each use.
std::atomic<int64_t> GRevisionCounter{1};

int64_t NewRevID() noexcept {
    return GRevisionCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

[[noreturn]] void RaiseUndo(std::u16string_view Msg) {
    throw TraceRaise(Exception(std::u16string(Msg)));
}

// The marker that opens every sequence; its undo object id is the stack's bookmark id.
class TktDummyAction : public IktUndoAction {
public:
    TktDummyAction(const TGUID& FakeID, const TGUID& SeqObjectID, std::u16string_view Caption,
                   std::u16string_view Tag)
        : FRevID(NewRevID()), FFakeID(FakeID), FSeqObjectID(SeqObjectID), FCaption(Caption), FTag(Tag) {}

    TGUID GetUndoObjectID() const override { return FFakeID; }
    std::u16string GetCaption() const override { return FCaption; }

    int64_t FRevID;
    TGUID FFakeID;
    TGUID FSeqObjectID;
    std::u16string FCaption;
    std::u16string FTag;
};

TktDummyAction* MarkerOf(const std::shared_ptr<IktUndoAction>& Action, const TGUID& BookmarkID) {
    if (!Action || !(Action->GetUndoObjectID() == BookmarkID))
        return nullptr;
    return dynamic_cast<TktDummyAction*>(Action.get());
}

template <class T>
uint32_t HashValue(const T& Value, uint32_t InitVal) noexcept {
    return KTHasher::HashLittle(&Value, sizeof Value, InitVal);
}

uint64_t Identity(const void* P) noexcept {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(P));
}

} // namespace

// ---- Construction -----------------------------------------------------------------------------

TktUndoStack::TktUndoStack(const std::shared_ptr<IktUndoAwareObject>& AOwner, TTickSource TickSource)
    : FOwner(AOwner), FBookmarkID(NewGUID()),
      FTickSource(TickSource ? std::move(TickSource) : &GetTickCount64) {}

TktUndoStack::~TktUndoStack() {
    DeleteAll();
}

std::shared_ptr<IktUndoStack> NewUndoStack(const std::shared_ptr<IktUndoAwareObject>& AOwner) {
    return std::make_shared<TktUndoStack>(AOwner);
}

// ---- Helpers ----------------------------------------------------------------------------------

uint64_t TktUndoStack::Now() const {
    return FTickSource();
}

bool TktUndoStack::IsMarker(const std::shared_ptr<IktUndoAction>& Action) const {
    return MarkerOf(Action, FBookmarkID) != nullptr;
}

int32_t TktUndoStack::MarkerCountAtOrBefore(int32_t Index) const {
    if (Index < 0)
        return 0;
    return static_cast<int32_t>(std::upper_bound(FMarkers.begin(), FMarkers.end(), FBase + Index) -
                                FMarkers.begin());
}

int32_t TktUndoStack::MarkerAtOrBefore(int32_t Index) const {
    const int32_t count = MarkerCountAtOrBefore(std::min(Index, GetActionCount() - 1));
    return count == 0 ? -1 : static_cast<int32_t>(FMarkers[static_cast<size_t>(count - 1)] - FBase);
}

int64_t TktUndoStack::RevIDAt(int32_t MarkerIndex) const {
    return MarkerIndex < 0 ? -1
                           : MarkerOf(FActionList[static_cast<size_t>(MarkerIndex)], FBookmarkID)->FRevID;
}

void TktUndoStack::CheckNotProcessing() const {
    if (FDoing)
        RaiseUndo(u"Invalid operation: Undo/Redo/Clear operation in progress");
}

void TktUndoStack::CheckNoSequenceOpen() const {
    if (SequenceOpen())
        RaiseUndo(u"Invalid operation: Sequence is being added");
}

void TktUndoStack::Fire(const TktUndoStackNotifyEvent& Event) {
    if (Event)
        Event(*this);
}

void TktUndoStack::Append(const std::shared_ptr<IktUndoAction>& Action, bool Marker) {
    if (FListPos == MaxListPos)
        RaiseUndo(u"Too many undo actions");
    FActionList.push_back(Action);
    ++FListPos;
    if (Marker)
        FMarkers.push_back(FBase + GetActionCount() - 1);
    FLastPushTime = std::max<uint64_t>(Now(), 1); // 0 would mean "forced new"
}

// The removed actions are released only after all are out of the list, still under FDoing, so
// that an action whose destruction touches an undo-aware object cannot log into the stack.
void TktUndoStack::DeleteRange(int32_t First, int32_t Last) {
    if (First > Last)
        return;
    struct TRestoreDoing {
        bool& Doing;
        bool Old;
        ~TRestoreDoing() { Doing = Old; }
    } restore{FDoing, FDoing};
    FDoing = true;
    ForgetMarkers(First, Last);
    const auto first = FActionList.begin() + First;
    const auto last = FActionList.begin() + Last + 1;
    std::vector<std::shared_ptr<IktUndoAction>> removed(std::make_move_iterator(first),
                                                        std::make_move_iterator(last));
    FActionList.erase(first, last);
    const int32_t removedAtOrBefore = std::min(Last, FListPos) - First + 1;
    if (removedAtOrBefore > 0)
        FListPos -= removedAtOrBefore;
    while (!removed.empty())
        removed.pop_back();
}

void TktUndoStack::ForgetMarkers(int32_t First, int32_t Last) {
    const int64_t count = int64_t{Last} - First + 1;
    const auto from = std::lower_bound(FMarkers.begin(), FMarkers.end(), FBase + First);
    const auto to = std::upper_bound(from, FMarkers.end(), FBase + Last);
    if (First == 0) {
        FMarkers.erase(FMarkers.begin(), to);
        FBase += count; // the entries after the range keep their counted positions
        return;
    }
    const auto rest = FMarkers.erase(from, to);
    for (auto it = rest; it != FMarkers.end(); ++it)
        *it -= count;
}

void TktUndoStack::DeleteAll() {
    DeleteRange(0, GetActionCount() - 1);
}

// Keeps the newest 100 sequences up to the position, or those holding about the last 100000
// actions, and removes every older sequence whole. While fewer actions than that are held, the
// marker positions answer at once; otherwise the walk back counts the actions.
void TktUndoStack::Trim() {
    if (GetActionCount() < MaxSequences)
        return;
    const int32_t sequences = MarkerCountAtOrBefore(FListPos);
    if (FListPos + 1 - sequences < MaxActions) {
        if (sequences > MaxSequences)
            DeleteRange(
                0, static_cast<int32_t>(FMarkers[static_cast<size_t>(sequences - MaxSequences)] - FBase) - 1);
        return;
    }
    int32_t markers = 1;
    int32_t actions = 0;
    int32_t i = FListPos;
    while (i >= 0 && markers < MaxSequences && actions < MaxActions) {
        if (IsMarker(FActionList[static_cast<size_t>(i)]))
            ++markers;
        else
            ++actions;
        --i;
    }
    if (i < 0)
        return;
    const int32_t marker = MarkerAtOrBefore(i);
    if (marker > 0)
        DeleteRange(0, marker - 1);
}

TktUndoSequenceInfo TktUndoStack::MakeSeqInfo(int32_t MarkerIndex, int32_t LastIndex) const {
    TktUndoSequenceInfo info;
    const TktDummyAction* marker =
        MarkerIndex < 0 ? nullptr : MarkerOf(FActionList[static_cast<size_t>(MarkerIndex)], FBookmarkID);
    if (!marker)
        return info;
    info.BeginSeqObjectID = marker->FSeqObjectID;
    info.Tag = marker->FTag;
    info.NextSeqForcedNew = FLastPushTime == 0 || Now() - FLastPushTime >= ExtendWindowMs;
    info.CanExtend = !HasRedo() && !info.NextSeqForcedNew;
    if (LastIndex >= 0)
        info.LastInSequence = FActionList[static_cast<size_t>(LastIndex)];
    info.RevID = marker->FRevID;
    return info;
}

std::shared_ptr<IktUndoAwareObject> TktUndoStack::RequireOwner(std::u16string_view Operation) const {
    auto owner = GetOwner();
    if (!owner)
        RaiseUndo(Format(u"Can't process %s without Owner set", {std::u16string(Operation)}));
    return owner;
}

// ---- State ------------------------------------------------------------------------------------

bool TktUndoStack::GetCanUndo() const {
    return !FOwner.expired() && HasUndo();
}

bool TktUndoStack::GetCanRedo() const {
    return !FOwner.expired() && HasRedo();
}

std::u16string TktUndoStack::GetUndoCaption() const {
    const int32_t marker = MarkerAtOrBefore(FListPos);
    return marker < 0 ? u"Can't Redo" : FActionList[static_cast<size_t>(marker)]->GetCaption();
}

std::u16string TktUndoStack::GetRedoCaption() const {
    if (!GetCanRedo())
        return u"Can't Undo";
    if (FListPos + 1 >= GetActionCount())
        RaiseUndo(u"Invalid undo stack");
    return FActionList[static_cast<size_t>(FListPos + 1)]->GetCaption();
}

bool TktUndoStack::GetUndoSeqInfo(TktUndoSequenceInfo& UndoSeqInfo) const {
    const int32_t marker = MarkerAtOrBefore(FListPos);
    UndoSeqInfo = MakeSeqInfo(marker, FListPos);
    return marker >= 0;
}

std::vector<TktUndoSequenceInfo> TktUndoStack::GetAllUndoSeqInfosFromBookmarkDown() const {
    std::vector<TktUndoSequenceInfo> infos;
    int32_t last = FListPos;
    for (int32_t i = FListPos; i >= 0; --i)
        if (IsMarker(FActionList[static_cast<size_t>(i)])) {
            infos.push_back(MakeSeqInfo(i, last));
            last = i - 1;
        }
    return infos;
}

int32_t TktUndoStack::GetStateHash() const {
    uint32_t hash = HashValue(Identity(this), 0);
    hash = HashValue(FListPos, hash);
    hash = HashValue(static_cast<uint32_t>(FLastPushTime), hash);
    if (!FActionList.empty()) {
        hash = HashValue(static_cast<int64_t>(FActionList.size()), hash);
        hash = HashValue(Identity(FActionList.back().get()), hash);
        hash = HashValue(Identity(FActionList.front().get()), hash);
    }
    return static_cast<int32_t>(hash);
}

// ---- Building sequences -----------------------------------------------------------------------

void TktUndoStack::BeginEventSequence(const TGUID& ObjectID, std::u16string_view SequenceCaption,
                                      std::u16string_view Tag) {
    CheckNotProcessing();
    if (++FPushingEvents > 1)
        return;
    try {
        ClearRedo();
        Append(std::make_shared<TktDummyAction>(FBookmarkID, ObjectID, SequenceCaption, Tag), true);
    } catch (...) {
        --FPushingEvents;
        throw;
    }
}

void TktUndoStack::ExtendLastEventSequence() {
    if (HasRedo())
        RaiseUndo(u"Can't extend event sequence with Redo");
    if (!HasUndo())
        RaiseUndo(u"Can't extend non-existing sequence");
    CheckNotProcessing();
    ++FPushingEvents;
}

void TktUndoStack::Push(const std::shared_ptr<IktUndoAction>& UndoAction) {
    CheckNotProcessing();
    if (!SequenceOpen())
        RaiseUndo(u"Not inside an event sequence");
    if (!UndoAction)
        throw TraceRaise(EInvalidArgumentException(u"TktUndoStack.Push", u"UndoAction", u"no action given"));
    Append(UndoAction);
}

void TktUndoStack::EndEventSequence() {
    if (--FPushingEvents < 0) {
        FPushingEvents = 0; // a negative depth would leave the next sequence counted as closed
        RaiseUndo(u"unbalanced Begin/EndEventSequence");
    }
    if (FPushingEvents > 0)
        return;
    if (const int32_t marker = MarkerAtOrBefore(FListPos); marker >= 0)
        MarkerOf(FActionList[static_cast<size_t>(marker)], FBookmarkID)->FRevID = NewRevID();
    if (!FActionList.empty() && IsMarker(FActionList.back()))
        DeleteRange(GetActionCount() - 1, GetActionCount() - 1); // an empty sequence leaves no trace
    Trim();
    Changed();
}

void TktUndoStack::DeleteLastAction() {
    CheckNotProcessing();
    if (FListPos < 0 || FListPos != GetActionCount() - 1)
        RaiseUndo(u"Invalid operation");
    DeleteRange(FListPos, FListPos);
}

void TktUndoStack::ForceRemoveUndoActionFromSeq(const std::shared_ptr<IktUndoAction>& UndoAction) {
    if (!SequenceOpen())
        RaiseUndo(u"You can only remove an undo action while building a sequence");
    int32_t found = -1;
    for (int32_t i = FListPos; i >= 0 && found < 0; --i) {
        const auto& entry = FActionList[static_cast<size_t>(i)];
        if (IsMarker(entry))
            break;
        if (entry == UndoAction)
            found = i;
    }
    if (found < 0)
        RaiseUndo(u"Undo action not found in current sequence");
    --FListPos;
    ForgetMarkers(found, found);
    FActionList.erase(FActionList.begin() + found);
}

void TktUndoStack::Clear() {
    CheckNoSequenceOpen();
    CheckNotProcessing();
    if (FActionList.empty())
        return;
    DeleteAll();
    Changed();
}

void TktUndoStack::ClearRedo() {
    CheckNotProcessing();
    if (!HasRedo())
        return;
    DeleteRange(FListPos + 1, GetActionCount() - 1);
    Changed();
}

void TktUndoStack::EndBlockNewActions() {
    if (--FBlock < 0) {
        FBlock = 0; // a negative depth would let the next block pass new actions
        RaiseUndo(u"Unbalanced Begin/EndBlockNewActions");
    }
}

// ---- Undo and redo ----------------------------------------------------------------------------

void TktUndoStack::CompleteSequence(TktUndoSequenceType SequenceType, bool Failed) {
    auto notifications = std::move(FCurrentSequenceCompleteNotifyList);
    FProcessingSequence = false;
    struct TFinish {
        TktUndoStack& Stack;
        bool Failed;
        ~TFinish() {
            Stack.FDoing = false;
            if (Failed)
                Stack.DeleteAll();
        }
    } finish{*this, Failed};
    if (notifications)
        for (const auto& notify : *notifications)
            notify(*this, SequenceType);
    Fire(FOnAfterProcessSequence);
}

// Applies the current sequence backwards, down to and including its marker.
void TktUndoStack::UndoSequence(IktUndoAwareObject& Owner) {
    for (;;) {
        if (FListPos < 0)
            RaiseUndo(u"Invalid undo stack"); // a sequence without its marker
        const auto entry = FActionList[static_cast<size_t>(FListPos--)];
        if (IsMarker(entry))
            return;
        std::shared_ptr<IktUndoAwareObject> object;
        if (!Owner.FindUndoObject(entry->GetUndoObjectID(), object) || !object)
            RaiseUndo(u"Failed to find undo object for " + entry->GetCaption());
        if (!object->UndoAction(entry))
            RaiseUndo(u"An undo action could not be successfully processed.");
    }
}

// Re-applies the next sequence; false at the first action that cannot be.
bool TktUndoStack::RedoSequence(IktUndoAwareObject& Owner) {
    if (!IsMarker(FActionList[static_cast<size_t>(++FListPos)]))
        RaiseUndo(u"Invalid undo stack");
    while (HasRedo() && !IsMarker(FActionList[static_cast<size_t>(FListPos + 1)])) {
        const auto entry = FActionList[static_cast<size_t>(++FListPos)];
        std::shared_ptr<IktUndoAwareObject> object;
        if (!Owner.FindUndoObject(entry->GetUndoObjectID(), object) || !object || !object->RedoAction(entry))
            return false;
    }
    return true;
}

bool TktUndoStack::Undo() {
    CheckNoSequenceOpen();
    SetForceNewSequenceNext();
    if (!HasUndo())
        return false;
    const auto owner = RequireOwner(u"Undo");
    FDoing = true;
    FProcessingSequence = true;
    bool failed = false;
    try {
        Fire(FOnBeforeProcessSequence);
        failed = true; // from here an exception leaves a half-reverted sequence
        UndoSequence(*owner);
        failed = false;
    } catch (...) {
        CompleteSequence(TktUndoSequenceType::uscUndo, failed);
        if (failed)
            Changed();
        throw;
    }
    CompleteSequence(TktUndoSequenceType::uscUndo, false);
    Changed();
    return true;
}

bool TktUndoStack::Redo() {
    CheckNoSequenceOpen();
    if (!HasRedo())
        return false;
    const auto owner = RequireOwner(u"Redo");
    FDoing = true;
    FProcessingSequence = true;
    bool failed = false;
    try {
        Fire(FOnBeforeProcessSequence);
        failed = true;
        failed = !RedoSequence(*owner);
    } catch (...) {
        CompleteSequence(TktUndoSequenceType::uscRedo, failed);
        if (failed)
            Changed();
        throw;
    }
    CompleteSequence(TktUndoSequenceType::uscRedo, failed);
    Changed();
    return !failed;
}

void TktUndoStack::NotifyOnCurrentSequenceComplete(const TktUndoSequenceCompleteNotifyProc& NotifyProc) {
    if (!FProcessingSequence)
        RaiseUndo(u"A sequence is not currently being processed.");
    if (!NotifyProc)
        return;
    if (!FCurrentSequenceCompleteNotifyList)
        FCurrentSequenceCompleteNotifyList =
            std::make_unique<std::vector<TktUndoSequenceCompleteNotifyProc>>();
    auto& list = *FCurrentSequenceCompleteNotifyList;
    if (std::none_of(list.begin(), list.end(), [&](const auto& Proc) { return Proc.SameMethod(NotifyProc); }))
        list.push_back(NotifyProc);
}

// ---- Bookmarks --------------------------------------------------------------------------------

int64_t TktUndoStack::GetCurrentBookmarkRevID() {
    CheckNoSequenceOpen();
    CheckNotProcessing();
    const int32_t marker = MarkerAtOrBefore(FListPos);
    if (marker < 0)
        return -1;
    SetForceNewSequenceNext();
    return RevIDAt(marker);
}

void TktUndoStack::UndoToBookmarkID(int64_t BookmarkRevID) {
    CheckNoSequenceOpen();
    CheckNotProcessing();
    if (BookmarkRevID == 0 || !HasUndo())
        return;
    if (BookmarkRevID == -1) {
        while (HasUndo() && Undo()) {
        }
        return;
    }
    auto currentRevID = [this] { return RevIDAt(MarkerAtOrBefore(FListPos)); };
    if (currentRevID() == BookmarkRevID)
        return;
    bool known = false;
    for (int32_t i = FListPos; i >= 0 && !known; --i)
        known = IsMarker(FActionList[static_cast<size_t>(i)]) && RevIDAt(i) == BookmarkRevID;
    if (!known)
        return;
    while (HasUndo() && currentRevID() != BookmarkRevID && Undo()) {
    }
}

// ---- Callers' helpers -------------------------------------------------------------------------

bool UndoStackKnowsID(const std::shared_ptr<IktUndoStack>& Stack, const TGUID& ID) {
    const auto owner = Stack ? Stack->GetOwner() : nullptr;
    std::shared_ptr<IktUndoAwareObject> found;
    return owner && owner->FindUndoObject(ID, found);
}

bool UndoStackKnowsObject(const std::shared_ptr<IktUndoStack>& Stack, const IktUndoAwareObject* Obj) {
    return Obj && UndoStackKnowsID(Stack, Obj->GetUndoObjectID());
}

TktUndoSequenceScope::~TktUndoSequenceScope() {
    try {
        FStack.EndEventSequence();
    } catch (const std::exception& e) {
        ReportAndFree(e);
    }
}
