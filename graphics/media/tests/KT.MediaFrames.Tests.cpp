/*
 * Checks frame-to-bitmap conversion and the media helpers against pictures small enough to work
 * out by hand. Packed and TYuvFrame build the pixel memory, and a TktFrameData only points into
 * it, so the buffer has to outlive the conversion call. The conversion tests then read single
 * pixels back through At, as 0xAARRGGBB values. The helper tests need no picture and cover time
 * arithmetic, file extensions and the allocate/free wrappers.
 */
#include "graphics/media/KT.MediaFrames.h"
#include "graphics/media/KT.MediaHelpers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <vector>

namespace {

TAlphaColor At(TktBitmap& B, int32_t X, int32_t Y) {
    return B.GetPixel(X, Y);
}

// A W x H picture of B, G, R(, A) pixels: colour (B 200, G 100, R 50) in the colour half and red
// Alpha in the alpha half, which lies at or after Split (in pixels across or rows down).
std::vector<uint8_t> Packed(int32_t W, int32_t H, int32_t Bpp, bool Across, int32_t Split, uint8_t Alpha) {
    std::vector<uint8_t> P(static_cast<size_t>(W) * H * Bpp);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            uint8_t* Px = &P[(static_cast<size_t>(Y) * W + X) * Bpp];
            const bool InAlpha = Across ? X >= Split : Y >= Split;
            // The alpha half carries its value in red alone, with blue and green at 0, so a
            // converter that took alpha from another colour byte would produce 0 and fail.
            Px[0] = InAlpha ? 0 : 200, Px[1] = InAlpha ? 0 : 100, Px[2] = InAlpha ? Alpha : 50;
            if (Bpp == 4)
                Px[3] = 255;
        }
    return P;
}

// The frame borrows the vector's memory. Resizing or destroying Pixels leaves Data[0] dangling.
TktFrameData FrameOf(std::vector<uint8_t>& Pixels, int32_t Pitch) {
    TktFrameData F;
    F.Data[0] = Pixels.data();
    F.LineSize[0] = Pitch;
    return F;
}

TEST(AlphaPackedFrames, SideBySideAndTopToBottomGivePremultipliedBGRA) {
    struct TCase {
        const char* Name;
        int32_t W, H, Bpp;
        TktVideoAlphaChannelMode Mode;
        int32_t OutW, OutH;
    };
    const std::vector<TCase> Cases{
        {"side by side, 4 bytes", 200, 100, 4, TktVideoAlphaChannelMode::acmSideBySide, 100, 100},
        {"side by side, 3 bytes", 200, 100, 3, TktVideoAlphaChannelMode::acmSideBySide, 100, 100},
        {"top to bottom, odd height", 100, 201, 4, TktVideoAlphaChannelMode::acmTopToBottom, 100, 100},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const bool Across = C.Mode == TktVideoAlphaChannelMode::acmSideBySide;
        // Integer division sets the split: for height 201 it is row 100, so colour fills rows 0 to
        // 99, alpha starts at row 100, and the result is expected to be 100 rows high.
        auto Pixels = Packed(C.W, C.H, C.Bpp, Across, Across ? C.W / 2 : C.H / 2, 128);
        TktBitmap B;
        AlphaPackedToBitmap(FrameOf(Pixels, C.W * C.Bpp), C.Bpp, B, C.W, C.H, C.Mode);
        ASSERT_EQ(B.Width(), C.OutW);
        ASSERT_EQ(B.Height(), C.OutH);
        // The shift gives 25, 50 and 100, that is 0x19, 0x32 and 0x64, below an alpha of 0x80.
        EXPECT_EQ(At(B, 0, 0), 0x80193264u); // 50, 100, 200 times 128 >> 8
        // The far corner catches a wrong pitch or half offset that the first pixel would hide.
        EXPECT_EQ(At(B, C.OutW - 1, C.OutH - 1), 0x80193264u);
    }
    // With alpha 0 the premultiplied colour must vanish too, so the whole pixel is 0 rather than
    // just its top byte.
    auto Clear = Packed(20, 10, 4, true, 10, 0);
    TktBitmap B;
    AlphaPackedToBitmap(FrameOf(Clear, 80), 4, B, 20, 10, TktVideoAlphaChannelMode::acmSideBySide);
    EXPECT_EQ(At(B, 3, 3), 0u);
}

