/*
 * Feeds the video, audio and subpicture renderers of a player. Each turn of LoopProcedure deals in
 * order with the end of the media, a wanted seek, a DVD bookmark, messages held back and a DVD
 * state change, then reads a packet and queues a clone for the renderer whose stream it belongs
 * to. While a queue is full, SendToRenderer sleeps on the player's events; if a seek, the end or
 * an abort wakes it, the message can be parked in FPending, one per slot, and the loop takes over.
 */
#include "media/player/KT.FFmpeg.Player.DecodeThread.h"

#include "media/player/KT.FFmpeg.Player.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
constexpr int32_t DVDStateChanged = -999;
constexpr uint32_t NearEndMS = 120;

bool IsEnd(int32_t R) {
    return R == AVERROR_EOF || R == -1;
}
} // namespace

TktFFmpegPlayerDecodeThread::TktFFmpegPlayerDecodeThread(bool CreateSuspended, TktFFmpegPlayer& Player)
    : TktThreadLoop(CreateSuspended), FPlayer(Player) {}

TktFFmpegPlayerBaseRenderer* TktFFmpegPlayerDecodeThread::Renderer(TSlot Slot) const {
    switch (Slot) {
    case slVideo:
        return FPlayer.VideoRenderer();
    case slAudio:
        return FPlayer.AudioRenderer();
    default:
        return FPlayer.SubpicRenderer();
    }
}

bool TktFFmpegPlayerDecodeThread::AnyPending() const {
    return std::any_of(FPending.begin(), FPending.end(),
                       [](const TktFFmpegMessage& M) { return M.MsgID != 0; });
}

void TktFFmpegPlayerDecodeThread::DropPending() {
    for (TktFFmpegMessage& M : FPending) {
        // A parked message may own a cloned packet, which would leak if the slot were simply
        // overwritten.
        TktFFmpegMessageQueue::ClearMsgPacket(M);
        M = TktFFmpegMessage();
    }
}

void TktFFmpegPlayerDecodeThread::DeliverPending() {
    for (TSlot S : {slVideo, slAudio, slSubpic})
        if (FPending[S].MsgID != 0) {
            // The slot is emptied before the send, because SendToRenderer may park the same
            // message there again; emptying it afterwards would lose the message.
            TktFFmpegMessage M = FPending[S];
            FPending[S] = TktFFmpegMessage();
            SendToRenderer(S, M, S != slAudio);
        }
}

void TktFFmpegPlayerDecodeThread::SendToAll(uint16_t Kind, int64_t Value) {
    for (TSlot S : {slVideo, slAudio, slSubpic})
        SendToRenderer(S, {Kind, Value}, false);
}

void TktFFmpegPlayerDecodeThread::WaitForQueueSpace(const std::shared_ptr<IktEventObj>& Dequeue,
                                                    bool WithStillTimeout) {
    // Once for every packet while the queues are full: no allocation.
    const std::shared_ptr<IktEventObj> Events[] = {
        AbortEvent(),
        FPlayer.FWantEOFEvent,
        FPlayer.FWantExternalEOFEvent,
        Dequeue,
        FPlayer.FWantResyncEvent,
        FPlayer.FWantSeekEvent,
        FPlayer.FWantDVDBookmarkEvent,
        FPlayer.Decoder() ? FPlayer.Decoder()->WantStillTimeoutEvent() : nullptr};
    // The still time-out event is last in the array, so a count of 7 leaves it out, as must happen
    // when there is no decoder and the entry is null. Callers look at the events themselves to
    // learn what woke them.
    const bool Still = WithStillTimeout && Events[7];
    TktEventObj::WaitForMultipleObjects(Still ? 8 : 7, Events, false, -1);
}

