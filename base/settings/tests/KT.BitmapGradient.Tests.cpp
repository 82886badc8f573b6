#include "base/settings/KT.BitmapGradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr TAlphaColor Black = 0xFF000000, White = 0xFFFFFFFF, Sentinel = 0xFF123456;

TAlphaColor Gray(uint32_t Level) {
    return 0xFF000000u | (Level << 16) | (Level << 8) | Level;
}

// The pixels of a bitmap, row by row, as straight colours.
std::vector<std::vector<TAlphaColor>> Pixels(TktBitmap& Bitmap) {
    TktBitmapData Data;
    EXPECT_TRUE(Bitmap.Map(TMapAccess::Read, Data));
    std::vector<std::vector<TAlphaColor>> Result(static_cast<size_t>(Data.Height));
    for (int32_t Y = 0; Y < Data.Height; ++Y)
        for (int32_t X = 0; X < Data.Width; ++X)
            Result[static_cast<size_t>(Y)].push_back(
                PixelToAlphaColor(Data.Data + Y * Data.Pitch + X * Data.BytesPerPixel, Data.PixelFormat()));
    Bitmap.Unmap(Data);
    return Result;
}

std::unique_ptr<TktBitmap> SentinelBitmap(int32_t Width, int32_t Height) {
    auto Bitmap = TktBitmap::CreateBitmap(TktBitmapType::btGUI, Width, Height);
    Bitmap->Clear(Sentinel);
    return Bitmap;
}

struct BlackToWhite : ::testing::Test {
    TktGradientColors Colors;
    void SetUp() override { Colors.AddColor(Black, White, 0, 1, TktGradientRamp::grLinear); }
};

TEST_F(BlackToWhite, ZeroDegreesStepsLeftToRightEndingWhite) {
    auto Bitmap = SentinelBitmap(4, 2);
    FillGradientAngle(*Bitmap, Colors, 0);
    const std::vector<TAlphaColor> Row = {Gray(64), Gray(128), Gray(191), White};
    for (const auto& Line : Pixels(*Bitmap))
        EXPECT_EQ(Line, Row);
}

TEST_F(BlackToWhite, OneHundredEightyDegreesRunsRightToLeft) {
    auto Bitmap = SentinelBitmap(4, 2);
    FillGradientAngle(*Bitmap, Colors, 180);
    const std::vector<TAlphaColor> Row = {Gray(191), Gray(128), Gray(64), Black};
    for (const auto& Line : Pixels(*Bitmap))
        EXPECT_EQ(Line, Row);
}

TEST_F(BlackToWhite, VerticalAnglesFillRows) {
    auto Up = SentinelBitmap(3, 4), Down = SentinelBitmap(3, 4);
    FillGradientAngle(*Up, Colors, 90);
    FillGradientAngle(*Down, Colors, 270);
    const auto U = Pixels(*Up), D = Pixels(*Down);
    const std::vector<TAlphaColor> UpRows = {Gray(191), Gray(128), Gray(64), Black};
    const std::vector<TAlphaColor> DownRows = {Gray(64), Gray(128), Gray(191), White};
    for (size_t Y = 0; Y < 4; ++Y) {
        EXPECT_EQ(U[Y], std::vector<TAlphaColor>(3, UpRows[Y])) << Y;
        EXPECT_EQ(D[Y], std::vector<TAlphaColor>(3, DownRows[Y])) << Y;
    }
}

TEST(BitmapGradient, RampsShapeTheBandAndSwapWhenReversed) {
    TktGradientColors Colors;
    Colors.AddColor(Black, White, 0, 1, TktGradientRamp::grSin);
    auto Forward = SentinelBitmap(4, 1), Back = SentinelBitmap(4, 1);
    FillGradientAngle(*Forward, Colors, 0);
    FillGradientAngle(*Back, Colors, 180);
    // 255 * sin(k/4 * pi/2) for k = 1..4; reversed, the ramp keeps its shape seen from the other end.
    EXPECT_EQ(Pixels(*Forward)[0], (std::vector<TAlphaColor>{Gray(98), Gray(180), Gray(236), White}));
    EXPECT_EQ(Pixels(*Back)[0], (std::vector<TAlphaColor>{Gray(236), Gray(180), Gray(98), Black}));
}

