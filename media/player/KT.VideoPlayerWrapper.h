#pragma once
// The one object through which the rest of the program plays a media file: it hides the FFmpeg
// player behind settings that can be filled before any media is open, converts every position
// between the caller's 100-ns units and the player's microseconds, remembers a position request
// made before the media is open and applies it once the media is ready, and drops repeated
// position requests while the first picture of a newly opened media is still awaited.
// Used from its owner's thread only; it starts no thread and takes no lock.
#include "graphics/bitmap/KT.BitmapTypes.h"
#include "media/player/KT.FFmpeg.Player.h"

#include <memory>
#include <string>

enum class TvwPositionType : uint8_t { ptNone, ptGotoStart, ptPosition, ptBookMark };
enum class TktPlayerMediaType : uint8_t { pmtNone, pmtFile, pmtDVD };

// Where a DVD plays, as older callers ask for it; this player always answers zeros.
struct TktDVDLocation {
    uint32_t TitleNum = 0;
    uint32_t ChapterNum = 0;
    uint32_t TimeCode = 0;
    uint32_t TimeCodeFlags = 0;
};

class TktVideoPlayerWrapper {
public:
    // The player's audio output comes from AudioContexts (SDL's default device when nil).
    explicit TktVideoPlayerWrapper(TktAudioContextFactory AudioContexts = nullptr);
    ~TktVideoPlayerWrapper();
    TktVideoPlayerWrapper(const TktVideoPlayerWrapper&) = delete;
    TktVideoPlayerWrapper& operator=(const TktVideoPlayerWrapper&) = delete;

    // 100-ns units to microseconds, ties to even.
    static int64_t ToMicroseconds(int64_t Value);

    // ---- settings ----
    void SetContext(std::shared_ptr<IktContext> Value);
    TktVideoAlphaChannelMode AlphaChannelMode() const noexcept { return FAlphaChannelMode; }
    void SetAlphaChannelMode(TktVideoAlphaChannelMode Value);
    TktVideoPlayerPlayClipMode PlayClipMode() const noexcept { return FPlayClipMode; }
    void SetPlayClipMode(TktVideoPlayerPlayClipMode Value);
    bool PlayClip() const noexcept { return FPlayClip; }
    void SetPlayClip(bool Value);
    int64_t StartPos() const noexcept { return FStartPos; }
    void SetStartPos(int64_t Value);
    int64_t EndPos() const noexcept { return FEndPos; }
    void SetEndPos(int64_t Value);
    int64_t PausePos() const noexcept { return FPausePos; }
    void SetPausePos(int64_t Value);
    bool Repeating() const noexcept { return FRepeating; }
    void SetRepeating(bool Value);
    int32_t Volume() const noexcept { return FVolume; }
    void SetVolume(int32_t Value);
    bool LockMute() const noexcept { return FLockMute; }
    void SetLockMute(bool Value);
    void SetOnGraphComplete(TOnGraphComplete Value);
    void SetOnDVDNewSegment(TktDVDBookmarkNotify Value);
    void SetOnDVDProhibitedUOPSChange(TktDVDProhibitedUOPSChangeNotify Value);
    // Filled before the first open; copied into the player when it is made.
    TktDVDClipProps& DVDClipProps() noexcept { return FDVDClipProps; }
    bool UseAutomatic() const noexcept { return FUseAutomatic; }
    void SetUseAutomatic(bool Value) noexcept { FUseAutomatic = Value; }
    uint32_t DVDFPSFlag() const noexcept { return 0; }
    void SetDVDFPSFlag(uint32_t Value) noexcept { FDVDFPSFlag = Value; }

    // ---- opening ----
    // MIDI files are refused; a file that opens counts as open even when its playback cannot be
    // prepared (audio without a device).
    bool OpenFile(std::u16string_view FileName);
    // The disc mounted at Drive; a failed open keeps the player.
    bool OpenDVD(std::u16string_view Drive);
    bool ValidPlayer() const { return FVideoPlayer2 && FVideoPlayer2->ValidPlayer(); }
    bool ValidDVDPlayer() const { return FVideoPlayer2 != nullptr; }
    TktPlayerMediaType MediaType() const {
        return ValidPlayer() ? TktPlayerMediaType::pmtFile : TktPlayerMediaType::pmtNone;
    }
    void Stop();
    // The graphics device went away or came back; nothing without a player.
    void DeviceLost();
    void DeviceChanged();

    // ---- transport ----
    void Play();
    void Pause();
    // Previous and next DVD chapter.
    void PlayPrev();
    void PlayNext();
    void StepToNextFrame();
    void ProgressStart();
    void ProgressEnd();
    bool SeekStart(bool Rewinding, bool Grouped);
    void SeekEnd();
    int64_t Position() const;
    void SetPosition(int64_t Value);
    int32_t TrySetPosition(int64_t Value) {
        SetPosition(Value);
        return 0;
    }
    void GotoStart();
    TktVideoPlayerState State() const;
    bool InSeek() const;
    bool IsEOF() const;
    void SetEOF(bool Value);
    int64_t FileDuration() const;
    int64_t Duration() const;