void TktFFmpegPlayerDecodeThread::WaitAtEnd(bool WithEOFEvents) {
    // No dequeue event here: with nothing left to read, room in a queue is no reason to wake.
    std::vector<std::shared_ptr<IktEventObj>> Events = {
        AbortEvent(), FPlayer.FWantResyncEvent, FPlayer.FWantSeekEvent, FPlayer.FWantDVDBookmarkEvent};
    // Also while the start is pre-decoded behind the end: the end of the media must wake the
    // thread to complete or loop it, or a media that is not looped would never complete.
    if (WithEOFEvents) {
        Events.push_back(FPlayer.FWantEOFEvent);
        Events.push_back(FPlayer.FWantExternalEOFEvent);
    }
    if (FPlayer.GraphComplete())
        Events.push_back(FPlayer.FGraphRunningEvent);
    TktEventObj::WaitForMultipleObjects(static_cast<uint32_t>(Events.size()), Events.data(), false, -1);
}

bool TktFFmpegPlayerDecodeThread::NearEnd() {
    // Takes the shorter rest of the valid video and audio renderers. Below 120 ms it answers true
    // after sleeping half of it: 100 ms left sleeps 50, while 11 or less does not sleep. The call
    // can block for up to 59 ms, so callers test cheaper conditions first.
    uint32_t T = TktFFmpegPlayerBaseRenderer::NoEOFTimeout;
    for (TktFFmpegPlayerBaseRenderer* R : {Renderer(slVideo), Renderer(slAudio)})
        if (R->Valid())
            T = std::min(T, R->GetEOFTimeout(false));
    if (T >= NearEndMS)
        return false;
    if (T > 11)
        std::this_thread::sleep_for(std::chrono::milliseconds(T / 2));
    return true;
}

// Blocks until the message is queued or an event gives a reason to stop. Process counts only in
// the frame-stepping branch, where it runs the renderer once more at the end.
void TktFFmpegPlayerDecodeThread::SendToRenderer(TSlot Slot, TktFFmpegMessage Msg, bool Process) {
    TktFFmpegPlayerBaseRenderer* R = Renderer(Slot);
    if (!R->Valid()) {
        // Nobody will take it: let it go rather than offer it on every turn.
        TktFFmpegMessageQueue::ClearMsgPacket(Msg);
        return;
    }
    TktFFmpegPlayerBaseRenderer* Active = FPlayer.ActiveRenderer();
    if (Active && Active->WantFrameIsSet() && FPlayer.FSeekLock.load()) {
        // Frame stepping during a user seek: this thread runs the renderer's steps itself.
        std::lock_guard Guard(R->Lock());
        while (!R->Enqueue(Msg))
            if (!R->ProcessMessages(false))
                break;
        if (Process)
            R->ProcessMessages(false);
        return;
    }
    // Reset before the attempt, not after: a dequeue between a failed Enqueue and the wait then
    // leaves its event set, and the wait returns at once.
    R->ResetQueueEvents();
    while (true) {
        if (R->Enqueue(Msg))
            return;
        if (!FPlayer.FSeekLock.load() && !FAtEnd && NearEnd() && R->Enqueue(Msg))
            return;
        WaitForQueueSpace(R->DequeueEvent());
        R->ResetQueueEvents();
        // While the active renderer wants a frame, a seek does not interrupt the send; the loop
        // puts the seek off under the same condition.
        if (!(Active && Active->WantFrameIsSet())) {
            if (FPlayer.FWantResyncEvent->IsSet() || FPlayer.FWantSeekEvent->IsSet() || AbortThread()) {
                // Kinds from Packet to DrainForce are parked, others are cleared. If the loop then
                // seeks, it drops the parked message; if the decoder does not allow the resync,
                // there is no seek and DeliverPending sends it.
                if (Msg.MsgID >= KTFFmpegMsg::Packet && Msg.MsgID <= KTFFmpegMsg::DrainForce)
                    FPending[Slot] = Msg;
                else
                    TktFFmpegMessageQueue::ClearMsgPacket(Msg);
                return;
            }
        }
        if (FPlayer.FWantEOFEvent->IsSet() || FPlayer.FWantExternalEOFEvent->IsSet()) {
            FPending[Slot] = Msg;
            return;
        }
        R->ResetQueueEvents();
    }
}

