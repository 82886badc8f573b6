#include "base/threading/KT.MsgHandle.h"

#include "base/test/KT.ServeUntil.h"
#include "base/threading/KT.MainThread.h"

#include <gtest/gtest.h>

#include "base/core/KT.Log.h"
#include "base/synchronization/KT.Sync.h"

#include <chrono>
#include <mutex>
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

TEST_F(MsgHandler, FullQueueRefusesAWorkersMessageReportsAndLogsIt) {
    TLogCapture log;
    bool lastAccepted = true;
    std::thread worker([&] {
        for (int i = 0; i < MsgQueueCapacity; ++i)
            ASSERT_TRUE(TktMsgHandler::PostMessage(Handle, i, 0, 0));
        lastAccepted = TktMsgHandler::PostMessage(Handle, MsgQueueCapacity, 0, 0);
    });
    worker.join();
    EXPECT_FALSE(lastAccepted);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(u"message 10000 refused"), std::u16string::npos);
    EXPECT_TRUE(ServeUntil([&] { return Seen.Count() == size_t(MsgQueueCapacity); }));
    EXPECT_EQ(Seen.Msgs.back(), MsgQueueCapacity - 1);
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
