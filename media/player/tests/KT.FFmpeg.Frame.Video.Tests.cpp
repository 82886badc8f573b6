/*
 * Turns decoded frames and raw device buffers into textures and reads the pixels back from a fake
 * graphics context. UpdateDecodeData describes a decoder frame, and CreateTexture draws that
 * description; DecodeFeedBuffer does both for a device buffer and sets the frame event. The
 * description points into the source memory, so frames and buffers must live until the texture is
 * made. Input that is too short or cannot be decoded is covered beside the normal layouts.
 */
#include "media/player/KT.FFmpeg.Frame.Video.h"
#include "media/player/tests/MediaClips.h"

#include "graphics/context/tests/KT.FakeContext.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {
std::shared_ptr<TFakeContext> NewContext() {
    auto Context = TFakeContext::Create();
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(Context->InitContext(nullptr));
    return Context;
}

// The texture's pixels as the fake back end keeps them (BGRA rows, no padding).
const std::vector<uint8_t>& PixelsOf(const std::shared_ptr<IktTexture>& Texture) {
    // The reference belongs to the texture, so the texture must outlive its use. A texture of
    // another type makes the cast throw std::bad_cast.
    return dynamic_cast<TFakeTexture&>(*Texture).Pixels;
}

// A device frame of W x H four-byte pixels whose rows hold 10, 20, 30... in every byte.
std::vector<uint8_t> RowStripes(int W, int H) {
    std::vector<uint8_t> Data;
    // The first row holds 10 and the second 20, which tells top from bottom. The value fits a byte
    // for up to 25 rows.
    for (int Y = 0; Y < H; ++Y)
        Data.insert(Data.end(), static_cast<size_t>(W) * 4, static_cast<uint8_t>(10 * (Y + 1)));
    return Data;
}

TktFPVRDecodeData DeviceFrame(TktColorSpace Space, int W, int H, int PixelFormat) {
    TktFPVRDecodeData D;
    // Init comes first so that it cannot undo the fields set below.
    D.Init();
    D.ColorSpace = Space;
    D.Width = D.DisplayWidth = W;
    D.Height = D.DisplayHeight = H;
    D.PixelFormat = PixelFormat;
    return D;
}
} // namespace

TEST(TktFFmpegFrameVideo, TheSampleAspectRatioStretchesOneSide) {
    struct TCase {
        TAVRational SAR;
        int W, H;
        TPointF Stretch;
        int DisplayW, DisplayH;
    };
    // A ratio above 1 narrows the width: 720 / (64 / 45) = 506.25, cut to 506. One below 1 raises
    // the height: 100 / 0.5 = 200. A zero on either side of the ratio gives no stretch and leaves
    // the size alone, without dividing by zero.
    const TCase Cases[] = {
        {{64, 45}, 720, 576, {64.0f / 45.0f, 0}, 506, 576},
        {{1, 2}, 100, 100, {0, 0.5f}, 100, 200},
        {{0, 1}, 100, 100, {0, 0}, 100, 100},
        {{1, 0}, 100, 100, {0, 0}, 100, 100},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.SAR.num << "/" << C.SAR.den);
        EXPECT_EQ(TktFFmpegFrameVideo::CalculateStretchDivisor(C.SAR, C.W, C.H), C.Stretch);
        AVFrame* F = av_frame_alloc();
        F->width = C.W;
        F->height = C.H;
        F->format = AV_PIX_FMT_YUV420P;
        F->sample_aspect_ratio = {C.SAR.num, C.SAR.den};
        // With no pts the builder has to take the best-effort timestamp, 1234.
        F->pts = AV_NOPTS_VALUE;
        F->best_effort_timestamp = 1234;
        TktFPVRDecodeData D;
        TktFFmpegFrameVideo::Create()->UpdateDecodeData(F, nullptr, D);
        EXPECT_EQ(D.DisplayWidth, C.DisplayW);
        EXPECT_EQ(D.DisplayHeight, C.DisplayH);
        EXPECT_EQ(D.pts, 1234);
        av_frame_free(&F);
    }
}

