#pragma once
// The undo stack: the undo history of one owner (a presentation with its slides and elements, an
// editor window, a rich-text editor).
//
// Changes are recorded as event sequences: a sequence is opened with the id of the object that
// starts it, a caption and a tag, receives any number of undo actions from any undo-aware objects
// below the owner, and is closed. Undo and redo work sequence by sequence; each action is handed
// to the object that owns it, found by id through the owner. Bookmarks (revision ids of
// sequences) tell whether the content changed since a point and undo back to it. The history
// keeps at most 100 sequences, or about 100000 actions; the oldest sequences go first, whole.
//
// Misuse raises Exception with a text that names it. The stack is used on the thread that owns
// the model; only the revision counter is process-wide (and atomic).
#include "base/undo/KT.Undo.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

enum class TktUndoSequenceType : uint8_t { uscUndo, uscRedo };
KT_ENUM_INFO("KT.UndoStack", TktUndoSequenceType, uscUndo, uscRedo)

struct TktUndoSequenceInfo {
    TGUID BeginSeqObjectID;
    std::u16string Tag;
    std::shared_ptr<IktUndoAction> LastInSequence;
    // The next change may join this sequence (ExtendLastEventSequence): nothing can be redone and
    // the last push was less than 5 s ago.
    bool CanExtend = false;
    bool NextSeqForcedNew = false;
    int64_t RevID = 0;
};

// A one-shot notification for the end of the sequence being undone or redone. One made from an
// object and its method has an identity (the object and the method), so the same method of the
// same object is added once; one made from any other callable has none and is always added.
class TktUndoSequenceCompleteNotifyProc {
public:
    using TProc = std::function<void(IktUndoStack& Sender, TktUndoSequenceType SequenceType)>;

    TktUndoSequenceCompleteNotifyProc() = default;
    TktUndoSequenceCompleteNotifyProc(TProc Proc) : FProc(std::move(Proc)) {}
    template <class C>
    TktUndoSequenceCompleteNotifyProc(C* Target, void (C::*Method)(IktUndoStack&, TktUndoSequenceType))
        : FProc([Target, Method](IktUndoStack& Sender, TktUndoSequenceType Type) {
              (Target->*Method)(Sender, Type);
          }),
          FTarget(Target), FCode(CodeKey(Method)) {}

    void operator()(IktUndoStack& Sender, TktUndoSequenceType SequenceType) const {
        FProc(Sender, SequenceType);
    }
    explicit operator bool() const noexcept { return static_cast<bool>(FProc); }
    bool SameMethod(const TktUndoSequenceCompleteNotifyProc& Other) const noexcept {
        return FTarget != nullptr && FTarget == Other.FTarget && FCode == Other.FCode;
    }

private:
    template <class M>
    static std::string CodeKey(M Method) {
        std::string key(typeid(M).name());
        key.append(reinterpret_cast<const char*>(&Method), sizeof Method);
        return key;
    }

    TProc FProc;
    const void* FTarget = nullptr;
    std::string FCode; // the method's type and bytes
};

using TktUndoStackNotifyEvent = std::function<void(IktUndoStack& Sender)>;

class IktUndoStack : public virtual IInterface {
public:
    // The owner is held weakly: the stack never keeps it alive; undo and redo need it set.
    virtual std::shared_ptr<IktUndoAwareObject> GetOwner() const = 0;
    virtual void SetOwner(const std::shared_ptr<IktUndoAwareObject>& Value) = 0;
    // Called after every change of the history.
    virtual TktUndoStackNotifyEvent GetOnChange() const = 0;
    virtual void SetOnChange(TktUndoStackNotifyEvent Value) = 0;
    virtual bool GetCanUndo() const = 0;
    virtual bool GetCanRedo() const = 0;
    // Entries, sequence markers included.
    virtual int32_t GetActionCount() const = 0;
    virtual TktUndoStackNotifyEvent GetOnBeforeProcessSequence() const = 0;
    virtual void SetOnBeforeProcessSequence(TktUndoStackNotifyEvent Value) = 0;
    virtual TktUndoStackNotifyEvent GetOnAfterProcessSequence() const = 0;
    virtual void SetOnAfterProcessSequence(TktUndoStackNotifyEvent Value) = 0;
    // Not while undoing, redoing or removing entries, nor while new actions are blocked.
    virtual bool GetCanAdd() const = 0;
    virtual bool GetProcessingActions() const = 0;
    // The current sequence's caption, "Can't Redo" when there is none.
    virtual std::u16string GetUndoCaption() const = 0;
    // The caption of the sequence to redo, "Can't Undo" when there is none.
    virtual std::u16string GetRedoCaption() const = 0;

