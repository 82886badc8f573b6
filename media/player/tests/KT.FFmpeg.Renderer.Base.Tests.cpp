/*
 * Checks the common part of the player's renderers against real clips, with a scripted host as the
 * player and recorded time stamps as the picture output. A test opens a clip, hands its stream to
 * a renderer, connects the host, brings up the level it needs and feeds messages through the
 * queue. Apart from the last test no render thread runs: the test calls ProcessMessages itself and
 * moves the clock or events between the steps. Positions and clock values are in microseconds,
 * while packet times stay in the time base of their stream.
 */
#include "media/player/KT.FFmpeg.CodecCtx.h"
#include "media/player/KT.FFmpeg.Decoder.FileStream.h"
#include "media/player/KT.FFmpeg.Renderer.Base.h"
#include "media/player/tests/MediaClips.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"
#include "base/threading/KT.Threads.h"
#include "graphics/media/KT.MediaHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
// The player side, scripted by the test: a clock, an end and the shared events.
class TFakeHost : public IktFFmpegRendererHost {
public:
    // These are atomic since the render thread can read them through the overrides while the test
    // writes them. EndPos starts at 1000000, one second, so a test with later pictures has to
    // raise it first.
    std::atomic<int64_t> Clock{0};
    std::atomic<int64_t> EndPos{1000000};
    std::atomic<int64_t> FileDur{NoTime};
    std::atomic<bool> Resync{true};
    std::atomic<bool> Inited{false};
    std::atomic<bool> WaitsForTarget{false};
    std::atomic<bool> PreLoads{true};
    std::atomic<int> EOFUpdates{0};
    // Null until Connect sets it, and not owned by the host.
    TktFFmpegPlayerBaseRenderer* Renderer = nullptr;
    std::shared_ptr<IktEventObj> Dequeue = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> WantResync = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> WantSeek = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> InSeeking = TktEventObj::Create(false);
    std::shared_ptr<IktEventObj> OnSeekTarget = TktEventObj::Create(false);

    int64_t CurrentPosition() override { return Clock.load(); }
    int64_t ActualEndPos() override { return EndPos.load(); }
    int64_t FileDuration() override { return FileDur.load(); }
    bool CanPreLoad() override { return PreLoads.load(); }
    // The result is the plain stream time in microseconds, with no start offset taken off: at a
    // time base of 1/12800 a time of 6400 becomes 500000.
    int64_t StreamTimeToPosition(int64_t StreamTime, const AVStream* Stream) override {
        return av_rescale_q(StreamTime, Stream->time_base, AVRational{1, 1000000});
    }
    void UpdateWantEOFEvent() override { ++EOFUpdates; }
    // The renderer works out its playing event again, and for that it asks this host back through
    // WantSeekTarget.
    void UpdateSeekTargetEvent() override {
        if (Renderer)
            Renderer->UpdatePlayingEvent();
    }
    bool AllowResync() override { return Resync.load(); }
    bool PlayerInited() override { return Inited.load(); }
    bool WantSeekTarget() override { return WaitsForTarget.load(); }
    std::shared_ptr<IktEventObj> DequeueEvent() override { return Dequeue; }
    std::shared_ptr<IktEventObj> WantResyncEvent() override { return WantResync; }
    std::shared_ptr<IktEventObj> WantSeekEvent() override { return WantSeek; }
    std::shared_ptr<IktEventObj> InSeekingEvent() override { return InSeeking; }
    std::shared_ptr<IktEventObj> OnSeekTargetEvent() override { return OnSeekTarget; }
};

// Decodes with its stream codec and records the pictures' time stamps and the hooks it sees.
// With Threaded it runs the render loop of the real renderers on a thread of its own.
class TTestRenderer : public TktFFmpegPlayerBaseRenderer {
public:
    // Exactly one of FThread and FAbort is created, and GetAbortEvent chooses between them by the
    // same condition. Without a thread StartLoop and PauseLoop just record their hook, and the
    // test has to step the queue.
    explicit TTestRenderer(bool Threaded = false) {
        if (Threaded) {
            FThread = TktThread::New<TktThreadLoopProc>(true);
            FThread->SetName(u"Test.Renderer");
            FThread->SetOnLoop([this] { RenderLoop(); });
        } else
            FAbort = TktEventObj::Create(false);
    }
    // Destroy has to be called here and not be left to the base destructor: the teardown hooks are
    // virtual and use the lock, the record and the thread of this class, which are gone by then.
    // The thread is released last because PauseLoop still works on it.
    ~TTestRenderer() override {
        Destroy();
        FThread.reset();
    }