TEST(TktFFmpegFrameVideo, ASeparateAlphaPictureBecomesTheFourthPlane) {
    AVFrame* F = av_frame_alloc();
    AVFrame* A = av_frame_alloc();
    for (AVFrame* X : {F, A}) {
        X->width = 16;
        X->height = 8;
        X->format = AV_PIX_FMT_YUV420P;
        // Alignment 0 lets FFmpeg choose the padding, so a row may be longer than the 16 pixels.
        // The fills below therefore use linesize, not the width.
        ASSERT_GE(av_frame_get_buffer(X, 0), 0);
    }
    TktFPVRDecodeData D;
    auto Builder = TktFFmpegFrameVideo::Create();
    Builder->UpdateDecodeData(F, A, D);
    EXPECT_EQ(D.PixelFormat, AV_PIX_FMT_YUVA420P);
    // The plane is borrowed, not copied, so the alpha frame has to stay alive until CreateTexture
    // is done.
    EXPECT_EQ(D.Pict.data[3], A->data[0]);
    EXPECT_EQ(D.Pict.linesize[3], A->linesize[0]);
    // The alpha plane arrives in the texture's fourth byte.
    std::fill_n(A->data[0], A->linesize[0] * 8, 77);
    // Only the brightness plane is filled. The colour planes stay unset, which is why the colours
    // of the texture are not checked.
    std::fill_n(F->data[0], F->linesize[0] * 8, 128);
    auto Context = NewContext();
    std::shared_ptr<IktTexture> Texture;
    Builder->CreateTexture(Context, D, Texture);
    ASSERT_NE(Texture, nullptr);
    // Pixels are stored as B, G, R, A, so byte 3 is the alpha of the first pixel.
    EXPECT_NEAR(PixelsOf(Texture)[3], 77, 1);
    av_frame_free(&F);
    av_frame_free(&A);
}

TEST(TktFFmpegFrameVideo, DeviceFramesAreWrittenBottomUpAsTheirLayoutAndTheFlipSay) {
    struct TCase {
        TktColorSpace Space;
        int PixelFormat;
        bool DesiredFlip;
        bool FirstRowOnTop;
    };
    const TCase Cases[] = {
        {TktColorSpace::vfBGRX, AV_PIX_FMT_BGR0, false, true},
        {TktColorSpace::vfBGRX, AV_PIX_FMT_BGR0, true, false},
        // These arrive bottom-up: an upright one is flipped only when the flip is off.
        {TktColorSpace::vfRGBX, AV_PIX_FMT_RGB0, false, false},
        {TktColorSpace::vfRGBX, AV_PIX_FMT_RGB0, true, true},
        {TktColorSpace::vfARGB, AV_PIX_FMT_ARGB, true, true},
    };
    auto Context = NewContext();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(C.Space) << " flip " << C.DesiredFlip);
        auto Builder = TktFFmpegFrameVideo::Create();
        const auto Data = RowStripes(4, 2);
        TktFPVRDecodeData D = DeviceFrame(C.Space, 4, 2, C.PixelFormat);
        D.DesiredFlip = C.DesiredFlip;
        D.Flip = C.DesiredFlip;
        std::shared_ptr<IktTexture> Texture;
        // A line size of 0 means rows without padding: 4 pixels of 4 bytes make 16 bytes a row and
        // 32 in all.
        Builder->DecodeFeedBuffer(Data.data(), 0, static_cast<int32_t>(Data.size()), Context, D, Texture);
        ASSERT_NE(Texture, nullptr);
        // A timeout of 0 does not wait, so the event must already be set when DecodeFeedBuffer
        // returns.
        EXPECT_TRUE(Builder->WaitForFrameEvent(0));
        const auto& P = PixelsOf(Texture);
        // The two rows hold 10 and 20, so 30 - Top is the value expected in the other row.
        const int Top = C.FirstRowOnTop ? 10 : 20;
        EXPECT_NEAR(P[1], Top, 1);              // green of the top-left pixel
        EXPECT_NEAR(P[4 * 4 + 1], 30 - Top, 1); // and of the bottom-left one
    }
}

