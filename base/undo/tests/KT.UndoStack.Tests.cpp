#include "base/undo/KT.UndoStack.h"

#include "base/core/KT.Exceptions.h"
#include "base/test/KT.TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A change of one integer value.
class TValueAction : public IktUndoAction {
public:
    TValueAction(const TGUID& Owner, std::u16string Caption, int OldValue, int NewValue)
        : Owner(Owner), Caption(std::move(Caption)), OldValue(OldValue), NewValue(NewValue) {}
    ~TValueAction() override {
        if (OnDestroy)
            OnDestroy();
    }
    TGUID GetUndoObjectID() const override { return Owner; }
    std::u16string GetCaption() const override { return Caption; }

    TGUID Owner;
    std::u16string Caption;
    int OldValue, NewValue;
    std::function<void()> OnDestroy;
};

// An undo-aware item holding one value; it logs each change in a sequence of its own.
class TItem : public TktUndoObject {
public:
    int Value = 0;
    bool RefuseUndo = false;
    bool RefuseRedo = false;
    std::function<void()> DuringUndo;

    void Set(int NewValue) {
        if (UndoLogState().CanLogAction()) {
            TktUndoSequenceScope sequence(*UndoStack(), UndoObjectID(), u"Set value", u"tag");
            UndoStack()->Push(std::make_shared<TValueAction>(UndoObjectID(), u"Set value", Value, NewValue));
        }
        Value = NewValue;
    }

    bool UndoAction(const std::shared_ptr<IktUndoAction>& Action) override {
        if (DuringUndo)
            DuringUndo();
        return !RefuseUndo && Apply(Action, false);
    }
    bool RedoAction(const std::shared_ptr<IktUndoAction>& Action) override {
        return !RefuseRedo && Apply(Action, true);
    }

private:
    bool Apply(const std::shared_ptr<IktUndoAction>& Action, bool Redo) {
        TktUndoProcessingScope processing(UndoLogState());
        const auto& change = static_cast<const TValueAction&>(*Action);
        Set(Redo ? change.NewValue : change.OldValue); // not logged while processing
        return true;
    }
};

// The owner: finds its items by id and gives them its stack.
class TModel : public TktUndoObject {
public:
    TItem A, B;

    bool FindUndoObject(const TGUID& ID, std::shared_ptr<IktUndoAwareObject>& Found) override {
        return TktUndoObject::FindUndoObject(ID, Found) || A.FindUndoObject(ID, Found) ||
               B.FindUndoObject(ID, Found);
    }
    using TktUndoObject::InitUndoStackInfo;
    void InitUndoStackInfo(const std::shared_ptr<IktUndoStack>& Stack) override {
        TktUndoObject::InitUndoStackInfo(Stack);
        A.InitUndoStackInfo(Stack);
        B.InitUndoStackInfo(Stack);
    }
};

class TktUndoStackTest : public ::testing::Test {
protected:
    TktUndoStackTest()
        : Stack(std::make_shared<TktUndoStack>(Model.UndoAwareRef(), [this] { return Tick; })) {
        Model.InitUndoStackInfo(Stack);
        Stack->SetOnChange([this](IktUndoStack&) { ++Changes; });
    }

    // A sequence of the model's own holding Count actions of item A.
    void Sequence(std::u16string_view Caption, std::u16string_view Tag, int Count = 1) {
        Stack->BeginEventSequence(Model.UndoObjectID(), Caption, Tag);
        for (int i = 0; i < Count; ++i)
            Stack->Push(
                std::make_shared<TValueAction>(Model.A.UndoObjectID(), u"a", Model.A.Value, Model.A.Value));
        Stack->EndEventSequence();
    }

