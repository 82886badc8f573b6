#include "base/core/KT.Disposable.h"
#include "base/io/KT.Streams.h"
#include "base/test/KT.TestTempFolder.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

namespace {

using TBytes = std::vector<uint8_t>;

TAlphaColor Colour(int32_t X, int32_t Y) {
    return 0xFF000000u | static_cast<uint32_t>(X * 3 % 256) << 16 | static_cast<uint32_t>(Y * 5 % 256) << 8 |
           0x40;
}

std::unique_ptr<TktBitmap> Picture(int32_t W, int32_t H, TktBitmapType Kind = TktBitmapType::btGUI) {
    auto B = TktBitmap::CreateBitmap(Kind, W, H);
    TktBitmapData D;
    EXPECT_TRUE(B->Map(TMapAccess::Write, D));
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            D.DataPtrSetLineToXY(X, Y);
            AlphaColorToPixel(Colour(X, Y), D.Pixel, D.PixelFormat());
        }
    B->Unmap(D);
    return B;
}

TAlphaColor At(TktBitmap& B, int32_t X, int32_t Y) {
    return B.GetPixel(X, Y);
}

// EXIF turns portrait photos by quarter turns: sizes swap exactly and no pixel moves by half.
TEST(BitmapRotate, QuarterTurnsMovePixelsExactly) {
    struct TCase {
        double Angle;
        int32_t W, H;
        // Where source pixel (X, Y) of a 200 x 100 picture lands.
        std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)> Target;
    };
    const std::vector<TCase> Cases{
        {90, 100, 200,
         [](int32_t X, int32_t Y) {
             return std::pair{99 - Y, X};
         }},
        {180, 200, 100,
         [](int32_t X, int32_t Y) {
             return std::pair{199 - X, 99 - Y};
         }},
        {270, 100, 200,
         [](int32_t X, int32_t Y) {
             return std::pair{Y, 199 - X};
         }},
        {-90, 100, 200,
         [](int32_t X, int32_t Y) {
             return std::pair{Y, 199 - X};
         }},
        {450, 100, 200,
         [](int32_t X, int32_t Y) {
             return std::pair{99 - Y, X};
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Angle);
        auto B = Picture(200, 100);
        B->Rotate(C.Angle);
        ASSERT_EQ(B->Width(), C.W);
        ASSERT_EQ(B->Height(), C.H);
        for (auto [X, Y] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {199, 0}, {17, 63}, {199, 99}}) {
            const auto [TX, TY] = C.Target(X, Y);
            EXPECT_EQ(At(*B, TX, TY), Colour(X, Y)) << X << "," << Y;
        }
    }
}

TEST(BitmapRotate, OtherAnglesLeaveTransparentCorners) {
    auto B = Picture(100, 100);
    B->SetWantIsTransparent(true);
    B->Rotate(45);
    EXPECT_EQ(B->Width(), 141);
    EXPECT_EQ(B->Height(), 141);
    EXPECT_EQ(At(*B, 0, 0), 0u);
    EXPECT_EQ(At(*B, 70, 70) >> 24, 255u);
    EXPECT_TRUE(B->IsTransparent());
}

TEST(BitmapResize, ThumbnailsResizeAndMaintainedScale) {
    TktBitmap Empty;
    Empty.Resize(30, 20);
    EXPECT_EQ(Empty.Width(), 30);
    auto B = Picture(400, 200);
    B->ResizeMaintainScale(100, 100);
    EXPECT_EQ(B->Width(), 100);
    EXPECT_EQ(B->Height(), 50);
    // Aspects equal to one decimal take the whole box.
    B->ResizeMaintainScale(102, 50);
    EXPECT_EQ(B->Width(), 102);
    B->SetWantIsTransparent(true);
    const auto Thumb = B->CreateThumbnail(10, 5, TktResampleQuality::rqLow);
    EXPECT_EQ(Thumb->Width(), 10);
    EXPECT_TRUE(Thumb->WantIsTransparent());
    EXPECT_EQ(Thumb->BitmapType(), TktBitmapType::btGUI);
}

