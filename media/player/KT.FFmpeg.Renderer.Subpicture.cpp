/*
 * Turns subtitle packets into video-sized textures and swaps them on the player as its position
 * passes their start and end. A packet runs through ProcessPacket, DecodeSubpicture and
 * RenderSubpicture, which keeps the picture in FLastSubPicData and its texture in FLastRender;
 * UpdateTimingLow then publishes that texture once it is visible and steps its sub-frames. The
 * setters queue a message, or write the field directly while FSubpicValid is false.
 * ProcessCustomMessage applies queued changes and, for highlights, renders the kept picture again
 * without decoding. RenderLoop sleeps for as long as UpdateTimingLow reports no change.
 */
#include "media/player/KT.FFmpeg.Renderer.Subpicture.h"

#include "base/core/KT.Exceptions.h"
#include "graphics/bitmap/KT.BitmapResample.h"
#include "media/player/KT.FFmpeg.CodecCtx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {
constexpr uint32_t NoChange = TktSubpictureTexture::NoChange;

// Big-endian 16-bit read: bytes 0x01 0x2C give 300. It checks no bounds, so the caller must know
// that B[1] exists.
uint16_t Word(const uint8_t* B) {
    return static_cast<uint16_t>(B[0] << 8 | B[1]);
}

// The mask wraps the index into the 16 table entries, and the top byte is dropped so that callers
// can OR their own alpha in.
uint32_t Rgb(const TktDVD_PGC_ColorTableRGB& Table, uint32_t Index) {
    return Table.Colors[Index & 0x0F] & 0x00FFFFFFu;
}

// The setters send Booleans as int64_t 0 or 1; a value of another type or number raises instead of
// being read as true.
bool BoolValue(const TktFFmpegMessage& Msg) {
    const auto* V = std::get_if<int64_t>(&Msg.Value);
    if (!V || (*V != 0 && *V != 1))
        throw TraceRaise(EInvalidArgumentException(u"TktFFmpegPlayerSubpictureRenderer.ProcessCustomMessage",
                                                   u"Value", u"a Boolean was expected"));
    return *V != 0;
}

// The message owns its own copy, so the setter's argument may go away before the queue is read.
// The type is erased here, so the receiver must cast back to exactly T.
template <class T>
std::shared_ptr<void> Copy(const T& Value) {
    return std::make_shared<T>(Value);
}
} // namespace

// ---- data ----

bool TktSubpicData::SetSubFrame(size_t Index, const TktDVD_PGC_ColorTableRGB& ColorTable) {
    // A false return leaves the palette untouched, which lets AdvanceSubframe skip building a new
    // texture.
    if (!Valid || Index >= Subframes.size() || PaletteData.size() < 4)
        return false;
    const TktSubpicSubframe& F = Subframes[Index];
    if (!F.SetColorMap && !F.SetAlpha)
        return false;
    // Colour and alpha are replaced independently. Entry 0xFF102030 given only alpha 0x88 becomes
    // 0x88102030; given only colour 0x405060 it becomes 0xFF405060.
    for (int K = 0; K < 4; ++K) {
        uint32_t& E = PaletteData[K];
        if (F.SetColorMap && F.SetAlpha)
            E = static_cast<uint32_t>(F.Alpha[K]) << 24 | Rgb(ColorTable, F.ColorMap[K]);
        else if (F.SetAlpha)
            E = (E & 0x00FFFFFFu) | static_cast<uint32_t>(F.Alpha[K]) << 24;
        else
            E = (E & 0xFF000000u) | Rgb(ColorTable, F.ColorMap[K]);
    }
    return true;
}

// Scales the colours of the first four entries by their alpha and keeps the alpha itself. The
// shift by 8 divides by 256, not 255, so a full 0xFF at alpha 0xFF comes out as 0xFE. A second
// pass over the same entries would scale them again.
void TktSubpicData::PremultiplyPalette() {
    if (PaletteData.size() < 4)
        return;
    for (int K = 0; K < 4; ++K) {
        const uint32_t E = PaletteData[K];
        const uint32_t A = E >> 24;
        uint32_t Out = E & 0xFF000000u;
        for (int Shift : {16, 8, 0})
            Out |= (((E >> Shift) & 0xFF) * A >> 8) << Shift;
        PaletteData[K] = Out;
    }
}

bool TktSubpicData::GetPict(const uint8_t* Planes[4], int Strides[4]) const {
    const int64_t W = Area.Width(), H = Area.Height();
    // The scaler reads a whole 256-entry palette and every row of the area.
    if (W <= 0 || H <= 0 || PaletteData.size() < 256 || static_cast<int64_t>(PixelData.size()) < W * H)
        return false;
    // The planes borrow from this object's vectors, so it must stay alive and unchanged until the
    // scaler is done. The stride equals the width because the rows are packed without padding.
    Planes[0] = PixelData.data();
    Planes[1] = reinterpret_cast<const uint8_t*>(PaletteData.data());
    Planes[2] = Planes[3] = nullptr;
    Strides[0] = static_cast<int>(W);
    Strides[1] = Strides[2] = Strides[3] = 0;
    return true;
}