    static std::u16string MessageOf(const std::function<void()>& Call) {
        try {
            Call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return u"(nothing raised)";
    }

    uint64_t Tick = 1000;
    TModel Model;
    std::shared_ptr<IktUndoStack> Stack;
    int Changes = 0;
};

TEST_F(TktUndoStackTest, NestedBracketsMakeOneSequenceAndEmptyOnesLeaveNoTrace) {
    EXPECT_EQ(MessageOf([&] { Stack->Push(std::make_shared<TValueAction>(NewGUID(), u"x", 0, 1)); }),
              u"Not inside an event sequence");
    Stack->BeginEventSequence(Model.UndoObjectID(), u"outer", u"t");
    Stack->BeginEventSequence(Model.UndoObjectID(), u"inner", u"t");
    Stack->Push(std::make_shared<TValueAction>(Model.A.UndoObjectID(), u"x", 0, 1));
    Stack->EndEventSequence();
    EXPECT_EQ(Changes, 0); // still open
    Stack->EndEventSequence();
    EXPECT_EQ(Stack->ActionCount(), 2); // marker and action
    EXPECT_EQ(Stack->UndoCaption(), u"outer");
    EXPECT_EQ(Changes, 1);

    Stack->BeginEventSequence(Model.UndoObjectID(), u"empty", u"t");
    Stack->EndEventSequence();
    EXPECT_EQ(Stack->ActionCount(), 2);
    EXPECT_EQ(Stack->UndoCaption(), u"outer");
}

TEST_F(TktUndoStackTest, UndoAndRedoApplyWholeSequencesThroughTheOwner) {
    EXPECT_EQ(Stack->UndoCaption(), u"Can't Redo");
    EXPECT_EQ(Stack->RedoCaption(), u"Can't Undo");
    EXPECT_FALSE(Stack->Undo());
    EXPECT_FALSE(Stack->Redo());

    Model.A.Set(1);
    Stack->BeginEventSequence(Model.UndoObjectID(), u"both", u"t");
    Model.A.Set(2);
    Model.B.Set(5);
    Stack->EndEventSequence();

    ASSERT_TRUE(Stack->Undo());
    EXPECT_EQ(Model.A.Value, 1);
    EXPECT_EQ(Model.B.Value, 0);
    EXPECT_EQ(Stack->RedoCaption(), u"both");
    EXPECT_EQ(Stack->UndoCaption(), u"Set value");
    ASSERT_TRUE(Stack->Undo());
    EXPECT_EQ(Model.A.Value, 0);
    EXPECT_FALSE(Stack->CanUndo());

    ASSERT_TRUE(Stack->Redo());
    ASSERT_TRUE(Stack->Redo());
    EXPECT_EQ(Model.A.Value, 2);
    EXPECT_EQ(Model.B.Value, 5);
    EXPECT_FALSE(Stack->CanRedo());
    EXPECT_EQ(Stack->ActionCount(), 5); // nothing was logged while applying
}

TEST_F(TktUndoStackTest, ANewSequenceDropsWhatCouldBeRedone) {
    Model.A.Set(1);
    Model.A.Set(2);
    Stack->Undo();
    EXPECT_TRUE(Stack->CanRedo());
    Model.B.Set(3);
    EXPECT_FALSE(Stack->CanRedo());
    EXPECT_EQ(Stack->ActionCount(), 4);
    Stack->Undo();
    Stack->Undo();
    EXPECT_EQ(Model.A.Value, 0);
    EXPECT_EQ(Model.B.Value, 0);
}

TEST_F(TktUndoStackTest, ExtendingJoinsQuickChangesIntoTheLastSequence) {
    TktUndoSequenceInfo info;
    EXPECT_FALSE(Stack->GetUndoSeqInfo(info));
    EXPECT_EQ(MessageOf([&] { Stack->ExtendLastEventSequence(); }), u"Can't extend non-existing sequence");

    Model.A.Set(1);
    ASSERT_TRUE(Stack->GetUndoSeqInfo(info));
    EXPECT_TRUE(info.CanExtend);
    EXPECT_EQ(info.BeginSeqObjectID, Model.A.UndoObjectID());
    EXPECT_EQ(info.Tag, u"tag");
    const int64_t revision = info.RevID;

    Tick += 4999;
    Stack->ExtendLastEventSequence();
    Model.A.Set(2);
    Stack->EndEventSequence();
    Stack->GetUndoSeqInfo(info);
    EXPECT_NE(info.RevID, revision); // closing again draws a new revision id
    EXPECT_EQ(Stack->ActionCount(), 3);
    Stack->Undo();
    EXPECT_EQ(Model.A.Value, 0); // both changes in one undo

    Stack->GetUndoSeqInfo(info);
    EXPECT_FALSE(info.CanExtend); // redo pending, and Undo forced a new sequence
    EXPECT_EQ(MessageOf([&] { Stack->ExtendLastEventSequence(); }), u"Can't extend event sequence with Redo");
}

TEST_F(TktUndoStackTest, CanExtendEndsAfterFiveSecondsOrWhenForced) {
    TktUndoSequenceInfo info;
    Model.A.Set(1);
    Tick += 4999;
    Stack->GetUndoSeqInfo(info);
    EXPECT_TRUE(info.CanExtend);
    EXPECT_FALSE(info.NextSeqForcedNew);
    Tick += 1;
    Stack->GetUndoSeqInfo(info);
    EXPECT_FALSE(info.CanExtend);
    EXPECT_TRUE(info.NextSeqForcedNew);

    Model.A.Set(2);
    Stack->SetForceNewSequenceNext();
    Stack->GetUndoSeqInfo(info);
    EXPECT_FALSE(info.CanExtend);
}

TEST_F(TktUndoStackTest, HistoryKeepsTheNewestHundredSequences) {
    for (int i = 0; i <= 100; ++i)
        Sequence(u"s", u"t" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
    EXPECT_EQ(Stack->ActionCount(), 200);
    const auto infos = Stack->GetAllUndoSeqInfosFromBookmarkDown();
    ASSERT_EQ(infos.size(), 100u);
    EXPECT_EQ(infos.front().Tag, u"t0"); // sequence 100, the newest
    EXPECT_EQ(infos.back().Tag, u"t1");  // sequence 1; sequence 0 went
}

// The sequence positions stay right while the history is trimmed at its front and cut at its end:
// of 130 sequences the newest 100 stay; with 20 undone, a new one drops those 20, and the 81 left
// undo in order.
TEST_F(TktUndoStackTest, TrimmedAndCutHistoryUndoesItsSequencesInOrder) {
    const auto name = [](int I) {
        std::u16string text = u"s";
        for (char c : std::to_string(I))
            text += static_cast<char16_t>(c);
        return text;
    };
    for (int i = 0; i < 130; ++i)
        Sequence(name(i), u"t");
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Stack->Undo());
    EXPECT_EQ(Stack->GetUndoCaption(), name(109));
    Sequence(u"new", u"t");
    EXPECT_EQ(Stack->ActionCount(), 162);
    EXPECT_EQ(Stack->GetUndoCaption(), u"new");
    ASSERT_TRUE(Stack->Undo());
    for (int i = 109; i >= 30; --i) {
        ASSERT_EQ(Stack->GetUndoCaption(), name(i)) << i;
        ASSERT_TRUE(Stack->Undo());
    }
    EXPECT_FALSE(Stack->GetCanUndo());
    EXPECT_EQ(Stack->GetRedoCaption(), name(30));
}

TEST_F(TktUndoStackTest, HistoryKeepsAboutAHundredThousandActionsInWholeSequences) {
    Sequence(u"first", u"t", 60000);
    Sequence(u"second", u"t", 30000);
    EXPECT_EQ(Stack->ActionCount(), 90002);
    Sequence(u"third", u"t", 30000); // the walk stops inside "first", which stays whole
    EXPECT_EQ(Stack->ActionCount(), 120003);
    Sequence(u"fourth", u"t", 50000); // now it stops inside "second": "first" goes
    EXPECT_EQ(Stack->ActionCount(), 110003);
    EXPECT_EQ(Stack->GetAllUndoSeqInfosFromBookmarkDown().size(), 3u);
}

TEST_F(TktUndoStackTest, SequenceInfosRunFromTheCurrentOneDown) {
    Sequence(u"one", u"1", 2);
    Sequence(u"two", u"2", 1);
    Stack->BeginEventSequence(Model.UndoObjectID(), u"three", u"3");
    Stack->EndEventSequence(); // empty: dropped
    const auto infos = Stack->GetAllUndoSeqInfosFromBookmarkDown();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].Tag, u"2");
    EXPECT_EQ(infos[0].LastInSequence->GetCaption(), u"a");
    EXPECT_EQ(infos[1].Tag, u"1");
    EXPECT_EQ(infos[1].LastInSequence->GetCaption(), u"a");
    EXPECT_NE(infos[0].LastInSequence, infos[1].LastInSequence);
    EXPECT_NE(infos[0].RevID, infos[1].RevID);
}