    // ---- picture ----
    // Also ends the guard against repeated requests of a newly opened media.
    std::shared_ptr<IktTexture> Texture();
    std::shared_ptr<IktSubpictureTexture> SubPicTexture() const;
    int32_t FrameCounter() const;
    int32_t VideoWidth() const;
    int32_t VideoHeight() const;
    TPointF VideoStretch() const;
    float FramesPerSec() const;
    bool PreMultiplied() const;
    bool UsingAlpha() const;
    // The current picture into Bitmap; False without a player or a picture.
    bool GetCurrentBitmap(TktBitmap& Bitmap, bool AlphaRasterize);
    std::shared_ptr<IktEventObj> CreateOnFrameEvent();
    void AddOnFrameEvent(std::shared_ptr<IktEventObj> Event);
    void RemOnFrameEvent(const std::shared_ptr<IktEventObj>& Event);
    TktFFmpegPlayer* PlayerObj() const noexcept { return FVideoPlayer2.get(); }
    TktFFmpegDecoder* DecoderObj() const { return FVideoPlayer2 ? FVideoPlayer2->Decoder() : nullptr; }

    // ---- DVD (0 or nothing without a DVD source) ----
    uint32_t DVDTitle() const;
    void SetDVDTitle(uint32_t Value);
    bool DVDSetTitle(uint32_t Title);
    uint32_t DVDChapter() const;
    void SetDVDChapter(uint32_t Value);
    // The chapter of the current title.
    void DVDSetChapter(uint32_t Chapter) { SetDVDChapter(Chapter); }
    uint32_t DVDNumTitles() const;
    uint32_t DVDNumChapters() const;
    uint32_t DVDAngle() const;
    void SetDVDAngle(uint32_t Value);
    uint32_t DVDAudio() const;
    void SetDVDAudio(uint32_t Value);
    uint32_t DVDSubPicture() const;
    void SetDVDSubPicture(uint32_t Value);
    // The resume point here, owned by the caller; nil without a DVD.
    std::shared_ptr<IMemoryStream> GetDVDBookMark() const;
    // Resumes at the bookmark (now, or once opened); always False. While the first picture of a
    // newly opened media is awaited, the same bytes again are a repeat and dropped.
    bool SetDVDBookMark(const std::shared_ptr<IMemoryStream>& Stream, bool SetClipProps);
    TktDVD_UOPS DVDUOPS() const noexcept { return 0; }
    TktDVDLocation DVDLocation() const noexcept { return {}; }
    int32_t DVDGetLocation(TktDVDLocation&) const noexcept { return 0; }

    // ---- DVD menu input (False without a DVD) ----
    bool KeyDown(uint16_t Key, uint32_t Shift);
    bool MouseDown(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor);
    bool MouseMove(uint32_t Shift, TPoint Point, int32_t& Cursor);
    bool MouseUp(int32_t Button, uint32_t Shift, TPoint Point, int32_t& Cursor);

    // Fixed answers kept for callers.
    int32_t LastResult() const noexcept { return 0; }
    int32_t DVDError() const noexcept { return 0; }

private:
    void EnsurePlayer();
    // Also drops the remembered bookmark unless KeepBookmark.
    void ClearPending(bool KeepBookmark = false);
    std::shared_ptr<IktDVDInfo> DVDInfo() const;
    std::shared_ptr<IktDVDPlayer> DVDPlayer() const;
    // The active track of an audio or sub-picture query; 0 without a DVD.
    uint32_t DVDTrack(void (IktDVDInfo::*Get)(uint32_t&, uint32_t&)) const;
    void ApplyPending();

    TktAudioContextFactory FAudioContexts;
    std::unique_ptr<TktFFmpegPlayer> FVideoPlayer2;
    std::shared_ptr<IktContext> FContext;
    bool FUseAutomatic = false;
    TktVideoAlphaChannelMode FAlphaChannelMode = TktVideoAlphaChannelMode::acmAuto;
    TktVideoPlayerPlayClipMode FPlayClipMode = TktVideoPlayerPlayClipMode::Off;
    bool FPlayClip = false;
    int64_t FStartPos = 0;
    int64_t FEndPos = 0;
    int64_t FPausePos = -1;
    bool FRepeating = false;
    uint32_t FDVDFPSFlag = 0;
    bool FLockMute = false;
    int32_t FVolume = 100;
    TOnGraphComplete FOnGraphComplete;
    TktDVDClipProps FDVDClipProps;
    TktDVDBookmarkNotify FOnDVDNewSegment;
    TktDVDProhibitedUOPSChangeNotify FOnDVDProhibitedUOPSChange;
    std::shared_ptr<IMemoryStream> FLastDVDBookMark;
    bool FLastSetClipProps = false;
    int64_t FLastPosition = 0;
    bool FLastGotoStart = false;
    TvwPositionType FPositionType = TvwPositionType::ptNone;
    bool FWantingFirstFrame = false;
};