    // The caller gets a copy taken under the lock, so it can compare the list while a render
    // thread goes on recording.
    std::vector<int64_t> Pictures() {
        std::lock_guard Guard(FRecordLock);
        return FPictures;
    }
    std::vector<std::string> Hooks() {
        std::lock_guard Guard(FRecordLock);
        return FHooks;
    }
    void ClearHooks() {
        std::lock_guard Guard(FRecordLock);
        FHooks.clear();
    }
    std::shared_ptr<IktEventObj> PictureEvent = TktEventObj::Create(false);
    // Not atomic, so a threaded test sets it before InitPlayer starts the loop. The default of
    // SIZE_MAX keeps PictureEvent from being set.
    size_t WantPictures = SIZE_MAX;
    // Answers no picture and result 0, as a codec that holds pictures back.
    std::atomic<bool> HoldPictures{false};
    std::atomic<int> ForcedCalls{0};

protected:
    bool DoInitBasicInfo() override { return Hook("InitBasicInfo"); }
    void DoDeInitBasicInfo() override { Hook("DeInitBasicInfo"); }
    bool DoInitReader() override { return Hook("InitReader"); }
    void DoDeInitReader() override { Hook("DeInitReader"); }
    bool DoInitRenderer() override { return Hook("InitRenderer"); }
    void DoDeInitRenderer() override { Hook("DeInitRenderer"); }
    bool DoInitPlayer() override { return Hook("InitPlayer"); }
    void DoDeInitPlayer() override { Hook("DeInitPlayer"); }
    // The abort flag is cleared before the thread is let go. RenderLoop tests the flag first and
    // would leave at once if it were still set.
    void StartLoop() override {
        Hook("StartLoop");
        if (FThread) {
            FThread->SetAbortThread(false);
            FThread->UnPauseThread();
        }
    }
    // The abort comes before the wait: it wakes RenderLoop out of WaitForEvent with answer 0, and
    // the thread can then reach its pause. The wait is limited to 1000 ms.
    void PauseLoop() override {
        Hook("PauseLoop");
        if (FThread) {
            FThread->SetAbortThread(true);
            FThread->WaitForPause(1000);
        }
    }
    std::shared_ptr<IktEventObj> GetAbortEvent() override { return FThread ? FThread->AbortEvent() : FAbort; }

    // Returns whether at least one picture was recorded. Result keeps the code of the last
    // DecodePacket call; what ReceiveFrame answers does not reach the caller.
    bool ProcessPacket(AVPacket* Packet, int32_t& Result, bool NotForced, bool, bool) override {
        if (!NotForced)
            ++ForcedCalls;
        // Tested before the codec is touched, so the packet stays undecoded. Result 0 together
        // with false is what makes the renderer keep the packet as pending.
        if (HoldPictures.load()) {
            Result = 0;
            return false;
        }
        TktFFmpegStreamCodec* Codec = CodecCtx();
        int32_t Got = 0;
        bool Any = false;
        // A packet with data goes round again as long as a waiting picture came out in its place.
        // A packet of size 0 ends the loop after one call, and the pictures still left are fetched
        // further down.
        while (true) {
            Result = Codec->DecodePacket(Packet, Got);
            if (Got) {
                Record(Codec->pOutFrame->pts);
                Any = true;
            }
            // A picture that was waiting leaves the packet unsent: send it again.
            if (!(Result == 0 && Got && Packet->size > 0))
                break;
        }
        // One packet can release several pictures, and each call fetches one, until none is
        // reported. After a negative Result the codec is not asked.
        while (Result >= 0 && Codec->ReceiveFrame(Got) == 0 && Got) {
            Record(Codec->pOutFrame->pts);
            Any = true;
        }
        return Any;
    }

private:
    // The fixed answer true lets the set-up overrides report success, so a level that fails to
    // come up was refused by the base class.
    bool Hook(const char* Name) {
        std::lock_guard Guard(FRecordLock);
        FHooks.emplace_back(Name);
        return true;
    }
    // The event is set at the picture that reaches the wanted number and again at each later one,
    // so a waiter may see more pictures than it asked for.
    void Record(int64_t Pts) {
        std::lock_guard Guard(FRecordLock);
        FPictures.push_back(Pts);
        if (FPictures.size() >= WantPictures)
            PictureEvent->SetEvent();
    }
    // The render loop of the renderers: wait for a reason to run, then one step.
    void RenderLoop() {
        if (!Valid() || !Player())
            return;
        while (!FThread->AbortThread()) {
            // The event is set while the loop sits in WaitForEvent and touches neither queue nor
            // codec, and it is reset before a step begins. Another thread can therefore wait for
            // it before it changes the renderer.
            SafeEvent()->SetEvent();
            if (WaitForEvent(false, -1) == 0)
                break;
            SafeEvent()->ResetEvent();
            ProcessMessages(true);
        }
        // Needed for the exit through the loop condition: after a step the event is still reset,
        // and a thread waiting for the safe point would not be released.
        SafeEvent()->SetEvent();
    }

