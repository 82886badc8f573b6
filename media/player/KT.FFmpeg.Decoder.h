#pragma once
// The demultiplexing side of an opened media: opens the source, tells its streams and which are
// active, reads one packet at a time for the decode thread and seeks. Times are microseconds.
// The base class answers neutrally; TktFFmpegFileStreamDecoder (KT.FFmpeg.Decoder.FileStream.h)
// reads media files; TktFFmpegDVDDecoder and TktFFmpegVOBDecoder (KT.FFmpeg.Decoder.DVD.h) read
// discs and single VOB files. A factory installed in their place (tests) answers for such names.
#include "base/synchronization/KT.EventObj.h"
#include "media/player/KT.DVD.Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct AVPacket;
struct AVStream;

enum class TktFFmpegMediaType : uint8_t { fmtNone, fmtFile, fmtDVD };

class TktFFmpegDecoder;

// Makes the decoder of a DVD (".ifo") or VOB (".vob") name; nil when it cannot be opened.
using TktDVDDecoderFactory = std::function<std::unique_ptr<TktFFmpegDecoder>(std::u16string_view Name)>;

class TktFFmpegDecoder {
public:
    TktFFmpegDecoder();
    virtual ~TktFFmpegDecoder() = default;
    TktFFmpegDecoder(const TktFFmpegDecoder&) = delete;
    TktFFmpegDecoder& operator=(const TktFFmpegDecoder&) = delete;

    // ".ifo" and ".vob" (any case) go to the DVD and VOB decoders (or the factories installed in
    // their place), anything else to the file decoder.
    static std::unique_ptr<TktFFmpegDecoder> Open(std::u16string_view Value);
    static void SetDVDDecoderFactory(TktDVDDecoderFactory DVD, TktDVDDecoderFactory VOB);

    bool SeekFile(int64_t Pos, bool Force) { return DoSeekFile(Pos, Force); }
    // 0 or more with the packet filled; negative FFmpeg codes otherwise (AVERROR_EOF at the end).
    int32_t ReadFrame(AVPacket* Packet) { return DoReadFrame(Packet); }
    AVStream* GetStream(int32_t Index) { return DoGetStream(Index); }
    AVStream* GetVideoStream(int32_t Index) { return DoGetVideoStream(Index); }
    AVStream* GetAudioStream(int32_t Index) { return DoGetAudioStream(Index); }
    AVStream* GetSubTitleStream(int32_t Index) { return DoGetSubTitleStream(Index); }

    virtual bool IsSafeToSeek() { return true; }
    const std::u16string& FileName() const { return FFileName; }
    TktFFmpegMediaType MediaType() const noexcept { return FMediaType; }
    bool AudioFile() const noexcept { return FAudioFile; }
    int64_t FirstFrameOffset() const noexcept { return FFirstFrameOffset; }
    int32_t Error() const noexcept { return FError; }
    int32_t VideoStreamCount() const noexcept { return FVideoStreamCount; }
    int32_t AudioStreamCount() const noexcept { return FAudioStreamCount; }
    int32_t SubTitleStreamCount() const noexcept { return FSubTitleStreamCount; }
    bool AllowResync() const noexcept { return FAllowResync; }
    void SetAllowResync(bool Value) noexcept { FAllowResync = Value; }
    int64_t GOPDelay() const noexcept { return FGOPDelay; }
    void SetGOPDelay(int64_t Value) noexcept { FGOPDelay = Value; }
    int64_t Duration() { return DoGetDuration(); }
    int32_t StreamCount() { return DoGetStreamCount(); }
    AVStream* ActiveStream() { return FAudioFile ? DoGetActiveAudioStream() : DoGetActiveVideoStream(); }
    AVStream* ActiveVideoStream() { return DoGetActiveVideoStream(); }
    AVStream* ActiveAudioStream() { return DoGetActiveAudioStream(); }
    AVStream* ActiveSubTitleStream() { return DoGetActiveSubTitleStream(); }
    bool ActiveSubTitleForcedOnly() { return DoGetActiveSubTitleForcedOnly(); }
    const std::shared_ptr<IktEventObj>& WantStillTimeoutEvent() const { return FWantStillTimeoutEvent; }
    virtual bool PersistVideoProperties() { return false; }
    // A DVD source's navigation and picture information; nil for other sources.
    virtual std::shared_ptr<IktDVDPlayer> DVDPlayer() { return nullptr; }
    virtual std::shared_ptr<IktDVDInfo> DVDInfo() { return nullptr; }
    virtual std::shared_ptr<IktDVDControl> DVDControl() { return nullptr; }
    virtual std::shared_ptr<IktDVDState> DVDState() { return nullptr; }
    bool InProgressSeek() const noexcept { return FInProgressSeek; }
    virtual void SetInProgressSeek(bool Value) { FInProgressSeek = Value; }

protected:
    virtual bool DoSeekFile(int64_t Pos, bool Force);
    virtual int32_t DoReadFrame(AVPacket* Packet);
    virtual int64_t DoGetDuration();
    virtual int32_t DoGetStreamCount() { return 0; }
    virtual AVStream* DoGetStream(int32_t) { return nullptr; }
    virtual AVStream* DoGetActiveVideoStream() { return nullptr; }
    virtual AVStream* DoGetActiveAudioStream() { return nullptr; }
    virtual AVStream* DoGetActiveSubTitleStream() { return nullptr; }
    virtual bool DoGetActiveSubTitleForcedOnly() { return false; }
    virtual AVStream* DoGetVideoStream(int32_t) { return nullptr; }
    virtual AVStream* DoGetAudioStream(int32_t) { return nullptr; }
    virtual AVStream* DoGetSubTitleStream(int32_t) { return nullptr; }

    std::u16string FFileName;
    TktFFmpegMediaType FMediaType = TktFFmpegMediaType::fmtNone;
    bool FAudioFile = false;
    int64_t FFirstFrameOffset = 0;
    int32_t FError = 0;
    bool FInProgressSeek = false;
    int64_t FGOPDelay = 0;
    std::shared_ptr<IktEventObj> FWantStillTimeoutEvent;
    int32_t FVideoStreamCount = 0;
    int32_t FAudioStreamCount = 0;
    int32_t FSubTitleStreamCount = 0;
    bool FAllowResync = true;
};
