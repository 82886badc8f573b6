#include "base/threading/KT.MsgHandle.h"

#include "base/test/KT.ServeUntil.h"
#include "base/threading/KT.MainThread.h"

#include <gtest/gtest.h>

#include "base/core/KT.Log.h"
#include "base/synchronization/KT.Sync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MsgHandle, QueueFromAnotherThreadRunsOnTheMainThreadLater) {
    auto handle = TktMsgHandler::CreateMethodHandle();
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] { handle->Queue([&] { ranOnMain = TThread::IsMainThread(); }); });
    worker.join();
    EXPECT_TRUE(ServeUntil([&] { return ranOnMain.load(); }));
}

TEST(MsgHandle, QueueOnTheMainThreadDoesNotRunAtOnce) {
    auto handle = TktMsgHandler::CreateMethodHandle();
    bool ran = false;
    handle->Queue([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(ServeUntil([&] { return ran; }));
}

TEST(MsgHandle, SendMessageWaitsForTheMainThread) {
    auto handle = TktMsgHandler::CreateMethodHandle();
    std::atomic<bool> ran{false}, returned{false};
    std::thread worker([&] {
        handle->SendMessage([&] { ran = true; });
        returned = ran.load();
    });
    EXPECT_TRUE(ServeUntil([&] { return returned.load(); }));
    worker.join();
}

TEST(MsgHandle, RemovedHandleDropsWhatItQueued) {
    auto handle = TktMsgHandler::CreateMethodHandle();
    bool ran = false;
    handle->Queue([&] { ran = true; });
    TktMsgHandler::RemoveHandle(handle);
    EXPECT_EQ(handle, nullptr);
    CheckSynchronize(20);
    EXPECT_FALSE(ran);
    TktMsgHandler::RemoveHandle(handle); // empty: nothing
}

TEST(MsgHandle, AtomicExchangeHandsBackThePreviousValue) {
    std::atomic<std::shared_ptr<int>> slot{std::make_shared<int>(1)};
    auto old = AtomicExchangeIntf(slot, std::make_shared<int>(2));
    EXPECT_EQ(*old, 1);
    EXPECT_EQ(*slot.load(), 2);
    EXPECT_EQ(*AtomicExchangeIntf<int>(slot, nullptr), 2);
    EXPECT_EQ(slot.load(), nullptr);
}

// Numbered messages: what a handle's event saw, in order.
struct TSeen {
    std::mutex Lock;
    std::vector<int64_t> Msgs;
    std::vector<bool> OnMain;
    void Add(const TktMsgHandleMsg& Msg) {
        std::lock_guard guard(Lock);
        Msgs.push_back(Msg.Msg);
        OnMain.push_back(TThread::IsMainThread());
    }
    size_t Count() {
        std::lock_guard guard(Lock);
        return Msgs.size();
    }
};

// Collects the log's error lines while it lives.
class TLogCapture {
public:
    TLogCapture() {
        FOld = KTLog::SetSink(
            std::make_shared<const TLogSink>([this](TLogSeverity Level, std::u16string_view Line) {
                std::lock_guard guard(FLock);
                if (Level == TLogSeverity::Error)
                    FLines.emplace_back(Line);
            }));
    }
    ~TLogCapture() { KTLog::SetSink(FOld); }
    std::vector<std::u16string> Lines() {
        std::lock_guard guard(FLock);
        return FLines;
    }

private:
    std::shared_ptr<const TLogSink> FOld;
    std::mutex FLock;
    std::vector<std::u16string> FLines;
};

class MsgHandler : public testing::Test {
protected:
    void SetUp() override {
        TThread::SetMainThreadID(GetCurrentThreadId());
        CheckSynchronize(0);
        Handle = TktMsgHandler::CreateMsgHandle([this](TktMsgHandleMsg& Msg) { Seen.Add(Msg); });
    }
    void TearDown() override {
        TktMsgHandler::RemoveHandle(Handle);
        CheckSynchronize(0);
        EXPECT_EQ(TktMsgHandler::QueuedCount(), 0);
    }
    TSeen Seen;
    std::shared_ptr<IktMsgHandle> Handle;
};

TEST_F(MsgHandler, ModesOnTheMainThreadDeliverAtOnceOrOnTheNextTurn) {
    struct TCase {
        const char* Name;
        bool (*Send)(const std::shared_ptr<IktMsgHandle>&, int64_t, int64_t, int64_t);
        bool DeliveredBeforeReturn;
    };
    const TCase cases[] = {
        {"Queue", &TktMsgHandler::Queue, true},
        {"PostMessage", &TktMsgHandler::PostMessage, false},
        {"SendMessage", &TktMsgHandler::SendMessage, true},
        {"Direct", &TktMsgHandler::Direct, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t before = Seen.Count();
        EXPECT_TRUE(c.Send(Handle, 7, 1, 2));
        EXPECT_EQ(Seen.Count() - before, c.DeliveredBeforeReturn ? 1u : 0u);
        EXPECT_TRUE(ServeUntil([&] { return Seen.Count() == before + 1; }));
    }
}

TEST_F(MsgHandler, SendMessageFromTheMainThreadToItselfRunsInPlace) {
    int64_t result = 0;
    auto handle =
        TktMsgHandler::CreateMsgHandle([&](TktMsgHandleMsg& Msg) { result = Msg.wParam + Msg.lParam; });
    EXPECT_TRUE(TktMsgHandler::SendMessage(handle, 1, 40, 2));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(TktMsgHandler::QueuedCount(), 0);
    TktMsgHandler::RemoveHandle(handle);
}

TEST_F(MsgHandler, WorkerMessagesArriveInOrderOnTheMainThreadAndSendWaits) {
    std::atomic<bool> returned{false};
    size_t seenAtReturn = 0;
    std::thread worker([&] {
        TktMsgHandler::Queue(Handle, 1, 0, 0);
        TktMsgHandler::PostMessage(Handle, 2, 0, 0);
        TktMsgHandler::Queue(Handle, 3, TVariant(u"three"));
        TktMsgHandler::SendMessage(Handle, 4, 0, 0);
        seenAtReturn = Seen.Count();
        returned = true;
    });
    EXPECT_TRUE(ServeUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(seenAtReturn, 4u); // the send was delivered, after what was enqueued before it
    EXPECT_EQ(Seen.Msgs, (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(Seen.OnMain, (std::vector<bool>{true, true, true, true}));
}

TEST_F(MsgHandler, DirectRunsOnTheCallingThreadAndOvertakesQueuedMessages) {
    std::thread worker([&] {
        TktMsgHandler::Queue(Handle, 1, 0, 0);
        TktMsgHandler::Direct(Handle, 2, 0, 0);
    });
    worker.join();
    ASSERT_EQ(Seen.Count(), 1u);
    EXPECT_FALSE(Seen.OnMain[0]);
    EXPECT_TRUE(ServeUntil([&] { return Seen.Count() == 2; }));
    EXPECT_EQ(Seen.Msgs, (std::vector<int64_t>{2, 1}));
}

TEST_F(MsgHandler, RemovedHandleDropsQueuedMessagesAndGivesBackTheirPlaces) {
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            TktMsgHandler::PostMessage(Handle, i, 0, 0);
    });
    worker.join();
    EXPECT_EQ(TktMsgHandler::QueuedCount(), 5);
    auto keep = Handle;
    TktMsgHandler::RemoveHandle(Handle);
    EXPECT_EQ(TktMsgHandler::QueuedCount(), 0);
    CheckSynchronize(0);
    EXPECT_EQ(Seen.Count(), 0u);
    EXPECT_TRUE(TktMsgHandler::Direct(keep, 9, 0, 0)); // disconnected: dropped quietly
    EXPECT_TRUE(TktMsgHandler::Queue(nullptr, 9, 0, 0));
    EXPECT_EQ(Seen.Count(), 0u);
}

TEST_F(MsgHandler, MethodHandleDropsNumberedMessagesAndRunsMethodsDirect) {
    auto handle = TktMsgHandler::CreateMethodHandle();
    EXPECT_TRUE(TktMsgHandler::SendMessage(handle, 1, 0, 0));
    bool ran = false;
    handle->Direct([&] { ran = true; });
    EXPECT_TRUE(ran);
    TktMsgHandler::RemoveHandle(handle);
}

// A flood of refusals is one line, not one per message.
TEST_F(MsgHandler, FullQueueRefusesAWorkersMessagesAndLogsTheFloodOnce) {
    TLogCapture log;
    int refused = 0;
    std::thread worker([&] {
        for (int i = 0; i < MsgQueueCapacity; ++i)
            ASSERT_TRUE(TktMsgHandler::PostMessage(Handle, i, 0, 0));
        for (int i = 0; i < 50; ++i)
            refused += TktMsgHandler::PostMessage(Handle, MsgQueueCapacity + i, 0, 0) ? 0 : 1;
    });
    worker.join();
    EXPECT_EQ(refused, 50);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(u"message 10000 refused"), std::u16string::npos);
    EXPECT_TRUE(ServeUntil([&] { return Seen.Count() == size_t(MsgQueueCapacity); }));
    EXPECT_EQ(Seen.Msgs.back(), MsgQueueCapacity - 1);
}

// A request that runs first in a pass posts to the full queue: the drain in place delivers what
// waits behind it, in order, and each delivered message gives its place back at once.
TEST_F(MsgHandler, FullQueueDrainedInPlaceInsideARequestMakesRoomInOrder) {
    bool accepted = false;
    std::thread worker([&] {
        TThread::Queue(nullptr, [&] { accepted = TktMsgHandler::PostMessage(Handle, -1, 0, 0); });
        for (int i = 0; i < MsgQueueCapacity; ++i)
            ASSERT_TRUE(TktMsgHandler::PostMessage(Handle, i, 0, 0));
    });
    worker.join();
    EXPECT_TRUE(CheckSynchronize(0));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(ServeUntil([&] { return Seen.Count() == size_t(MsgQueueCapacity) + 1; }));
    for (int i = 0; i < MsgQueueCapacity; ++i)
        ASSERT_EQ(Seen.Msgs[i], i);
    EXPECT_EQ(Seen.Msgs.back(), -1);
}

// A receiver holds its handle's lock: draining in place there would run other handles'
// deliveries under it, so its post to a full queue is refused instead.
TEST_F(MsgHandler, FullQueueInsideADeliveryRefusesRatherThanDrainingInPlace) {
    std::optional<bool> accepted;
    size_t seenWhilePosting = 0;
    auto poster = TktMsgHandler::CreateMsgHandle([&](TktMsgHandleMsg&) {
        accepted = TktMsgHandler::PostMessage(Handle, -1, 0, 0);
        seenWhilePosting = Seen.Count();
    });
    std::thread worker([&] {
        ASSERT_TRUE(TktMsgHandler::PostMessage(poster, 1, 0, 0));
        for (int i = 0; i < MsgQueueCapacity - 1; ++i)
            ASSERT_TRUE(TktMsgHandler::PostMessage(Handle, i, 0, 0));
    });
    worker.join();
    {
        TLogCapture log; // keeps the refusal off the output
        EXPECT_TRUE(CheckSynchronize(0));
    }
    EXPECT_EQ(accepted, std::optional<bool>(false));
    EXPECT_EQ(seenWhilePosting, 0u);
    EXPECT_EQ(Seen.Count(), size_t(MsgQueueCapacity) - 1);
    TktMsgHandler::RemoveHandle(poster);
}

TEST_F(MsgHandler, FullQueueOnTheMainThreadIsDrainedInPlaceKeepingOrder) {
    TLogCapture log;
    for (int i = 0; i <= MsgQueueCapacity; ++i)
        ASSERT_TRUE(TktMsgHandler::PostMessage(Handle, i, 0, 0));
    EXPECT_EQ(Seen.Count(), size_t(MsgQueueCapacity)); // the drain made room for the last
    EXPECT_TRUE(ServeUntil([&] { return Seen.Count() == size_t(MsgQueueCapacity) + 1; }));
    for (int i = 0; i <= MsgQueueCapacity; ++i)
        ASSERT_EQ(Seen.Msgs[i], i);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MsgHandler, ReceiverMayRemoveItsOwnHandle) {
    std::shared_ptr<IktMsgHandle> self;
    int calls = 0;
    self = TktMsgHandler::CreateMsgHandle([&](TktMsgHandleMsg&) {
        ++calls;
        TktMsgHandler::RemoveHandle(self);
    });
    auto keep = self;
    std::thread worker([&] {
        TktMsgHandler::PostMessage(keep, 1, 0, 0);
        TktMsgHandler::PostMessage(keep, 2, 0, 0);
    });
    worker.join();
    CheckSynchronize(0);
    EXPECT_EQ(calls, 1);
}

} // namespace

namespace {

// Each sender's messages carry its number and a rising sequence; the receivers on the main thread
// check both the order and that the handle was not removed yet.
struct TStressReceiver {
    std::atomic<bool> Removed{false};
};

struct TStressState {
    static constexpr int Senders = 8;
    static constexpr int MessagesPerSender = 12500; // 100,000 in all
    static constexpr int MessagesPerHandle = 250;
    static constexpr size_t LiveHandles = 6; // per sender
    // Main thread only.
    int64_t LastSeq[Senders];
    int64_t OutOfOrder = 0;
    int64_t ToRemoved = 0;
    int64_t Delivered = 0;
    int64_t NestedSeq = 0;
    int64_t NestedRefused = 0;
    int64_t NestedDelivered = 0;
    std::shared_ptr<IktMsgHandle> MainHandle; // the receivers' own posts go here
    std::atomic<int> SendersDone{0};

    TStressState() { std::fill(std::begin(LastSeq), std::end(LastSeq), -1); }

    void Receive(const TStressReceiver* Receiver, const TktMsgHandleMsg& Msg) {
        ++Delivered;
        if (Receiver && Receiver->Removed.load())
            ++ToRemoved;
        if (Msg.wParam == Senders) { // the main thread's own: a post that drains in place may be
            ++NestedDelivered;       // overtaken by one that a request it ran made meanwhile
            return;
        }
        int64_t& last = LastSeq[Msg.wParam];
        if (Msg.lParam <= last)
            ++OutOfOrder;
        last = Msg.lParam;
    }

    void PostNested() {
        if (!TktMsgHandler::PostMessage(MainHandle, 1, Senders, NestedSeq++))
            ++NestedRefused;
    }
};

// Each sender keeps its last few handles, so that together they can fill the queue, and removes
// the oldest as it makes a new one.
void RunSender(TStressState& State, int Sender, std::deque<TStressReceiver>& Receivers) {
    struct TLive {
        std::shared_ptr<IktMsgHandle> Handle;
        TStressReceiver* Receiver;
    };
    std::deque<TLive> live;
    auto removeOldest = [&] {
        TktMsgHandler::RemoveHandle(live.front().Handle);
        live.front().Receiver->Removed = true;
        live.pop_front();
    };
    int64_t seq = 0;
    while (seq < TStressState::MessagesPerSender) {
        TStressReceiver* receiver = &Receivers.emplace_back();
        auto handle = TktMsgHandler::CreateMsgHandle([&State, receiver](TktMsgHandleMsg& Msg) {
            State.Receive(receiver, Msg);
            if (Msg.Msg == 2) // a receiver that posts to the main thread, maybe while full
                State.PostNested();
        });
        live.push_back({handle, receiver});
        for (int i = 0; i < TStressState::MessagesPerHandle; ++i, ++seq) {
            const int64_t msg = seq % 16 == 0 ? 2 : 1;
            if (seq % 2000 == 1999)
                TktMsgHandler::SendMessage(handle, msg, Sender, seq);
            else if (seq % 2)
                TktMsgHandler::Queue(handle, msg, Sender, seq);
            else
                TktMsgHandler::PostMessage(handle, msg, Sender, seq);
            if (seq % 64 == 0) // a plain request that posts: the full queue is drained in place
                TThread::Queue(nullptr, [&State] { State.PostNested(); });
        }
        if (live.size() > TStressState::LiveHandles)
            removeOldest();
    }
    while (!live.empty())
        removeOldest();
    ++State.SendersDone;
}

} // namespace

// 8 senders, 100,000 messages, handles removed meanwhile, the queue full, receivers and plain
// requests posting to the main thread while it is: nothing out of order, nothing delivered to a
// removed handle, every place given back.
TEST(MsgHandleStress, SendersKeepTheirOrderUnderLoadWithNestedPostsAndRemovedHandles) {
    TThread::SetMainThreadID(GetCurrentThreadId());
    CheckSynchronize(0);
    TLogCapture log; // the refusals are expected; keep them off the test's output
    TStressState state;
    state.MainHandle =
        TktMsgHandler::CreateMsgHandle([&state](TktMsgHandleMsg& Msg) { state.Receive(nullptr, Msg); });
    std::vector<std::deque<TStressReceiver>> receivers(TStressState::Senders);
    std::vector<std::thread> senders;
    for (int s = 0; s < TStressState::Senders; ++s)
        senders.emplace_back(RunSender, std::ref(state), s, std::ref(receivers[s]));
    // The main thread starts serving once the queue is full (bounded: a slow machine may not get
    // there before the senders wait in their sends).
    const auto fullBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TktMsgHandler::QueuedCount() < MsgQueueCapacity && std::chrono::steady_clock::now() < fullBy)
        std::this_thread::yield();
    EXPECT_TRUE(ServeUntil([&] { return state.SendersDone == TStressState::Senders; }, 300000));
    for (auto& t : senders)
        t.join();
    EXPECT_TRUE(ServeUntil([&] { return TktMsgHandler::QueuedCount() == 0 && !CheckSynchronize(0); }));
    TktMsgHandler::RemoveHandle(state.MainHandle);
    EXPECT_EQ(state.OutOfOrder, 0);
    EXPECT_EQ(state.ToRemoved, 0);
    EXPECT_GT(state.Delivered, 0);
    EXPECT_EQ(state.NestedDelivered, state.NestedSeq - state.NestedRefused); // none lost
    EXPECT_EQ(TktMsgHandler::QueuedCount(), 0);
    std::printf("delivered %lld, nested posts %lld of which refused %lld\n",
                static_cast<long long>(state.Delivered), static_cast<long long>(state.NestedSeq),
                static_cast<long long>(state.NestedRefused));
}