    std::mutex FRecordLock;
    std::vector<int64_t> FPictures;
    std::vector<std::string> FHooks;
    std::shared_ptr<IktEventObj> FAbort;
    TktThreadPtr<TktThreadLoopProc> FThread;
};

// A clip that is missing or fails to open leaves Video null, which the tests assert before they
// use it. Video belongs to the decoder and is valid as long as the decoder lives.
struct TClip {
    std::unique_ptr<TktFFmpegFileStreamDecoder> Decoder;
    AVStream* Video = nullptr;

    explicit TClip(const std::string& Name) {
        const std::string Path = TMediaClips::Get(Name);
        if (Path.empty())
            return;
        Decoder = TktFFmpegFileStreamDecoder::Open(KTStr::FromUTF8(Path));
        if (Decoder)
            Video = Decoder->ActiveVideoStream();
    }
    // Every packet of the video stream, in order, as messages.
    std::vector<TktFFmpegMessage> VideoPackets() {
        // Reading goes on from the decoder's current place to the first negative result, so a
        // second call on the same clip starts at the end. Each clone has its own reference to the
        // packet data, which is why P can be emptied and filled again.
        std::vector<TktFFmpegMessage> Result;
        AVPacket* P = av_packet_alloc();
        while (Decoder->ReadFrame(P) >= 0) {
            if (P->stream_index == Video->index)
                Result.push_back({KTFFmpegMsg::Packet, av_packet_clone(P)});
            av_packet_unref(P);
        }
        av_packet_free(&P);
        return Result;
    }
};

TktFFmpegMessage Msg(uint16_t Kind, int64_t Value = 0) {
    return {Kind, Value};
}

void Connect(TTestRenderer& R, TFakeHost& Host) {
    // The pointer back goes in first, so a callback made during SetPlayer already finds its
    // renderer.
    Host.Renderer = &R;
    R.SetPlayer(&Host);
}
} // namespace

TEST(TktFFmpegPlayerBaseRenderer, LevelsSetUpFromBelowAndTearDownFromAbove) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TTestRenderer R;
    EXPECT_FALSE(R.InitPlayer()); // no stream
    EXPECT_TRUE(R.Hooks().empty());
    R.SetStream(Clip.Video);
    // SetStream has already brought up the basic level by itself. Its hook is cleared away here,
    // and InitPlayer then has the three upper levels and the loop left to do.
    R.ClearHooks();
    ASSERT_TRUE(R.InitPlayer());
    EXPECT_TRUE(R.Valid());
    EXPECT_TRUE(R.PlayerInited());
    EXPECT_EQ(R.Hooks(), (std::vector<std::string>{"InitReader", "InitRenderer", "InitPlayer", "StartLoop"}));
    // No loop is running, so the renderer counts as being at a safe point directly after the
    // set-up.
    EXPECT_TRUE(R.SafeEvent()->IsSet());
    R.ClearHooks();
    // Taking down the lowest level takes those above it along: the loop stops first, then the
    // levels go from the top.
    R.DeInitBasicInfo();
    EXPECT_EQ(R.Hooks(), (std::vector<std::string>{"PauseLoop", "DeInitPlayer", "DeInitRenderer",
                                                   "DeInitReader", "DeInitBasicInfo"}));
    EXPECT_FALSE(R.Valid());
    EXPECT_EQ(R.GOPDelay(), 0);
}