TktSubpicData TktSubpicData::GetButton(const TktDVD_VM_BtnHilightInfo& Button,
                                       const TktDVD_PGC_ColorTableRGB& ColorTable) const {
    // Starting from a full copy carries over the times, the forced flag, the video size and
    // palette entries 4 to 255; only the area, the pixels and the first four colours are replaced
    // below.
    TktSubpicData Result = *this;
    const TRect& B = Button.Area;
    // The row copy below reads at the button's offset within this picture, so a button reaching
    // past any edge would read wrong rows or leave the buffer.
    const bool Inside =
        B.Left >= Area.Left && B.Top >= Area.Top && B.Right <= Area.Right && B.Bottom <= Area.Bottom;
    if (!Valid || PixelData.empty() || PaletteData.size() < 4 || !Inside || B.Width() <= 0 ||
        B.Height() <= 0) {
        Result.Valid = false;
        return Result;
    }
    Result.Area = B;
    Result.PixelData.resize(static_cast<size_t>(B.Width()) * B.Height());
    const int32_t Stride = Area.Width();
    // Rows are read from this object's pixels, not from Result's, which have just been resized.
    // With the area at left 100, top 50 and 200 wide, a button at left 120, top 60 starts at index
    // 10 * 200 + 20 = 2020.
    for (int32_t Y = 0; Y < B.Height(); ++Y)
        std::memcpy(Result.PixelData.data() + static_cast<size_t>(Y) * B.Width(),
                    PixelData.data() + static_cast<size_t>(B.Top - Area.Top + Y) * Stride +
                        (B.Left - Area.Left),
                    static_cast<size_t>(B.Width()));
    const uint8_t* P = Button.Pallet;
    // Multiplying by 0x11 spreads a 4-bit contrast over the full alpha range: 0 stays 0, 8 becomes
    // 0x88 and 15 becomes 0xFF.
    const auto Entry = [&](uint32_t ColorIndex, uint32_t Contrast) {
        return (Contrast & 0x0F) * 0x11u << 24 | Rgb(ColorTable, ColorIndex);
    };
    // Bytes 0 and 1 hold colour indexes, bytes 2 and 3 contrasts, with entry 0 in the low nibble
    // of the later byte. For 0x32 0x10 0xFF 0xF0, entries 0 to 3 take colours 0 to 3, entry 0 is
    // transparent and the others are opaque.
    Result.PaletteData[0] = Entry(P[1] & 0x0F, P[3] & 0x0F);
    Result.PaletteData[1] = Entry(P[1] >> 4, P[3] >> 4);
    Result.PaletteData[2] = Entry(P[0] & 0x0F, P[2] & 0x0F);
    Result.PaletteData[3] = Entry(P[0] >> 4, P[2] >> 4);
    return Result;
}

TktSubpicData SubtitleToSubpicData(const AVSubtitle& Sub, TPoint VideoSize, TPointF VideoStretch) {
    TktSubpicData D;
    // Each early return hands back D with Valid still false, which callers must test before using
    // anything in it.
    if (Sub.num_rects == 0 || !Sub.rects || !Sub.rects[0])
        return D;
    const AVSubtitleRect& R = *Sub.rects[0];
    const int64_t N = static_cast<int64_t>(R.w) * R.h;
    // The size is computed in 64 bits so that it cannot overflow, and a line size below the width
    // is refused because the row copy reads R.w bytes from each line.
    if (N <= 0 || R.w <= 0 || R.h <= 0 || !R.data[0] || R.linesize[0] < R.w)
        return D;
    D.PixelData.resize(static_cast<size_t>(N));
    for (int Y = 0; Y < R.h; ++Y)
        std::memcpy(D.PixelData.data() + static_cast<size_t>(Y) * R.w,
                    R.data[0] + static_cast<size_t>(Y) * R.linesize[0], static_cast<size_t>(R.w));
    if (R.nb_colors <= 0 || !R.data[1])
        return D;
    // The scaler reads 256 entries however few the subtitle brings, so the rest are filled with
    // transparent zero.
    D.PaletteData.assign(256, 0);
    std::memcpy(D.PaletteData.data(), R.data[1], static_cast<size_t>(std::min(R.nb_colors, 256)) * 4);
    // The packet time is in microseconds and the display times are in milliseconds after it: a pts
    // of 5,000,000 with a start of 200 gives 5,200,000. An end of 0 stays 0, meaning no end.
    D.PacketTime = Sub.pts == AV_NOPTS_VALUE ? 0 : Sub.pts;
    D.StartTime = D.PacketTime + static_cast<int64_t>(Sub.start_display_time) * 1000;
    D.EndTime =
        Sub.end_display_time != 0 ? D.PacketTime + static_cast<int64_t>(Sub.end_display_time) * 1000 : 0;
    D.Forced = R.flags != 0;
    D.Area = {R.x, R.y, R.x + R.w, R.y + R.h};
    D.VideoSize = VideoSize;
    D.VideoStretch = VideoStretch;
    D.Valid = true;
    return D;
}

