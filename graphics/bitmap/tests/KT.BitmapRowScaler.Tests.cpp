#include "graphics/bitmap/KT.BitmapCodecs.h"
#include "graphics/bitmap/KT.BitmapRowScaler.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using TBytes = std::vector<uint8_t>;

// Four opaque quadrants, so a picture shrunk or sampled by pass still shows each in its place.
constexpr uint32_t Quadrant[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

uint32_t QuadrantColour(int64_t X, int64_t Y, int64_t Width, int64_t Height) {
    return Quadrant[(X < Width / 2 ? 0 : 1) + (Y < Height / 2 ? 0 : 2)];
}

TBitmapSurface QuadrantPicture(int32_t Width, int32_t Height) {
    TBitmapSurface S;
    S.SetSize(Width, Height, TPixelFormat::BGRA);
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X)
            AlphaColorToPixel(QuadrantColour(X, Y, Width, Height), S.ScanLine(Y) + 4 * X, TPixelFormat::BGRA);
    return S;
}

bool Near(uint32_t A, uint32_t B, int Tolerance) {
    for (int Shift = 0; Shift < 32; Shift += 8)
        if (std::abs(static_cast<int>((A >> Shift) & 0xFF) - static_cast<int>((B >> Shift) & 0xFF)) >
            Tolerance)
            return false;
    return true;
}

// ---- Writers of interlaced pictures, which the codecs never write ----

void PutPng(png_structp Png, png_bytep Data, size_t Count) {
    auto* Out = static_cast<TBytes*>(png_get_io_ptr(Png));
    Out->insert(Out->end(), Data, Data + Count);
}
void FlushNone(png_structp) {}

TBytes InterlacedPng(const TBitmapSurface& S) {
    TBytes Out;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    std::vector<png_bytep> Rows(static_cast<size_t>(S.Height()));
    for (int32_t Y = 0; Y < S.Height(); ++Y)
        Rows[static_cast<size_t>(Y)] = const_cast<png_bytep>(S.ScanLine(Y));
    if (setjmp(png_jmpbuf(Png)) == 0) {
        png_set_write_fn(Png, &Out, PutPng, FlushNone);
        png_set_IHDR(Png, Info, static_cast<png_uint_32>(S.Width()), static_cast<png_uint_32>(S.Height()), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(Png, Info);
        png_set_bgr(Png);
        png_set_interlace_handling(Png);
        png_write_image(Png, Rows.data());
        png_write_end(Png, nullptr);
    }
    png_destroy_write_struct(&Png, &Info);
    return Out;
}

int PutGif(GifFileType* Gif, const GifByteType* Data, int Count) {
    auto* Out = static_cast<TBytes*>(Gif->UserData);
    Out->insert(Out->end(), Data, Data + Count);
    return Count;
}

// A frame of the four quadrant colours (palette indexes 0 to 3) placed at (Left, Top) on a larger
// screen; an interlaced frame gives its lines pass by pass.
TBytes QuadrantGif(int ScreenWidth, int ScreenHeight, int Left, int Top, int Width, int Height,
                   bool Interlaced) {
    GifColorType Colours[4];
    for (int I = 0; I < 4; ++I)
        Colours[I] = {static_cast<GifByteType>(Quadrant[I] >> 16), static_cast<GifByteType>(Quadrant[I] >> 8),
                      static_cast<GifByteType>(Quadrant[I])};
    TBytes Out;
    int Error = 0;
    GifFileType* Gif = EGifOpen(&Out, PutGif, &Error);
    ColorMapObject* Map = GifMakeMapObject(4, Colours);
    EGifPutScreenDesc(Gif, ScreenWidth, ScreenHeight, 2, 0, Map);
    EGifPutImageDesc(Gif, Left, Top, Width, Height, Interlaced, nullptr);
    std::vector<GifByteType> Line(static_cast<size_t>(Width));
    const auto PutRow = [&](int Y) {
        for (int X = 0; X < Width; ++X)
            Line[static_cast<size_t>(X)] =
                static_cast<GifByteType>((X < Width / 2 ? 0 : 1) + (Y < Height / 2 ? 0 : 2));
        EGifPutLine(Gif, Line.data(), Width);
    };
    if (Interlaced) {
        constexpr int Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
        for (int Pass = 0; Pass < 4; ++Pass)
            for (int Y = Start[Pass]; Y < Height; Y += Step[Pass])
                PutRow(Y);
    } else {
        for (int Y = 0; Y < Height; ++Y)
            PutRow(Y);
    }
    GifFreeMapObject(Map);
    EGifCloseFile(Gif, &Error);
    return Out;
}

uint32_t PixelAt(const TBitmapSurface& S, int64_t X, int64_t Y) {
    return PixelToAlphaColor(S.ScanLine(static_cast<int32_t>(Y)) + 4 * X, TPixelFormat::BGRA);
}

} // namespace

