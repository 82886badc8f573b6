#pragma once
// The one thread per player that reads the media ("FFmpegPlayer.Decode"): it takes packets from
// the decoder and hands each to the queue of the renderer that owns its stream, turns position
// requests into seeks, ends or loops the media at its end, applies DVD bookmarks and carries out
// the DVD navigation's state changes (stills, jumps, colour tables, button highlights). It never
// decodes: the renderers do that on their own threads. It never polls either: it blocks on the
// player's events when the queues are full, the media has ended or a DVD still is shown.
#include "base/threading/KT.Threads.h"
#include "media/player/KT.DVD.Types.h"
#include "media/player/KT.FFmpeg.Queue.h"

#include <array>

class TktFFmpegPlayer;
class TktFFmpegPlayerBaseRenderer;
struct AVPacket;

class TktFFmpegPlayerDecodeThread : public TktThreadLoop {
public:
    TktFFmpegPlayerDecodeThread(bool CreateSuspended, TktFFmpegPlayer& Player);

protected:
    void LoopProcedure() override;

private:
    enum TSlot { slVideo, slAudio, slSubpic };

    TktFFmpegPlayerBaseRenderer* Renderer(TSlot Slot) const;
    // Hands Msg to the renderer; what does not fit stays in its pending slot.
    void SendToRenderer(TSlot Slot, TktFFmpegMessage Msg, bool Process);
    void SendToAll(uint16_t Kind, int64_t Value = 0);
    void DeliverPending();
    void DropPending();
    bool AnyPending() const;
    bool NearEnd();
    // Wait A: room in a queue (or anything that needs the thread); a DVD menu wait also ends at
    // the decoder's still time-out.
    void WaitForQueueSpace(const std::shared_ptr<IktEventObj>& Dequeue, bool WithStillTimeout = false);
    // Wait B: the media has ended.
    void WaitAtEnd(bool WithEOFEvents);
    void Seek();
    void ApplyDVDBookmark();
    // True when the change is to be taken up again in a later turn.
    bool ProcessDVDStateChange();
    bool DVDWaitSync(TktFFmpegDecoderStateChangeInfo& Info);
    void DVDStillWait(TktFFmpegDecoderStateChangeInfo& Info);
    uint32_t StillTimeLeftMS();
    // Wait C: a DVD still picture, at most TimeoutMS (negative: until an event).
    uint32_t WaitDuringStill(int32_t TimeoutMS);
    void AnnounceSegment();

    TktFFmpegPlayer& FPlayer;
    std::array<TktFFmpegMessage, 3> FPending;
    bool FPacketsSent = false;
    bool FAtEnd = false;
    bool FSegmentAnnounced = false;
    int32_t FStreamCount = 0;
};