TEST(TktFFmpegPlayerBaseRenderer, TheReaderLevelTakesFrameTimingFromTheStream) {
    struct TCase {
        const char* Clip;
        int64_t GOPDelay; // H.264 has none; others a default group of 12 pictures
    };
    // At 25 pictures a second one picture lasts 1000000 / 25 = 40000, so the group of 12 comes to
    // a delay of 480000.
    for (const TCase& C : {TCase{"h264_aac.mp4", 0}, TCase{"mpeg2_interlaced.mpg", 12 * 40000}}) {
        SCOPED_TRACE(C.Clip);
        TClip Clip(C.Clip);
        ASSERT_NE(Clip.Video, nullptr);
        TTestRenderer R;
        R.SetStream(Clip.Video);
        ASSERT_TRUE(R.InitReader());
        EXPECT_TRUE(R.FrameRateValid());
        EXPECT_FLOAT_EQ(R.FrameRate(), 25.0f);
        EXPECT_EQ(R.FrameDelay(), 40000);
        EXPECT_EQ(R.GOPDelay(), C.GOPDelay);
        EXPECT_NEAR(static_cast<double>(R.Duration()), 1000000.0, 100000.0);
    }
}

TEST(TktFFmpegPlayerBaseRenderer, SettingTheSameStreamRebuildsTheLevelsWithoutWakingTheThread) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TTestRenderer R;
    TFakeHost Host;
    Connect(R, Host);
    R.SetStream(Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    // This gives the queue something to lose; without it the check for an empty queue below would
    // hold anyway.
    ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::EndOfPass)));
    R.ClearHooks();
    R.SetStream(Clip.Video);
    EXPECT_TRUE(R.Valid());
    // The teardown pauses the loop three times although none was started. The rebuild ends at
    // InitRenderer, the level that was up before, so neither InitPlayer nor StartLoop appears.
    EXPECT_EQ(R.Hooks(), (std::vector<std::string>{"PauseLoop", "PauseLoop", "PauseLoop", "DeInitRenderer",
                                                   "DeInitReader", "DeInitBasicInfo", "InitBasicInfo",
                                                   "InitReader", "InitRenderer"}));
    // The stop at a safe point empties the queue; only a change of stream wakes the thread.
    EXPECT_TRUE(R.IsQueueEmpty());
    EXPECT_FALSE(R.AbortEvent()->IsSet());
    TClip Other("video_only.mp4");
    ASSERT_NE(Other.Video, nullptr);
    R.SetStream(Other.Video);
    EXPECT_TRUE(R.AbortEvent()->IsSet());
    EXPECT_EQ(R.Stream(), Other.Video);
    EXPECT_TRUE(R.Valid());
}

TEST(TktFFmpegPlayerBaseRenderer, PacketsThenADrainGiveEveryPicture) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TTestRenderer R;
    TFakeHost Host;
    Connect(R, Host);
    R.SetStream(Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    auto Packets = Clip.VideoPackets();
    // The number is checked before decoding, so a shortfall in the pictures below points at the
    // renderer and not at the reading of the clip.
    ASSERT_EQ(Packets.size(), 25u);
    for (auto& P : Packets)
        ASSERT_TRUE(R.Enqueue(P));
    EXPECT_TRUE(R.Ready());
    ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::Drain)));
    // The codec may hold its last pictures until it is drained, so the full 25 can be expected
    // only after the drain message has been handled.
    R.ProcessAllMessages();
    EXPECT_EQ(R.Pictures().size(), 25u);
    EXPECT_EQ(R.DrainState(), TktDrainState::dsNone);
    // Nothing went in since that drain: a second one is consumed without effect.
    ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::Drain)));
    EXPECT_TRUE(R.ProcessMessages(false));
    EXPECT_EQ(R.DrainState(), TktDrainState::dsNone);
    EXPECT_TRUE(R.IsQueueEmpty());
    // With an empty queue and nothing pending, false says that there was no work to do.
    EXPECT_FALSE(R.ProcessMessages(false));
}

