#pragma once
// The frame builder: turns one picture (an FFmpeg frame, or a raw or compressed frame of a capture
// device) into a texture of a graphics context through FFmpeg's scaler. Textures come from the
// context's pool, recorded in this builder's list, so a texture still on show is never written.
// One thread uses a builder at a time; the frame event lets another wait for the next texture.
#include "base/core/KT.Disposable.h"
#include "base/synchronization/KT.EventObj.h"
#include "graphics/context/KT.Context.h"
#include "media/player/KT.Devices.Types.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AVFrame;
struct SwsContext;
class TktFFmpegStreamCodec;

class IktFFmpegFrameVideo : public virtual IInterface {
public:
    virtual void DeviceLost() = 0;
    virtual void ResetFrameEvent() = 0;
    virtual void SetFrameEvent() = 0;
    virtual bool WaitForFrameEvent(int64_t TimeOut) = 0;
    virtual void DecodeFeedBuffer(const uint8_t* Data, int32_t LineSize, int32_t Size,
                                  const std::shared_ptr<IktContext>& Context, TktFPVRDecodeData& DecodeData,
                                  std::shared_ptr<IktTexture>& Texture) = 0;
    virtual bool DecodeVideo(int32_t CodecID, TktFPVRDecodeData& DecodeData, const uint8_t* Data,
                             int32_t Size) = 0;
    virtual void CreateTexture(const std::shared_ptr<IktContext>& Context, TktFPVRDecodeData& DecodeData,
                               std::shared_ptr<IktTexture>& Texture) = 0;
    virtual void ClearTextureList() = 0;
    virtual void UpdateDecodeData(const AVFrame* pFrame, const AVFrame* pFrameA,
                                  TktFPVRDecodeData& DecodeData) = 0;
    virtual const std::vector<uint8_t>& Extradata() = 0;
    virtual void SetExtradata(std::vector<uint8_t> Value) = 0;
};

class TktFFmpegFrameVideo : public IktFFmpegFrameVideo {
public:
    static std::shared_ptr<TktFFmpegFrameVideo> Create() { return std::make_shared<TktFFmpegFrameVideo>(); }
    TktFFmpegFrameVideo();
    ~TktFFmpegFrameVideo() override;
    TktFFmpegFrameVideo(const TktFFmpegFrameVideo&) = delete;
    TktFFmpegFrameVideo& operator=(const TktFFmpegFrameVideo&) = delete;

    // (q, 0) when the width is to be divided by q = num / den, (0, q) for the height, (0, 0)
    // without a ratio.
    static TPointF CalculateStretchDivisor(TAVRational SampleAspectRatio, int32_t Width, int32_t Height);

    void DeviceLost() override { ClearTextureList(); }
    void ResetFrameEvent() override { FFrameEvent->ResetEvent(); }
    void SetFrameEvent() override { FFrameEvent->SetEvent(); }
    bool WaitForFrameEvent(int64_t TimeOut) override;
    // A capture device's frame laid out as DecodeData.ColorSpace says. A frame smaller than its
    // declared layout gives a cleared texture; a compressed one that does not decode gives none
    // (Texture stays).
    void DecodeFeedBuffer(const uint8_t* Data, int32_t LineSize, int32_t Size,
                          const std::shared_ptr<IktContext>& Context, TktFPVRDecodeData& DecodeData,
                          std::shared_ptr<IktTexture>& Texture) override;
    bool DecodeVideo(int32_t CodecID, TktFPVRDecodeData& DecodeData, const uint8_t* Data,
                     int32_t Size) override;
    // Texture is nil when the pool gives none; the frame event is set either way.
    void CreateTexture(const std::shared_ptr<IktContext>& Context, TktFPVRDecodeData& DecodeData,
                       std::shared_ptr<IktTexture>& Texture) override;
    void ClearTextureList() override { FTextureList.Clear(); }
    void UpdateDecodeData(const AVFrame* pFrame, const AVFrame* pFrameA,
                          TktFPVRDecodeData& DecodeData) override;
    const std::vector<uint8_t>& Extradata() override { return FExtradata; }
    void SetExtradata(std::vector<uint8_t> Value) override { FExtradata = std::move(Value); }

    int32_t TextureCount() const { return FTextureList.Count(); }

private:
    std::unique_ptr<TktFFmpegStreamCodec> FCodecCtx;
    SwsContext* FSwsCtx = nullptr;
    TInterfaceList FTextureList;
    std::vector<uint8_t> FBuffer;
    std::shared_ptr<IktEventObj> FFrameEvent;
    std::vector<uint8_t> FExtradata;
};