// Follows the chain of control sequences, each made of a 2-byte delay, a 2-byte offset of the next
// sequence, and commands. Only sequences that set colours or contrast become sub-frames.
std::vector<TktSubpicSubframe> DecodePacketSubframes(const uint8_t* B, int32_t Size) {
    std::vector<TktSubpicSubframe> Frames;
    if (!B || Size <= 9)
        return {};
    const int32_t D = Word(B + 2);
    if (Size - 4 < D)
        return {};
    int32_t Off = D;
    // The bound guarantees that the four header bytes read below lie inside the packet.
    while (Off > 0 && Off < Size - 4) {
        // Delays count units of 1024 ticks of the 90 kHz clock, so a delay of 100 is 102400 / 90 =
        // 1137 ms.
        const int64_t T = static_cast<int64_t>(Word(B + Off)) * 1024 / 90;
        const int32_t Next = Word(B + Off + 2);
        TktSubpicSubframe F;
        int32_t P = Off + 4;
        bool End = false;
        while (P < Next && P < Size && !End) {
            const uint8_t C = B[P++];
            switch (C) {
            case 0x03:
            case 0x04: {
                if (P + 2 > Size)
                    return {}; // a truncated command: no sub-frames at all
                const uint8_t U = B[P];
                const uint8_t V = B[P + 1];
                // Entry 0 sits in the low nibble of the second byte: bytes 0x32 0x10 give 0, 1, 2,
                // 3. GetButton reads its nibbles in the same order.
                const uint8_t Nibbles[4] = {static_cast<uint8_t>(V & 0x0F), static_cast<uint8_t>(V >> 4),
                                            static_cast<uint8_t>(U & 0x0F), static_cast<uint8_t>(U >> 4)};
                for (int K = 0; K < 4; ++K) {
                    if (C == 0x03)
                        F.ColorMap[K] = Nibbles[K];
                    else
                        F.Alpha[K] = static_cast<uint8_t>(Nibbles[K] * 17);
                }
                (C == 0x03 ? F.SetColorMap : F.SetAlpha) = true;
                P += 2;
                break;
            }
            // These commands and the next two are not used here, but their arguments must be
            // stepped over or they would be read as commands. A skip past the end of the packet
            // just ends the inner loop.
            case 0x05:
            case 0x85:
                P += 6;
                break;
            case 0x06:
                P += 4;
                break;
            case 0x86:
                P += 8;
                break;
            case 0xFF:
                End = true;
                break;
            default:
                break;
            }
        }
        if (F.SetColorMap || F.SetAlpha) {
            F.StartTime = T;
            Frames.push_back(F);
        }
        // Only a link that goes forward is followed. A sequence pointing at itself or backwards
        // ends the walk, so it cannot run for ever.
        Off = Off >= Next ? 0 : Next;
    }
    // With an empty list DecodeSubpicture never calls SetSubFrame, and the palette from the
    // decoder stands.
    if (Frames.size() < 2)
        return {};
    // The sort is stable so that sub-frames with equal times keep their packet order;
    // AdvanceSubframe takes the last one due, hence the later of the two.
    std::stable_sort(
        Frames.begin(), Frames.end(),
        [](const TktSubpicSubframe& A, const TktSubpicSubframe& B) { return A.StartTime < B.StartTime; });
    return Frames;
}

// ---- texture ----

std::shared_ptr<TktSubpictureTexture>
TktSubpictureTexture::CreateSubpictureTexture(std::shared_ptr<IktTexture> Texture, int64_t StartFrameTime,
                                              int64_t EndFrameTime, const TktSubpicData& Data,
                                              int32_t SubframeIndex) {
    auto T = std::make_shared<TktSubpictureTexture>();
    T->FTexture = std::move(Texture);
    T->FStartFrameTime = StartFrameTime;
    T->FEndFrameTime = EndFrameTime;
    // The texture holds its own copy, so AdvanceSubframe can rewrite its palette without altering
    // the renderer's FLastSubPicData.
    T->FSubpicData = Data;
    T->FActiveSubframe = SubframeIndex;
    return T;
}