TEST(BitmapRowScaler, ShrinksByBoxesAndRepeatsWhereTheSourceIsSmaller) {
    struct TCase {
        uint32_t SW, SH;
        int32_t TW, TH;
    };
    for (const TCase& C : {TCase{8, 6, 4, 3}, TCase{3, 2, 7, 5}, TCase{10, 2, 4, 5}, TCase{1, 1, 1, 1}}) {
        TBitmapSurface Result;
        KTBitmapCodecs::TBitmapRowScaler Scaler;
        ASSERT_TRUE(Scaler.Begin(C.SW, C.SH, C.TW, C.TH, Result));
        for (uint32_t Y = 0; Y < C.SH; ++Y) {
            for (uint32_t X = 0; X < C.SW; ++X)
                AlphaColorToPixel(QuadrantColour(X, Y, C.SW, C.SH), Scaler.Row() + 4 * X, TPixelFormat::BGRA);
            EXPECT_FALSE(Scaler.Done());
            Scaler.AddRow();
        }
        ASSERT_TRUE(Scaler.Done()) << C.SW << "x" << C.SH;
        // Each target pixel whose whole box lies in one quadrant shows that quadrant.
        for (int32_t Y = 0; Y < C.TH; ++Y)
            for (int32_t X = 0; X < C.TW; ++X) {
                const int64_t SX = int64_t{X} * C.SW / C.TW, SY = int64_t{Y} * C.SH / C.TH;
                const int64_t EX = std::max<int64_t>(SX + 1, int64_t{X + 1} * C.SW / C.TW);
                const int64_t EY = std::max<int64_t>(SY + 1, int64_t{Y + 1} * C.SH / C.TH);
                const uint32_t Expected = QuadrantColour(SX, SY, C.SW, C.SH);
                if (QuadrantColour(EX - 1, EY - 1, C.SW, C.SH) == Expected) {
                    EXPECT_EQ(PixelAt(Result, X, Y), Expected) << X << "," << Y;
                }
            }
    }
    TBitmapSurface Unused;
    KTBitmapCodecs::TBitmapRowScaler Empty;
    EXPECT_FALSE(Empty.Begin(0, 5, 3, 3, Unused));
    EXPECT_FALSE(Empty.Begin(5, 5, 0, 3, Unused));
}

// Every codec that reads row by row loads a picture above the load limit scaled to it, never
// decoding it whole; interlaced pictures load from one pass. Each quadrant stays in its place.
TEST(BitmapRowScaler, PicturesAboveTheLoadLimitLoadScaledInEveryRowByRowCodec) {
    constexpr int32_t Long = 9000, Short = 12;
    struct TCase {
        std::string Name;
        std::function<TBytes(const TBitmapSurface&)> Encode;
        TBitmapCodec Codec;
        int Tolerance;
    };
    const auto Through = [](TBitmapCodec Codec) {
        return [Codec](const TBitmapSurface& S) {
            TBytes B;
            EXPECT_TRUE(KTBitmapCodecs::Encode(Codec, S, B));
            return B;
        };
    };
    const auto Gif = [](bool Interlaced) {
        return [Interlaced](const TBitmapSurface& S) {
            return QuadrantGif(S.Width(), S.Height(), 0, 0, S.Width(), S.Height(), Interlaced);
        };
    };
    const TCase Cases[] = {
        {"png", Through(TBitmapCodec::PNG), TBitmapCodec::PNG, 0},
        {"png interlaced", InterlacedPng, TBitmapCodec::PNG, 0},
        {"bmp", Through(TBitmapCodec::BMP), TBitmapCodec::BMP, 0},
        {"tiff", Through(TBitmapCodec::TIFF), TBitmapCodec::TIFF, 0},
        {"gif", Gif(false), TBitmapCodec::GIF, 0},
        {"gif interlaced", Gif(true), TBitmapCodec::GIF, 0},
    };
    for (const TCase& C : Cases)
        for (const bool Wide : {true, false}) {
            const int32_t W = Wide ? Long : Short, H = Wide ? Short : Long;
            const TBytes Bytes = C.Encode(QuadrantPicture(W, H));
            TBitmapSurface Decoded;
            ASSERT_TRUE(KTBitmapCodecs::Decode(C.Codec, Bytes, Decoded)) << C.Name << " " << W << "x" << H;
            int32_t TW = 0, TH = 0;
            KTBitmapCodecs::LoadSize(W, H, TW, TH);
            ASSERT_EQ(Decoded.Width(), TW) << C.Name;
            ASSERT_EQ(Decoded.Height(), TH) << C.Name;
            for (const auto& [FX, FY] : {std::pair{0.2, 0.2}, {0.8, 0.2}, {0.2, 0.8}, {0.8, 0.8}}) {
                const auto X = static_cast<int64_t>(FX * TW), Y = static_cast<int64_t>(FY * TH);
                EXPECT_TRUE(Near(PixelAt(Decoded, X, Y), QuadrantColour(FX * W, FY * H, W, H), C.Tolerance))
                    << C.Name << " " << W << "x" << H << " at " << X << "," << Y;
            }
        }
}

