/*
 * Checks copying, scaling and drawing on raw pixel views, which describe memory by a data pointer,
 * a signed pitch, a size and a format. The tests own the pixels in vectors and lay views over
 * them, often narrower than the rows or flipped, then inspect the vectors directly. That way bytes
 * outside a view are checked too, not only those inside it. The views point into the vectors, so
 * the vectors have to stay alive and keep their size while a view is in use.
 */
#include "graphics/bitmap/KT.BitmapTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A block of W x H BGRA pixels inside rows of RowPixels pixels, every byte numbered.
struct TBlock {
    std::vector<uint8_t> Bytes;
    int32_t RowPixels;

    // The parameter hides the member of the same name, so the size of Bytes comes from the
    // argument even though Bytes is initialised before the member RowPixels.
    TBlock(int32_t RowPixels, int32_t Rows, uint8_t Seed)
        : Bytes(static_cast<size_t>(RowPixels) * Rows * 4), RowPixels(RowPixels) {
        // Since 7 is odd, 256 consecutive bytes are all different before the pattern repeats, so a
        // shifted copy is noticed.
        for (size_t I = 0; I < Bytes.size(); ++I)
            Bytes[I] = static_cast<uint8_t>(I * 7 + Seed);
    }
    // The pitch stays that of the full block, so a smaller W leaves bytes to the right of each row
    // that belong to the block but not to the view.
    TktBitmapData View(int32_t W, int32_t H) {
        return TktBitmapData(Bytes.data(), RowPixels * 4, W, H, TPixelFormat::BGRA);
    }
};

TEST(CopyOrResampleBitmapData, CopiesAViewIntoALargerImageRowByRow) {
    // Both views have the larger image's pitch: one block of Height x Pitch bytes would also
    // write the pixels right of the view and run past the last row.
    TBlock Src(8, 4, 1), Dest(8, 4, 99);
    const std::vector<uint8_t> Before = Dest.Bytes;
    TktBitmapData To = Dest.View(4, 3);
    ASSERT_TRUE(CopyOrResampleBitmapData(To, Src.View(4, 3), TktResampleQuality::rqLow));
    for (size_t I = 0; I < Dest.Bytes.size(); ++I) {
        // A full row has 8 * 4 = 32 bytes, of which the view covers the first 4 * 4 = 16, in three
        // of the four rows.
        const size_t Row = I / 32, Col = I % 32;
        const bool Inside = Row < 3 && Col < 16;
        EXPECT_EQ(Dest.Bytes[I], Inside ? Src.Bytes[I] : Before[I]) << "byte " << I;
    }
}

TEST(CopyOrResampleBitmapData, OppositePitchesKeepThePictureUpright) {
    TBlock Src(100, 50, 3), Dest(100, 50, 0), Flipped(100, 50, 0);
    TktBitmapData Up = Dest.View(100, 50);
    ASSERT_TRUE(CopyOrResampleBitmapData(Up, Src.View(100, 50), TktResampleQuality::rqLow));
    EXPECT_EQ(Dest.Bytes, Src.Bytes);
    // Seen upside down on both sides: one block from the lowest row gives the same bytes.
    TktBitmapData Down = Flipped.View(100, 50), SrcDown = Src.View(100, 50);
    Down.Flip();
    SrcDown.Flip();
    ASSERT_TRUE(CopyOrResampleBitmapData(Down, SrcDown, TktResampleQuality::rqLow));
    EXPECT_EQ(Flipped.Bytes, Src.Bytes);
    // One side upside down: rows are reversed.
    TBlock Reversed(100, 50, 0);
    TktBitmapData R = Reversed.View(100, 50);
    R.Flip();
    ASSERT_TRUE(CopyOrResampleBitmapData(R, Src.View(100, 50), TktResampleQuality::rqLow));
    // The first source row, 400 bytes, must land in the last row in memory, which is the top row
    // of the flipped view.
    EXPECT_TRUE(std::equal(Src.Bytes.begin(), Src.Bytes.begin() + 400, Reversed.Bytes.end() - 400));
}