bool TktSubpictureTexture::GetVisibility(int64_t FrameTime, uint32_t& MSToChange) const {
    // All three times are cut to whole milliseconds before comparing, to match the unit of the
    // waits. With a start of 5,000,000 and a position of 4,999,400, this compares 5000 with 4999:
    // hidden, 1 ms to go.
    const int64_t S = FStartFrameTime / 1000;
    const int64_t E = FEndFrameTime / 1000;
    const int64_t N = FrameTime / 1000;
    // The end is exclusive, and once it is reached nothing more will change for this picture.
    if (E != 0 && N >= E) {
        MSToChange = NoChange;
        return false;
    }
    if (N < S) {
        MSToChange = static_cast<uint32_t>(std::min<int64_t>(S - N, NoChange - 1));
        return false;
    }
    // Capping at NoChange - 1 keeps a very long real wait distinct from the marker for no change.
    MSToChange = E == 0 ? NoChange : static_cast<uint32_t>(std::clamp<int64_t>(E - N, 1, NoChange - 1));
    return true;
}

// ---- renderer ----

TktFFmpegPlayerSubpictureRenderer::TktFFmpegPlayerSubpictureRenderer() {
    FThread = TktThread::New<TktThreadLoopProc>(true);
    FThread->SetName(u"FFmpegPlayer.Subpicture");
    // The callback captures this, so the thread must not outlive the renderer.
    FThread->SetOnLoop([this] { RenderLoop(); });
}

TktFFmpegPlayerSubpictureRenderer::~TktFFmpegPlayerSubpictureRenderer() {
    // Must come before FThread is released, because PauseLoop uses the thread. Here virtual calls
    // still reach this class's overrides, which they would not from a base class destructor.
    Destroy();
    FThread.reset();
}

IktFFmpegSubpicRendererHost* TktFFmpegPlayerSubpictureRenderer::SubpicHost() const {
    // The host interface inherits its base virtually, which rules out a static_cast. The result is
    // null when the player does not offer this interface, so callers check it.
    return dynamic_cast<IktFFmpegSubpicRendererHost*>(Player());
}

void TktFFmpegPlayerSubpictureRenderer::DoDeInitBasicInfo() {
    FSubpicValid.store(false);
}

bool TktFFmpegPlayerSubpictureRenderer::DoInitRenderer() {
    FNeedsRender = false;
    // From the moment this turns true, the setters queue their changes instead of writing the
    // fields.
    FSubpicValid.store(CodecCtx() && Stream() && Stream()->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE);
    FLastSubPicData = TktSubpicData();
    if (FSubpicValid.load()) {
        // FLastSubPicData was just emptied, so this renders nothing. The colour table, though, has
        // so far reached only its field, and ApplyColorTable passes it on to the decoder.
        ApplyForcedOnly(FCurrentForcedOnly);
        if (FColorTableValid)
            ApplyColorTable(FCurrentColorTable);
    }
    return FSubpicValid.load();
}

void TktFFmpegPlayerSubpictureRenderer::DoDeInitRenderer() {
    // The colour table, highlight and forced-only settings are left alone, so they still hold when
    // the renderer is set up again.
    ClearTextures();
    FLastSubPicData = TktSubpicData();
    FSubpicValid.store(false);
    FLastRender.reset();
}

void TktFFmpegPlayerSubpictureRenderer::StartLoop() {
    if (!CodecCtx())
        return;
    // Clear the abort flag before waking the thread, or RenderLoop would find it set and leave at
    // once.
    FThread->SetAbortThread(false);
    FThread->UnPauseThread();
}

void TktFFmpegPlayerSubpictureRenderer::PauseLoop() {
    if (!CodecCtx())
        return;
    // The flag goes first so that RenderLoop can see it and leave; the wait for the pause is
    // bounded rather than endless.
    FThread->SetAbortThread(true);
    FThread->WaitForPause(1000);
}

std::shared_ptr<IktEventObj> TktFFmpegPlayerSubpictureRenderer::GetAbortEvent() {
    return FThread ? FThread->AbortEvent() : nullptr;
}

// ---- state setters ----

void TktFFmpegPlayerSubpictureRenderer::SetColorTable(const TktDVD_PGC_ColorTableRGB& ColorTable) {
    if (FSubpicValid.load())
        Enqueue({KTSubpicMsg::ColorTable, Copy(ColorTable)});
    else {
        FCurrentColorTable = ColorTable;
        FColorTableValid = true;
    }
}

void TktFFmpegPlayerSubpictureRenderer::SetHilightState(const TktDVD_VM_HilightState& HilightState) {
    if (FSubpicValid.load())
        Enqueue({KTSubpicMsg::HilightState, Copy(HilightState)});
    else
        FCurrentHilightState = HilightState;
}