void TktFFmpegPlayerDecodeThread::Seek() {
    TktFFmpegDecoder* D = FPlayer.Decoder();
    // Read before the events are reset, or a resync could no longer be told from a seek.
    const bool Resync = D && D->AllowResync() && FPlayer.FWantResyncEvent->IsSet();
    FPlayer.FWantResyncEvent->ResetEvent();
    FPlayer.FWantSeekEvent->ResetEvent();
    for (TSlot S : {slVideo, slAudio, slSubpic})
        Renderer(S)->SetReady(false);
    for (TSlot S : {slVideo, slAudio, slSubpic})
        Renderer(S)->FlushQueueAndCodec();
    if (Resync)
        FPlayer.ApplyPosition(FPlayer.CurrentPosition());
    else
        FPlayer.ResetStartClock();
    // Reset before the targets go out, so a signal raised once they are queued is not wiped.
    FPlayer.FOnSeekTargetEvent->ResetEvent();
    const int64_t Target = std::min(FPlayer.FPosition.load(), FPlayer.ActualEndPos());
    for (TSlot S : {slVideo, slSubpic, slAudio}) {
        // When the player has an AudioFile, the target goes to the audio renderer alone.
        if (S != slAudio && FPlayer.AudioFile())
            continue;
        TktFFmpegPlayerBaseRenderer* R = Renderer(S);
        if (!R->Valid())
            continue;
        R->SetWantSeekTarget(true);
        SendToRenderer(S, {KTFFmpegMsg::SeekTarget, Target}, false);
    }
    // The decoder moves last, so packets from the new position queue up behind the seek targets.
    if (D)
        D->SeekFile(Target, true);
}

void TktFFmpegPlayerDecodeThread::AnnounceSegment() {
    // Lets ProcessDVDStateChange announce the first segment once; a StateChanged announces a new
    // one regardless.
    FSegmentAnnounced = true;
    FPlayer.DoOnDVDNewSegment();
}

void TktFFmpegPlayerDecodeThread::ApplyDVDBookmark() {
    TktDVD_VM_Bookmark Bookmark;
    bool SetClipProps = false;
    std::unique_ptr<TktDVDClipProps> Props;
    if (!FPlayer.TakeDVDBookmark(Bookmark, SetClipProps, Props))
        return;
    const std::shared_ptr<IktDVDPlayer> DVD = FPlayer.DVDPlayer();
    if (DVD && DVD->SetBookmark(Bookmark) && SetClipProps && Props) {
        DVD->DVDSetAngle(Props->DVDClipAngle);
        DVD->SetDVDAudioByTrack(Props->DVDClipAudio);
        DVD->SetDVDSubpictureByTrack(Props->DVDClipSubPicture);
    }
}

