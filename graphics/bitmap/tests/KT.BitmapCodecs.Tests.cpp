/*
 * Exercises the bitmap codecs from both ends: pictures built in memory are encoded and decoded
 * again, and PNG and JPEG files made directly with libpng and the JPEG library check the decoders
 * independently of the project's own encoders. MakePicture supplies the source surfaces, Encoded
 * turns them into file bytes, and the tests then compare surfaces or patch single bytes at fixed
 * header offsets. The patched offsets assume the layout the encoders write now, so a change in
 * chunk order or header size there shows up here. The damage tests expect a refused file to return
 * false, and several also check that the output surface stays as it was.
 */
#include "graphics/bitmap/KT.BitmapCodecs.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio> // before jpeglib.h

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

using TBytes = std::vector<uint8_t>;

// A straight-alpha BGRA test picture: colour gradients, alpha from the table when given.
TBitmapSurface MakePicture(int32_t Width, int32_t Height, bool WithAlpha) {
    TBitmapSurface S;
    S.SetSize(Width, Height, TPixelFormat::BGRA);
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X) {
            uint8_t* P = S.ScanLine(Y) + 4 * X;
            // The divisor is at least 1, so a picture one pixel wide or high gives 0 rather than
            // dividing by zero. With Width 13 the blue channel runs from 0 at X = 0 to 12 * 255 /
            // 12 = 255 at the right edge.
            P[0] = static_cast<uint8_t>(X * 255 / std::max(Width - 1, 1));
            P[1] = static_cast<uint8_t>(Y * 255 / std::max(Height - 1, 1));
            P[2] = static_cast<uint8_t>(128 + (X + Y) % 7);
            // The table wraps at 256 and includes fully transparent pixels: (0, 0) has alpha 0 but
            // red 128. A codec that premultiplied or cleared such pixels would fail the exact
            // comparison.
            P[3] = WithAlpha ? static_cast<uint8_t>((X * 37 + Y * 11) % 256) : 255;
        }
    return S;
}

// Size and format are compared first because the memcmp takes its length from A alone. Two empty
// surfaces of equal shape and format count as the same without their bits being touched.
bool SamePixels(const TBitmapSurface& A, const TBitmapSurface& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height() || A.PixelFormat() != B.PixelFormat())
        return false;
    return A.IsEmpty() || std::memcmp(A.Bits(), B.Bits(), static_cast<size_t>(A.Pitch()) * A.Height()) == 0;
}

// Walks the rows by A's height and pitch, so B must have at least that size; callers assert the
// dimensions first. The bytes are promoted to int before the subtraction, so 3 - 5 gives -2 and
// then 2, not a wrapped value. Alpha is compared like the colours.
int MaxChannelDifference(const TBitmapSurface& A, const TBitmapSurface& B) {
    int Max = 0;
    for (int32_t Y = 0; Y < A.Height(); ++Y)
        for (int32_t I = 0; I < A.Pitch(); ++I)
            Max = std::max(Max, std::abs(A.ScanLine(Y)[I] - B.ScanLine(Y)[I]));
    return Max;
}

TBytes Encoded(TBitmapCodec Codec, const TBitmapSurface& S) {
    TBytes Bytes;
    // An ASSERT macro needs a function returning void, so a failed encode is only recorded here
    // and the caller goes on with whatever bytes there are.
    EXPECT_TRUE(KTBitmapCodecs::Encode(Codec, S, Bytes));
    return Bytes;
}

uint32_t GetBE32(const uint8_t* P) {
    // Widening before the shift matters: a byte of 0x80 or more shifted left by 24 as a plain int
    // would not fit its positive range.
    return (uint32_t{P[0]} << 24) | (uint32_t{P[1]} << 16) | (uint32_t{P[2]} << 8) | P[3];
}
void PutBE32(uint8_t* P, uint32_t V) {
    for (int I = 0; I < 4; ++I)
        P[I] = static_cast<uint8_t>(V >> (24 - 8 * I));
}