TEST(CopyOrResampleBitmapData, PointSamplingTakesSinglePixelsAndBicubicAverages) {
    // A 1000 x 1000 checkerboard of single pixels.
    std::vector<uint8_t> Src(1000 * 1000 * 4);
    for (size_t I = 0; I < 1000 * 1000; ++I) {
        // The parity of column plus row picks black or white, so direct neighbours always differ.
        const uint8_t V = ((I % 1000) + (I / 1000)) % 2 ? 255 : 0;
        Src[I * 4] = Src[I * 4 + 1] = Src[I * 4 + 2] = V;
        Src[I * 4 + 3] = 255;
    }
    const TktBitmapData From(Src.data(), 4000, 1000, 1000, TPixelFormat::BGRA);
    std::vector<uint8_t> Low(10 * 10 * 4), High(10 * 10 * 4);
    ASSERT_TRUE(CopyOrResampleBitmapData(TktBitmapData(Low.data(), 40, 10, 10, TPixelFormat::BGRA), From,
                                         TktResampleQuality::rqLow));
    ASSERT_TRUE(CopyOrResampleBitmapData(TktBitmapData(High.data(), 40, 10, 10, TPixelFormat::BGRA), From,
                                         TktResampleQuality::rqHigh));
    // Each target pixel stands for 100 x 100 source pixels, half of them white. Point sampling
    // must return a pure 0 or 255, while averaging ends near 128.
    for (size_t I = 0; I < 100; ++I) {
        EXPECT_TRUE(Low[I * 4] == 0 || Low[I * 4] == 255);
        EXPECT_NEAR(High[I * 4], 128, 16);
    }
}

TEST(CopyOrResampleBitmapData, ARefusedSizeOrMissingPixelsDoNothing) {
    std::vector<uint8_t> Src(4, 200), Dest(20000 * 4, 7);
    const TktBitmapData From(Src.data(), 4, 1, 1, TPixelFormat::BGRA);
    // The scaler takes no picture this wide: no context, nothing written.
    EXPECT_FALSE(CopyOrResampleBitmapData(TktBitmapData(Dest.data(), 20000 * 4, 20000, 1, TPixelFormat::BGRA),
                                          From, TktResampleQuality::rqHigh));
    EXPECT_EQ(Dest, std::vector<uint8_t>(20000 * 4, 7));
    // A null data pointer and, below, a height of zero are refused with false as well.
    EXPECT_FALSE(CopyOrResampleBitmapData(TktBitmapData(nullptr, 40, 10, 10, TPixelFormat::BGRA), From,
                                          TktResampleQuality::rqLow));
    EXPECT_FALSE(CopyOrResampleBitmapData(TktBitmapData(Dest.data(), 40, 10, 0, TPixelFormat::BGRA), From,
                                          TktResampleQuality::rqLow));
}

TEST(BitmapDataDrawing, ClearRectClipsAndWritesTheFormatsValue) {
    std::vector<uint8_t> Pixels(100 * 100 * 4, 0x11);
    TktBitmapData D(Pixels.data(), 400, 100, 100, TPixelFormat::BGRA);
    // Right and bottom are exclusive, so clipping leaves columns and rows 0 to 4, 25 pixels. Byte
    // 0 is the blue of the first pixel, and the next check reads the alpha of pixel (4, 4), the
    // last one inside.
    D.ClearRect(-10, -10, 5, 5, 0xFF0000FF);
    EXPECT_EQ(Pixels[0], 0xFF);
    EXPECT_EQ(Pixels[4 * 4 + 4 * 400 + 3], 0xFF);
    EXPECT_EQ(Pixels[5 * 4], 0x11);
    D.ClearRect(200, 0, 300, 10, 0xFF00FF00); // wholly right of the pixels
    // Neither colour contains the byte 0x11, so the count shows exactly 25 * 4 bytes changed and
    // the second rectangle wrote nothing.
    EXPECT_EQ(std::count(Pixels.begin(), Pixels.end(), 0x11), 100 * 100 * 4 - 25 * 4);
    D.ClearRect(0, 0, 1, 1, 0x80FF0000);
    // The colour is stored premultiplied: red 255 at alpha 0x80 becomes 0x80.
    EXPECT_EQ(PixelToAlphaColor(Pixels.data(), TPixelFormat::BGRA), 0x80800000u);

    std::vector<uint8_t> Bgr(3 * 4, 0x11);
    TktBitmapData B(Bgr.data(), 12, 4, 1, TPixelFormat::BGR);
    // Three bytes per pixel have no room for alpha, so only the colour is written.
    B.Clear(0xFF000000);
    EXPECT_EQ(Bgr, std::vector<uint8_t>(12, 0));
    B.Clear(0xFFFFFFFF);
    EXPECT_EQ(Bgr, std::vector<uint8_t>(12, 0xFF));
}