    // Opens a sequence (the outermost call removes what could be redone); nested calls join it.
    virtual void BeginEventSequence(const TGUID& ObjectID, std::u16string_view SequenceCaption,
                                    std::u16string_view Tag) = 0;
    // Reopens the last sequence so that the next actions join it.
    virtual void ExtendLastEventSequence() = 0;
    virtual void DeleteLastAction() = 0;
    virtual void Push(const std::shared_ptr<IktUndoAction>& UndoAction) = 0;
    // The outermost End closes the sequence: it draws a new revision id, drops an empty sequence
    // and trims the history.
    virtual void EndEventSequence() = 0;
    virtual bool Undo() = 0;
    virtual bool Redo() = 0;
    virtual void Clear() = 0;
    virtual void ClearRedo() = 0;
    virtual void ForceRemoveUndoActionFromSeq(const std::shared_ptr<IktUndoAction>& UndoAction) = 0;
    // The next change starts a new sequence (GetUndoSeqInfo reports CanExtend false).
    virtual void SetForceNewSequenceNext() = 0;
    virtual void BeginBlockNewActions() = 0;
    virtual void EndBlockNewActions() = 0;
    virtual bool GetUndoSeqInfo(TktUndoSequenceInfo& UndoSeqInfo) const = 0;
    // The sequences from the current one down to the oldest.
    virtual std::vector<TktUndoSequenceInfo> GetAllUndoSeqInfosFromBookmarkDown() const = 0;
    // The current sequence's revision id (-1 when there is none); the next change then starts a
    // new sequence, so the bookmark keeps its meaning.
    virtual int64_t GetCurrentBookmarkRevID() = 0;
    // Undoes until the sequence with that revision id is the current one; -1 undoes everything.
    virtual void UndoToBookmarkID(int64_t BookmarkRevID) = 0;
    // Only while an undo or redo is processed.
    virtual void NotifyOnCurrentSequenceComplete(const TktUndoSequenceCompleteNotifyProc& NotifyProc) = 0;
    // Changes whenever the history or the undo position changes.
    virtual int32_t GetStateHash() const = 0;

    std::shared_ptr<IktUndoAwareObject> Owner() const { return GetOwner(); }
    bool CanUndo() const { return GetCanUndo(); }
    bool CanRedo() const { return GetCanRedo(); }
    bool CanAdd() const { return GetCanAdd(); }
    bool ProcessingActions() const { return GetProcessingActions(); }
    int32_t ActionCount() const { return GetActionCount(); }
    std::u16string UndoCaption() const { return GetUndoCaption(); }
    std::u16string RedoCaption() const { return GetRedoCaption(); }
};

class TktUndoStack : public IktUndoStack {
public:
    // Milliseconds on a monotonic clock; tests give their own.
    using TTickSource = std::function<uint64_t()>;

    explicit TktUndoStack(const std::shared_ptr<IktUndoAwareObject>& AOwner,
                          TTickSource TickSource = nullptr);
    ~TktUndoStack() override;
    TktUndoStack(const TktUndoStack&) = delete;
    TktUndoStack& operator=(const TktUndoStack&) = delete;

    std::shared_ptr<IktUndoAwareObject> GetOwner() const override { return FOwner.lock(); }
    void SetOwner(const std::shared_ptr<IktUndoAwareObject>& Value) override { FOwner = Value; }
    TktUndoStackNotifyEvent GetOnChange() const override { return FOnChange; }
    void SetOnChange(TktUndoStackNotifyEvent Value) override { FOnChange = std::move(Value); }
    bool GetCanUndo() const override;
    bool GetCanRedo() const override;
    int32_t GetActionCount() const override { return static_cast<int32_t>(FActionList.size()); }
    TktUndoStackNotifyEvent GetOnBeforeProcessSequence() const override { return FOnBeforeProcessSequence; }
    void SetOnBeforeProcessSequence(TktUndoStackNotifyEvent Value) override {
        FOnBeforeProcessSequence = std::move(Value);
    }
    TktUndoStackNotifyEvent GetOnAfterProcessSequence() const override { return FOnAfterProcessSequence; }
    void SetOnAfterProcessSequence(TktUndoStackNotifyEvent Value) override {
        FOnAfterProcessSequence = std::move(Value);
    }
    bool GetCanAdd() const override { return !FDoing && FBlock <= 0; }
    bool GetProcessingActions() const override { return FDoing; }
    std::u16string GetUndoCaption() const override;
    std::u16string GetRedoCaption() const override;