// A small frame on a large screen: only the load limit's worth of screen is ever allocated, and an
// interlaced frame at an odd offset still lands on its rows.
TEST(BitmapRowScaler, ALargeGifScreenLoadsScaledWithItsFrameInPlace) {
    for (const bool Interlaced : {false, true}) {
        const TBytes Bytes = QuadrantGif(16400, 40, 8200, 1, 8200, 39, Interlaced);
        TBitmapSurface Decoded;
        ASSERT_TRUE(KTBitmapCodecs::DecodeGIF(Bytes, Decoded)) << Interlaced;
        ASSERT_EQ(Decoded.Width(), 8192);
        ASSERT_EQ(Decoded.Height(), 19);
        EXPECT_EQ(PixelAt(Decoded, 1000, 10) >> 24, 0u) << "left of the frame stays transparent";
        EXPECT_EQ(PixelAt(Decoded, 4200, 3), Quadrant[0]) << Interlaced;
        EXPECT_EQ(PixelAt(Decoded, 8000, 16), Quadrant[3]) << Interlaced;
    }
}

namespace {

// A little-endian TIFF of one 8-bit grey strip holding Strip, declaring Width x Height.
TBytes GreyTiff(uint32_t Width, uint32_t Height, uint16_t Compression, const TBytes& Strip) {
    const std::pair<uint16_t, uint32_t> Entries[] = {
        {256, Width},       {257, Height}, {258, 8},
        {259, Compression}, {262, 1},      {273, 122},
        {277, 1},           {278, Height}, {279, static_cast<uint32_t>(Strip.size())}};
    TBytes Out = {'I', 'I', 42, 0, 8, 0, 0, 0, std::size(Entries), 0};
    const auto Put = [&Out](uint32_t Value, int Bytes) {
        for (int I = 0; I < Bytes; ++I)
            Out.push_back(static_cast<uint8_t>(Value >> (8 * I)));
    };
    for (const auto& [Tag, Value] : Entries) {
        const bool Short = Tag == 258 || Tag == 259 || Tag == 262 || Tag == 277;
        Put(Tag, 2);
        Put(Short ? 3 : 4, 2);
        Put(1, 4);
        Put(Value, 4);
    }
    Put(0, 4);
    Out.insert(Out.end(), Strip.begin(), Strip.end());
    return Out;
}

// A whole JPEG of 16 x 16 grey whose frame header then declares Width x Height: its data runs out
// long before, and the decoder fills the rest.
TBytes StretchedJpeg(uint16_t Width, uint16_t Height) {
    jpeg_compress_struct C{};
    jpeg_error_mgr Errors{};
    C.err = jpeg_std_error(&Errors);
    jpeg_create_compress(&C);
    unsigned char* Data = nullptr;
    unsigned long Size = 0;
    jpeg_mem_dest(&C, &Data, &Size);
    C.image_width = 16;
    C.image_height = 16;
    C.input_components = 1;
    C.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&C);
    jpeg_start_compress(&C, TRUE);
    std::vector<JSAMPLE> Row(16, 128);
    for (int Y = 0; Y < 16; ++Y) {
        JSAMPROW Rows[1] = {Row.data()};
        jpeg_write_scanlines(&C, Rows, 1);
    }
    jpeg_finish_compress(&C);
    jpeg_destroy_compress(&C);
    TBytes Out(Data, Data + Size);
    std::free(Data);
    for (size_t I = 0; I + 8 < Out.size(); ++I)
        if (Out[I] == 0xFF && Out[I + 1] == 0xC0) {
            Out[I + 5] = static_cast<uint8_t>(Height >> 8), Out[I + 6] = static_cast<uint8_t>(Height);
            Out[I + 7] = static_cast<uint8_t>(Width >> 8), Out[I + 8] = static_cast<uint8_t>(Width);
            break;
        }
    return Out;
}

} // namespace