TEST_F(TktUndoStackTest, BookmarksUndoBackToASequence) {
    EXPECT_EQ(Stack->GetCurrentBookmarkRevID(), -1);
    Model.A.Set(1);
    const int64_t first = Stack->GetCurrentBookmarkRevID();
    TktUndoSequenceInfo info;
    Stack->GetUndoSeqInfo(info);
    EXPECT_FALSE(info.CanExtend); // taking a bookmark forces a new sequence
    Model.A.Set(2);
    Model.A.Set(3);
    EXPECT_NE(Stack->GetCurrentBookmarkRevID(), first);

    Stack->UndoToBookmarkID(123456789); // unknown: nothing
    Stack->UndoToBookmarkID(0);
    EXPECT_EQ(Model.A.Value, 3);
    Stack->UndoToBookmarkID(first);
    EXPECT_EQ(Model.A.Value, 1);
    EXPECT_EQ(Stack->GetCurrentBookmarkRevID(), first);
    Stack->UndoToBookmarkID(-1);
    EXPECT_EQ(Model.A.Value, 0);
    EXPECT_FALSE(Stack->CanUndo());
    EXPECT_EQ(Stack->GetCurrentBookmarkRevID(), -1);
}

TEST_F(TktUndoStackTest, AnUndoThatFailsRaisesAndEmptiesTheHistory) {
    Model.A.Set(1);
    Stack->BeginEventSequence(Model.UndoObjectID(), u"lost", u"t");
    Stack->Push(std::make_shared<TValueAction>(NewGUID(), u"orphan", 0, 1));
    Stack->EndEventSequence();
    EXPECT_EQ(MessageOf([&] { Stack->Undo(); }), u"Failed to find undo object for orphan");
    EXPECT_EQ(Stack->ActionCount(), 0);
    EXPECT_FALSE(Stack->ProcessingActions());

    Model.A.Set(2);
    Model.A.RefuseUndo = true;
    EXPECT_EQ(MessageOf([&] { Stack->Undo(); }), u"An undo action could not be successfully processed.");
    EXPECT_EQ(Stack->ActionCount(), 0);
    EXPECT_TRUE(Stack->CanAdd());
}