    void BeginEventSequence(const TGUID& ObjectID, std::u16string_view SequenceCaption,
                            std::u16string_view Tag) override;
    void ExtendLastEventSequence() override;
    void DeleteLastAction() override;
    void Push(const std::shared_ptr<IktUndoAction>& UndoAction) override;
    void EndEventSequence() override;
    bool Undo() override;
    bool Redo() override;
    void Clear() override;
    void ClearRedo() override;
    void ForceRemoveUndoActionFromSeq(const std::shared_ptr<IktUndoAction>& UndoAction) override;
    void SetForceNewSequenceNext() override { FLastPushTime = 0; }
    void BeginBlockNewActions() override { ++FBlock; }
    void EndBlockNewActions() override;
    bool GetUndoSeqInfo(TktUndoSequenceInfo& UndoSeqInfo) const override;
    std::vector<TktUndoSequenceInfo> GetAllUndoSeqInfosFromBookmarkDown() const override;
    int64_t GetCurrentBookmarkRevID() override;
    void UndoToBookmarkID(int64_t BookmarkRevID) override;
    void NotifyOnCurrentSequenceComplete(const TktUndoSequenceCompleteNotifyProc& NotifyProc) override;
    int32_t GetStateHash() const override;

private:
    bool IsMarker(const std::shared_ptr<IktUndoAction>& Action) const;
    // The index of the marker of the sequence holding Index (at or before it); -1 when none.
    int32_t MarkerAtOrBefore(int32_t Index) const;
    int64_t RevIDAt(int32_t MarkerIndex) const;
    bool HasUndo() const noexcept { return FListPos >= 0; }
    bool HasRedo() const noexcept { return FListPos < GetActionCount() - 1; }
    bool SequenceOpen() const noexcept { return FPushingEvents > 0; }
    void CheckNotProcessing() const;
    void CheckNoSequenceOpen() const;
    void Append(const std::shared_ptr<IktUndoAction>& Action, bool Marker = false);
    void DeleteRange(int32_t First, int32_t Last);
    // Drops the markers of entries First..Last from FMarkers before those entries leave the list.
    void ForgetMarkers(int32_t First, int32_t Last);
    // How many markers sit at or before Index.
    int32_t MarkerCountAtOrBefore(int32_t Index) const;
    void DeleteAll();
    void Trim();
    TktUndoSequenceInfo MakeSeqInfo(int32_t MarkerIndex, int32_t LastIndex) const;
    std::shared_ptr<IktUndoAwareObject> RequireOwner(std::u16string_view Operation) const;
    bool RedoSequence(IktUndoAwareObject& Owner);
    void UndoSequence(IktUndoAwareObject& Owner);
    void CompleteSequence(TktUndoSequenceType SequenceType, bool Failed);
    void Fire(const TktUndoStackNotifyEvent& Event);
    void Changed() { Fire(FOnChange); }
    uint64_t Now() const;

    std::weak_ptr<IktUndoAwareObject> FOwner;
    int32_t FPushingEvents = 0;
    TGUID FBookmarkID;
    std::vector<std::shared_ptr<IktUndoAction>> FActionList;
    // The positions of the sequence markers in FActionList, ascending, counted from FBase (the
    // entries trimmed from the front so far), so that a trim from the front moves none of them.
    std::deque<int64_t> FMarkers;
    int64_t FBase = 0;
    TktUndoStackNotifyEvent FOnChange;
    TktUndoStackNotifyEvent FOnBeforeProcessSequence;
    TktUndoStackNotifyEvent FOnAfterProcessSequence;
    bool FDoing = false;
    bool FProcessingSequence = false; // an undo or redo is applying a sequence
    int32_t FBlock = 0;
    std::unique_ptr<std::vector<TktUndoSequenceCompleteNotifyProc>> FCurrentSequenceCompleteNotifyList;
    uint64_t FLastPushTime = 0; // ms tick of the last push; 0 forces the next sequence to be new
    int32_t FListPos = -1;      // the last applied entry: up to it can be undone, after it redone
    TTickSource FTickSource;
};

std::shared_ptr<IktUndoStack> NewUndoStack(const std::shared_ptr<IktUndoAwareObject>& AOwner);

// Whether the stack's owner finds the object with id ID (or the object Obj).
bool UndoStackKnowsID(const std::shared_ptr<IktUndoStack>& Stack, const TGUID& ID);
bool UndoStackKnowsObject(const std::shared_ptr<IktUndoStack>& Stack, const IktUndoAwareObject* Obj);

// Holds a stack's event sequence open for a scope. An unbalanced end is logged, not raised.
class TktUndoSequenceScope {
public:
    TktUndoSequenceScope(IktUndoStack& Stack, const TGUID& ObjectID, std::u16string_view SequenceCaption,
                         std::u16string_view Tag)
        : FStack(Stack) {
        FStack.BeginEventSequence(ObjectID, SequenceCaption, Tag);
    }
    ~TktUndoSequenceScope();
    TktUndoSequenceScope(const TktUndoSequenceScope&) = delete;
    TktUndoSequenceScope& operator=(const TktUndoSequenceScope&) = delete;

private:
    IktUndoStack& FStack;
};
