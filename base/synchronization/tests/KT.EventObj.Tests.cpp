/*
 * These tests run events through single waits, waits on several events and waits that also watch a
 * message descriptor, comparing the answers with the WAIT_ codes. Most events come from
 * TktEventObj; a foreign implementation and the lazy events, which have no descriptor until one is
 * asked for, are mixed into the same waits. State is often checked through a second object or the
 * raw descriptor, to show that it lives there and not just in one object. Threads are used where a
 * set must end a wait that may already be running.
 */
#include "base/synchronization/KT.EventObj.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TEvents = std::vector<std::shared_ptr<IktEventObj>>;

// Builds the events in the order of the flags, so a position in the list is the index that a
// wait-any adds to WAIT_OBJECT_0.
TEvents MakeEvents(std::initializer_list<bool> States) {
    TEvents events;
    for (bool set : States)
        events.push_back(TktEventObj::Create(set));
    return events;
}

uint32_t WaitMany(const TEvents& Events, bool WaitAll, int32_t Timeout) {
    return TktEventObj::WaitForMultipleObjects(static_cast<uint32_t>(Events.size()), Events.data(), WaitAll,
                                               Timeout);
}

// An event of another implementation: the quick check skips it, the real wait covers it.
class TForeignEvent : public IktEventObj {
public:
    explicit TForeignEvent(int Handle) : FHandle(Handle) {}
    void Default() override {}
    void SetEvent() override {}
    void ResetEvent() override {}
    // Answers unset whatever the descriptor says, so a wait that succeeds on this event must have
    // looked at the handle itself.
    bool IsSet() override { return false; }
    bool IsAbandoned() override { return false; }
    uint32_t WaitFor(int32_t) override { return WAIT_TIMEOUT; }
    bool WaitForSet(int32_t) override { return false; }
    int GetHandle() const override { return FHandle; }
    void SetHandle(int Handle) override { FHandle = Handle; }

private:
    int FHandle;
};

TEST(KTEventObj, NilEventClassOperations) {
    std::shared_ptr<IktEventObj> none;
    EXPECT_EQ(TktEventObj::WaitFor(none, 0), WAIT_ABANDONED);
    // Even an endless wait on nil has to come back at once with the abandoned code.
    EXPECT_EQ(TktEventObj::WaitFor(none, -1), WAIT_ABANDONED);
    EXPECT_TRUE(TktEventObj::IsAbandoned(none));
    EXPECT_FALSE(TktEventObj::IsSet(none));
    EXPECT_FALSE(TktEventObj::WaitForSet(none, 10));
    TktEventObj::SetEvent(none);
    TktEventObj::ResetEvent(none);
    TktEventObj::Default(none);
}

TEST(KTEventObj, SetResetAndDefaultRestoreTheInitialState) {
    auto set = TktEventObj::Create(true);
    auto unset = TktEventObj::Create();
    EXPECT_TRUE(set->IsSet());
    EXPECT_FALSE(unset->IsSet());
    EXPECT_FALSE(set->IsAbandoned());
    set->ResetEvent();
    EXPECT_EQ(set->WaitFor(0), WAIT_TIMEOUT);
    set->Default();
    EXPECT_TRUE(set->IsSet());
    // A manual-reset event stays set across waits.
    EXPECT_TRUE(set->WaitForSet(-1));
    EXPECT_TRUE(TktEventObj::IsSet(set));
    unset->SetEvent();
    unset->Default();
    EXPECT_FALSE(unset->IsSet());
}

TEST(KTEventObj, WaitForSetSeesASetFromAnotherThread) {
    auto event = TktEventObj::Create();
    // The set may come before or after the wait begins; as the event stays set, both orders must
    // succeed.
    std::thread setter([&] { event->SetEvent(); });
    EXPECT_TRUE(event->WaitForSet(5000));
    setter.join();
}

TEST(KTEventObj, WaitAnyAnswersTheFirstSetIndex) {
    EXPECT_EQ(WaitMany(MakeEvents({false, true, false}), false, 5000), WAIT_OBJECT_0 + 1);
    // With events 1 and 2 both set the lowest index wins, so the answer is still WAIT_OBJECT_0 +
    // 1.
    EXPECT_EQ(WaitMany(MakeEvents({false, true, true}), false, 5000), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitMany(MakeEvents({false, false}), false, 20), WAIT_TIMEOUT);
    // The temporary list lives until the whole expression ends, so the pointer from data() stays
    // valid during the call.
    EXPECT_EQ(TktEventObj::QuickCheck(3, MakeEvents({false, false, true}).data(), false), WAIT_OBJECT_0 + 2);
}