TEST(BitmapThreads, SafeBitmapsRotateResizeAndThumbnailOnAWorker) {
    std::unique_ptr<TktBitmap> Thumb;
    int32_t W = 0, H = 0;
    std::thread Worker([&] {
        auto B = Picture(64, 32, TktBitmapType::btSafe);
        B->Rotate(90);
        B->Resize(16, 32);
        Thumb = B->CreateThumbnail(8, 16, TktResampleQuality::rqHigh);
        W = B->Width(), H = B->Height();
    });
    Worker.join();
    EXPECT_EQ(W, 16);
    EXPECT_EQ(H, 32);
    ASSERT_TRUE(Thumb);
    EXPECT_EQ(Thumb->Width(), 8);
}

// ---- Formats ----

TBytes WithoutAPP0(TBytes Jpeg) {
    EXPECT_EQ(Jpeg[3], 0xE0);
    const size_t Length = (Jpeg[4] << 8) | Jpeg[5];
    Jpeg.erase(Jpeg.begin() + 2, Jpeg.begin() + 4 + static_cast<ptrdiff_t>(Length));
    return Jpeg;
}

TBytes WithAPP1(TBytes Jpeg) {
    const TBytes Exif{0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0};
    Jpeg.insert(Jpeg.begin() + 2, Exif.begin(), Exif.end());
    return Jpeg;
}

void Put(TBytes& B, std::initializer_list<uint8_t> Bytes) {
    B.insert(B.end(), Bytes);
}

// A 2 x 1 uncompressed RGB picture in Motorola byte order: red then blue.
TBytes BigEndianTiff() {
    TBytes B{'M', 'M', 0, 42, 0, 0, 0, 8};
    const auto Entry = [&](uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value) {
        Put(B, {static_cast<uint8_t>(Tag >> 8), static_cast<uint8_t>(Tag), 0, static_cast<uint8_t>(Type)});
        Put(B, {static_cast<uint8_t>(Count >> 24), static_cast<uint8_t>(Count >> 16),
                static_cast<uint8_t>(Count >> 8), static_cast<uint8_t>(Count)});
        if (Type == 3 && Count == 1)
            Put(B, {static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value), 0, 0});
        else
            Put(B, {static_cast<uint8_t>(Value >> 24), static_cast<uint8_t>(Value >> 16),
                    static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value)});
    };
    const uint32_t Entries = 9, BitsAt = 8 + 2 + Entries * 12 + 4, PixelsAt = BitsAt + 6;
    Put(B, {0, static_cast<uint8_t>(Entries)});
    Entry(256, 3, 1, 2);        // width
    Entry(257, 3, 1, 1);        // height
    Entry(258, 3, 3, BitsAt);   // bits per sample
    Entry(259, 3, 1, 1);        // no compression
    Entry(262, 3, 1, 2);        // RGB
    Entry(273, 4, 1, PixelsAt); // strip offset
    Entry(277, 3, 1, 3);        // samples per pixel
    Entry(278, 3, 1, 1);        // rows per strip
    Entry(279, 4, 1, 6);        // strip bytes
    Put(B, {0, 0, 0, 0});
    Put(B, {0, 8, 0, 8, 0, 8});
    Put(B, {255, 0, 0, 0, 0, 255});
    return B;
}