TEST(BitmapDataDrawing, AntialiasedLineSkipsItsEndAndFallsOffBesideIt) {
    std::vector<uint8_t> Pixels(12 * 3 * 4, 0);
    TktBitmapData D(Pixels.data(), 48, 12, 3, TPixelFormat::BGRA);
    DrawAntialiasedLine(D, 0xFFFFFF, 255, 0, 0, 10, 0);
    const auto Alpha = [&](int X, int Y) { return Pixels[static_cast<size_t>(Y) * 48 + X * 4 + 3]; };
    for (int X = 0; X < 10; ++X) {
        // Worked out, the line's own row gets 65025 >> 8 = 254 and the row below it 7140 >> 8 =
        // 27.
        EXPECT_EQ(Alpha(X, 0), (255 * 255) >> 8) << X; // f = 255 moves 255/256 of the way
        EXPECT_EQ(Alpha(X, 1), (255 * 28) >> 8) << X;  // f = Round(255 / 9)
    }
    // The end point (10, 0) is left out, and two rows from the line nothing is drawn.
    EXPECT_EQ(Alpha(10, 0), 0);
    EXPECT_EQ(Alpha(0, 2), 0);
}

TEST(BitmapData, FlipAndWalkingPointers) {
    std::vector<uint8_t> Pixels(100 * 50 * 4);
    TktBitmapData D(Pixels.data(), 400, 100, 50, TPixelFormat::BGRA);
    const TktBitmapData Original = D;
    D.Flip();
    EXPECT_EQ(D.Pitch, -400);
    EXPECT_EQ(D.Data, Pixels.data() + 49 * 400);
    D.DataPtrSetLineToXY(2, 3);
    EXPECT_EQ(D.Pixel, D.Data - 1200 + 8);
    // A second flip restores the view exactly; moving the walking pointer in between has no
    // influence on Data.
    D.Flip();
    EXPECT_EQ(D.Data, Original.Data);
    EXPECT_EQ(D.Pitch, Original.Pitch);
}

} // namespace

namespace {

// A texture lock as other objects expose their pixels.
class TFakeLock final : public IktBitmapDataSource {
public:
    // Rows are 6 pixels, 24 bytes, while the lock reports a width of 5, so each row ends with 4
    // bytes outside the picture.
    std::vector<uint8_t> Pixels = std::vector<uint8_t>(6 * 4 * 4, 0x42);
    void GetBitmapData(void*& Data, int32_t& Pitch, int32_t& Width, int32_t& Height,
                       TPixelFormat& Format) override {
        Data = Pixels.data(), Pitch = 24, Width = 5, Height = 4, Format = TPixelFormat::BGRA;
    }
};

TEST(BitmapData, ASourceGivesItsLockedPixels) {
    TFakeLock Lock;
    // The view takes its description from the source and points at the lock's own pixels, so it is
    // valid only as long as they are.
    const TktBitmapData D(Lock);
    EXPECT_EQ(D.Data, Lock.Pixels.data());
    EXPECT_EQ(D.Pitch, 24);
    EXPECT_EQ(D.Width, 5);
    EXPECT_EQ(D.BytesPerPixel, 4);
    EXPECT_EQ(D.Pixel, D.Data);
    std::vector<uint8_t> Copy(5 * 4 * 4);
    // The pitches differ, 24 against 20, so the copy has to go row by row; a single block would
    // carry the extra bytes along.
    EXPECT_TRUE(CopyBitmapData(TktBitmapData(Copy.data(), 20, 5, 4, TPixelFormat::BGRA), D));
    EXPECT_EQ(Copy, std::vector<uint8_t>(80, 0x42));
}

} // namespace