TEST(BitmapGradient, StopsCoverTheirOwnBandsOnly) {
    TktGradientColors Colors;
    Colors.AddColor(Black, Black, 0, 0.5f, TktGradientRamp::grLinear);
    Colors.AddColor(White, White, 0.5f, 1, 99); // an unknown ramp reads as linear
    EXPECT_EQ(Colors.Items(1).Ramp(), TktGradientRamp::grLinear);
    auto Bitmap = SentinelBitmap(4, 1);
    FillGradientAngle(*Bitmap, Colors, 0);
    EXPECT_EQ(Pixels(*Bitmap)[0], (std::vector<TAlphaColor>{Black, Black, White, White}));
}

TEST(BitmapGradient, NothingIsDrawnForEmptyStopsOrUnknownKinds) {
    TktGradientColors Empty;
    Empty.AddColor(Black, White, 0.5f, 0.5f, TktGradientRamp::grLinear);
    Empty.AddColor(Black, White, 0.8f, 0.2f, TktGradientRamp::grLinear);
    auto Bitmap = SentinelBitmap(4, 4);
    FillGradientAngle(*Bitmap, Empty, 0);
    FillGradientAngle(*Bitmap, Empty, 90);
    TktGradientColors Full;
    Full.AddColor(Black, White, 0, 1, TktGradientRamp::grLinear);
    FillGradient(*Bitmap, Full, 4);
    FillGradient(*Bitmap, Full, -1);
    for (const auto& Row : Pixels(*Bitmap))
        EXPECT_EQ(Row, std::vector<TAlphaColor>(4, Sentinel));
}

TEST(BitmapGradient, KindsSelectTheirAngles) {
    TktGradientColors Colors;
    Colors.AddColor(Black, White, 0, 1, TktGradientRamp::grLinear);
    for (auto [Kind, Angle] : {std::pair{0, 270}, std::pair{1, 0}}) {
        auto ByKind = SentinelBitmap(3, 3), ByAngle = SentinelBitmap(3, 3);
        FillGradient(*ByKind, Colors, Kind);
        FillGradientAngle(*ByAngle, Colors, Angle);
        EXPECT_EQ(Pixels(*ByKind), Pixels(*ByAngle)) << Kind;
    }
}

TEST(BitmapGradient, TurnedGradientCoversTheWholeBitmap) {
    TktGradientColors Colors;
    Colors.AddColor(Black, White, 0, 1, TktGradientRamp::grLinear);
    auto Bitmap = SentinelBitmap(10, 10);
    FillGradient(*Bitmap, Colors, 2);
    const auto P = Pixels(*Bitmap);
    for (const auto& Row : P)
        for (TAlphaColor C : Row)
            EXPECT_NE(C, Sentinel);
    // The left-to-right gradient turned by 45 degrees runs from the bottom-left corner to the
    // top-right one, with the other two corners near halfway (one step of the gradient apart).
    const auto Level = [&](size_t Y, size_t X) { return P[Y][X] & 0xFF; };
    EXPECT_LT(Level(9, 0), Level(0, 0));
    EXPECT_LT(Level(0, 0), Level(0, 9));
    EXPECT_NEAR(static_cast<double>(Level(0, 0)), static_cast<double>(Level(9, 9)), 20);
}

TEST(BitmapGradient, TranslucentColoursArePremultipliedInRowsAndColumns) {
    TktGradientColors Colors;
    Colors.AddColor(0x80FF0000, 0x80FF0000, 0, 1, TktGradientRamp::grLinear);
    for (int32_t Angle : {0, 270}) {
        auto Bitmap = TktBitmap::CreateBitmap(TktBitmapType::btGUI, 2, 2);
        FillGradientAngle(*Bitmap, Colors, Angle);
        TktBitmapData Data;
        ASSERT_TRUE(Bitmap->Map(TMapAccess::Read, Data));
        EXPECT_EQ(PixelToAlphaColor(Data.Data, Data.PixelFormat()), PremultiplyAlpha(0x80FF0000)) << Angle;
        Bitmap->Unmap(Data);
    }
}