// A frame off a huge screen: the screen's rows hold nothing of it and are never composed, where
// every one of them was composed and scaled.
TEST(BitmapDecodeCost, GifCostFollowsTheFrameNotTheDeclaredScreen) {
    // 16384 x 16384, two colours, and a 1 x 1 frame at (30000, 30000).
    const TBytes OffScreen = {'G', 'I', 'F', '8', '9',  'a',  0x00, 0x40, 0x00, 0x40, 0x80, 0,
                              0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0x2C, 0x30, 0x75, 0x30, 0x75,
                              1,   0,   1,   0,   0,    2,    2,    0x44, 0x01, 0,    0x3B};
    struct TCase {
        const char* Name;
        TBytes Bytes;
        uint64_t Rows;
        int32_t Width, Height;
    };
    const TCase Cases[] = {
        {"off the screen", OffScreen, 0, 8192, 8192},
        {"right of the screen", QuadrantGif(9000, 40, 9000, 0, 4, 40, false), 0, 8192, 36},
        {"a band of a tall screen", QuadrantGif(20, 20000, 0, 100, 20, 30, false), 30, 8, 8192},
        {"interlaced, a band of a tall screen", QuadrantGif(20, 20000, 0, 100, 20, 30, true), 15, 8, 8192},
        {"within the load limit", QuadrantGif(600, 5000, 10, 4000, 20, 30, true), 30, 600, 5000},
        {"interlaced, right of a screen within the load limit", QuadrantGif(300, 40, 300, 0, 4, 8, true), 0,
         300, 40},
    };
    for (const TCase& C : Cases) {
        TBitmapSurface Decoded;
        KTBitmapCodecs::TDecodeWork Work;
        ASSERT_TRUE(KTBitmapCodecs::DecodeGIF(C.Bytes, Decoded, Work)) << C.Name;
        EXPECT_EQ(Work.ComposedRows, C.Rows) << C.Name;
        ASSERT_EQ(Decoded.Width(), C.Width) << C.Name;
        ASSERT_EQ(Decoded.Height(), C.Height) << C.Name;
    }
    TBitmapSurface Decoded;
    ASSERT_TRUE(KTBitmapCodecs::DecodeGIF(OffScreen, Decoded));
    for (const auto& [X, Y] : {std::pair{0, 0}, {4096, 4096}, {8191, 8191}})
        EXPECT_EQ(PixelAt(Decoded, X, Y), 0u);
}

// Transparent rows taken without their pixels scale as transparent rows handed over.
TEST(BitmapRowScaler, EmptyRowsScaleAsTransparentRows) {
    TBitmapSurface Added, Skipped;
    KTBitmapCodecs::TBitmapRowScaler A, B;
    ASSERT_TRUE(A.Begin(6, 9, 3, 4, Added));
    ASSERT_TRUE(B.Begin(6, 9, 3, 4, Skipped));
    for (uint32_t Y = 0; Y < 9; ++Y) {
        const bool Empty = Y % 3 != 1;
        std::fill(A.Row(), A.Row() + 24, Empty ? 0 : 0xFF);
        A.AddRow();
        if (Empty) {
            B.AddEmptyRow();
        } else {
            std::fill(B.Row(), B.Row() + 24, 0xFF);
            B.AddRow();
        }
    }
    ASSERT_TRUE(A.Done() && B.Done());
    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 3; ++X)
            EXPECT_EQ(PixelAt(Skipped, X, Y), PixelAt(Added, X, Y)) << X << "," << Y;
}