TEST(TktFFmpegPlayerBaseRenderer, EndOfStreamDiscardsToTheMarkerAndEndOfPassKeepsTheQueue) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    struct TCase {
        uint16_t Kind;
        bool MarkerQueued;
        int32_t Left;
        bool PreLoadReady;
    };
    // In the first row the two flushes follow an EndOfStream with no marker, so both are discarded
    // and 0 are left. In the second the discarding takes the EndOfPass too and stops there, which
    // leaves the 1 flush behind it. In the third EndOfPass is itself the message handled, and both
    // flushes stay.
    for (const TCase& C :
         {TCase{KTFFmpegMsg::EndOfStream, false, 0, false}, TCase{KTFFmpegMsg::EndOfStream, true, 1, true},
          TCase{KTFFmpegMsg::EndOfPass, false, 2, true}}) {
        SCOPED_TRACE(testing::Message() << C.Kind << (C.MarkerQueued ? " with marker" : ""));
        TTestRenderer R;
        TFakeHost Host;
        Connect(R, Host);
        R.SetName(u"Video");
        R.SetStream(Clip.Video);
        ASSERT_TRUE(R.InitRenderer());
        ASSERT_TRUE(R.Enqueue(Msg(C.Kind)));
        ASSERT_TRUE(R.Enqueue(Msg(C.MarkerQueued ? KTFFmpegMsg::EndOfPass : KTFFmpegMsg::CodecFlush)));
        ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::CodecFlush)));
        // The calls to Enqueue may ask for updates too, so the count is taken after them and the
        // growth from ProcessMessages alone is judged.
        const int Updates = Host.EOFUpdates.load();
        ASSERT_TRUE(R.ProcessMessages(false));
        EXPECT_TRUE(R.IsEOF());
        EXPECT_EQ(R.Queue()->Count(), C.Left);
        EXPECT_EQ(R.PreLoadReady(), C.PreLoadReady);
        // The video renderer asks for the next pass's first picture when one is queued.
        EXPECT_EQ(R.WantPreLoad(), C.PreLoadReady);
        EXPECT_GT(Host.EOFUpdates.load(), Updates);
    }
}

TEST(TktFFmpegPlayerBaseRenderer, ASeekTargetWaitsForItsPicturesAndMustBeAPosition) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TTestRenderer R;
    TFakeHost Host;
    Connect(R, Host);
    R.SetStream(Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    // Taking the message puts the renderer into the seek state and sets its event; both last until
    // ClearSeekTarget is called, not just for this one step.
    ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::SeekTarget, 400000)));
    ASSERT_TRUE(R.ProcessMessages(false));
    EXPECT_TRUE(R.InSeekTarget());
    EXPECT_EQ(R.SeekTarget(), 400000);
    EXPECT_TRUE(R.WantSeekTarget());
    EXPECT_TRUE(R.WantSeekTargetEvent()->IsSet());
    EXPECT_FALSE(R.Ready());
    // Waiting for the target's packets: an empty queue is nothing to do.
    EXPECT_FALSE(R.ProcessMessages(false));
    R.ClearSeekTarget();
    EXPECT_FALSE(R.WantSeekTargetEvent()->IsSet());

    // The target's packets queued before the target was taken: ready at once, or nothing would
    // wake the loop for them.
    ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::SeekTarget, 400000)));
    // One message queued behind the target is enough to make the renderer ready, and it need not
    // be a packet.
    ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::CodecFlush)));
    ASSERT_TRUE(R.ProcessMessages(false));
    EXPECT_TRUE(R.Ready());
    // Takes the flush off the queue, so that the loop target below is the next message.
    ASSERT_TRUE(R.ProcessMessages(false));
    R.ClearSeekTarget();

    // A loop target sets the same seek state as a seek target and asks for the loop adjustment on
    // top. Position 0 is a valid target.
    ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::LoopTarget, 0)));
    ASSERT_TRUE(R.ProcessMessages(false));
    EXPECT_TRUE(R.WantAdjustForLoop());
    EXPECT_TRUE(R.WantSeekTarget());

    for (uint16_t Kind : {KTFFmpegMsg::SeekTarget, KTFFmpegMsg::LoopTarget}) {
        // The message has the right kind but carries no position. It is refused with an exception,
        // as a silent 0 would look like a seek to the start.
        ASSERT_TRUE(R.Enqueue({Kind, std::monostate{}}));
        EXPECT_THROW(R.ProcessMessages(false), EInvalidArgumentException);
    }
}

