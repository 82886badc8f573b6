/*
 * Checks two things: nested update brackets that collect flags until the outermost one closes, and
 * pointer lists with and without ownership. A recording subclass logs each flag delivery, and a
 * small step language drives it through many bracket sequences in one table. Further tests cover
 * handlers that reenter or throw. The list tests count live objects through a shared counter to
 * show when an owning list frees its entries.
 */
#include "base/containers/KT.Objects.h"
#include "base/core/KT.Exceptions.h"
#include "base/test/KT.TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class TRecorder : public TktBeginEndObject {
public:
    std::vector<uint32_t> Calls;
    std::function<void(uint32_t)> OnUpdate;

protected:
    void DoUpdate(uint32_t Flags) override {
        // Recorded before the handler runs, so a delivery whose handler throws still appears in
        // Calls.
        Calls.push_back(Flags);
        if (OnUpdate)
            OnUpdate(Flags);
    }
};

// A tiny language for bracket sequences: B begin, E end, A<n> DoUpdateAction, F<n> AddUpdateFlag,
// R<n> RemoveUpdateFlag, C CheckForUpdates, X ClearUpdateFlags.
std::vector<uint32_t> RunSteps(const std::string& Steps) {
    TRecorder object;
    for (size_t i = 0; i < Steps.size(); ++i) {
        // Moves i on to the digit, which the loop's own increment then skips. An argument is
        // therefore a single digit, 0 to 9.
        auto arg = [&] { return static_cast<uint32_t>(Steps[++i] - '0'); };
        switch (Steps[i]) {
        case 'B':
            object.BeginUpdate();
            break;
        case 'E':
            object.EndUpdate();
            break;
        case 'A':
            object.DoUpdateAction(arg());
            break;
        case 'F':
            object.AddUpdateFlag(arg());
            break;
        case 'R':
            object.RemoveUpdateFlag(arg());
            break;
        case 'C':
            object.CheckForUpdates();
            break;
        case 'X':
            object.ClearUpdateFlags();
            break;
        default:
            ADD_FAILURE() << "bad step " << Steps[i];
        }
    }
    // Brackets still open here deliver nothing into the result, which is why "BBA4E" expects an
    // empty list.
    return object.Calls;
}