void TktFFmpegPlayerSubpictureRenderer::SetForcedOnly(bool Value) {
    if (FSubpicValid.load())
        Enqueue({KTSubpicMsg::ForcedOnly, int64_t{Value}});
    else
        FCurrentForcedOnly = Value;
}

void TktFFmpegPlayerSubpictureRenderer::SetHilightActive(bool Value) {
    if (FSubpicValid.load())
        Enqueue({KTSubpicMsg::HilightActive, int64_t{Value}});
    else
        FCurrentHilightActive = Value;
}

void TktFFmpegPlayerSubpictureRenderer::ClearSubpicture() {
    if (FSubpicValid.load())
        Enqueue({KTSubpicMsg::Clear, int64_t{0}});
    else
        DoClearSubpicture();
}

void TktFFmpegPlayerSubpictureRenderer::UpdateTiming() {
    // RenderLoop chose its current wait from the position it saw then, so it has to work the
    // timing out anew. Without a set-up renderer there is nothing to time.
    if (FSubpicValid.load())
        Enqueue({KTSubpicMsg::UpdateTiming, int64_t{0}});
}

void TktFFmpegPlayerSubpictureRenderer::ProcessCustomMessage(const TktFFmpegMessage& Msg) {
    // Null when the message carries another type; the two cases that need an object then do
    // nothing. The casts below rely on each MsgID being paired with the type its setter copied.
    const auto* Obj = std::get_if<std::shared_ptr<void>>(&Msg.Value);
    switch (Msg.MsgID) {
    case KTSubpicMsg::ColorTable:
        if (Obj && *Obj)
            ApplyColorTable(*static_cast<const TktDVD_PGC_ColorTableRGB*>(Obj->get()));
        break;
    case KTSubpicMsg::HilightState:
        if (Obj && *Obj)
            ApplyHilightState(*static_cast<const TktDVD_VM_HilightState*>(Obj->get()));
        break;
    case KTSubpicMsg::ForcedOnly:
        ApplyForcedOnly(BoolValue(Msg));
        break;
    case KTSubpicMsg::Clear:
        DoClearSubpicture();
        break;
    case KTSubpicMsg::UpdateTiming:
        UpdateTimingLow();
        break;
    case KTSubpicMsg::HilightActive:
        ApplyHilightActive(BoolValue(Msg));
        break;
    default:
        break;
    }
}

bool TktFFmpegPlayerSubpictureRenderer::IsDVDSubtitle() const {
    return StreamType() == AV_CODEC_ID_DVD_SUBTITLE;
}

void TktFFmpegPlayerSubpictureRenderer::ApplyColorTable(const TktDVD_PGC_ColorTableRGB& Table) {
    // The sub-picture on show is not rendered again; the new table takes effect with later
    // packets, sub-frame changes and button highlights.
    FColorTableValid = true;
    FCurrentColorTable = Table;
    if (IsDVDSubtitle() && CodecCtx()) {
        // The decoder maps the four colour indexes of later sub-pictures through its "palette".
        std::string Palette;
        // Builds 16 six-digit hex colours separated by commas, such as "000000,ff0000". Masking to
        // 24 bits keeps each within the 8-character buffer.
        for (int I = 0; I < 16; ++I) {
            char Hex[8];
            std::snprintf(Hex, sizeof Hex, "%06x", static_cast<unsigned>(Table.Colors[I] & 0xFFFFFFu));
            Palette += (I ? "," : "") + std::string(Hex);
        }
        CodecCtx()->SetDecoderOption("palette", Palette);
    }
}

void TktFFmpegPlayerSubpictureRenderer::ApplyForcedOnly(bool Value) {
    FCurrentForcedOnly = Value;
    // For other codecs the flag is only stored here, and MakeSubpictureTexture tests it when the
    // next picture arrives.
    if (IsDVDSubtitle())
        RenderSubpicture(nullptr);
}

void TktFFmpegPlayerSubpictureRenderer::ApplyHilightState(const TktDVD_VM_HilightState& State) {
    // Store the state before rendering, since MakeSubpictureTexture reads it from the field.
    FCurrentHilightState = State;
    RenderSubpicture(nullptr);
}

void TktFFmpegPlayerSubpictureRenderer::ApplyHilightActive(bool Value) {
    FCurrentHilightActive = Value;
    RenderSubpicture(nullptr);
}

void TktFFmpegPlayerSubpictureRenderer::DoClearSubpicture() {
    ClearTextures();
    // Emptying the kept picture stops a later highlight change from bringing it back. The colour
    // table and the forced-only flag survive a clear.
    FLastSubPicData = TktSubpicData();
    FCurrentHilightState = TktDVD_VM_HilightState();
    FCurrentHilightActive = false;
}