TEST(TktFFmpegPlayerBaseRenderer, APacketHeldBackTooLongIsDrainedByForce) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TTestRenderer R;
    TFakeHost Host;
    Connect(R, Host);
    R.SetStream(Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    auto Packets = Clip.VideoPackets();
    // While the codec gives nothing, the packet leaves the queue but stays pending, and its time
    // is what gets compared with the clock.
    R.HoldPictures = true;
    const int64_t Pts = Packets[5].Packet()->pts;
    ASSERT_TRUE(R.Enqueue(Packets[5]));
    ASSERT_TRUE(R.ProcessMessages(false));
    ASSERT_TRUE(R.Pending());
    EXPECT_EQ(R.PendingPacketTime(), Host.StreamTimeToPosition(Pts, Clip.Video));
    // Up to half a second behind the clock the codec is given time.
    Host.Clock = R.PendingPacketTime() + 500000;
    // Exactly 500000 behind is still within the limit. The queue is empty and the pending packet
    // is left alone, so the step reports no work; one microsecond more and the packet is forced.
    EXPECT_FALSE(R.ProcessMessages(false));
    EXPECT_EQ(R.ForcedCalls.load(), 0);
    Host.Clock = R.PendingPacketTime() + 500001;
    // Lifted before the forced call, so that the packet now reaches the codec.
    R.HoldPictures = false;
    EXPECT_TRUE(R.ProcessMessages(false));
    EXPECT_EQ(R.ForcedCalls.load(), 1);
    // Packet 5 was handed over to the queue. The other clones still belong to the test and are
    // released here.
    for (size_t I = 0; I < Packets.size(); ++I)
        if (I != 5)
            TktFFmpegMessageQueue::ClearMsgPacket(Packets[I]);
}

TEST(TktFFmpegPlayerBaseRenderer, FrameDueRulesAgainstTheClock) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    struct TCase {
        const char* Name;
        bool Primary;
        bool AllowResync;
        int64_t Clock;
        int64_t T;
        bool Seeking;
        bool WantFrame;
        bool Due;
        int64_t TAfter;
        bool Resync;
    };
    // A picture lasts 40000 here. One at 160001 ends at 200001, after the clock, and is due; one
    // at 160000 ends at the clock and is not. With the seek target at 300000 a picture at 100000
    // ends too early at 140000, while one at 290000 reaches 330000. Times of 1200000 and -1 lie
    // outside the media and are replaced by the end, 1000000. Each row expects no resync request.
    const TCase Cases[] = {
        {"at the clock", false, true, 200000, 200000, false, false, true, 200000, false},
        {"late within its length", false, true, 200000, 160001, false, false, true, 160001, false},
        {"late by its length: the next is due", false, true, 200000, 160000, false, false, false, 160000,
         false},
        {"late but wanted", false, true, 500000, 100000, false, true, true, 100000, false},
        {"ends before the seek target", false, true, 0, 100000, true, false, false, 100000, false},
        {"reaches the seek target", false, true, 0, 290000, true, false, true, 290000, false},
        {"past the end", false, true, 0, 1200000, false, false, false, 1000000, false},
        {"negative", false, true, 0, -1, false, false, false, 1000000, false},
        {"primary within 3 s of the clock", true, true, 0, 900000, false, false, true, 900000, false},
        {"secondary never resyncs", false, true, 5000000, 900000, false, false, false, 900000, false},
    };
    // Each row gets a fresh renderer and host, so a seek target or a set event cannot carry over
    // into the next.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTestRenderer R;
        TFakeHost Host;
        Connect(R, Host);
        R.SetStream(Clip.Video);
        ASSERT_TRUE(R.InitRenderer());
        R.SetPrimary(C.Primary);
        Host.Resync = C.AllowResync;
        Host.Clock = C.Clock;
        if (C.Seeking) {
            ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::SeekTarget, 300000)));
            ASSERT_TRUE(R.ProcessMessages(false));
        }
        // IsFrameDue takes the time by reference and may replace it, so it works on a copy of the
        // row's value.
        int64_t T = C.T;
        EXPECT_EQ(R.IsFrameDue(T, 40000, C.Seeking, C.WantFrame), C.Due);
        EXPECT_EQ(T, C.TAfter);
        EXPECT_EQ(Host.WantResync->IsSet(), C.Resync);
    }
}

