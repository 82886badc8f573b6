#pragma once
// The media player's sub-picture renderer: on its own thread ("FFmpegPlayer.Subpicture") it
// decodes the bitmap subtitles of the selected stream (DVD sub-pictures above all), makes each a
// video-sized texture and publishes it on the player exactly while it is to be seen. For DVDs it
// applies the disc's colour table, forced-only, button highlights and the colour and contrast
// changes a sub-picture schedules for later (its sub-frames).
//
// Other threads change the DVD state only through the queue while the renderer is set up, so the
// current-state fields are touched by one thread at a time.
#include "base/threading/KT.Threads.h"
#include "graphics/context/KT.Context.h"
#include "media/player/KT.DVD.Types.h"
#include "media/player/KT.FFmpeg.Renderer.Base.h"

#include <array>
#include <memory>
#include <vector>

struct AVSubtitle;

// One scheduled change of a DVD sub-picture: at StartTime milliseconds after its start.
struct TktSubpicSubframe {
    int64_t StartTime = 0;
    uint8_t ColorMap[5] = {};
    uint8_t Alpha[5] = {};
    bool SetColorMap = false;
    bool SetAlpha = false;
};

// One decoded sub-picture; times in microseconds.
struct TktSubpicData {
    std::vector<uint8_t> PixelData;    // one palette index per pixel, Area's rows packed
    std::vector<uint32_t> PaletteData; // 0xAARRGGBB, 256 entries when valid
    bool Forced = false;
    TRect Area;
    int64_t PacketTime = 0;
    int64_t StartTime = 0;
    int64_t EndTime = 0; // 0: no end
    bool Valid = false;
    std::vector<TktSubpicSubframe> Subframes;
    TPoint VideoSize;
    TPointF VideoStretch;

    // The palette's first four entries from sub-frame Index and the colour table.
    bool SetSubFrame(size_t Index, const TktDVD_PGC_ColorTableRGB& ColorTable);
    void PremultiplyPalette();
    // The picture as the scaler's PAL8 planes (indexes, palette); False when the pixels or the
    // palette are shorter than the area and the 256 entries the scaler reads.
    bool GetPict(const uint8_t* Planes[4], int Strides[4]) const;
    // The data of one highlighted button: its area cut out, its four colours from the table; not
    // valid unless the button lies wholly inside the sub-picture.
    TktSubpicData GetButton(const TktDVD_VM_BtnHilightInfo& Button,
                            const TktDVD_PGC_ColorTableRGB& ColorTable) const;
};

// The first bitmap rectangle of a decoded subtitle; not valid without one.
TktSubpicData SubtitleToSubpicData(const AVSubtitle& Subtitle, TPoint VideoSize, TPointF VideoStretch);
// The colour and contrast changes of a DVD sub-picture unit's control sequences, sorted by time;
// empty unless there are two or more. A truncated command gives none.
std::vector<TktSubpicSubframe> DecodePacketSubframes(const uint8_t* Data, int32_t Size);

class TktSubpictureTexture : public IktSubpictureTexture {
public:
    static constexpr uint32_t NoChange = 0xFFFFFFFFu;

    static std::shared_ptr<TktSubpictureTexture>
    CreateSubpictureTexture(std::shared_ptr<IktTexture> Texture, int64_t StartFrameTime, int64_t EndFrameTime,
                            const TktSubpicData& Data, int32_t SubframeIndex);

    std::shared_ptr<IktTexture> Texture() override { return FTexture; }
    void SetTexture(std::shared_ptr<IktTexture> Value) override { FTexture = std::move(Value); }
    int64_t StartTime() override { return FStartFrameTime; }
    void SetStartTime(int64_t Value) override { FStartFrameTime = Value; }
    int64_t EndTime() override { return FEndFrameTime; }
    void SetEndTime(int64_t Value) override { FEndFrameTime = Value; }
    int64_t GetStartFrameTime() const { return FStartFrameTime; }
    int64_t GetEndFrameTime() const { return FEndFrameTime; }
    bool GetHasSubframes() const { return FSubpicData.Valid && !FSubpicData.Subframes.empty(); }
    int32_t GetActiveSubframe() const { return FActiveSubframe; }
    void SetActiveSubframe(int32_t Value) { FActiveSubframe = Value; }
    // Whether it shows at FrameTime (microseconds), and the milliseconds until that changes.
    bool GetVisibility(int64_t FrameTime, uint32_t& MSToChange) const;
    TRect GetArea() const { return FSubpicData.Area; }
    TPointF GetVideoSize() const {
        return {static_cast<float>(FSubpicData.VideoSize.X), static_cast<float>(FSubpicData.VideoSize.Y)};
    }
    TPointF GetVideoStretch() const { return FSubpicData.VideoStretch; }
    TktSubpicData& Data() { return FSubpicData; }

private:
    std::shared_ptr<IktTexture> FTexture;
    TktSubpicData FSubpicData;
    int64_t FStartFrameTime = 0;
    int64_t FEndFrameTime = 0;
    int32_t FActiveSubframe = 0;
};

