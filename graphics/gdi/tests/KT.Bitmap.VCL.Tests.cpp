#include "graphics/gdi/KT.Bitmap.VCL.h"

#include "graphics/gdi/tests/KT.LockProbe.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <future>

namespace {

TAlphaColor At(TVCLBitmap& B, int32_t X, int32_t Y) {
    TktBitmapData D;
    B.Map(TMapAccess::Read, D);
    D.DataPtrSetLineToXY(X, Y);
    const TAlphaColor C = PixelToAlphaColor(D.Pixel, D.PixelFormat());
    B.Unmap(D);
    return C;
}

// A drawing call between a caller's own Map and Unmap maps and unmaps one level of its own.
TEST(VCLBitmap, DrawingInsideACallersMappingKeepsItOpenAndLeavesNoLockHeld) {
    TVCLBitmap B;
    B.SetSize(20, 10);
    TktBitmapData Outer;
    ASSERT_TRUE(B.Map(TMapAccess::ReadWrite, Outer));
    B.DrawLine(0xFFFF0000, 0, 5, 19, 5);
    B.Clear(0xFF00FF00);
    EXPECT_TRUE(B.Mapped());
    EXPECT_FALSE(LockFreeOnAnotherThread(B.Monitor()));
    B.Unmap(Outer);
    EXPECT_FALSE(B.Mapped());
    EXPECT_TRUE(LockFreeOnAnotherThread(B.Monitor()));
    // A second Unmap does nothing.
    B.Unmap(Outer);
    EXPECT_TRUE(LockFreeOnAnotherThread(B.Monitor()));
}

TEST(VCLBitmap, FormatsAndEmptyMappings) {
    TVCLBitmap B;
    EXPECT_EQ(B.PixelFormat(), TVCLPixelFormat::pf32bit);
    B.SetPixelFormat(TVCLPixelFormat::pf24bit);
    EXPECT_EQ(B.PixelFormat(), TVCLPixelFormat::pf32bit);
    B.SetFMXPixelFormat(TPixelFormat::BGR);
    EXPECT_EQ(B.PixelFormat(), TVCLPixelFormat::pf24bit);
    EXPECT_EQ(B.BytesPerPixel(), 3);
    TktBitmapData D;
    try {
        B.Map(TMapAccess::Read, D);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"Invalid bitmap data.");
    }
    EXPECT_FALSE(B.Mapped());
    EXPECT_TRUE(LockFreeOnAnotherThread(B.Monitor()));
}

TEST(VCLBitmap, ClearsAreTransparentBlackOrPremultiplied) {
    TVCLBitmap B;
    B.SetSize(4, 4);
    B.Clear(0xFFFFFFFF);
    B.Clear();
    EXPECT_EQ(At(B, 2, 2), 0u);
    B.Clear(0x0000FF, 128); // GDI red
    EXPECT_EQ(At(B, 1, 1), 0x80800000u);
}

TEST(VCLBitmap, RectanglesDrawAtTheOriginInPixelsAndInPlaceThroughThePainter) {
    TVCLBitmap B;
    B.SetSize(60, 40);
    B.DrawRectangle(0xFFFF0000, 0xFFFF0000, {10, 10, 50, 30}, 1, 0);
    EXPECT_EQ(At(B, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(At(B, 45, 25), 0u);
    TVCLBitmap Bgr;
    Bgr.SetFMXPixelFormat(TPixelFormat::BGR);
    Bgr.SetSize(60, 40);
    Bgr.DrawRectangle(0xFFFF0000, 0xFFFF0000, {10, 10, 50, 30}, 1, 0);
    EXPECT_EQ(At(Bgr, 5, 5), 0xFF000000u);
    EXPECT_EQ(At(Bgr, 45, 25), 0xFFFF0000u);
}

TEST(VCLBitmap, ThumbnailsAndResamplingFromBitmaps) {
    TktBitmap Source(8, 8);
    Source.Clear(0xFF0000FF);
    TVCLBitmap B;
    B.SetSize(4, 4);
    B.ResampleBitmap(Source, TktResampleQuality::rqLow);
    EXPECT_EQ(At(B, 3, 3), 0xFF0000FFu);
    const auto Thumb = B.CreateThumbnail(2, 2);
    EXPECT_EQ(At(*Thumb, 1, 1), 0xFF0000FFu);
    B.Resize(6, 3);
    EXPECT_EQ(B.Width(), 6);
    EXPECT_EQ(At(B, 5, 2), 0xFF0000FFu);
}

TEST(PainterHelpers, LinesIncludeTheirEndAndRectanglesBlendOnlyInside) {
    QImage Image(20, 20, QImage::Format_ARGB32_Premultiplied);
    Image.fill(0);
    {
        QPainter P(&Image);
        CanvasDrawLine(P, 0xFFFFFFFF, 0, 0, 10, 0);
        CanvasDrawRectangle(P, 0xFF00FF00, 0xFF00FF00, {5, 5, 15, 15}, 1, 0);
    }
    EXPECT_EQ(Image.pixel(10, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Image.pixel(11, 0), 0u);
    EXPECT_EQ(Image.pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(Image.pixel(4, 10), 0u);
    EXPECT_EQ(Image.pixel(16, 10), 0u);
}

TEST(PainterHelpers, SoftwareBlendTilesASmallSource) {
    TVCLBitmap Src, Dest;
    Src.SetSize(2, 2);
    Dest.SetSize(4, 4);
    TktBitmapData D;
    Src.Map(TMapAccess::Write, D);
    AlphaColorToPixel(0xFFFF0000, D.Data, TPixelFormat::BGRA); // only (0, 0) is opaque red
    Src.Unmap(D);
    SoftwareBlend(Dest, Src, 0, 0);
    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 4; ++X)
            EXPECT_EQ(At(Dest, X, Y) >> 24, X % 2 == 0 && Y % 2 == 0 ? 255u : 0u) << X << "," << Y;
    EXPECT_EQ((At(Dest, 2, 2) >> 16) & 0xFF, 254u); // 0 + (255 * 255 >> 8)
}

} // namespace