TEST(TktFFmpegPlayerBaseRenderer, APrimaryPictureSecondsFromTheClockAsksForResyncOrWaitsUpTo15s) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TTestRenderer R;
    TFakeHost Host;
    Connect(R, Host);
    // With the default end of one second the times below would lie past the end and be cut back to
    // it before the distance to the clock counts.
    Host.EndPos = 60000000;
    R.SetStream(Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    R.SetPrimary(true);
    int64_t T = 5000000;
    // The clock stands at 0, so this picture is 5 s away, beyond the 3 s a primary renderer
    // accepts. It is not due, and the host is asked to resync.
    EXPECT_FALSE(R.IsFrameDue(T, 40000, false, false));
    EXPECT_TRUE(Host.WantResync->IsSet());
    // Cleared so that the last check of the test sees only requests made after resync was turned
    // off.
    Host.WantResync->ResetEvent();
    Host.Resync = false;
    struct TCase {
        int64_t T;
        bool Due;
    };
    // With resync refused, the picture counts as due up to a distance of 15 s, and the limit
    // itself is excluded: 14999999 is due and 15000000 is not.
    for (const TCase& C : {TCase{5000000, true}, TCase{14999999, true}, TCase{15000000, false}}) {
        int64_t T2 = C.T;
        EXPECT_EQ(R.IsFrameDue(T2, 40000, false, false), C.Due) << C.T;
    }
    EXPECT_FALSE(Host.WantResync->IsSet());
}

TEST(TktFFmpegPlayerBaseRenderer, WaitsAnswerAbortWhenAnEventIsMissingAndTheEOFTimeoutFollowsTheClock) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TTestRenderer R;
    R.SetStream(Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    // No player yet: the seek events are missing.
    EXPECT_EQ(R.WaitForEvent(true, 0), 0u);
    TFakeHost Host;
    Connect(R, Host);
    EXPECT_EQ(R.WaitForEvent(true, 0), TktFFmpegPlayerBaseRenderer::WaitTimeout);
    // Paused with nothing wanted: no reason to run.
    EXPECT_EQ(R.GetEOFTimeout(false), TktFFmpegPlayerBaseRenderer::NoEOFTimeout);
    R.SetPlaying(true);
    ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::CodecFlush)));
    ASSERT_TRUE(R.PlayingEvent()->IsSet());
    // Answer 1 stands for the playing event, which is set now that playback is on and a message is
    // queued.
    EXPECT_EQ(R.WaitForEvent(false, 0), 1u);
    Host.EndPos = 1000000;
    R.SetDuration(1000000);
    Host.Clock = 400000;
    // From 400000 to the end at 1000000 there are 600000 microseconds left, and the timeout is
    // given in milliseconds, hence 600. At the end it is 0, and EOFReached agrees.
    EXPECT_EQ(R.GetEOFTimeout(false), 600u);
    Host.Clock = 1000000;
    EXPECT_EQ(R.GetEOFTimeout(false), 0u);
    EXPECT_TRUE(R.EOFReached(true));
    // The player waiting for a seek target holds every renderer.
    Host.WaitsForTarget = true;
    // Changing the host's flag notifies nobody, so the renderer has to be told to read it again.
    R.UpdatePlayingEvent();
    EXPECT_FALSE(R.PlayingEvent()->IsSet());
}

TEST(TktFFmpegPlayerBaseRenderer, AFrameWaitEndsOnASeekOrForAPictureAMinuteAhead) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TTestRenderer R;
    TFakeHost Host;
    Connect(R, Host);
    // The end is moved to 600 s, so that the times below lie well inside the media.
    Host.EndPos = 600000000;
    R.SetStream(Clip.Video);
    ASSERT_TRUE(R.InitRenderer());
    R.SetPlaying(true);
    ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::CodecFlush)));
    Host.Clock = 1000000;
    EXPECT_TRUE(R.WaitForFrameTime(1000000, 0));  // due now
    // The second argument is in milliseconds: the picture is 10000 microseconds ahead, which a
    // margin of 10 just covers.
    EXPECT_TRUE(R.WaitForFrameTime(1010000, 10)); // within the margin
    // The distance is 61000000 - 1000000, exactly one minute, and that is already too far to wait
    // for.
    EXPECT_FALSE(R.WaitForFrameTime(61000000, 0));
    Host.WantSeek->SetEvent();
    // The picture is 29 s ahead. The seek event ends the wait with false, which tells the caller
    // that the time was not reached.
    EXPECT_FALSE(R.WaitForFrameTime(30000000, 0));
    Host.WantSeek->ResetEvent();
    // Not playing: nothing to wait for.
    R.SetPlaying(false);
    // The same picture as before now gives true without a wait, so false is kept for a wait that
    // was broken off.
    EXPECT_TRUE(R.WaitForFrameTime(30000000, 0));
}