void TktFFmpegPlayerSubpictureRenderer::ClearTextures() {
    FLastRender.reset();
    if (IktFFmpegSubpicRendererHost* Host = SubpicHost())
        Host->SetSubpicTexture(nullptr);
}

// ---- decoding and making textures ----

bool TktFFmpegPlayerSubpictureRenderer::ProcessPacket(AVPacket* Packet, int32_t& Result, bool,
                                                      bool InSeekTarget, bool) {
    if (InSeekTarget)
        ClearSeekTarget(); // no sub-picture waits for a seek target
    TktSubpicData Data;
    const bool Got = DecodeSubpicture(Packet, Result, Data);
    // Got means that the decoder delivered a subtitle, not that it holds a bitmap. One without a
    // usable rectangle is not valid, and RenderSubpicture returns without touching what is on
    // show.
    if (Got)
        RenderSubpicture(&Data);
    return Got;
}

bool TktFFmpegPlayerSubpictureRenderer::DecodeSubpicture(AVPacket* Packet, int32_t& Result,
                                                         TktSubpicData& Data) {
    if (!CodecCtx())
        return false;
    AVSubtitle Sub{};
    int32_t Got = 0;
    Result = CodecCtx()->DecodeSubtitlePacket(Packet, &Sub, Got);
    if (Result < 0 || !Got)
        return false;
    IktFFmpegSubpicRendererHost* Host = SubpicHost();
    const TPoint VideoSize = Host ? TPoint{Host->VideoWidth(), Host->VideoHeight()} : TPoint{};
    const TPointF Stretch = Host ? Host->VideoStretch() : TPointF{};
    Data = SubtitleToSubpicData(Sub, VideoSize, Stretch);
    if (Data.Valid && Packet->pts != AV_NOPTS_VALUE) {
        // Times count from the media's first frame, as every renderer's do.
        const int64_t Shift = StreamTimeToPosition(Packet->pts) - Data.PacketTime;
        Data.PacketTime += Shift;
        Data.StartTime += Shift;
        // Zero means no end, and shifting it would turn it into a real end time.
        if (Data.EndTime != 0)
            Data.EndTime += Shift;
    }
    if (Data.Valid) {
        Data.Subframes = DecodePacketSubframes(Packet->data, Packet->size);
        if (!Data.Subframes.empty())
            Data.SetSubFrame(0, FCurrentColorTable);
        // Comes after SetSubFrame, which writes colours not yet scaled by alpha.
        if (Host && Host->PreMultiplied())
            Data.PremultiplyPalette();
    }
    // Data already holds copies of the pixels and the palette, so the decoder's buffers can go.
    avsubtitle_free(&Sub);
    return true;
}

std::shared_ptr<TktSubpictureTexture>
TktFFmpegPlayerSubpictureRenderer::MakeSubpictureTexture(const TktSubpicData& Data, int32_t SubframeIndex) {
    IktFFmpegSubpicRendererHost* Host = SubpicHost();
    TktSubpicData Use = Data;
    // A valid highlight shows only the button's cut-out in place of the whole picture. GetButton
    // fills the four entries afresh from the colour table, so they need premultiplying even though
    // Data has been through it already.
    if (FCurrentHilightState.Valid) {
        Use = Data.GetButton(FCurrentHilightActive ? FCurrentHilightState.Activated
                                                   : FCurrentHilightState.Selected,
                             FCurrentColorTable);
        if (Use.Valid && Host && Host->PreMultiplied())
            Use.PremultiplyPalette();
    }
    // The caller gets null for a button outside the picture, and for a picture that is not forced
    // while only forced ones are wanted.
    if (!Use.Valid || (FCurrentForcedOnly && !Use.Forced))
        return nullptr;
    return TktSubpictureTexture::CreateSubpictureTexture(
        CreateTextureFromSubpic(Use), std::max<int64_t>(Use.StartTime, 0), std::max<int64_t>(Use.EndTime, 0),
        Use, SubframeIndex);
}