// Rewrites the size in a PNG's header chunk, with a valid checksum.
TBytes WithPngSize(TBytes Png, uint32_t Width, uint32_t Height) {
    // The header chunk follows the 8-byte signature: length at 8, type at 12, width at 16, height
    // at 20, checksum at 29. The checksum covers the type and the 13 data bytes, 17 in all, and
    // must be computed after both sizes are stored. With it valid, a refusal comes from the size
    // and not from the checksum.
    PutBE32(&Png[16], Width);
    PutBE32(&Png[20], Height);
    PutBE32(&Png[29], static_cast<uint32_t>(crc32(0, &Png[12], 17)));
    return Png;
}

// Rewrites the size in a JPEG's frame header.
TBytes WithJpegSize(TBytes Jpeg, uint16_t Width, uint16_t Height) {
    // Starts after the two-byte start marker and takes the first baseline (0xC0) or progressive
    // (0xC2) frame marker. The bound keeps I + 8, the last byte written, inside the data.
    for (size_t I = 2; I + 9 < Jpeg.size(); ++I)
        if (Jpeg[I] == 0xFF && (Jpeg[I + 1] == 0xC0 || Jpeg[I + 1] == 0xC2)) {
            // Marker, segment length and sample precision take five bytes; then the height comes
            // before the width, each with its high byte first.
            Jpeg[I + 5] = static_cast<uint8_t>(Height >> 8), Jpeg[I + 6] = static_cast<uint8_t>(Height);
            Jpeg[I + 7] = static_cast<uint8_t>(Width >> 8), Jpeg[I + 8] = static_cast<uint8_t>(Width);
            return Jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return Jpeg;
}

// ---- PNG files of every colour type, written with libpng ----

struct TPngSpec {
    uint32_t Width = 0, Height = 0;
    int BitDepth = 8;
    int ColorType = PNG_COLOR_TYPE_RGB;
    bool Interlaced = false;
    std::vector<png_color> Palette;
    // Holds alphas for the first palette entries and may be shorter than Palette; PNG treats the
    // entries without one as opaque.
    std::vector<uint8_t> PaletteAlpha;
    bool HasTransparentGray = false;
    uint16_t TransparentGray = 0;
    std::vector<TBytes> Rows; // as the file stores them
};

TPngSpec MakeSpec(uint32_t Width, uint32_t Height, int BitDepth, int ColorType) {
    TPngSpec Spec;
    Spec.Width = Width, Spec.Height = Height, Spec.BitDepth = BitDepth, Spec.ColorType = ColorType;
    return Spec;
}

// libpng calls this for each piece of output; the io pointer is the vector that WritePng
// registered with png_set_write_fn.
void AppendToVector(png_structp Png, png_bytep Data, size_t Count) {
    auto* Out = static_cast<TBytes*>(png_get_io_ptr(Png));
    Out->insert(Out->end(), Data, Data + Count);
}

// Kept apart from WritePng because libpng reports errors with longjmp. The jump lands in this
// frame, which owns no object with a destructor, while the vectors stay in the caller and are
// destroyed normally. The setjmp must come before the first libpng call that can fail.
bool WritePngRows(png_structp Png, png_infop Info, const TPngSpec& Spec, png_bytepp Rows) {
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_set_IHDR(Png, Info, Spec.Width, Spec.Height, Spec.BitDepth, Spec.ColorType,
                 Spec.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!Spec.Palette.empty())
        png_set_PLTE(Png, Info, Spec.Palette.data(), static_cast<int>(Spec.Palette.size()));
    png_color_16 Gray{};
    Gray.gray = Spec.TransparentGray;
    // One chunk type serves both cases: palette files pass a list of alphas, gray files pass the
    // single gray value that is to be transparent.
    if (!Spec.PaletteAlpha.empty() || Spec.HasTransparentGray)
        png_set_tRNS(Png, Info, Spec.PaletteAlpha.data(), static_cast<int>(Spec.PaletteAlpha.size()),
                     Spec.HasTransparentGray ? &Gray : nullptr);
    png_write_info(Png, Info);
    png_write_image(Png, Rows);
    png_write_end(Png, nullptr);
    return true;
}

TBytes WritePng(const TPngSpec& Spec) {
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    TBytes Out;
    png_set_write_fn(Png, &Out, AppendToVector, nullptr);
    std::vector<png_bytep> Rows;
    // libpng wants non-const row pointers even for writing, though it only reads the rows. They
    // point into Spec, which therefore has to outlive the write.
    for (const TBytes& R : Spec.Rows)
        Rows.push_back(const_cast<png_bytep>(R.data()));
    const bool Written = WritePngRows(Png, Info, Spec, Rows.data());
    // Freed before the result is checked, so a failed write releases the libpng structures too.
    png_destroy_write_struct(&Png, &Info);
    EXPECT_TRUE(Written);
    return Out;
}

// ---- Detection ----

TEST(BitmapCodecsDetection, TakesTheFormatFromTheFirstFourBytes) {
    struct TCase {
        TBytes Bytes;
        std::u16string Type;
    };
    // Both TIFF byte orders are listed, and the JPEG cases differ in their fourth byte, so
    // detection must not insist on one particular segment after the start marker.
    const std::vector<TCase> Cases = {
        {{'G', 'I', 'F', '8', '9', 'a'}, u".gif"},
        {{'B', 'M', 0, 0}, u".bmp"},
        {{0x89, 'P', 'N', 'G', 0x0D}, u".png"},
        {{0x49, 0x49, 0x2A, 0x00}, u".tiff"},
        {{0x4D, 0x4D, 0x00, 0x2A}, u".tiff"},
        {{0xFF, 0xD8, 0xFF, 0xE0}, u".jpg"},
        {{0xFF, 0xD8, 0xFF, 0xE1, 0x00}, u".jpg"},
        {{0xFF, 0xD8, 0xFF, 0xDB}, u".jpg"}, // straight into its tables, no JFIF or Exif segment
        {{0xFF, 0xD8, 0xFF, 0xEE}, u".jpg"}, // Adobe segment first
        {{'B', 'M', 0}, u""},                // fewer than four bytes
        {{}, u""},
        {{'h', 'e', 'l', 'l', 'o'}, u""},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(KTBitmapCodecs::GetImageType(C.Bytes), C.Type) << testing::PrintToString(C.Bytes);
}

TEST(BitmapCodecsDetection, ChoosesTheCodecByExtensionWithoutLetterCase) {
    EXPECT_EQ(KTBitmapCodecs::CodecOfExtension(u".png"), TBitmapCodec::PNG);
    EXPECT_EQ(KTBitmapCodecs::CodecOfExtension(u".PNG"), TBitmapCodec::PNG);
    EXPECT_EQ(KTBitmapCodecs::CodecOfExtension(u".Jpeg"), TBitmapCodec::JPEG);
    EXPECT_EQ(KTBitmapCodecs::CodecOfExtension(u".jpg"), TBitmapCodec::JPEG);
    EXPECT_EQ(KTBitmapCodecs::CodecOfExtension(u".bmp"), TBitmapCodec::BMP);
    EXPECT_EQ(KTBitmapCodecs::CodecOfExtension(u".gif"), TBitmapCodec::GIF);
    EXPECT_EQ(KTBitmapCodecs::CodecOfExtension(u".TIF"), TBitmapCodec::TIFF);
    EXPECT_EQ(KTBitmapCodecs::CodecOfExtension(u".ico"), TBitmapCodec::ICO);
    // The dot is part of the extension; without it no codec is chosen.
    EXPECT_EQ(KTBitmapCodecs::CodecOfExtension(u"png"), TBitmapCodec::None);
    EXPECT_EQ(KTBitmapCodecs::CodecOfExtension(u""), TBitmapCodec::None);
}

// ---- Round trips ----

TEST(BitmapCodecsRoundTrip, PngAndBmpKeepEveryByteJpegComesClose) {
    for (const bool WithAlpha : {false, true}) {
        SCOPED_TRACE(WithAlpha);
        // At 24 bits a row of 13 pixels takes 39 bytes and is padded to 40, so a reader that
        // ignored the padding would shift each following row. The picture with alpha is stored at
        // 32 bits and needs none.
        const TBitmapSurface Picture = MakePicture(13, 7, WithAlpha); // odd width: BMP rows are padded
        for (const TBitmapCodec Codec : {TBitmapCodec::PNG, TBitmapCodec::BMP}) {
            TBitmapSurface Back;
            const TBytes Bytes = Encoded(Codec, Picture);
            ASSERT_TRUE(KTBitmapCodecs::Decode(Codec, Bytes, Back));
            EXPECT_TRUE(SamePixels(Back, Picture)) << static_cast<int>(Codec);
        }
    }
    const TBitmapSurface Opaque = MakePicture(32, 24, false);
    TBitmapSurface Back;
    const TBytes Jpeg = Encoded(TBitmapCodec::JPEG, Opaque);
    EXPECT_EQ(KTBitmapCodecs::GetImageType(Jpeg), u".jpg");
    ASSERT_TRUE(KTBitmapCodecs::Decode(TBitmapCodec::JPEG, Jpeg, Back));
    // The sizes are asserted first because MaxChannelDifference walks the rows of Back and reads
    // the same positions in Opaque.
    ASSERT_EQ(Back.Width(), 32);
    ASSERT_EQ(Back.Height(), 24);
    // JPEG is lossy and the red channel changes from pixel to pixel, so a deviation of up to 12
    // per channel is accepted.
    EXPECT_LE(MaxChannelDifference(Back, Opaque), 12);
}

TEST(BitmapCodecsRoundTrip, OpaquePicturesAreWrittenWithoutAlpha) {
    const TBytes Png = Encoded(TBitmapCodec::PNG, MakePicture(4, 4, false));
    // Byte 25 is the colour type in the PNG header chunk, after the width, the height and the bit
    // depth at 24. In the BMP checks below, byte 28 is the low byte of the bits per pixel: 14
    // bytes of file header plus offset 14 in the info header.
    EXPECT_EQ(Png[25], PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(Encoded(TBitmapCodec::PNG, MakePicture(4, 4, true))[25], PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(Encoded(TBitmapCodec::BMP, MakePicture(4, 4, false))[28], 24);
    EXPECT_EQ(Encoded(TBitmapCodec::BMP, MakePicture(4, 4, true))[28], 32);
}

TEST(BitmapCodecsRoundTrip, EncodersRefuseEmptyAndNonBGRASurfaces) {
    TBitmapSurface Bgr;
    Bgr.SetSize(2, 2, TPixelFormat::BGR);
    // Recognisable contents, so the check after the loop proves that a refused Encode neither
    // clears nor appends to the output.
    TBytes Bytes = {1, 2, 3};
    for (const TBitmapCodec Codec :
         {TBitmapCodec::PNG, TBitmapCodec::JPEG, TBitmapCodec::BMP, TBitmapCodec::None}) {
        EXPECT_FALSE(KTBitmapCodecs::Encode(Codec, TBitmapSurface(), Bytes));
        EXPECT_FALSE(KTBitmapCodecs::Encode(Codec, Bgr, Bytes));
    }
    EXPECT_EQ(Bytes, (TBytes{1, 2, 3}));
}

// ---- PNG colour types ----

TEST(BitmapCodecsPng, DecodesEveryColourTypeToStraightBGRA) {
    struct TCase {
        const char* Name;
        TPngSpec Spec;
        std::vector<uint32_t> Pixels; // expected $AARRGGBB, row by row
    };
    // Samples narrower than a byte are packed from the high bit down: 0b101 gives white, black,
    // white, and the five low bits are unused.
    TPngSpec Gray1 = MakeSpec(3, 1, 1, PNG_COLOR_TYPE_GRAY);
    Gray1.Rows = {{0b10100000}};
    TPngSpec Palette = MakeSpec(2, 1, 4, PNG_COLOR_TYPE_PALETTE);
    Palette.Palette = {{255, 0, 0}, {0, 0, 255}};
    // Only index 0 has an alpha, so index 1 must come out opaque. The row byte 0x01 holds index 0
    // in its high half and index 1 in its low half, giving 0x80FF0000 and 0xFF0000FF.
    Palette.PaletteAlpha = {128};
    Palette.Rows = {{0x01}};
    TPngSpec GrayKey = MakeSpec(2, 1, 8, PNG_COLOR_TYPE_GRAY);
    GrayKey.HasTransparentGray = true;
    // A pixel equal to this value gets alpha 0 but keeps its colour, hence 0x00070707; the pixel
    // 200 becomes opaque 0xFFC8C8C8.
    GrayKey.TransparentGray = 7;
    GrayKey.Rows = {{7, 200}};
    TPngSpec GrayAlpha = MakeSpec(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA);
    GrayAlpha.Rows = {{90, 33}};
    TPngSpec Rgb16 = MakeSpec(1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA);
    // Samples are 16 bits with the high byte first: red 0xFFFF, green 0x0000, blue 0x8000, alpha
    // 0xFFFF. Reduced to 8 bits they give 0xFFFF0080.
    Rgb16.Rows = {{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0xFF, 0xFF}};
    // Nine pixels each way go one beyond the 8 x 8 interlacing pattern, so all seven passes hold
    // pixels and a second tile is begun. Rows are given in normal order; png_write_image spreads
    // them over the passes.
    TPngSpec Interlaced = MakeSpec(9, 9, 8, PNG_COLOR_TYPE_RGB);
    Interlaced.Interlaced = true;
    std::vector<uint32_t> InterlacedPixels;
    for (uint32_t Y = 0; Y < 9; ++Y) {
        TBytes Row;
        for (uint32_t X = 0; X < 9; ++X) {
            Row.insert(Row.end(), {static_cast<uint8_t>(X * 20), static_cast<uint8_t>(Y * 20), 5});
            // The expected colour of the pixel just added: X = 2, Y = 1 gives 0xFF281405. The
            // largest component is 8 * 20 = 160, so nothing spills into the next channel.
            InterlacedPixels.push_back(0xFF000000u | (X * 20) << 16 | (Y * 20) << 8 | 5);
        }
        Interlaced.Rows.push_back(Row);
    }
    const std::vector<TCase> Cases = {
        {"gray 1 bit", Gray1, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"palette with alpha", Palette, {0x80FF0000, 0xFF0000FF}},
        {"gray with transparent value", GrayKey, {0x00070707, 0xFFC8C8C8}},
        {"gray and alpha", GrayAlpha, {0x215A5A5A}},
        {"16 bit", Rgb16, {0xFFFF0080}},
        {"interlaced", Interlaced, InterlacedPixels},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmapSurface S;
        ASSERT_TRUE(KTBitmapCodecs::DecodePNG(WritePng(C.Spec), S));
        ASSERT_EQ(S.Width(), static_cast<int32_t>(C.Spec.Width));
        ASSERT_EQ(S.Height(), static_cast<int32_t>(C.Spec.Height));
        for (size_t I = 0; I < C.Pixels.size(); ++I) {
            // Turns the running index back into a position: in the 9-wide picture, I = 20 is X =
            // 2, Y = 2.
            const auto X = static_cast<int32_t>(I % C.Spec.Width), Y = static_cast<int32_t>(I / C.Spec.Width);
            EXPECT_EQ(PixelToAlphaColor(S.ScanLine(Y) + 4 * X, TPixelFormat::BGRA), C.Pixels[I]) << I;
        }
    }
}

// ---- JPEG colour spaces and modes ----

// Rows of Components bytes per pixel; the library's default error handling suffices for a test.
TBytes WriteJpeg(int32_t Width, int32_t Height, J_COLOR_SPACE Space, int Components, bool Progressive,
                 const TBytes& Pixels) {
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    Info.err = jpeg_std_error(&Errors);
    jpeg_create_compress(&Info);
    // With a null buffer the library allocates the output itself and passes ownership to the
    // caller, who frees it with std::free after copying.
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    jpeg_mem_dest(&Info, &Buffer, &Size);
    Info.image_width = static_cast<JDIMENSION>(Width);
    Info.image_height = static_cast<JDIMENSION>(Height);
    Info.input_components = Components;
    Info.in_color_space = Space;
    // Defaults depend on in_color_space, so that is set first; quality and progression come
    // afterwards because this call would overwrite them.
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, 95, TRUE);
    if (Progressive)
        jpeg_simple_progression(&Info);
    jpeg_start_compress(&Info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop and also selects the row in
    // Pixels.
    while (Info.next_scanline < Info.image_height) {
        JSAMPROW Row =
            const_cast<JSAMPROW>(&Pixels[Info.next_scanline * static_cast<size_t>(Width * Components)]);
        jpeg_write_scanlines(&Info, &Row, 1);
    }
    // Buffer and Size get their final values here, so they may be read only after this call.
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    TBytes Result(Buffer, Buffer + Size);
    std::free(Buffer);
    return Result;
}

TEST(BitmapCodecsJpeg, DecodesGrayProgressiveAndAdobeCMYKFiles) {
    struct TCase {
        const char* Name;
        J_COLOR_SPACE Space;
        int Components;
        bool Progressive;
        TBytes Pixel; // every pixel of an 8 x 8 picture
        uint32_t Expected;
    };
    const std::vector<TCase> Cases = {
        {"gray", JCS_GRAYSCALE, 1, false, {77}, 0xFF4D4D4D},
        {"progressive", JCS_RGB, 3, true, {200, 30, 90}, 0xFFC81E5A},
        // Adobe's inverted inks: no cyan, full magenta and yellow, no black: red.
        {"CMYK", JCS_CMYK, 4, false, {255, 0, 0, 255}, 0xFFFF0000},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBytes Pixels;
        // One flat colour over the single 8 x 8 block leaves almost nothing for the compression to
        // lose, which is why a tolerance of 3 is enough.
        for (int I = 0; I < 64; ++I)
            Pixels.insert(Pixels.end(), C.Pixel.begin(), C.Pixel.end());
        TBitmapSurface S;
        ASSERT_TRUE(
            KTBitmapCodecs::DecodeJPEG(WriteJpeg(8, 8, C.Space, C.Components, C.Progressive, Pixels), S));
        ASSERT_EQ(S.Width(), 8);
        const TAlphaColor Got = PixelToAlphaColor(S.ScanLine(5) + 4 * 3, TPixelFormat::BGRA);
        // Channels are compared one by one, since a difference of 1 in red would be 65536 in the
        // packed value.
        for (int Shift = 0; Shift < 32; Shift += 8)
            EXPECT_NEAR(static_cast<int>((Got >> Shift) & 0xFF),
                        static_cast<int>((C.Expected >> Shift) & 0xFF), 3)
                << std::hex << Got;
    }
}

// ---- Hostile input ----

struct TCodecSample {
    TBitmapCodec Codec;
    TBytes Bytes;
};

// Covers 32-bit and 24-bit BMP; the 15-pixel rows take 45 bytes and are padded to 48, so padding
// bytes are cut and damaged as well.
std::vector<TCodecSample> Samples() {
    return {{TBitmapCodec::PNG, Encoded(TBitmapCodec::PNG, MakePicture(16, 16, true))},
            {TBitmapCodec::JPEG, Encoded(TBitmapCodec::JPEG, MakePicture(16, 16, false))},
            {TBitmapCodec::BMP, Encoded(TBitmapCodec::BMP, MakePicture(16, 16, true))},
            {TBitmapCodec::BMP, Encoded(TBitmapCodec::BMP, MakePicture(15, 16, false))}};
}

TEST(BitmapCodecsHostile, EveryTruncationFailsAndLeavesTheSurface) {
    const TBitmapSurface Before = MakePicture(3, 2, true);
    for (const TCodecSample& Sample : Samples()) {
        SCOPED_TRACE(static_cast<int>(Sample.Codec));
        // Runs from no bytes to one byte short of the whole file, so even a missing tail of the
        // PNG end chunk or the JPEG end marker must be refused. A decoder may therefore change its
        // output only after reading everything.
        for (size_t Length = 0; Length < Sample.Bytes.size(); ++Length) {
            TBitmapSurface S = Before;
            ASSERT_FALSE(KTBitmapCodecs::Decode(Sample.Codec, std::span(Sample.Bytes.data(), Length), S))
                << Length;
            ASSERT_TRUE(SamePixels(S, Before));
        }
    }
}

// Under the sanitizers: any damaged byte gives a picture or false, never a fault.
TEST(BitmapCodecsHostile, DamagedBytesNeverCrash) {
    for (const TCodecSample& Sample : Samples())
        for (size_t I = 0; I < Sample.Bytes.size(); ++I)
            for (const uint8_t Flip : {0xFF, 0x01, 0x80}) {
                // XOR with a nonzero mask always changes the byte: 0xFF inverts it, 0x01 and 0x80
                // touch its lowest and highest bit. Success is allowed, but not with an empty
                // picture.
                TBytes Damaged = Sample.Bytes;
                Damaged[I] ^= Flip;
                TBitmapSurface S;
                if (KTBitmapCodecs::Decode(Sample.Codec, Damaged, S)) {
                    ASSERT_FALSE(S.IsEmpty());
                }
            }
}

TEST(BitmapCodecsHostile, RefusesSizesAboveTheLimitBeforeDecoding) {
    const uint32_t TooWide = TBitmapSurface::MaxBitmapSize + 1;
    const TBytes Png = Encoded(TBitmapCodec::PNG, MakePicture(16, 16, true));
    const TBytes Jpeg = Encoded(TBitmapCodec::JPEG, MakePicture(16, 16, false));
    TBitmapSurface S;
    EXPECT_FALSE(KTBitmapCodecs::DecodePNG(WithPngSize(Png, TooWide, 1), S));
    EXPECT_FALSE(KTBitmapCodecs::DecodePNG(WithPngSize(Png, 1, TooWide), S));
    EXPECT_FALSE(KTBitmapCodecs::DecodePNG(WithPngSize(Png, 0x7FFFFFFF, 0x7FFFFFFF), S));
    // The JPEG header holds 16-bit sizes, so this case tests the limit only while MaxBitmapSize +
    // 1 fits in 16 bits.
    EXPECT_FALSE(KTBitmapCodecs::DecodeJPEG(WithJpegSize(Jpeg, static_cast<uint16_t>(TooWide), 16), S));
    EXPECT_FALSE(KTBitmapCodecs::DecodeJPEG(WithJpegSize(Jpeg, 16, 0), S));
    // Within the limit but claiming far more pixels than the data holds.
    EXPECT_FALSE(KTBitmapCodecs::DecodePNG(WithPngSize(Png, 8000, 8000), S));
    EXPECT_FALSE(KTBitmapCodecs::DecodeJPEG(WithJpegSize(Jpeg, 8000, 8000), S));
    // One surface served all the calls, so this shows that no refusal left a size or pixels
    // behind.
    EXPECT_TRUE(S.IsEmpty());
}

TEST(BitmapCodecsHostile, PngWithABadChecksumFails) {
    TBytes Png = Encoded(TBitmapCodec::PNG, MakePicture(16, 16, true));
    // 8 bytes of signature, then 4 of length, 4 of type, 13 of data and 4 of checksum make 33.
    const size_t Idat = 33; // the first chunk after the header chunk
    ASSERT_EQ(std::string(Png.begin() + Idat + 4, Png.begin() + Idat + 8), "IDAT");
    // Flips one bit in the middle of the chunk's data, which starts 8 bytes after its length
    // field, and leaves the stored checksum alone.
    Png[Idat + 8 + GetBE32(&Png[Idat]) / 2] ^= 0x10;
    TBitmapSurface S;
    EXPECT_FALSE(KTBitmapCodecs::DecodePNG(Png, S));
}

TEST(BitmapCodecsHostile, BmpRefusesWhatItDoesNotReadAndSizesThatLie) {
    const TBytes Bmp = Encoded(TBitmapCodec::BMP, MakePicture(4, 4, false));
    struct TCase {
        const char* Name;
        size_t Offset;
        uint32_t Value;
        int Bytes;
    };
    // Each case patches one little-endian field of a 102-byte file: 54 bytes of headers and four
    // 12-byte rows. Five rows would need 60 bytes where 48 exist. The height 0x80000000 has no
    // positive counterpart in 32 bits, and a pixel offset of 0xFFFFFFF0 plus 48 would wrap to 0x20
    // in 32-bit arithmetic.
    const std::vector<TCase> Cases = {
        {"16 bits per pixel", 28, 16, 2},
        {"run-length compressed", 30, 1, 4},
        {"no planes", 26, 0, 2},
        {"core header", 14, 12, 4},
        {"width above the limit", 18, TBitmapSurface::MaxBitmapSize + 1, 4},
        {"negative width", 18, 0xFFFFFFFF, 4},
        {"lowest height", 22, 0x80000000, 4},
        {"zero height", 22, 0, 4},
        {"more rows than data", 22, 5, 4},
        {"pixels beyond the end", 10, 0xFFFFFFF0, 4},
        {"pixels inside the header", 10, 20, 4},
    };
    for (const TCase& C : Cases) {
        TBytes Damaged = Bmp;
        for (int I = 0; I < C.Bytes; ++I)
            Damaged[C.Offset + I] = static_cast<uint8_t>(C.Value >> (8 * I));
        TBitmapSurface S;
        EXPECT_FALSE(KTBitmapCodecs::DecodeBMP(Damaged, S)) << C.Name;
    }
}

TEST(BitmapCodecsBmp, ReservedAlphaIsUsedUnlessAllZero) {
    // A 32-bit picture with the plain info header: the fourth byte is only alpha when used.
    TBytes Bmp(54 + 8, 0);
    Bmp[0] = 'B', Bmp[1] = 'M';
    // Pixels start at 54, the info header has 40 bytes, and the picture is 2 x 1 with one plane
    // and 32 bits. The low bytes suffice because the rest of the vector is zero.
    Bmp[10] = 54, Bmp[14] = 40, Bmp[18] = 2, Bmp[22] = 1, Bmp[26] = 1, Bmp[28] = 32;
    const uint8_t Pixels[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    std::memcpy(&Bmp[54], Pixels, 8);
    TBitmapSurface S;
    ASSERT_TRUE(KTBitmapCodecs::DecodeBMP(Bmp, S));
    EXPECT_EQ(PixelToAlphaColor(S.ScanLine(0), TPixelFormat::BGRA), 0xFF030201u);
    // Gives the second pixel alpha 9. The choice is made for the whole picture, so the first pixel
    // now keeps its alpha of 0 instead of being made opaque.
    Bmp[54 + 7] = 9;
    ASSERT_TRUE(KTBitmapCodecs::DecodeBMP(Bmp, S));
    EXPECT_EQ(PixelToAlphaColor(S.ScanLine(0), TPixelFormat::BGRA), 0x00030201u);
    EXPECT_EQ(PixelToAlphaColor(S.ScanLine(0) + 4, TPixelFormat::BGRA), 0x09060504u);
}

TEST(BitmapCodecsBmp, ReadsTopDownRows) {
    TBytes Bmp = Encoded(TBitmapCodec::BMP, MakePicture(3, 2, false));
    // Three pixels take 9 bytes, padded to 12.
    const size_t Stride = 12;
    // Make it top-down: negate the height and swap the two rows.
    const int32_t Height = -2;
    std::memcpy(&Bmp[22], &Height, 4);
    // BMP normally stores the lowest row first. Swapping the rows as well as negating the height
    // describes the same picture, so the result must equal the source.
    std::swap_ranges(Bmp.begin() + 54, Bmp.begin() + 54 + Stride, Bmp.begin() + 54 + Stride);
    TBitmapSurface S;
    ASSERT_TRUE(KTBitmapCodecs::DecodeBMP(Bmp, S));
    EXPECT_TRUE(SamePixels(S, MakePicture(3, 2, false)));
}

} // namespace