TEST(KTEventObj, WaitAllNeedsEveryEventSet) {
    auto events = MakeEvents({true, false, true});
    EXPECT_EQ(TktEventObj::QuickCheck(3, events.data(), true), WAIT_TIMEOUT);
    EXPECT_EQ(WaitMany(events, true, 30), WAIT_TIMEOUT);
    // Event 1 is the one missing from the set, so this thread completes it. A finished wait-all
    // answers plain WAIT_OBJECT_0, without an index.
    std::thread setter([&] { events[1]->SetEvent(); });
    EXPECT_EQ(WaitMany(events, true, 5000), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(TktEventObj::QuickCheck(3, events.data(), true), WAIT_OBJECT_0);
}

TEST(KTEventObj, BadWaitArgumentsFail) {
    auto events = MakeEvents({false});
    EXPECT_EQ(TktEventObj::WaitForMultipleObjects(0, events.data(), false, 0), WAIT_FAILED);
    // One entry above the limit, all of them the same valid event, so the count alone makes the
    // wait fail.
    TEvents many(MAXIMUM_WAIT_OBJECTS + 1, events[0]);
    EXPECT_EQ(WaitMany(many, false, 0), WAIT_FAILED);
    // A nil member has no handle: the real wait fails unless an earlier member is set.
    TEvents withNil{events[0], nullptr};
    EXPECT_EQ(WaitMany(withNil, false, 10), WAIT_FAILED);
    events[0]->SetEvent();
    EXPECT_EQ(WaitMany(withNil, false, 10), WAIT_OBJECT_0);
}

TEST(KTEventObj, ForeignMembersAreLeftToTheRealWait) {
    auto own = TktEventObj::Create();
    auto foreignFd = TktEventObj::Create(true);
    // The foreign event borrows the descriptor of foreignFd, which therefore has to stay alive
    // until the wait below is over.
    TEvents events{own, std::make_shared<TForeignEvent>(foreignFd->GetHandle())};
    EXPECT_EQ(TktEventObj::QuickCheck(2, events.data(), false), WAIT_TIMEOUT);
    // The quick check just found nothing, so index 1 can come only from waiting on the
    // descriptors.
    EXPECT_EQ(WaitMany(events, false, 5000), WAIT_OBJECT_0 + 1);
}

TEST(KTEventObj, MessageAwareWaitAnswersCountForAWaitingMessage) {
    auto events = MakeEvents({false, false});
    // An event that is already set stands in for a message queue with input waiting: its
    // descriptor is readable. A ready message is answered as the index after the last event, here
    // 0 + 2 for two events.
    auto messages = TktEventObj::Create(true);
    const int fd = messages->GetHandle();
    EXPECT_EQ(TktEventObj::MsgWaitForMultipleObjects(2, events.data(), false, 1000, QS_ALLINPUT, fd),
              WAIT_OBJECT_0 + 2);
    // Events come first; a wake mask of 0 leaves messages out.
    EXPECT_EQ(TktEventObj::MsgWaitForMultipleObjects(2, events.data(), false, 10, 0, fd), WAIT_TIMEOUT);
    events[1]->SetEvent();
    // The message descriptor is still readable here, yet event 1 wins with its own index.
    EXPECT_EQ(TktEventObj::MsgWaitForMultipleObjects(2, events.data(), false, 10, QS_ALLINPUT, fd),
              WAIT_OBJECT_0 + 1);
    // The thread's registered descriptor serves the form without an explicit one.
    events[1]->ResetEvent();
    TktEventObj::SetThreadMessageHandle(fd);
    EXPECT_EQ(TktEventObj::MsgWaitForMultipleObjects(2, events.data(), false, 1000, QS_ALLINPUT),
              WAIT_OBJECT_0 + 2);
    // Taking the registration back matters beyond this check: the descriptor belongs to messages
    // and is closed with it, while the thread goes on to run other tests.
    TktEventObj::SetThreadMessageHandle(INVALID_HANDLE_VALUE);
    EXPECT_EQ(TktEventObj::MsgWaitForMultipleObjects(2, events.data(), false, 10, QS_ALLINPUT), WAIT_TIMEOUT);
}

TEST(KTEventObj, WrappedHandleIsUsedButNeverClosed) {
    // The counter starts at 0, which the event reads as unset.
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(fd, 0);
    {
        auto event = TktEventObj::Create(fd);
        EXPECT_TRUE(event->HandleOverride());
        EXPECT_EQ(event->GetHandle(), fd);
        EXPECT_FALSE(event->IsSet());
        event->SetEvent();
        EXPECT_TRUE(event->IsSet());
    }
    // F_GETFD fails with -1 on a closed descriptor, so this shows that destroying the wrapper left
    // it open.
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    auto owned = TktEventObj::Create();
    owned->SetHandle(fd);
    EXPECT_TRUE(owned->HandleOverride());
    // The event was created unset; it reads as set because the earlier wrapper signalled this same
    // descriptor and nothing has reset it since.
    EXPECT_TRUE(owned->IsSet());
    owned.reset();
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    close(fd);
}

TEST(KTEventObj, NamedEventsOfOneNameShareTheirState) {
    auto first = TktEventObj::Create(false, u"KTEventObj.Tests.Shared");
    auto second = TktEventObj::Create(true, u"KTEventObj.Tests.Shared");
    auto other = TktEventObj::Create(false, u"KTEventObj.Tests.Other");
    EXPECT_FALSE(second->IsSet()); // opened, not created: the first state holds
    first->SetEvent();
    EXPECT_TRUE(second->IsSet());
    EXPECT_FALSE(other->IsSet());
}

TEST(KTEventObj, GlobalSyncEventIsOneProcessWideEvent) {
    ASSERT_NE(GlobalSyncEvent(), nullptr);
    EXPECT_EQ(GlobalSyncEvent(), GlobalSyncEvent());
    EXPECT_GE(GlobalSyncEvent()->GetHandle(), 0);
}

// A token passed round a ring of 8 threads, 2000 times each, through multi-object waits.
TEST(KTEventObjStress, TokenRingThroughMultiObjectWaits) {
    constexpr int Threads = 8;
    constexpr int Rounds = 2000;
    auto stop = TktEventObj::Create();
    std::vector<std::shared_ptr<TktEventObj>> turns;
    // Just turn 0 starts set, which puts a single token into the ring.
    for (int i = 0; i < Threads; ++i)
        turns.push_back(TktEventObj::Create(i == 0));
    std::atomic<int> passes{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([&, i] {
            // The own turn stands before stop, so WAIT_OBJECT_0 means the token arrived; a stop by
            // another thread gives index 1 and ends this one as a failure too.
            const TEvents waitOn{turns[i], stop};
            for (int round = 0; round < Rounds; ++round) {
                const uint32_t code = WaitMany(waitOn, false, 5000);
                if (code != WAIT_OBJECT_0) {
                    ++failures;
                    stop->SetEvent(); // release everybody
                    return;
                }
                // The reset must come before the token is passed on. In the other order the token
                // could travel round the ring and set this turn again before the reset, which
                // would then wipe it out and stall every thread.
                turns[i]->ResetEvent();
                ++passes;
                turns[(i + 1) % Threads]->SetEvent();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(passes.load(), Threads * Rounds);
}

} // namespace

namespace {

// Counts the open descriptors among numbers 0 to 4095 by asking for their flags; higher numbers
// are not looked at.
int OpenDescriptors() {
    int count = 0;
    for (int fd = 0; fd < 4096; ++fd)
        count += fcntl(fd, F_GETFD) != -1;
    return count;
}

} // namespace

TEST(KTLazyEventObj, ThousandsOfEventsHoldNoDescriptorUntilAHandleIsAsked) {
    // The process already has descriptors open, so the test compares with this count instead of
    // expecting a fixed number.
    const int before = OpenDescriptors();
    std::vector<std::shared_ptr<TktLazyEventObj>> events;
    // Even indexes start set and odd ones unset, which is why events 0 and 1 differ below.
    for (int i = 0; i < 5000; ++i)
        events.push_back(TktLazyEventObj::Create(i % 2 == 0));
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(events[0]->IsSet());
    EXPECT_FALSE(events[1]->WaitForSet(0));
    // Neither creating the event nor the zero wait just made may have brought a descriptor into
    // being.
    EXPECT_FALSE(events[1]->HasHandle());
}

TEST(KTLazyEventObj, TheHandleMadeLaterMirrorsTheStateAndFollowsIt) {
    auto event = TktLazyEventObj::Create(true);
    const int handle = event->GetHandle();
    ASSERT_GE(handle, 0);
    // A second request must give the same descriptor, since a caller may already be waiting on the
    // first.
    EXPECT_EQ(event->GetHandle(), handle);
    // Waits on the raw descriptor instead of asking the event, so it proves that the set state
    // from before the handle existed was carried over.
    EXPECT_EQ(KTSysEvent::WaitHandle(handle, 0), WAIT_OBJECT_0);
    event->ResetEvent();
    EXPECT_EQ(KTSysEvent::WaitHandle(handle, 0), WAIT_TIMEOUT);
    event->SetEvent();
    EXPECT_EQ(KTSysEvent::WaitHandle(handle, 0), WAIT_OBJECT_0);
    event->Default();
    EXPECT_TRUE(event->IsSet());
}

TEST(KTLazyEventObj, AWaitEndsWhenAnotherThreadSetsTheEvent) {
    auto event = TktLazyEventObj::Create(false);
    EXPECT_EQ(event->WaitFor(10), WAIT_TIMEOUT);
    std::thread setter([&] { event->SetEvent(); });
    EXPECT_TRUE(event->WaitForSet(5000));
    setter.join();
    event->ResetEvent();
    EXPECT_FALSE(TktEventObj::IsSet(event));
}

TEST(KTLazyEventObj, MultiObjectWaitsSeeLazyEvents) {
    TEvents events{TktLazyEventObj::Create(false), TktEventObj::Create(false), TktLazyEventObj::Create(true)};
    EXPECT_EQ(WaitMany(events, false, 0), WAIT_OBJECT_0 + 2);
    // Index 2 has to be reset first, or it would satisfy the next wait before event 0 is set.
    events[2]->ResetEvent();
    std::thread setter([&] { events[0]->SetEvent(); });
    EXPECT_EQ(WaitMany(events, false, 5000), WAIT_OBJECT_0);
    setter.join();
}