TEST_F(TktUndoStackTest, ARedoThatFailsAnswersFalseAndEmptiesTheHistory) {
    Model.A.Set(1);
    Model.B.Set(1);
    Stack->Undo();
    Model.B.RefuseRedo = true;
    const int changes = Changes;
    EXPECT_FALSE(Stack->Redo());
    EXPECT_EQ(Stack->ActionCount(), 0);
    EXPECT_GT(Changes, changes);
}

TEST_F(TktUndoStackTest, UndoAndRedoNeedAnOwner) {
    auto stack = NewUndoStack(nullptr);
    stack->BeginEventSequence(NewGUID(), u"c", u"t");
    stack->Push(std::make_shared<TValueAction>(NewGUID(), u"x", 0, 1));
    stack->EndEventSequence();
    EXPECT_FALSE(stack->CanUndo());
    EXPECT_EQ(MessageOf([&] { stack->Undo(); }), u"Can't process Undo without Owner set");
    EXPECT_EQ(stack->ActionCount(), 2); // nothing was touched

    stack->SetOwner(Model.UndoAwareRef());
    stack->SetOwner(nullptr);
    EXPECT_EQ(stack->GetOwner(), nullptr);
}

TEST_F(TktUndoStackTest, NothingChangesTheHistoryWhileASequenceIsApplied) {
    Model.A.Set(1);
    std::vector<std::u16string> refused;
    Model.A.DuringUndo = [&] {
        EXPECT_TRUE(Stack->ProcessingActions());
        EXPECT_FALSE(Stack->CanAdd());
        refused.push_back(MessageOf([&] { Stack->BeginEventSequence(NewGUID(), u"x", u"t"); }));
        refused.push_back(MessageOf([&] { Stack->ClearRedo(); }));
        refused.push_back(MessageOf([&] { Stack->DeleteLastAction(); }));
        refused.push_back(MessageOf([&] { Stack->GetCurrentBookmarkRevID(); }));
    };
    Stack->Undo();
    for (const auto& message : refused)
        EXPECT_EQ(message, u"Invalid operation: Undo/Redo/Clear operation in progress");
    EXPECT_EQ(refused.size(), 4u);
}

