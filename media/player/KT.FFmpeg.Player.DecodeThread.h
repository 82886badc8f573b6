#pragma once
// The one thread per player that reads the media ("FFmpegPlayer.Decode"): it takes packets from
// the decoder and hands each to the queue of the renderer that owns its stream, turns position
// requests into seeks, and ends or loops the media at its end. It never decodes: the renderers do
// that on their own threads. It never polls either: it blocks on the player's events when the
// queues are full or the media has ended.
#include "base/threading/KT.Threads.h"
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
    // Wait A: room in a queue (or anything that needs the thread).
    void WaitForQueueSpace(const std::shared_ptr<IktEventObj>& Dequeue);
    // Wait B: the media has ended.
    void WaitAtEnd(bool WithEOFEvents);
    void Seek();

    TktFFmpegPlayer& FPlayer;
    std::array<TktFFmpegMessage, 3> FPending;
    bool FPacketsSent = false;
    bool FAtEnd = false;
};