// A YUV 4:2:0 picture of one colour, its alpha (in the lower half) white above grey.
struct TYuvFrame {
    // These vectors own the planes that Frame points into; a copy of this struct would still point
    // at the planes of the original.
    std::vector<uint8_t> Y, U, V;
    TktFrameData Frame;

    TYuvFrame(int32_t W, int32_t H)
        : Y(static_cast<size_t>(W) * H, 81), U(static_cast<size_t>(W / 2) * (H / 2), 90),
          V(static_cast<size_t>(W / 2) * (H / 2), 240) {
        // Studio-range red is about Y 81, U 90, V 240; the lower half's luma is the alpha source.
        for (int32_t Row = H / 2; Row < H; ++Row)
            std::fill_n(&Y[static_cast<size_t>(Row) * W], W, 235);
        // Chroma has half the rows of luma, so rows H/4 to H/2 colour the lower half of the
        // picture. For H = 32, chroma rows 8 to 15 belong to luma rows 16 to 31, and 128 is
        // neutral, which makes luma 235 white.
        for (int32_t Row = H / 4; Row < H / 2; ++Row) {
            std::fill_n(&U[static_cast<size_t>(Row) * (W / 2)], W / 2, 128);
            std::fill_n(&V[static_cast<size_t>(Row) * (W / 2)], W / 2, 128);
        }
        Frame.Data[0] = Y.data(), Frame.Data[1] = U.data(), Frame.Data[2] = V.data();
        Frame.LineSize[0] = W, Frame.LineSize[1] = W / 2, Frame.LineSize[2] = W / 2;
    }
};

TEST(VideoFrames, YuvFramesConvertToBGRAAndThroughATemporaryWhenAlphaPacked) {
    TYuvFrame Yuv(64, 32);
    TktBitmap B;
    FrameToBitmap(Yuv.Frame, AV_PIX_FMT_YUV420P, B, 64, 32, true);
    ASSERT_EQ(B.Width(), 64);
    // Row 5 lies in the red upper half. The limits below are loose because YUV conversion rounds
    // and need not give exactly 255, 0, 0.
    const TAlphaColor Red = At(B, 10, 5);
    EXPECT_EQ(Red >> 24, 255u);
    EXPECT_GT((Red >> 16) & 0xFF, 230u);
    EXPECT_LT((Red >> 8) & 0xFF, 30u);
    EXPECT_LT(Red & 0xFF, 30u);

    TktBitmap Packed;
    ConvertFrameToBitmap(Yuv.Frame, AV_PIX_FMT_YUV420P, Packed, 64, 32,
                         TktVideoAlphaChannelMode::acmTopToBottom, true, false);
    ASSERT_EQ(Packed.Height(), 16);
    // The colour comes from source row 5 and the alpha from row 21, which is 16 rows further down
    // in the white half.
    const TAlphaColor P = At(Packed, 10, 5);
    EXPECT_GT(P >> 24, 245u); // the white half's red byte
    // A premultiplied colour byte can't exceed its alpha.
    EXPECT_LE((P >> 16) & 0xFF, P >> 24);
}

TEST(VideoFrames, AFormatOrSizeTheScalerRefusesLeavesTheBitmap) {
    TYuvFrame Yuv(64, 32);
    // The odd 3 x 2 size serves as a marker: if one of the refused calls resized the bitmap, the
    // checks at the end would see it.
    TktBitmap B(3, 2);
    FrameToBitmap(Yuv.Frame, -7, B, 64, 32, false);
    // AV_PIX_FMT_NB is the number of formats, so this value lies past the last one, while -7 lies
    // before the first.
    FrameToBitmap(Yuv.Frame, AV_PIX_FMT_NB + 3, B, 64, 32, false);
    FrameToBitmap(Yuv.Frame, AV_PIX_FMT_YUV420P, B, 0, 32, false);
    FrameToBitmap(Yuv.Frame, AV_PIX_FMT_YUV420P, B, -64, 32, false);
    EXPECT_EQ(B.Width(), 3);
    EXPECT_EQ(B.Height(), 2);
}