TEST(BitmapGradient, RotatedSizeBoxesTheTurnedRectangle) {
    struct Case {
        int32_t Angle, Width, Height;
        TPoint Expected;
    };
    for (const Case& C :
         {Case{90, 100, 50, {50, 100}}, Case{45, 100, 100, {141, 141}}, Case{0, 100, 50, {100, 50}},
          Case{180, 100, 50, {100, 50}}, Case{270, 100, 50, {50, 100}}, Case{135, 100, 100, {141, 141}},
          Case{-90, 100, 50, {50, 100}}})
        EXPECT_EQ(RotatedSize(C.Angle, C.Width, C.Height), C.Expected) << C.Angle;
}

TEST(BitmapGradient, RotateTurnsASmallBitmapExactly) {
    constexpr int32_t N = 3;
    TBitmapSurface Src, Dest;
    Src.SetSize(N, N, TPixelFormat::BGRA);
    for (int32_t Y = 0; Y < N; ++Y)
        for (int32_t X = 0; X < N; ++X)
            AlphaColorToPixel(0xFF000000u | static_cast<uint32_t>(Y * N + X), Src.ScanLine(Y) + X * 4,
                              TPixelFormat::BGRA);
    auto SrcAt = [&](int32_t X, int32_t Y) {
        return PixelToAlphaColor(Src.ScanLine(Y) + X * 4, TPixelFormat::BGRA);
    };
    struct Case {
        int32_t Angle;
        std::function<TAlphaColor(int32_t, int32_t)> Expected;
    };
    const int32_t M = N - 1;
    const Case Cases[] = {
        {0, [&](int32_t X, int32_t Y) { return SrcAt(X, Y); }},
        {90, [&](int32_t X, int32_t Y) { return SrcAt(M - Y, X); }},
        {180, [&](int32_t X, int32_t Y) { return SrcAt(M - X, M - Y); }},
        {270, [&](int32_t X, int32_t Y) { return SrcAt(Y, M - X); }},
    };
    for (const Case& C : Cases) {
        for (bool Whole : {true, false}) {
            Dest.SetSize(N, N, TPixelFormat::BGRA);
            RotateBitmapData(TktBitmapData(Dest), TktBitmapData(Src), C.Angle, Whole);
            for (int32_t Y = 0; Y < N; ++Y)
                for (int32_t X = 0; X < N; ++X)
                    EXPECT_EQ(PixelToAlphaColor(Dest.ScanLine(Y) + X * 4, TPixelFormat::BGRA),
                              C.Expected(X, Y))
                        << C.Angle << " at " << X << "," << Y;
        }
    }
}

TEST(BitmapGradient, RotateLeavesPixelsOutsideTheSourceAlone) {
    TBitmapSurface Src, Dest;
    Src.SetSize(2, 2, TPixelFormat::BGRA);
    TktBitmapData(Src).Clear(White);
    Dest.SetSize(6, 6, TPixelFormat::BGRA);
    TktBitmapData(Dest).Clear(Sentinel);
    RotateBitmapData(TktBitmapData(Dest), TktBitmapData(Src), 0, false);
    EXPECT_EQ(PixelToAlphaColor(Dest.ScanLine(0), TPixelFormat::BGRA), Sentinel);
    EXPECT_EQ(PixelToAlphaColor(Dest.ScanLine(3) + 3 * 4, TPixelFormat::BGRA), White);
}

TEST(BitmapGradient, PlatformColoursBecomeOpaqueAlphaColours) {
    EXPECT_EQ(ColorToAlphaColorEx(0x00332211), 0xFF112233u);
    EXPECT_EQ(ColorToAlphaColorEx(clNone), 0u);
    EXPECT_EQ(ColorToAlphaColorEx(clDefault), 1u);
    TktGradientColors Colors, Copy;
    Colors.AddTColor(0x000000FF, clNone, 0.25f, 0.75f, TktGradientRamp::grSinRev);
    Copy.Assign(Colors);
    ASSERT_EQ(Copy.Count(), 1);
    EXPECT_EQ(Copy.Items(0).ColorFrom, 0xFFFF0000u);
    EXPECT_EQ(Copy.Items(0).ColorTo, 0u);
    EXPECT_EQ(Copy.Items(0).PercentFrom, 0.25f);
    EXPECT_EQ(Copy.Items(0).Ramp(), TktGradientRamp::grSinRev);
}

} // namespace