TEST(TktFFmpegFrameVideo, PlanesOfADeviceFrameFollowItsLayout) {
    auto Builder = TktFFmpegFrameVideo::Create();
    // Room for a full brightness plane and two colour planes of a quarter each: 2,073,600 + 2 x
    // 518,400 = 3,110,400 bytes.
    std::vector<uint8_t> Data(1920 * 1080 * 3 / 2);
    TktFPVRDecodeData D = DeviceFrame(TktColorSpace::vfI420, 1920, 1080, AV_PIX_FMT_YUV420P);
    std::shared_ptr<IktTexture> Texture;
    // Without a context there is no texture, but the planes are laid out and the event is set.
    Builder->DecodeFeedBuffer(Data.data(), 0, static_cast<int32_t>(Data.size()), nullptr, D, Texture);
    EXPECT_EQ(Texture, nullptr);
    EXPECT_TRUE(Builder->WaitForFrameEvent(0));
    EXPECT_EQ(D.Pict.linesize[0], 1920);
    EXPECT_EQ(D.Pict.linesize[1], 960);
    EXPECT_EQ(D.Pict.linesize[2], 960);
    // The first colour plane starts after 2,073,600 bytes and the second 518,400 later, at
    // 2,592,000, which is 5/4 of the brightness plane.
    EXPECT_EQ(D.Pict.data[1], Data.data() + 1920 * 1080);
    EXPECT_EQ(D.Pict.data[2], Data.data() + 1920 * 1080 * 5 / 4);
    D = DeviceFrame(TktColorSpace::vfYV12, 1920, 1080, AV_PIX_FMT_YUV420P);
    Builder->DecodeFeedBuffer(Data.data(), 0, static_cast<int32_t>(Data.size()), nullptr, D, Texture);
    // YV12 stores its two colour planes in the opposite order to I420, so the plane lying first in
    // memory belongs in slot 2.
    EXPECT_EQ(D.Pict.data[2], Data.data() + 1920 * 1080);
    EXPECT_EQ(D.Pict.data[1], Data.data() + 1920 * 1080 * 5 / 4);
}

TEST(TktFFmpegFrameVideo, AFrameShorterThanItsLayoutGivesAClearedTextureAndNothingIsReadPastIt) {
    auto Context = NewContext();
    struct TCase {
        const char* Name;
        TktColorSpace Space;
        int W, H, PixelFormat;
        int32_t LineSize;
        int64_t Size;
    };
    // The first case has 31 of the 32 bytes needed. The second needs 64 x 8 = 512 for brightness
    // alone but has 192. In the last, 65536 x 4 x 16384 is exactly 2^32, which wraps to 0 in 32
    // bits and would make 64 bytes look like enough. Sizes must therefore be worked out in 64
    // bits.
    const TCase Cases[] = {
        {"one byte short", TktColorSpace::vfBGRX, 4, 2, AV_PIX_FMT_BGR0, 0, 4 * 4 * 2 - 1},
        {"line size past the buffer", TktColorSpace::vfI420, 16, 8, AV_PIX_FMT_YUV420P, 64, 16 * 8 * 3 / 2},
        {"largest line size", TktColorSpace::vfY800, 4, 2, AV_PIX_FMT_GRAY8, INT32_MAX, 8},
        {"size wraps 32 bits", TktColorSpace::vfBGRX, 65536, 16384, AV_PIX_FMT_BGR0, 0, 64},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The buffer is filled with 200, so any of its bytes reaching the texture would show up
        // against the expected zeros.
        std::vector<uint8_t> Data(static_cast<size_t>(C.Size), 200);
        TktFPVRDecodeData D = DeviceFrame(C.Space, C.W, C.H, C.PixelFormat);
        // A small display size keeps the picture small even for the row that claims 65536 x 16384.
        D.DisplayWidth = 4;
        D.DisplayHeight = 2;
        std::shared_ptr<IktTexture> Texture;
        auto Builder = TktFFmpegFrameVideo::Create();
        Builder->DecodeFeedBuffer(Data.data(), C.LineSize, static_cast<int32_t>(Data.size()), Context, D,
                                  Texture);
        EXPECT_EQ(D.Pict.data[0], nullptr);
        ASSERT_NE(Texture, nullptr);
        for (uint8_t B : PixelsOf(Texture))
            ASSERT_EQ(B, 0);
    }
}