TEST_F(TktUndoStackTest, UndoRedoAndClearWaitForTheOpenSequence) {
    Model.A.Set(1);
    Stack->BeginEventSequence(Model.UndoObjectID(), u"open", u"t");
    for (auto call : {+[](IktUndoStack& S) { S.Undo(); }, +[](IktUndoStack& S) { S.Redo(); },
                      +[](IktUndoStack& S) { S.Clear(); }, +[](IktUndoStack& S) { S.UndoToBookmarkID(-1); }})
        EXPECT_EQ(MessageOf([&] { call(*Stack); }), u"Invalid operation: Sequence is being added");
    Stack->EndEventSequence();
    Stack->Clear();
    EXPECT_EQ(Stack->ActionCount(), 0);
}

TEST_F(TktUndoStackTest, UnbalancedEndsRaiseAndTheStackStaysUsable) {
    EXPECT_EQ(MessageOf([&] { Stack->EndEventSequence(); }), u"unbalanced Begin/EndEventSequence");
    Model.A.Set(1); // a sequence opens and closes normally afterwards
    EXPECT_EQ(Stack->ActionCount(), 2);
    EXPECT_EQ(MessageOf([&] { Stack->Undo(); }), u"(nothing raised)");

    EXPECT_EQ(MessageOf([&] { Stack->EndBlockNewActions(); }), u"Unbalanced Begin/EndBlockNewActions");
    Stack->BeginBlockNewActions();
    EXPECT_FALSE(Stack->CanAdd()); // the failed End did not cancel this block
    Stack->EndBlockNewActions();
    EXPECT_TRUE(Stack->CanAdd());
}

TEST_F(TktUndoStackTest, DeleteLastActionOnlyAtTheEnd) {
    Model.A.Set(1);
    Stack->DeleteLastAction();
    EXPECT_EQ(Stack->ActionCount(), 1);
    Stack->DeleteLastAction();
    EXPECT_EQ(Stack->ActionCount(), 0);
    EXPECT_EQ(MessageOf([&] { Stack->DeleteLastAction(); }), u"Invalid operation");
    Model.A.Set(2);
    Stack->Undo();
    EXPECT_EQ(MessageOf([&] { Stack->DeleteLastAction(); }), u"Invalid operation");
}

TEST_F(TktUndoStackTest, ForceRemoveTakesAnActionOutOfTheOpenSequenceOnly) {
    auto old = std::make_shared<TValueAction>(Model.A.UndoObjectID(), u"old", 0, 0);
    Stack->BeginEventSequence(Model.UndoObjectID(), u"first", u"t");
    Stack->Push(old);
    Stack->EndEventSequence();
    EXPECT_EQ(MessageOf([&] { Stack->ForceRemoveUndoActionFromSeq(old); }),
              u"You can only remove an undo action while building a sequence");

    auto keep = std::make_shared<TValueAction>(Model.A.UndoObjectID(), u"keep", 0, 0);
    auto drop = std::make_shared<TValueAction>(Model.A.UndoObjectID(), u"drop", 0, 0);
    Stack->BeginEventSequence(Model.UndoObjectID(), u"second", u"t");
    Stack->Push(drop);
    Stack->Push(keep);
    EXPECT_EQ(MessageOf([&] { Stack->ForceRemoveUndoActionFromSeq(old); }),
              u"Undo action not found in current sequence");
    Stack->ForceRemoveUndoActionFromSeq(drop);
    Stack->EndEventSequence();
    EXPECT_EQ(Stack->ActionCount(), 4);
    TktUndoSequenceInfo info;
    Stack->GetUndoSeqInfo(info);
    EXPECT_EQ(info.LastInSequence, keep);
}