// A strip of a few bytes declaring millions of pixels was decoded as filler, again for every band.
TEST(BitmapDecodeCost, TiffStripsTooSmallForTheirPixelsAreRefused) {
    TBitmapSurface Decoded;
    const TBytes Jpeg = StretchedJpeg(21264, 4096);
    EXPECT_FALSE(KTBitmapCodecs::DecodeTIFF(GreyTiff(21264, 4096, 7, Jpeg), Decoded)) << Jpeg.size();
    EXPECT_FALSE(KTBitmapCodecs::DecodeTIFF(GreyTiff(20000, 20000, 8, TBytes(100, 0)), Decoded));
    // The same strip, as the picture it holds, reads.
    EXPECT_TRUE(KTBitmapCodecs::DecodeTIFF(GreyTiff(16, 16, 7, StretchedJpeg(16, 16)), Decoded));
    EXPECT_EQ(Decoded.Width(), 16);
}

// A JPEG strip padded far past what its data holds passed the bound of every compression and was
// decoded as filler; a strip whose data ends early decodes short and is refused as well.
TEST(BitmapDecodeCost, TiffJpegStripsAreBoundByWhatJpegCanHoldAndRefusedWhenShort) {
    TBitmapSurface Decoded;
    TBytes Padded = StretchedJpeg(21264, 4096);
    Padded.resize(4000, 0);
    KTBitmapCodecs::TDecodeWork Work;
    EXPECT_FALSE(KTBitmapCodecs::DecodeTIFF(GreyTiff(21264, 4096, 7, Padded), Decoded, Work));
    EXPECT_EQ(Work.BandReads, 0u); // refused before any of it is decoded
    // Within the bound, but the data runs out after 16 of its 512 rows.
    TBytes Short = StretchedJpeg(16, 512);
    Short.resize(std::max<size_t>(Short.size(), 64), 0);
    EXPECT_FALSE(KTBitmapCodecs::DecodeTIFF(GreyTiff(16, 512, 7, Short), Decoded)) << Short.size();
    EXPECT_TRUE(KTBitmapCodecs::DecodeTIFF(GreyTiff(16, 16, 7, StretchedJpeg(16, 16)), Decoded));
}

// A picture of one column in one strip that declares rows without end: its band was sized by the
// strip's rows, half a gigabyte for 8193 pixels.
TEST(BitmapDecodeCost, TiffBandsAreSizedByThePictureNotByTheStripsRows) {
    for (const uint32_t RowsPerStrip : {8193u, 0xFFFFFFFFu}) {
        TBytes Tiff = GreyTiff(1, 8193, 1, TBytes(8193, 0x40));
        for (int I = 0; I < 4; ++I)
            Tiff[10 + 7 * 12 + 8 + I] = static_cast<uint8_t>(RowsPerStrip >> (8 * I)); // the 278 entry
        TBitmapSurface Decoded;
        KTBitmapCodecs::TDecodeWork Work;
        ASSERT_TRUE(KTBitmapCodecs::DecodeTIFF(Tiff, Decoded, Work)) << RowsPerStrip;
        EXPECT_LE(Work.RasterBytes, 8193u * 4) << RowsPerStrip;
        EXPECT_EQ(Decoded.Height(), 8192);
    }
}

// A strip taller than the band that would fit the budget was decoded once for each band. (Packed:
// libtiff cuts an uncompressed strip into many.)
TEST(BitmapDecodeCost, TiffStripsAreDecodedOnceWhenScaled) {
    const uint32_t Width = 16384, Height = 2048;
    TBytes Strip;
    for (uint32_t I = 0; I < Width / 128 * Height; ++I)
        Strip.insert(Strip.end(), {0x81, 0x40}); // 128 bytes of 0x40
    TBitmapSurface Decoded;
    KTBitmapCodecs::TDecodeWork Work;
    ASSERT_TRUE(KTBitmapCodecs::DecodeTIFF(GreyTiff(Width, Height, 32773, Strip), Decoded, Work));
    EXPECT_EQ(Work.BandReads, 1u);
    EXPECT_EQ(Decoded.Width(), 8192);
    EXPECT_EQ(Decoded.Height(), 1024);
    EXPECT_EQ(PixelAt(Decoded, 100, 100), 0xFF404040u);
}