// What the sub-picture renderer asks of the player besides the base renderer's questions.
class IktFFmpegSubpicRendererHost : public virtual IktFFmpegRendererHost {
public:
    virtual std::shared_ptr<IktSubpictureTexture> SubpicTexture() = 0;
    virtual void SetSubpicTexture(std::shared_ptr<IktSubpictureTexture> Value) = 0;
    virtual bool PreMultiplied() const = 0;
    virtual int32_t VideoWidth() = 0;
    virtual int32_t VideoHeight() = 0;
    virtual TPointF VideoStretch() = 0;
    virtual void FrameUpdated() = 0;
    virtual std::shared_ptr<IktContext> Context() = 0;
    // The player's clock runs.
    virtual bool ClockRunning() = 0;
};

namespace KTSubpicMsg {
inline constexpr uint16_t ColorTable = 20;
inline constexpr uint16_t HilightState = 21;
inline constexpr uint16_t ForcedOnly = 22;
inline constexpr uint16_t Clear = 23;
inline constexpr uint16_t UpdateTiming = 24;
inline constexpr uint16_t HilightActive = 25;
} // namespace KTSubpicMsg

class TktFFmpegPlayerSubpictureRenderer : public TktFFmpegPlayerBaseRenderer {
public:
    TktFFmpegPlayerSubpictureRenderer();
    ~TktFFmpegPlayerSubpictureRenderer() override;

    void SetColorTable(const TktDVD_PGC_ColorTableRGB& ColorTable);
    void SetHilightState(const TktDVD_VM_HilightState& HilightState);
    void SetForcedOnly(bool Value);
    void SetHilightActive(bool Value);
    void ClearSubpicture();
    void UpdateTiming();

    bool SubpicValid() const noexcept { return FSubpicValid.load(); }
    // The colour table in force: valid once the disc gave one. Read it only where the renderer's
    // thread has handed its queue over (or it is not set up).
    bool ColorTable(TktDVD_PGC_ColorTableRGB& Table) const {
        Table = FCurrentColorTable;
        return FColorTableValid;
    }
    // The button highlight in force; read it as the colour table.
    TktDVD_VM_HilightState HilightState() const { return FCurrentHilightState; }
    // Milliseconds until the next visibility or sub-frame change (NoChange: none); publishes.
    uint32_t UpdateTimingLow();
    std::shared_ptr<TktSubpictureTexture> LastRender() const { return FLastRender; }

protected:
    void DoDeInitBasicInfo() override;
    bool DoInitRenderer() override;
    void DoDeInitRenderer() override;
    void StartLoop() override;
    void PauseLoop() override;
    std::shared_ptr<IktEventObj> GetAbortEvent() override;
    bool ProcessPacket(AVPacket* Packet, int32_t& Result, bool NotForced, bool InSeekTarget,
                       bool WantFrame) override;
    void ProcessCustomMessage(const TktFFmpegMessage& Msg) override;

private:
    IktFFmpegSubpicRendererHost* SubpicHost() const;
    bool DecodeSubpicture(AVPacket* Packet, int32_t& Result, TktSubpicData& Data);
    std::shared_ptr<TktSubpictureTexture> MakeSubpictureTexture(const TktSubpicData& Data,
                                                                int32_t SubframeIndex);
    std::shared_ptr<IktTexture> CreateTextureFromSubpic(const TktSubpicData& Data);
    void RenderSubpicture(const TktSubpicData* Data);
    bool AdvanceSubframe(TktSubpictureTexture& Texture, int64_t Now, uint32_t& MSToNext);
    void ApplyColorTable(const TktDVD_PGC_ColorTableRGB& Table);
    void ApplyForcedOnly(bool Value);
    void ApplyHilightState(const TktDVD_VM_HilightState& State);
    void ApplyHilightActive(bool Value);
    void DoClearSubpicture();
    void ClearTextures();
    bool IsDVDSubtitle() const;
    void RenderLoop();

    TktThreadPtr<TktThreadLoopProc> FThread;
    std::atomic<bool> FSubpicValid{false};
    bool FColorTableValid = false;
    TktDVD_PGC_ColorTableRGB FCurrentColorTable;
    TktDVD_VM_HilightState FCurrentHilightState;
    bool FCurrentHilightActive = false;
    bool FCurrentForcedOnly = false;
    bool FNeedsRender = false;
    TktSubpicData FLastSubPicData;
    std::shared_ptr<TktSubpictureTexture> FLastRender;
    TInterfaceList FTextureList;
};