class TNotified {
public:
    std::vector<TktUndoSequenceType> Calls;
    void Done(IktUndoStack&, TktUndoSequenceType Type) { Calls.push_back(Type); }
};

TEST_F(TktUndoStackTest, OneShotNotificationsRunOnceAtTheEndOfTheSequence) {
    EXPECT_EQ(MessageOf([&] { Stack->NotifyOnCurrentSequenceComplete({}); }),
              u"A sequence is not currently being processed.");
    std::vector<std::string> order;
    TNotified notified;
    Stack->SetOnBeforeProcessSequence([&](IktUndoStack&) { order.push_back("before"); });
    Stack->SetOnAfterProcessSequence([&](IktUndoStack&) { order.push_back("after"); });
    Stack->SetOnChange([&](IktUndoStack&) { order.push_back("change"); });
    Model.A.DuringUndo = [&] {
        order.push_back("undo");
        Stack->NotifyOnCurrentSequenceComplete({&notified, &TNotified::Done});
        Stack->NotifyOnCurrentSequenceComplete({&notified, &TNotified::Done}); // the same method: once
        for (int i = 0; i < 2; ++i) // plain callables have no identity: each is kept
            Stack->NotifyOnCurrentSequenceComplete(
                TktUndoSequenceCompleteNotifyProc([&](IktUndoStack& Sender, TktUndoSequenceType) {
                    EXPECT_EQ(&Sender, Stack.get());
                    order.push_back("notify");
                }));
    };
    Model.A.Set(1);
    order.clear();
    Stack->Undo();
    EXPECT_EQ(order, (std::vector<std::string>{"before", "undo", "notify", "notify", "after", "change"}));
    EXPECT_EQ(notified.Calls, (std::vector<TktUndoSequenceType>{TktUndoSequenceType::uscUndo}));

    order.clear();
    Stack->Redo(); // the list was used up
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after", "change"}));
}

TEST_F(TktUndoStackTest, RemovedActionsAreReleasedWhileNewActionsAreRefused) {
    std::vector<bool> canAddAtRelease;
    Stack->BeginEventSequence(Model.UndoObjectID(), u"c", u"t");
    for (int i = 0; i < 3; ++i) {
        auto action = std::make_shared<TValueAction>(Model.A.UndoObjectID(), u"x", 0, 0);
        action->OnDestroy = [&] { canAddAtRelease.push_back(Stack->CanAdd()); };
        Stack->Push(action);
    }
    Stack->EndEventSequence();
    Stack->Clear();
    EXPECT_EQ(canAddAtRelease, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(Stack->CanAdd());
}

TEST_F(TktUndoStackTest, StateHashFollowsHistoryAndPosition) {
    std::vector<int32_t> hashes{Stack->GetStateHash()};
    Model.A.Set(1);
    hashes.push_back(Stack->GetStateHash());
    Model.A.Set(2);
    hashes.push_back(Stack->GetStateHash());
    Stack->Undo();
    hashes.push_back(Stack->GetStateHash());
    EXPECT_EQ(Stack->GetStateHash(), hashes.back()); // stable while nothing changes
    for (size_t i = 1; i < hashes.size(); ++i)
        EXPECT_NE(hashes[i], hashes[i - 1]) << i;
}

TEST_F(TktUndoStackTest, ChangesAreLoggedOnlyWhileTheOwnerLives) {
    std::shared_ptr<IktUndoStack> stack;
    {
        TModel model;
        stack = NewUndoStack(model.UndoAwareRef());
        model.InitUndoStackInfo(stack);
        model.A.Set(1);
        EXPECT_TRUE(stack->CanUndo());
    }
    EXPECT_FALSE(stack->CanUndo());
    EXPECT_EQ(MessageOf([&] { stack->Undo(); }), u"Can't process Undo without Owner set");
}

} // namespace
