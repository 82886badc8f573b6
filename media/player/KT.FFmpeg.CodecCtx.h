#pragma once
// One FFmpeg decoder context: opened for a stream or a codec id with multi-threaded decoding and,
// where the machine has it, hardware decoding (VAAPI, then VDPAU; never for VP8 and VP9), falling
// back to software when the device or the decoder refuses. Hardware pictures are copied into
// system memory. The parameters of the last open are kept so that Reopen can switch hardware
// decoding on or off.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct AVCodecContext;
struct AVCodecParameters;
struct AVBufferRef;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct AVSubtitle;
struct AVCodec;

// Picture geometry for decoders opened without stream parameters; PixelFormat -1: not given.
struct TInitContextProps {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t PixelFormat = -1;

    static TInitContextProps Create(int32_t Width, int32_t Height, int32_t PixelFormat) {
        return {Width, Height, PixelFormat};
    }
    static TInitContextProps Empty() { return {0, 0, -1}; }
    bool IsEmpty() const noexcept { return PixelFormat == -1 && Width == 0 && Height == 0; }
    void CopyToContext(AVCodecContext* Ctx) const;
    bool EqualsContext(const AVCodecContext* Ctx) const;
};

// Whether the "disable_hwaccel" marker lies in the program's folder or the settings folder. The
// current folder is never looked at: a marker planted there must not change decoding. Empty
// folders are skipped.
bool HWAccelMarkerPresent(std::u16string_view ProgramFolder, std::u16string_view SettingsFolder);

class TktFFmpegStreamCodec {
public:
    ~TktFFmpegStreamCodec();
    TktFFmpegStreamCodec(const TktFFmpegStreamCodec&) = delete;
    TktFFmpegStreamCodec& operator=(const TktFFmpegStreamCodec&) = delete;

    // Nil when no decoder opens.
    static TktFFmpegStreamCodec* OpenStreamCodec(const AVStream* Stream);
    static TktFFmpegStreamCodec* OpenStreamCodec2(int32_t CodecID, TInitContextProps InitContext,
                                                  std::vector<uint8_t> Extradata);

    // The run's switch, set once at start-up from HWAccelMarkerPresent.
    static void SetHWAccelDisabled(bool Value) noexcept;
    static bool HWAccelDisabled() noexcept;

    bool Reopen(bool AllowHW);
    // A private option of the decoder (the DVD sub-picture decoder's "palette"), kept for every
    // later open; the decoder is opened again at once. False when it does not open.
    bool SetDecoderOption(const std::string& Name, const std::string& Value);
    void AllocFrames();
    void FreeFrames();
    // Answers the packet's size or a negative FFmpeg code; got_frame 1 when pOutFrame holds a
    // picture.
    int32_t DecodePacket(const AVPacket* Packet, int32_t& got_frame);
    // Only takes a picture still waiting in the decoder (no packet sent): 0 with got_frame 1, or a
    // negative FFmpeg code (AVERROR(EAGAIN) when the decoder wants a packet).
    int32_t ReceiveFrame(int32_t& got_frame);
    int32_t DecodeSubtitlePacket(const AVPacket* Packet, AVSubtitle* sub, int32_t& got_sub);
    int32_t GetCodecID() const noexcept;
    void CloseCodec();

    AVCodecContext* CodecCtx() const noexcept { return FCodecCtx; }
    int32_t HWFormat() const noexcept { return FhwFormat; }
    bool UsesHardware() const noexcept { return FhwCtx != nullptr; }

    AVFrame* Frame = nullptr;
    AVFrame* hwFrame = nullptr;
    AVFrame* pInFrame = nullptr;
    AVFrame* pOutFrame = nullptr;

private:
    TktFFmpegStreamCodec() = default;
    bool OpenCodec(int32_t CodecID, const AVCodecParameters* CodecPar, TInitContextProps InitContext,
                   std::vector<uint8_t> Extradata, bool AllowHW);
    bool PrepareContext(const AVCodec* Decoder);
    void InitHWDevice(const AVCodec* Decoder);
    // pOutFrame := the received picture, copied to system memory when it is a hardware one.
    void TakeReceived(int32_t& got_frame);
    static int GetHWFormat(AVCodecContext* Ctx, const int* Formats);

    AVCodecContext* FCodecCtx = nullptr;
    AVBufferRef* FhwCtx = nullptr;
    int32_t FhwFormat = -1;
    bool FOpenAllowHW = false;
    int32_t FOpenCodecID = 0;
    const AVCodecParameters* FOpenStreamCodec = nullptr;
    TInitContextProps FOpenInitContext;
    std::vector<uint8_t> FOpenExtradata;
    std::map<std::string, std::string> FDecoderOptions;
};