// True once the renderers are done with what they hold. Otherwise it waits for one event and
// usually returns false, so that the loop can look for a seek or an abort before the next try.
bool TktFFmpegPlayerDecodeThread::DVDWaitSync(TktFFmpegDecoderStateChangeInfo& Info) {
    using enum TktFFmpegDVDDecoderStateChangeType;
    const bool MenuWait =
        (Info.State == StillWait || Info.State == NavWait || Info.State == Jump) && Info.InButtonMenu;
    FPlayer.FDequeueEvent->ResetEvent();
    const auto Done = [this] {
        return TktFFmpegPlayerBaseRenderer::IsDoneRendering(Renderer(slVideo), Renderer(slAudio),
                                                            Renderer(slSubpic));
    };
    if (Done())
        return true;
    // One DrainForce for each run of packets: clearing the flag keeps repeated calls from sending
    // it again.
    if (FPacketsSent) {
        FPacketsSent = false;
        SendToAll(KTFFmpegMsg::DrainForce);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    WaitForQueueSpace(FPlayer.FDequeueEvent, MenuWait);
    Info.NavWaitAborted = MenuWait && FPlayer.Decoder()->WantStillTimeoutEvent()->IsSet();
    return Info.NavWaitAborted && Done();
}

uint32_t TktFFmpegPlayerDecodeThread::StillTimeLeftMS() {
    // Microseconds to milliseconds: 5000000 - 3200000 leaves 1800. A position past the end gives
    // 0, as a negative rest would turn into a huge unsigned one.
    return static_cast<uint32_t>(std::max<int64_t>(0, (FPlayer.Duration() - FPlayer.Position()) / 1000));
}

uint32_t TktFFmpegPlayerDecodeThread::WaitDuringStill(int32_t TimeoutMS) {
    const std::shared_ptr<IktEventObj> Events[] = {
        AbortEvent(), FPlayer.FWantResyncEvent, FPlayer.FWantSeekEvent,
        FPlayer.Decoder()->WantStillTimeoutEvent(), FPlayer.FWantDVDBookmarkEvent};
    const uint32_t R = TktEventObj::WaitForMultipleObjects(5, Events, false, TimeoutMS);
    // Cleared after each wait, so an old signal cannot end the next one at once.
    FPlayer.Decoder()->WantStillTimeoutEvent()->ResetEvent();
    return R;
}

void TktFFmpegPlayerDecodeThread::DVDStillWait(TktFFmpegDecoderStateChangeInfo& Info) {
    constexpr uint32_t Infinite = TktFFmpegDecoderStateChangeInfo::InfiniteStill;
    FPlayer.SetFileDuration(FPlayer.Decoder()->Duration());
    if (Info.StillTimeMS != Infinite)
        Info.StillTimeMS = StillTimeLeftMS();
    SendToRenderer(slVideo, {KTFFmpegMsg::DrainForce, int64_t{0}}, false);
    SendToRenderer(slAudio, {KTFFmpegMsg::DrainForce, int64_t{0}}, false);
    // Held first: a renderer that plays never reaches its safe point, so the wait would give up
    // only after seconds and the still would start that late, or never if it is shorter.
    FPlayer.SetPlayLocked(true);
    FPlayer.WaitForSafeEvent();
    while (true) {
        // A still never outlasts a millisecond count the wait can take.
        const int32_t Timeout = Info.StillTimeMS == Infinite
                                    ? -1
                                    : static_cast<int32_t>(std::min<uint32_t>(Info.StillTimeMS, INT32_MAX));
        const uint32_t R = WaitDuringStill(Timeout);
        FPlayer.ResetEOF();
        if (Info.StillTimeMS != Infinite)
            Info.StillTimeMS = StillTimeLeftMS();
        // Ends when the time is used up, after the first wake of an infinite still, or on an event
        // while no seek is wanted. A seek is swallowed and the wait goes on with the rest: a
        // duration of 5 s and a position of 2 s leave 3000 ms.
        if (Info.StillTimeMS == 0 || Info.StillTimeMS == Infinite ||
            (R != WAIT_TIMEOUT && !FPlayer.FWantSeekEvent->IsSet()))
            break;
        FPlayer.FWantSeekEvent->ResetEvent();
    }
    FPlayer.SetPlayLocked(false);
}

// True means the renderers are not done yet and the loop must start its turn again; false means
// the change, if there was one, has been applied.
bool TktFFmpegPlayerDecodeThread::ProcessDVDStateChange() {
    using enum TktFFmpegDVDDecoderStateChangeType;
    const std::shared_ptr<IktDVDState> DVDState = FPlayer.DVDState();
    TktFFmpegDecoderStateChangeInfo Info;
    if (!DVDState || !DVDState->CheckState(Info))
        return false;
    if (Info.WaitSync && !DVDWaitSync(Info))
        return true;
    // Queued and parked messages belong to the place left behind, so a hop empties both, except
    // under the seek lock.
    if (Info.HopFlush && !FPlayer.FSeekLock.load()) {
        for (TSlot S : {slVideo, slAudio, slSubpic})
            Renderer(S)->FlushQueueAndCodec();
        FPlayer.SubpicRenderer()->ClearSubpicture();
        DropPending();
    }
    TktFFmpegDecoder* D = FPlayer.Decoder();
    if (Info.State == Jump) {
        FPlayer.SetFileDuration(D->Duration());
        if (!FSegmentAnnounced)
            AnnounceSegment();
        FPlayer.FOnSeekTargetEvent->SetEvent();
    } else if (Info.State == StillWait)
        DVDStillWait(Info);
    if (Info.SetCLUT)
        FPlayer.SubpicRenderer()->SetColorTable(Info.SetCLUTValue);
    if (Info.SetButton)
        FPlayer.SubpicRenderer()->SetHilightState(Info.SetButtonValue);
    if (Info.UOPSChanged)
        FPlayer.DoOnDVDNewProhibitedUOPS(Info.UOPSChangedValue);
    DVDState->UpdateState(
        Info, [this] { return FPlayer.AssignStreams(); },
        [this](bool Audio, bool SubTitle) { FPlayer.ReselectStreams(Audio, SubTitle); });
    FPlayer.ResetEOF();
    if (Info.State == StateChanged) {
        if (FPlayer.PlayClipMode() == TktVideoPlayerPlayClipMode::Off)
            FPlayer.ResetClip();
        AnnounceSegment();
        // Taken anew, or LoopProcedure would take the new state's streams for late arrivals and
        // might select a subtitle stream.
        FStreamCount = D->StreamCount();
    }
    if (Info.SetProgress) {
        FPlayer.ApplyPosition(Info.SetProgressValue);
        FPlayer.SubpicRenderer()->UpdateTiming();
    }
    if (!FSegmentAnnounced) {
        AnnounceSegment();
        FPlayer.FOnSeekTargetEvent->SetEvent();
    }
    return false;
}

void TktFFmpegPlayerDecodeThread::LoopProcedure() {
    FPlayer.ResetEOF();
    AVPacket* Packet = av_packet_alloc();
    if (!Packet)
        return;
    // Fetched once, so the decoder has to outlive the loop; without one the loop does not run.
    TktFFmpegDecoder* D = FPlayer.Decoder();
    FStreamCount = D ? D->StreamCount() : 0;
    FPacketsSent = false;
    FSegmentAnnounced = false;
    int32_t LastRead = 0;
    while (!AbortThread() && D) {
        FPlayer.FGraphRunningEvent->SetEvent();
        // End of media.
        FAtEnd = FPlayer.IsEOF();
        if (FAtEnd && !FPlayer.FWantExternalEOFEvent->IsSet()) {
            bool DoDefault = true;
            // The handler gets the duration in 100 ns units, 2000000 microseconds as 20000000, and
            // can clear DoDefault to prevent the repeat.
            if (FPlayer.FOnGraphComplete)
                FPlayer.FOnGraphComplete(FPlayer.Duration() * 10, DoDefault);
            if (DoDefault && FPlayer.ActualRepeating() && FPlayer.FileDuration() != 0)
                FPlayer.GotoStart();
            FAtEnd = FPlayer.IsEOF();
        }
        // Seek.
        FPlayer.BeginSeeking();
        TktFFmpegPlayerBaseRenderer* Active = FPlayer.ActiveRenderer();
        // Tested between BeginSeeking and EndSeeking, so both ways out of the test must call
        // EndSeeking.
        const bool Wanted =
            FPlayer.FWantSeekEvent->IsSet() || (D->AllowResync() && FPlayer.FWantResyncEvent->IsSet());
        if (Wanted && !(Active && Active->WantFrameIsSet())) {
            Seek();
            FPlayer.EndSeeking();
            // A seek takes back the end, and messages parked before it come from the old position.
            FAtEnd = false;
            FPlayer.ResetEOF();
            DropPending();
        } else
            FPlayer.EndSeeking();
        if (FAtEnd) {
            FPlayer.FlushQueues();
            DropPending();
            for (TSlot S : {slVideo, slAudio, slSubpic})
                Renderer(S)->ResetEvents();
            // The head of the loop set this event; left set, it would end WaitAtEnd at once when
            // the graph is complete.
            FPlayer.FGraphRunningEvent->ResetEvent();
            const std::shared_ptr<IktDVDPlayer> DVD = FPlayer.DVDPlayer();
            if (DVD && !FPlayer.FWantExternalEOFEvent->IsSet())
                DVD->ForceEndPGC(); // the navigation goes on with what follows
            else
                WaitAtEnd(false);
            FPlayer.ResetEOF();
            continue;
        }
        if (FPlayer.FWantDVDBookmarkEvent->IsSet()) {
            ApplyDVDBookmark();
            continue;
        }
        // Parked messages go out before the next read, or a later packet of the same stream would
        // overtake them.
        if (AnyPending()) {
            DeliverPending();
            continue;
        }
        // Handled one turn after the read, when parked messages have been delivered; LastRead is
        // cleared so that one read is handled once.
        if (LastRead == DVDStateChanged) {
            LastRead = 0;
            if (ProcessDVDStateChange())
                continue;
        }
        // Reset before the queues are tested, so a dequeue between the test and the wait is not
        // missed.
        FPlayer.FDequeueEvent->ResetEvent();
        if (TktFFmpegPlayerBaseRenderer::IsQueueFull(Renderer(slVideo), Renderer(slAudio)) &&
            (FPlayer.FSeekLock.load() || FAtEnd || !NearEnd())) {
            WaitForQueueSpace(FPlayer.FDequeueEvent);
            continue;
        }
        const int32_t R = FPlayer.ReadFrame(Packet);
        LastRead = R;
        if (D->StreamCount() > FStreamCount) {
            FStreamCount = D->StreamCount();
            if (!FPlayer.SubpicRenderer()->Stream())
                FPlayer.SelectSubTitleStream();
        }
        if (R >= 0) {
            const auto Matches = [&](TktFFmpegPlayerBaseRenderer* Rd) {
                return Rd->Stream() && Rd->Stream()->index == Packet->stream_index;
            };
            int Target = -1;
            if (Matches(Renderer(slVideo)))
                Target = slVideo;
            else if (Matches(Renderer(slAudio)) && FPlayer.AudioRenderer()->AudioValid())
                Target = slAudio;
            else if (Matches(Renderer(slSubpic)) && FPlayer.SubpicRenderer()->SubpicValid())
                Target = slSubpic;
            // The message gets a reference of its own, because Packet is reused for the next read.
            // A failed clone skips the packet.
            if (Target >= 0)
                if (AVPacket* Clone = av_packet_clone(Packet)) {
                    FPacketsSent = true;
                    SendToRenderer(static_cast<TSlot>(Target), {KTFFmpegMsg::Packet, Clone},
                                   Target != slAudio);
                }
            av_packet_unref(Packet);
        } else if (R == DVDStateChanged) {
            av_packet_unref(Packet);
        } else if (!IsEnd(R)) {
            // A decoder without a recorded error is tried again after 10 ms, which keeps the loop
            // from spinning.
            if (D->Error() != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            if (FPlayer.CanPreLoad()) {
                // The start is decoded behind the end, so that the loop has no gap.
                SendToAll(KTFFmpegMsg::Drain);
                SendToAll(KTFFmpegMsg::EndOfPass);
                SendToAll(KTFFmpegMsg::LoopTarget, FPlayer.StartPosOffset());
                // Sought after the messages, so that packets of the next pass queue up behind
                // LoopTarget.
                D->SeekFile(FPlayer.StartPosOffset(), true);
            } else if (FPacketsSent) {
                // Drain and EndOfStream go out once per run of packets; meeting the end again
                // without new packets sends nothing.
                FPacketsSent = false;
                SendToAll(KTFFmpegMsg::Drain);
                SendToAll(KTFFmpegMsg::EndOfStream);
            }
            WaitAtEnd(true);
        }
    }
    FPlayer.FlushQueues();
    DropPending();
    av_packet_free(&Packet);
}