// Flags combine as bits, not as a sum: A1, A8 and A1 again give 1 | 8 = 9. In the last case the
// count runs -1, 0, 1, 0, -1: A1 is recorded at 1 and delivered on the step to 0, and the final
// End delivers nothing.
TEST(KTBeginEndObject, OutermostEndDeliversTheCollectedFlagsOnce) {
    struct TCase {
        const char* Steps;
        std::vector<uint32_t> Calls;
    };
    // clang-format off
    const TCase cases[] = {
        {"BBA4E", {}},
        {"BBA4EE", {4}},
        {"BA1A8A1E", {9}},
        {"BE", {}},               // no flag, no call
        {"F2C", {2}},
        {"F2CC", {2}},            // delivered once
        {"F2A2C", {}},            // acting now drops the earlier record
        {"BA4R4E", {}},
        {"BA4XE", {}},
        {"BF2A1EBA8E", {3, 8}},
        {"BA4CE", {4}},           // CheckForUpdates waits for the bracket
        {"EBA4E", {}},            // an unmatched End leaves the count below 0 ...
        {"EBA4EBEA1E", {}},       // ... acting at once meanwhile ...
        {"EBA4EBBA1EE", {1}},     // ... until an End brings it back to exactly 0
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(RunSteps(c.Steps), c.Calls) << c.Steps;
}

TEST(KTBeginEndObject, DoUpdateActionAnswersWhetherToActNow) {
    TRecorder object;
    EXPECT_TRUE(object.DoUpdateAction(1));
    object.BeginUpdate();
    EXPECT_TRUE(object.IsUpdating());
    EXPECT_FALSE(object.DoUpdateAction(1));
    EXPECT_TRUE(object.IsUpdateFlagSet(1));
    // Every bit asked for must be set: 3 needs bits 1 and 2, and only 1 was recorded.
    EXPECT_FALSE(object.IsUpdateFlagSet(3));
    object.EndUpdate();
    // One End too many takes the count to -1, which still counts as not updating, so the next
    // action is told to run at once.
    object.EndUpdate();
    EXPECT_FALSE(object.IsUpdating());
    EXPECT_TRUE(object.DoUpdateAction(1));
}

TEST(KTBeginEndObject, ClassLevelFlagTest) {
    // 6 holds bits 4 and 2, so it contains 2 but lacks the 1 in 3. An empty mask is contained in
    // any value.
    EXPECT_TRUE(TktBeginEndObject::IsUpdateFlagSet(6, 2));
    EXPECT_FALSE(TktBeginEndObject::IsUpdateFlagSet(6, 3));
    EXPECT_TRUE(TktBeginEndObject::IsUpdateFlagSet(0, 0));
    EXPECT_TRUE(TktBeginEndObject::IsUpdateFlagSet(0xFFFFFFFFu, 0));
}

TEST(KTBeginEndObject, HandlerRunsOutsideTheLockAndMayReenter) {
    TRecorder object;
    bool lockedElsewhere = false;
    object.OnUpdate = [&](uint32_t Flags) {
        // A second thread is needed because a reentrant lock would let the handler's own thread in
        // even while held. If EndUpdate kept the lock during the call, join would never return.
        std::thread([&] {
            object.Lock(); // free: the handler runs outside the lock
            lockedElsewhere = true;
            object.UnLock();
        }).join();
        // Only the first delivery opens an inner bracket; without this test the handler would call
        // itself endlessly. The inner End delivers 2 before the outer EndUpdate returns, giving
        // {1, 2}.
        if (Flags == 1) {
            TUpdateBracket inner(object);
            object.DoUpdateAction(2);
            inner.End();
        }
    };
    object.BeginUpdate();
    object.DoUpdateAction(1);
    object.EndUpdate();
    EXPECT_TRUE(lockedElsewhere);
    EXPECT_EQ(object.Calls, (std::vector<uint32_t>{1, 2}));
}

TEST(KTBeginEndObject, HandlerExceptionReachesTheCallerAndItsFlagsAreGone) {
    TRecorder object;
    object.OnUpdate = [](uint32_t) { throw TraceRaise(EKTException(u"handler failed")); };
    object.BeginUpdate();
    object.DoUpdateAction(4);
    EXPECT_THROW(object.EndUpdate(), EKTException);
    object.OnUpdate = nullptr;
    // Finds nothing to deliver, because the flags were taken out before the handler threw. Leaving
    // them set would run the same update twice.
    object.CheckForUpdates();
    EXPECT_EQ(object.Calls, std::vector<uint32_t>{4});
    EXPECT_FALSE(object.IsUpdating());
}

TEST(KTBeginEndObject, BracketLeftByAnExceptionStillCloses) {
    TRecorder object;
    try {
        // Unwinding destroys the bracket, which closes the update and delivers 8 before the catch
        // block is entered.
        TUpdateBracket bracket(object);
        object.DoUpdateAction(8);
        throw TraceRaise(EKTException(u"work failed"));
    } catch (const EKTException&) {
    }
    EXPECT_FALSE(object.IsUpdating());
    EXPECT_EQ(object.Calls, std::vector<uint32_t>{8});

    TLogCapture log;
    object.OnUpdate = [](uint32_t) { throw TraceRaise(EKTException(u"handler failed")); };
    {
        // Here the handler throws while the bracket's destructor is closing the update. An
        // exception must not escape a destructor, so it ends up as one log entry instead of
        // reaching the test.
        TUpdateBracket bracket(object);
        object.DoUpdateAction(1);
    }
    EXPECT_EQ(log.Entries().size(), 1u);
}

// ---- Lists ----

class TTracked : public TktObject {
public:
    explicit TTracked(int& Alive) : FAlive(Alive) { ++FAlive; }
    ~TTracked() override { --FAlive; }

private:
    // Held by reference, so the counter has to be declared before the list and outlive each object
    // in it.
    int& FAlive;
};

TEST(KTObjectList, RemoveNoDestroyTakesOnlyTheFirstOccurrence) {
    int alive = 0;
    auto* twice = new TTracked(alive);
    {
        TktObjectList list;
        list.Add(std::make_unique<TTracked>(alive));
        list.Add(twice);
        list.Add(twice);
        // The list goes from three entries to [other, twice]. Nothing is freed, so alive stays at
        // 2 and the scope's end releases both objects.
        list.RemoveNoDestroy(twice);
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(list.IndexOf(twice), 1);
        list.RemoveNoDestroy(nullptr);
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0); // the list still owned its remaining entry of twice
}

TEST(KTObjectList, AnObjectListedTwiceIsFreedOnceWithItsLastEntry) {
    int alive = 0;
    auto* twice = new TTracked(alive);
    TktObjectList list;
    list.Add(twice);
    list.Add(twice);
    // The other entry still refers to the object, so it must survive. Freeing on each removal
    // would leave that entry dangling and destroy the object again in Clear.
    list.Delete(0);
    EXPECT_EQ(alive, 1);
    list.Add(twice);
    list.Clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(KTObjectList, DeleteAndRemoveFreeTheObject) {
    int alive = 0;
    TktObjectList list;
    auto* first = new TTracked(alive);
    list.Add(first);
    list.Add(new TTracked(alive));
    // Remove returns the index the entry had, or -1 when there is none. The object is gone
    // afterwards, so first must not be used again.
    EXPECT_EQ(list.Remove(first), 0);
    EXPECT_EQ(alive, 1);
    list.Delete(0);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(list.Remove(nullptr), -1);
}

// The entries are addresses of locals, so this list must not free what it holds. Its order goes
// [a], [b, a], then [a, b] after the exchange.
TEST(KTList, IndexErrorsAndBasicOperations) {
    TktList list;
    int a = 0, b = 0;
    EXPECT_EQ(list.Add(&a), 0);
    list.Insert(0, &b);
    EXPECT_EQ(list.IndexOf(&a), 1);
    list.Exchange(0, 1);
    EXPECT_EQ(list.Items(0), &a);
    list.SetCapacity(10);
    EXPECT_GE(list.Capacity(), 10);
    try {
        // With two entries the valid indexes are 0 and 1, so 2 is the first one refused, and the
        // message carries the offending index.
        list.Delete(2);
        ADD_FAILURE() << "nothing raised";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (2)");
    }
    EXPECT_THROW(list.Insert(3, &a), EListError);
    EXPECT_THROW(list.Items(-1), EListError);
}

} // namespace