std::shared_ptr<IktTexture>
TktFFmpegPlayerSubpictureRenderer::CreateTextureFromSubpic(const TktSubpicData& Data) {
    IktFFmpegSubpicRendererHost* Host = SubpicHost();
    const std::shared_ptr<IktContext> Context = Host ? Host->Context() : nullptr;
    if (!Context || Data.VideoSize.X <= 0 || Data.VideoSize.Y <= 0 || Data.Area.Width() <= 0 ||
        Data.Area.Height() <= 0 || Data.PaletteData.size() < 256 ||
        Data.PixelData.size() < static_cast<size_t>(Data.Area.Width()) * Data.Area.Height())
        return nullptr;
    TRect R = Data.Area;
    // Brings the area from the subtitle's coordinates to video pixels: with a horizontal stretch
    // of 1.5, edges 150 and 450 become 100 and 300. A stretch of zero or less leaves that axis as
    // it is.
    if (Data.VideoStretch.X > 0) {
        R.Left = static_cast<int32_t>(std::nearbyint(R.Left / Data.VideoStretch.X));
        R.Right = static_cast<int32_t>(std::nearbyint(R.Right / Data.VideoStretch.X));
    }
    if (Data.VideoStretch.Y > 0) {
        R.Top = static_cast<int32_t>(std::nearbyint(R.Top / Data.VideoStretch.Y));
        R.Bottom = static_cast<int32_t>(std::nearbyint(R.Bottom / Data.VideoStretch.Y));
    }
    // Clips the target to the video frame. An area wholly outside ends up with no width or height,
    // and the scaling below is skipped.
    R.Left = std::max(R.Left, 0);
    R.Top = std::max(R.Top, 0);
    R.Right = std::min(R.Right, Data.VideoSize.X);
    R.Bottom = std::min(R.Bottom, Data.VideoSize.Y);
    uint32_t W = static_cast<uint32_t>(Data.VideoSize.X);
    uint32_t H = static_cast<uint32_t>(Data.VideoSize.Y);
    auto Texture = Context->CreateTexture(W, H, TPixelFormat::BGRA,
                                          {TktResourceType::rtTexture, TktResourceType::rtLockable}, nullptr);
    if (!Texture)
        return nullptr;
    auto Lock = Texture->LockRect(nullptr, {TktTextureLockFlag::tlfDiscard});
    if (!Lock)
        return Texture;
    // The picture fills only R, so everything around it has to be transparent zero. The pitch may
    // be negative: the row step keeps its sign, while the length uses its absolute value.
    for (uint32_t Y = 0; Y < Texture->Height(); ++Y)
        std::memset(Lock->Data() + static_cast<ptrdiff_t>(Lock->Pitch()) * Y, 0,
                    static_cast<size_t>(std::abs(Lock->Pitch())));
    if (R.Width() > 0 && R.Height() > 0) {
        SwsContext* Sws =
            sws_getContext(Data.Area.Width(), Data.Area.Height(), AV_PIX_FMT_PAL8, R.Width(), R.Height(),
                           static_cast<AVPixelFormat>(AVPixelFormatOfTexture(Texture->PixelFormat())),
                           SWS_BICUBIC, nullptr, nullptr, nullptr);
        const uint8_t* Src[4];
        int SrcStride[4];
        // If the scaler context or the planes are not to be had, the texture simply stays
        // transparent; sws_freeContext accepts null.
        if (Sws && Data.GetPict(Src, SrcStride)) {
            const int Bpp = PixelFormatBytes(Texture->PixelFormat());
            // Points at R's top left corner: with a pitch of 2880, top 400, left 100 and 4 bytes
            // per pixel, the offset is 1,152,000 + 400.
            uint8_t* Dst[4] = {Lock->Data() + static_cast<ptrdiff_t>(Lock->Pitch()) * R.Top + R.Left * Bpp,
                               nullptr, nullptr, nullptr};
            const int DstStride[4] = {Lock->Pitch(), 0, 0, 0};
            sws_scale(Sws, Src, SrcStride, 0, Data.Area.Height(), Dst, DstStride);
        }
        sws_freeContext(Sws);
    }
    return Texture;
}

void TktFFmpegPlayerSubpictureRenderer::RenderSubpicture(const TktSubpicData* Data) {
    // Null asks for the kept picture to be made again under the current highlight and forced-only
    // settings.
    const TktSubpicData& D = Data ? *Data : FLastSubPicData;
    if (!D.Valid)
        return;
    auto Tex = MakeSubpictureTexture(D, 0);
    IktFFmpegSubpicRendererHost* Host = SubpicHost();
    if (Tex && Host) {
        // A sub-picture decoded ahead does not replace the one still waiting to be shown.
        while (FLastRender && Host->SubpicTexture() != FLastRender && Tex->StartTime() > 0 &&
               FLastRender->StartTime() < Tex->StartTime()) {
            const uint32_t T = UpdateTimingLow();
            if (T == 0 || T == NoChange || !Host->ClockRunning() ||
                WaitForEvent(true, static_cast<int32_t>(std::min<uint32_t>(T, INT32_MAX))) != WaitTimeout)
                break;
        }
    }
    FLastRender = Tex;
    // Kept even when no texture came out, so that a later highlight or forced-only change can
    // still show this picture.
    if (Data)
        FLastSubPicData = *Data;
    UpdateTimingLow();
}

