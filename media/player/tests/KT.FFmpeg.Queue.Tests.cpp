/*
 * Drives the bounded message queue that hands packets and marker messages from a producer to a
 * consumer. Small helpers build the messages, and the tests then read the queue's running totals
 * and its events after enqueues, dequeues and flushes. A message carries either a packet or a
 * plain integer, and the packet belongs to whoever holds the message at that moment. The last test
 * runs both sides on separate threads.
 */
#include "media/player/KT.FFmpeg.Queue.h"

#include <gtest/gtest.h>

#include <thread>

extern "C" {
#include <libavcodec/packet.h>
}

namespace {
// The duration is set after av_new_packet because that call resets the packet's fields to their
// defaults. The caller owns the packet until a queue accepts the message.
TktFFmpegMessage PacketMsg(int Size, int64_t Duration) {
    AVPacket* P = av_packet_alloc();
    av_new_packet(P, Size);
    P->duration = Duration;
    return {KTFFmpegMsg::Packet, P};
}
// Carries an integer instead of a packet, so it raises the count but adds no bytes and no
// duration.
TktFFmpegMessage Msg(uint16_t Kind) {
    return {Kind, int64_t{0}};
}
} // namespace

TEST(TktFFmpegMessageQueue, CountsPacketBytesAndDurationAndFreesThemOnFlush) {
    TktFFmpegMessageQueue Q(10);
    ASSERT_TRUE(Q.Enqueue(PacketMsg(100, 40)));
    ASSERT_TRUE(Q.Enqueue(PacketMsg(50, 20)));
    ASSERT_TRUE(Q.Enqueue(Msg(KTFFmpegMsg::EndOfPass)));
    ASSERT_TRUE(Q.Enqueue(PacketMsg(7, 3)));
    EXPECT_EQ(Q.Count(), 4);
    // Three packets give 100 + 50 + 7 = 157 bytes and 40 + 20 + 3 = 63 of duration, while the
    // marker shows up in the count alone.
    EXPECT_EQ(Q.Size(), 157);
    EXPECT_EQ(Q.Duration(), 63);
    // Up to and including the marker; the rest stays.
    EXPECT_TRUE(Q.FlushQueue(KTFFmpegMsg::EndOfPass));
    EXPECT_EQ(Q.Count(), 1);
    EXPECT_EQ(Q.Size(), 7);
    EXPECT_EQ(Q.Duration(), 3);
    // With no marker left to stop at, the flush empties the queue and answers false.
    EXPECT_FALSE(Q.FlushQueue(KTFFmpegMsg::EndOfPass));
    EXPECT_EQ(Q.Count(), 0);
    EXPECT_TRUE(Q.EmptyEvent()->IsSet());
}

TEST(TktFFmpegMessageQueue, AFullQueueRefusesWithoutChangingCountsOrEvents) {
    TktFFmpegMessageQueue Q(2);
    ASSERT_TRUE(Q.Enqueue(PacketMsg(10, 1)));
    ASSERT_TRUE(Q.Enqueue(PacketMsg(10, 1)));
    // The two accepted messages may have set this event, so it is cleared to show that the refusal
    // does not set it.
    Q.EnqueueEvent()->ResetEvent();
    TktFFmpegMessage Extra = PacketMsg(10, 1);
    EXPECT_FALSE(Q.Enqueue(Extra));
    EXPECT_EQ(Q.Count(), 2);
    EXPECT_EQ(Q.Size(), 20);
    EXPECT_FALSE(Q.EnqueueEvent()->IsSet());
    // The refused message stays with the caller, who gives it up through Drop: counted.
    EXPECT_NE(Extra.Packet(), nullptr);
    Q.Drop(Extra);
    EXPECT_EQ(Extra.Packet(), nullptr);
    EXPECT_EQ(Q.Dropped(), 1);
}

TEST(TktFFmpegMessageQueue, EventsFollowTheNetChangeOfTheOutermostSection) {
    TktFFmpegMessageQueue Q(10);
    auto Shared = TktEventObj::Create(false);
    Q.SetSharedDequeueEvent(Shared);
    ASSERT_TRUE(Q.Enqueue(Msg(KTFFmpegMsg::SeekTarget)));
    EXPECT_TRUE(Q.EnqueueEvent()->IsSet());
    EXPECT_FALSE(Q.DequeueEvent()->IsSet());
    TktFFmpegMessage Out;
    Q.FlushLockEnter();
    Q.FlushLockEnter();
    ASSERT_TRUE(Q.TryDequeue(Out));
    EXPECT_TRUE(Q.EnqueueEvent()->IsSet()); // nothing changes inside the section
    // Leaving the inner section settles nothing. From the first enter to the last leave the queue
    // goes from 1 message to 0 and then to 2, a net growth, so the dequeue events stay unset.
    Q.FlushLockLeave();
    ASSERT_TRUE(Q.Enqueue(Msg(KTFFmpegMsg::SeekTarget)));
    ASSERT_TRUE(Q.Enqueue(Msg(KTFFmpegMsg::SeekTarget)));
    Q.FlushLockLeave();
    EXPECT_TRUE(Q.EnqueueEvent()->IsSet());
    EXPECT_FALSE(Q.DequeueEvent()->IsSet());
    EXPECT_FALSE(Shared->IsSet());
    EXPECT_FALSE(Q.EmptyEvent()->IsSet());
    // No queued message has kind -1, so everything goes and the result is false. This time the net
    // change is a loss, which sets both dequeue events.
    ASSERT_TRUE(Q.FlushQueue(-1) == false);
    EXPECT_TRUE(Q.DequeueEvent()->IsSet());
    EXPECT_TRUE(Shared->IsSet());
    EXPECT_TRUE(Q.EmptyEvent()->IsSet());
}

TEST(TktFFmpegMessageQueue, DrainStatesMapToTheirKinds) {
    EXPECT_EQ(DrainStateOfMsg(2), TktDrainState::dsDrain);
    EXPECT_EQ(DrainStateOfMsg(3), TktDrainState::dsDrainForce);
    EXPECT_EQ(DrainStateOfMsg(1), TktDrainState::dsNone);
    EXPECT_EQ(MsgOfDrainState(TktDrainState::dsDrain), 2);
    EXPECT_EQ(MsgOfDrainState(TktDrainState::dsDrainForce), 3);
    EXPECT_EQ(MsgOfDrainState(TktDrainState::dsNone), 0);
}

TEST(TktFFmpegMessageQueue, AProducerAndAConsumerOnTwoThreadsPassEveryMessage) {
    // Room for 4 against 2000 messages makes the producer run into a full queue, so the waiting
    // paths are used too.
    TktFFmpegMessageQueue Q(4);
    constexpr int N = 2000;
    std::thread Producer([&] {
        for (int i = 0; i < N; ++i) {
            const TktFFmpegMessage M = PacketMsg(1, 1);
            // A refused message keeps its packet, so the same one can be offered again after a
            // dequeue.
            while (!Q.Enqueue(M))
                ASSERT_TRUE(Q.DequeueEvent()->WaitForSet(5000));
        }
    });
    int Got = 0;
    TktFFmpegMessage Out;
    while (Got < N) {
        if (Q.TryDequeue(Out)) {
            // A dequeued packet belongs to the consumer, which has to free it before Out is filled
            // again.
            TktFFmpegMessageQueue::ClearMsgPacket(Out);
            ++Got;
        } else {
            ASSERT_TRUE(Q.EnqueueEvent()->WaitForSet(5000));
        }
    }
    Producer.join();
    EXPECT_EQ(Q.Count(), 0);
    EXPECT_EQ(Q.Size(), 0);
}