TEST(TktFFmpegFrameVideo, AlphaRowsLongerThanThePictureStayInTheirRow) {
    auto Context = NewContext();
    auto Builder = TktFFmpegFrameVideo::Create();
    const auto Data = RowStripes(4, 2);
    TktFPVRDecodeData D = DeviceFrame(TktColorSpace::vfBGRX, 4, 2, AV_PIX_FMT_BGR0);
    std::vector<uint8_t> Alpha(8 * 2);
    for (size_t I = 0; I < Alpha.size(); ++I)
        Alpha[I] = static_cast<uint8_t>(I);
    D.AlphaData = Alpha.data();
    // AlphaSize is the length of one alpha row, here 8 bytes for a picture only 4 pixels wide.
    D.AlphaSize = 8;
    std::shared_ptr<IktTexture> Texture;
    Builder->DecodeFeedBuffer(Data.data(), 0, static_cast<int32_t>(Data.size()), Context, D, Texture);
    ASSERT_NE(Texture, nullptr);
    const auto& P = PixelsOf(Texture);
    // The second row must begin with Alpha[8]. If the rows were read without their padding, it
    // would begin with 4.
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 4; ++X)
            EXPECT_EQ(P[(Y * 4 + X) * 4 + 3], Y * 8 + X) << X << "," << Y;
}

TEST(TktFFmpegFrameVideo, CompressedDeviceFramesAreDecodedAndBrokenOnesGiveNoTexture) {
    const std::string Path = TMediaClips::Get("frame.mjpg");
    ASSERT_FALSE(Path.empty());
    std::ifstream In(Path, std::ios::binary);
    const std::vector<uint8_t> Jpeg{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    auto Context = NewContext();
    auto Builder = TktFFmpegFrameVideo::Create();
    // Size and pixel format are unknown before decoding, so the 64 x 48 below can only come from
    // the JPEG itself.
    TktFPVRDecodeData D = DeviceFrame(TktColorSpace::vfMJPG, 0, 0, -1);
    std::shared_ptr<IktTexture> Texture;
    Builder->DecodeFeedBuffer(Jpeg.data(), 0, static_cast<int32_t>(Jpeg.size()), Context, D, Texture);
    ASSERT_NE(Texture, nullptr);
    EXPECT_EQ(Texture->Width(), 64u);
    EXPECT_EQ(Texture->Height(), 48u);
    EXPECT_EQ(Builder->TextureCount(), 1);

    const std::vector<uint8_t> Garbage(100, 0x55);
    // A second reference to the good texture, to show that a broken frame leaves the caller's
    // pointer as it was.
    std::shared_ptr<IktTexture> Kept = Texture;
    Builder->DecodeFeedBuffer(Garbage.data(), 0, static_cast<int32_t>(Garbage.size()), Context, D, Texture);
    EXPECT_EQ(Texture, Kept);
    Builder->ClearTextureList();
    // Texture and Kept still hold the texture, so the count tells what the builder keeps and not
    // whether the texture is gone.
    EXPECT_EQ(Builder->TextureCount(), 0);
}