bool TktFFmpegPlayerSubpictureRenderer::AdvanceSubframe(TktSubpictureTexture& Texture, int64_t Now,
                                                        uint32_t& MSToNext) {
    MSToNext = NoChange;
    TktSubpicData& Data = Texture.Data();
    const size_t M = Data.Subframes.size();
    if (M < 2)
        return false;
    const int64_t S = Texture.StartTime() / 1000;
    const int64_t N = Now / 1000;
    // Relies on the list being sorted: the last entry already due wins, or entry 0 if none is.
    // With a start of 10000 ms, entries at 0, 500 and 1200 and a position of 10700 ms, entry 1 is
    // active and the next is 500 ms away.
    size_t I = 0;
    for (size_t K = 0; K < M; ++K)
        if (S + Data.Subframes[K].StartTime <= N)
            I = K;
    if (I + 1 < M)
        MSToNext = static_cast<uint32_t>(
            std::clamp<int64_t>(S + Data.Subframes[I + 1].StartTime - N, 0, NoChange - 1));
    // MSToNext is set by now, so the caller learns the next change even when nothing is redrawn.
    // Comparing indexes avoids building a texture on every timing call.
    if (static_cast<int32_t>(I) == Texture.GetActiveSubframe() || !Data.SetSubFrame(I, FCurrentColorTable))
        return false;
    IktFFmpegSubpicRendererHost* Host = SubpicHost();
    if (Host && Host->PreMultiplied())
        Data.PremultiplyPalette();
    // The published object stays the same and only its inner texture changes, so UpdateTimingLow
    // has to report the new frame itself.
    Texture.SetTexture(CreateTextureFromSubpic(Data));
    Texture.SetActiveSubframe(static_cast<int32_t>(I));
    return true;
}

uint32_t TktFFmpegPlayerSubpictureRenderer::UpdateTimingLow() {
    IktFFmpegSubpicRendererHost* Host = SubpicHost();
    if (!Host)
        return NoChange;
    const int64_t Now = Host->CurrentPosition();
    // Cur is null when nothing is published or when the published texture is of another class.
    auto Cur = std::dynamic_pointer_cast<TktSubpictureTexture>(Host->SubpicTexture());
    uint32_t Result = NoChange;
    bool Remove = false;
    bool SubframeChanged = false;
    if (Cur) {
        uint32_t T = NoChange;
        if (!Cur->GetVisibility(Now, T))
            Remove = true;
        else {
            Result = T;
            if (Cur->GetHasSubframes()) {
                uint32_t Next = NoChange;
                SubframeChanged = AdvanceSubframe(*Cur, Now, Next);
                Result = std::min(Result, Next);
            }
        }
    }
    bool Publish = false;
    if (FLastRender) {
        uint32_t T = NoChange;
        // Only a picture that is visible and not yet out is published. The wait is the nearest
        // change of both: if the current one ends in 3000 ms and the waiting one starts in 1200
        // ms, the result is 1200.
        Publish = FLastRender->GetVisibility(Now, T) && FLastRender != Cur;
        Result = std::min(Result, T);
    }
    // Publishing goes before removing, so a picture that takes over from an expired one leaves no
    // empty moment between them.
    if (Publish)
        Host->SetSubpicTexture(FLastRender);
    else if (Remove)
        Host->SetSubpicTexture(nullptr);
    if (Publish || Remove || SubframeChanged)
        Host->FrameUpdated();
    return Result;
}

void TktFFmpegPlayerSubpictureRenderer::RenderLoop() {
    if (!Valid() || !Player() || !SafeEvent())
        return;
    try {
        while (!FThread->AbortThread()) {
            // Signalled while the loop sits waiting and reset before messages are processed, so
            // that others can tell when the thread is not working on its queue.
            SafeEvent()->SetEvent();
            const uint32_t T = UpdateTimingLow();
            // -1 waits without a time limit; the cap keeps a huge wait from turning negative in
            // the signed conversion.
            const int32_t Wait = T == NoChange ? -1 : static_cast<int32_t>(std::min<uint32_t>(T, INT32_MAX));
            const uint32_t R = WaitForEvent(false, Wait);
            if (R == 0)
                break;
            // A timeout means that the change computed above is due now.
            if (R == WaitTimeout)
                UpdateTimingLow();
            SafeEvent()->ResetEvent();
            ProcessMessages(true);
            if (IsQueueEmpty()) {
                SetReady(false);
                ClearSeekTarget();
                // A message may have arrived between the first test and SetReady(false); testing
                // again restores the ready state it would otherwise lose.
                if (!IsQueueEmpty())
                    SetReady(true);
            }
        }
    } catch (...) {
        // Signalled on the way out by an exception as well, so that nobody is left waiting for a
        // loop that has ended.
        SafeEvent()->SetEvent();
        throw;
    }
    SafeEvent()->SetEvent();
}