TEST(VideoFrames, CopyPixelsToRecombinesABitmapsHalves) {
    auto Pixels = Packed(20, 10, 4, true, 10, 255);
    TktBitmap Source;
    // With acmAuto both halves stay in the bitmap at the full width of 20, which gives
    // CopyPixelsTo something still packed to work on.
    AlphaPackedToBitmap(FrameOf(Pixels, 80), 4, Source, 20, 10, TktVideoAlphaChannelMode::acmAuto);
    ASSERT_EQ(Source.Width(), 20);
    TktBitmap Dest;
    CopyPixelsTo(Source, Dest, TktVideoAlphaChannelMode::acmSideBySide);
    ASSERT_EQ(Dest.Width(), 10);
    // The right half's red byte, 255 premultiplied by 255 with the shift by 8.
    EXPECT_EQ(At(Dest, 2, 2) >> 24, 254u);
}

TEST(MediaHelpers, DurationsAndFrameSnapping) {
    // 61 seconds shows unpadded minutes; the next case, 3723 seconds, shows that minutes get two
    // digits once there is an hour.
    EXPECT_EQ(FormatDurationUs(61000000), u"1:01");
    EXPECT_EQ(FormatDurationUs(3723000000), u"1:02:03");
    EXPECT_EQ(FormatDurationUs(0), u"0:00");
    struct TCase {
        int64_t Time;
        TRoundingMode Mode;
        int64_t Expected;
    };
    // At 25 frames a second a frame lasts 40000 microseconds. 1030000 is frame 25.75, so it goes
    // down to 25 (1000000) or up to 26 (1040000); 1020000 is exactly 25.5 and goes to 26; 1059999
    // is just under 26.5 and truncates to 26.
    for (const TCase& C : std::vector<TCase>{{1000000, TRoundingMode::rmDown, 1000000},
                                             {1030000, TRoundingMode::rmDown, 1000000},
                                             {1030000, TRoundingMode::rmUp, 1040000},
                                             {1020000, TRoundingMode::rmNearest, 1040000},
                                             {1059999, TRoundingMode::rmTruncate, 1040000}})
        EXPECT_EQ(SnapTimeToFrame(C.Time, 25, C.Mode), C.Expected) << C.Time;
    // A missing stream gives NoTime from one function and 0 from the other, so callers that add
    // durations up can use the second.
    EXPECT_EQ(StreamDurationUS(nullptr), NoTime);
    EXPECT_EQ(StreamDurationUSOrZero(nullptr), 0);
    AVFormatContext* Context = avformat_alloc_context();
    AVStream* Stream = avformat_new_stream(Context, nullptr);
    Stream->time_base = {1, 90000};
    Stream->duration = AV_NOPTS_VALUE;
    EXPECT_EQ(StreamDurationUSOrZero(Stream), 0);
    // 135000 ticks of 1/90000 second are 1.5 seconds.
    Stream->duration = 90000 * 3 / 2;
    EXPECT_EQ(StreamDurationUS(Stream), 1500000);
    // The context owns the stream, so this frees both and Stream must not be used afterwards.
    avformat_free_context(Context);
}

TEST(MediaHelpers, ExtensionsCodecsAndWrappers) {
    EXPECT_TRUE(IsImageFileExt(u"PHOTO.JPG"));
    EXPECT_TRUE(HasExtensionIn(KTMediaExt::Video, u"clip.MQV"));
    // Only the last extension counts, and in the next check a name without a dot has none, even if
    // it spells one.
    EXPECT_FALSE(IsAudioFileExt(u"song.mp3.txt"));
    EXPECT_FALSE(IsMidiFileExt(u"midi"));
    EXPECT_TRUE(IsAnimatedImageFileExt(u"a.b.png"));
    EXPECT_TRUE(IsAnimatedImageCodec(AV_CODEC_ID_APNG));
    EXPECT_TRUE(IsWMVCodec(AV_CODEC_ID_WMV3));
    EXPECT_FALSE(IsNonH264Codec(AV_CODEC_ID_H264));
    AVPacket* Packet = PacketAlloc();
    AVPacket* Copy = PacketClone(Packet);
    PacketUnref(nullptr);
    PacketFree(Packet);
    PacketFree(Copy);
    // PacketFree also clears the caller's pointer.
    EXPECT_EQ(Packet, nullptr);
    AVFrame* Frame = nullptr;
    FrameAlloc(Frame);
    AVFrame* Kept = Frame;
    // A second FrameAlloc on a pointer already set must keep the existing frame; replacing it
    // would leak the first.
    FrameAlloc(Frame);
    EXPECT_EQ(Frame, Kept);
    FrameFree(Frame);
    EXPECT_EQ(Frame, nullptr);
    // Freeing a pointer that is already null has to be accepted.
    FrameFree(Frame);
}

} // namespace