TEST(BitmapFormats, EachFormatRoundTripsWithItsCachedFacts) {
    auto Alpha = Picture(8, 6);
    {
        TktBitmapData D;
        ASSERT_TRUE(Alpha->Map(TMapAccess::Write, D));
        D.DataPtrSetLineToXY(3, 2);
        AlphaColorToPixel(PremultiplyAlpha(0xFE00FF00), D.Pixel, TPixelFormat::BGRA);
        Alpha->Unmap(D);
    }
    const auto Opaque = Picture(8, 6);
    const TBytes Jpeg = Opaque->SaveToBytes(u".jpg");
    struct TCase {
        const char* Name;
        TBytes Bytes;
        std::u16string Type;
        bool Transparent;
    };
    const std::vector<TCase> Cases{
        {"png with one pixel of alpha 254", Alpha->SaveToBytes(u".png"), u".png", true},
        {"jpeg with APP0", Jpeg, u".jpg", false},
        {"jpeg without APP0", WithoutAPP0(Jpeg), u".jpg", false},
        {"jpeg with APP1", WithAPP1(Jpeg), u".jpg", false},
        {"little-endian tiff", Alpha->SaveToBytes(u".tiff"), u".tiff", true},
        {"big-endian tiff", BigEndianTiff(), u".tiff", false},
        {"gif", Alpha->SaveToBytes(u".gif"), u".gif", false},
        {"bmp", Alpha->SaveToBytes(u".bmp"), u".bmp", true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TktBitmap B;
        B.SetWantIsTransparent(true);
        B.SetWantLuminaceCoverage(true);
        ASSERT_TRUE(B.LoadFromBytes(C.Bytes));
        EXPECT_EQ(B.LoadDataType(), C.Type);
        EXPECT_EQ(B.IsTransparent(), C.Transparent);
        EXPECT_GT(B.LuminaceCoverage(), 0);
        // Saving without an extension writes the load format back.
        EXPECT_EQ(KTBitmapCodecs::GetImageType(B.SaveToBytes()), C.Type);
    }
    TktBitmap Tiff;
    ASSERT_TRUE(Tiff.LoadFromBytes(BigEndianTiff()));
    EXPECT_EQ(At(Tiff, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(Tiff, 1, 0), 0xFF0000FFu);
    TktBitmap Gif;
    ASSERT_TRUE(Gif.LoadFromBytes(Alpha->SaveToBytes(u".gif")));
    EXPECT_EQ(At(Gif, 0, 0), Colour(0, 0));
    TktBitmap Lossless;
    ASSERT_TRUE(Lossless.LoadFromBytes(Alpha->SaveToBytes(u".tiff")));
    EXPECT_EQ(At(Lossless, 3, 2), PremultiplyAlpha(0xFE00FF00));
}

TEST(BitmapFormats, IconsLoadByTheirExtension) {
    const auto Source = Picture(16, 16);
    const TBytes Ico = Source->SaveToBytes(u".ico");
    TTestTempFolder Folder;
    const std::u16string Name = Folder.At16("logo.ico");
    Source->SaveToFile(Name);
    TktBitmap B;
    ASSERT_TRUE(B.LoadFromFile(Name));
    EXPECT_EQ(B.LoadDataType(), u".ico");
    EXPECT_EQ(At(B, 5, 7), Colour(5, 7));
    // Bytes without signature and a name without extension: nothing to go by.
    Folder.Write("logo", std::string(Ico.begin(), Ico.end()));
    TktBitmap None;
    EXPECT_FALSE(None.LoadFromFile(Folder.At16("logo")));
    EXPECT_EQ(None.LoadDataType(), u"");
    EXPECT_THROW(Picture(300, 10)->SaveToBytes(u".ico"), EBitmapSavingFailed);
}

TEST(BitmapFormats, LargePicturesLoadScaledToTheLimit) {
    TBitmapSurface Wide;
    Wide.SetSize(9000, 10, TPixelFormat::BGRA);
    TktBitmapData(Wide).Clear(0xFF336699);
    TBytes Png;
    ASSERT_TRUE(KTBitmapCodecs::EncodePNG(Wide, Png));
    TBitmapSurface Decoded;
    ASSERT_TRUE(KTBitmapCodecs::DecodePNG(Png, Decoded));
    EXPECT_EQ(Decoded.Width(), TBitmapSurface::MaxLoadSize);
    TktBitmap B;
    ASSERT_TRUE(B.LoadFromBytes(Png));
    EXPECT_EQ(B.Width(), TBitmapSurface::MaxLoadSize);
    EXPECT_EQ(B.Height(), 9);
    EXPECT_EQ(At(B, 4000, 4), 0xFF336699u);

    // Averaging weighs colour by alpha: transparent red beside opaque blue never turns purple.
    TBitmapSurface Mixed;
    Mixed.SetSize(9000, 2, TPixelFormat::BGRA);
    for (int32_t X = 0; X < 9000; ++X)
        for (int32_t Y = 0; Y < 2; ++Y)
            AlphaColorToPixel(X % 2 ? 0x00FF0000u : 0xFF0000FFu, Mixed.ScanLine(Y) + X * 4,
                              TPixelFormat::BGRA);
    TBytes MixedPng;
    ASSERT_TRUE(KTBitmapCodecs::EncodePNG(Mixed, MixedPng));
    TBitmapSurface Scaled;
    ASSERT_TRUE(KTBitmapCodecs::DecodePNG(MixedPng, Scaled));
    for (int32_t X = 0; X < Scaled.Width(); ++X)
        ASSERT_EQ(Scaled.ScanLine(0)[X * 4 + 2], 0) << X;

    // JPEG decodes at a fraction of its size: 17000 wide is 8500 at a half, 4250 at a quarter.
    TBitmapSurface Wider;
    Wider.SetSize(17000, 16, TPixelFormat::BGRA);
    TktBitmapData(Wider).Clear(0xFF808080);
    TBytes Jpeg;
    ASSERT_TRUE(KTBitmapCodecs::EncodeJPEG(Wider, Jpeg));
    TBitmapSurface Half;
    ASSERT_TRUE(KTBitmapCodecs::DecodeJPEG(Jpeg, Half));
    EXPECT_EQ(Half.Width(), 4250);
    ASSERT_TRUE(B.LoadFromBytes(Jpeg));
    EXPECT_EQ(B.Width(), 4250);
    EXPECT_EQ(B.Height(), 4);
}

// ---- Image blocks ----

TBytes Block(int32_t Length, const TBytes& Content) {
    TBytes B(4);
    std::memcpy(B.data(), &Length, 4);
    B.insert(B.end(), Content.begin(), Content.end());
    return B;
}

TEST(BitmapReadData, HostileLengthsAndCorruptBytesRaiseAndLeaveTheStreamAtTheBlockEnd) {
    const TBytes Png = Picture(4, 3)->SaveToBytes(u".png");
    TBytes Corrupt = Png;
    Corrupt.resize(Png.size() / 2);
    struct TCase {
        const char* Name;
        TBytes Data;
        int64_t End;
        bool Loads;
    };
    const std::vector<TCase> Cases{
        {"valid block and a trailer",
         [&] {
             TBytes B = Block(static_cast<int32_t>(Png.size()), Png);
             B.push_back(9);
             return B;
         }(),
         4 + static_cast<int64_t>(Png.size()), true},
        {"negative length", Block(-5, Png), 4, false},
        {"length past the end", Block(static_cast<int32_t>(Png.size()) + 100, Png),
         4 + static_cast<int64_t>(Png.size()), false},
        {"largest length", Block(INT32_MAX, Png), 4 + static_cast<int64_t>(Png.size()), false},
        {"corrupt image", Block(static_cast<int32_t>(Corrupt.size()), Corrupt),
         4 + static_cast<int64_t>(Corrupt.size()), false},
        {"no image", Block(3, {1, 2, 3}), 7, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Stream = KT::MakeUnique<TMemoryStream>(C.Data);
        auto B = Picture(2, 2);
        if (C.Loads) {
            B->ReadData(*Stream);
            EXPECT_EQ(B->Width(), 4);
        } else {
            try {
                B->ReadData(*Stream);
                ADD_FAILURE() << "no exception";
            } catch (const EBitmapLoadingFailed& E) {
                EXPECT_EQ(E.Message(), u"Loading bitmap failed.");
            }
            EXPECT_EQ(B->Width(), 2);
        }
        EXPECT_EQ(Stream->GetPosition(), C.End);
    }
}

TEST(BitmapStreams, LoadFromStreamDetectsOrRaises) {
    const TBytes Png = Picture(4, 3)->SaveToBytes(u".png");
    const auto Good = KT::MakeUnique<TMemoryStream>(Png);
    TktBitmap B;
    EXPECT_TRUE(B.LoadFromStream(*Good));
    EXPECT_EQ(B.Width(), 4);
    const auto Unknown = KT::MakeUnique<TMemoryStream>(TBytes{'x', 'y', 'z', 'w', 0});
    EXPECT_FALSE(B.LoadFromStream(*Unknown));
    EXPECT_EQ(Unknown->GetPosition(), 0);
    const auto Truncated = KT::MakeUnique<TMemoryStream>(TBytes(Png.begin(), Png.begin() + 30));
    EXPECT_THROW(B.LoadFromStream(*Truncated), EBitmapLoadingFailed);
    EXPECT_EQ(B.Width(), 4);
    const auto Out = KT::MakeUnique<TMemoryStream>();
    B.SaveToStream(*Out, u".gif");
    EXPECT_EQ(KTBitmapCodecs::GetImageType(Out->Bytes()), u".gif");
}

TEST(BitmapCopies, FlipHorizontalAndCopyFromBitmapClip) {
    auto B = Picture(5, 2);
    B->FlipHorizontal();
    EXPECT_EQ(At(*B, 0, 1), Colour(4, 1));
    EXPECT_EQ(At(*B, 2, 0), Colour(2, 0));
    TktBitmap Dest(4, 4);
    Dest.CopyFromBitmap(*Picture(5, 5), 1, 1, 10, 10, -1, 2);
    EXPECT_EQ(At(Dest, 0, 2), Colour(2, 1));
    EXPECT_EQ(At(Dest, 2, 3), Colour(4, 2));
    EXPECT_EQ(At(Dest, 3, 3), 0u); // past the source's right edge
    EXPECT_EQ(At(Dest, 0, 1), 0u);
}

} // namespace

namespace {

// Hostile input: every format cut short at many lengths and with flipped bytes loads or refuses,
// never reads outside its data (the sanitizers watch), and refusals leave the bitmap as it was.
TEST(BitmapFormats, TruncatedAndCorruptFilesFailCleanly) {
    auto Source = Picture(24, 16);
    for (const std::u16string_view Ext : {u".png", u".jpg", u".bmp", u".gif", u".tiff", u".ico"}) {
        const TBytes Good = Source->SaveToBytes(Ext);
        SCOPED_TRACE(std::string(Ext.begin(), Ext.end()));
        for (size_t Length = 0; Length < Good.size(); Length += std::max<size_t>(1, Good.size() / 97)) {
            TBitmapSurface Surface;
            const TBytes Cut(Good.begin(), Good.begin() + static_cast<ptrdiff_t>(Length));
            KTBitmapCodecs::Decode(KTBitmapCodecs::CodecOfExtension(Ext), Cut, Surface);
        }
        for (size_t At = 0; At < Good.size(); At += std::max<size_t>(1, Good.size() / 61)) {
            TBytes Flipped = Good;
            Flipped[At] ^= 0xA5;
            TBitmapSurface Surface;
            KTBitmapCodecs::Decode(KTBitmapCodecs::CodecOfExtension(Ext), Flipped, Surface);
        }
    }
}

TEST(BitmapFormats, HugeDeclaredSizesAreRefusedBeforeAllocating) {
    // A GIF screen of 65535 x 65535, a TIFF of 100000 x 1 and an icon entry pointing past the data.
    const TBytes Gif{'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, ';'};
    TBytes Tiff = BigEndianTiff();
    Tiff[8 + 2 + 8] = 0x00, Tiff[8 + 2 + 9] = 0x01, Tiff[8 + 2 + 10] = 0x86, Tiff[8 + 2 + 11] = 0xA0;
    Tiff[8 + 2 + 2] = 0, Tiff[8 + 2 + 3] = 4; // width as a LONG: 100000
    const TBytes Ico{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0, 0xFF, 0xFF, 0, 0, 22, 0, 0, 0};
    TBitmapSurface S;
    EXPECT_FALSE(KTBitmapCodecs::DecodeGIF(Gif, S));
    EXPECT_FALSE(KTBitmapCodecs::DecodeTIFF(Tiff, S));
    EXPECT_FALSE(KTBitmapCodecs::DecodeICO(Ico, S));
    EXPECT_TRUE(S.IsEmpty());
}

} // namespace