TEST(TktFFmpegPlayerBaseRenderer, TheDecodeThreadStopsReadingWhenBothQueuesHoldASecondOr15MiB) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    AVStream* Audio = Clip.Decoder->ActiveAudioStream();
    ASSERT_NE(Audio, nullptr);
    TTestRenderer V;
    TTestRenderer A;
    V.SetStream(Clip.Video);
    A.SetStream(Audio);
    // The payload is left unfilled, since the tests below depend on the size and duration of the
    // packets and nothing gets decoded.
    const auto Packet = [](int Size, int64_t Duration) {
        AVPacket* P = av_packet_alloc();
        av_new_packet(P, Size);
        P->duration = Duration;
        return TktFFmpegMessage{KTFFmpegMsg::Packet, P};
    };
    // The number of time base ticks in a second. A packet of a twentieth of that makes 26 packets
    // last 1.3 s, past the one second limit.
    const int64_t VideoSecond = Clip.Video->time_base.den / Clip.Video->time_base.num;
    const int64_t AudioSecond = Audio->time_base.den / Audio->time_base.num;
    for (int I = 0; I < 26; ++I)
        ASSERT_TRUE(V.Enqueue(Packet(10, VideoSecond / 20)));
    // The video queue alone holds enough, but audio is still empty, so reading has to go on.
    EXPECT_FALSE(TktFFmpegPlayerBaseRenderer::IsQueueFull(&V, &A));
    for (int I = 0; I < 26; ++I)
        ASSERT_TRUE(A.Enqueue(Packet(10, AudioSecond / 20)));
    EXPECT_TRUE(TktFFmpegPlayerBaseRenderer::IsQueueFull(&V, &A));
    A.FlushQueue();
    EXPECT_FALSE(TktFFmpegPlayerBaseRenderer::IsQueueFull(&V, &A));
    // The bytes of both queues are added up: video holds 26 * 10 = 260, and this packet brings the
    // sum to exactly the limit. Its duration of a single tick rules out the time limit as the
    // cause.
    ASSERT_TRUE(A.Enqueue(Packet(TktFFmpegPlayerBaseRenderer::MaxQueuedBytes - 26 * 10, 1)));
    EXPECT_TRUE(TktFFmpegPlayerBaseRenderer::IsQueueFull(&V, &A));
}

TEST(TktFFmpegPlayerBaseRenderer, TheRenderThreadPlaysTheQueueAndStopsAtASafePoint) {
    TClip Clip("h264_aac.mp4");
    ASSERT_NE(Clip.Video, nullptr);
    TTestRenderer R(true);
    TFakeHost Host;
    Connect(R, Host);
    R.SetStream(Clip.Video);
    R.WantPictures = 25;
    ASSERT_TRUE(R.InitPlayer());
    Host.Inited = true;
    R.SetPlaying(true);
    // The render thread is already running and takes messages while these are still being added.
    for (auto& P : Clip.VideoPackets())
        ASSERT_TRUE(R.Enqueue(P));
    ASSERT_TRUE(R.Enqueue(Msg(KTFFmpegMsg::Drain)));
    // Waiting for the event avoids a guess at the decoding time, and the limit of 10000 ms turns a
    // stuck loop into a failure.
    ASSERT_TRUE(R.PictureEvent->WaitForSet(10000));
    EXPECT_EQ(R.Pictures().size(), 25u);
    R.SetPlaying(false);
    // The loop may still be in the middle of a step after playback is turned off; this returns
    // once it is back in its wait.
    R.WaitForSafeEvent();
    EXPECT_TRUE(R.SafeEvent()->IsSet());
    // A stream change while the thread runs stops it, and brings the player level back.
    R.SetStream(Clip.Video);
    EXPECT_TRUE(R.PlayerInited());
    R.DeInitPlayer();
    EXPECT_FALSE(R.PlayerInited());
}
