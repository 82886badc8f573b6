/*
 * Loads small SVG documents from memory and checks the text they keep, their sizes and single
 * pixels of what they draw. Expected pixels are worked out from the scale and centring of
 * RenderToBitmap. A refused document shows as Empty, with width 0 and transparent pixels, and that
 * is how the cases on broken text, entities, compression and outside files tell refusal from
 * success.
 */
#include "base/core/KT.Disposable.h"
#include "base/test/KT.TestTempFolder.h"
#include "graphics/svg/KT.SVGImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// View box units differ from the declared size of 50, and preserveAspectRatio="none" would stretch
// the picture if the document had its way. The blue corner group shows where the origin and the
// scale end up.
const std::string Square =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="50" height="50" viewBox="0 0 10 10" preserveAspectRatio="none">
  <rect width="10" height="10" fill="#ff0000"/>
  <g id="corner"><rect x="0" y="0" width="2" height="4" fill="#0000ff"/></g>
</svg>
)";

void Load(TktSVGImage& Image, const std::string& Text) {
    const auto Stream = KT::MakeUnique<TMemoryStream>(TBytes(Text.begin(), Text.end()));
    Image.LoadFromStream(*Stream);
}

TAlphaColor At(TktBitmap& B, int32_t X, int32_t Y) {
    return B.GetPixel(X, Y);
}

TEST(SVGImage, SavingWritesTheLoadedTextUnchanged) {
    TktSVGImage Image;
    // Mixed line ends, a two-byte character and no final line feed: each would be lost if saving
    // went through the split lines.
    const std::string Text = "<svg xmlns=\"http://www.w3.org/2000/svg\">\r\n<!-- \xC3\xA9 -->\n</svg>";
    Load(Image, Text);
    const auto Out = KT::MakeUnique<TMemoryStream>();
    Image.SaveToStream(*Out);
    EXPECT_EQ(std::string(Out->Bytes().begin(), Out->Bytes().end()), Text);
    TktSVGImage Copy;
    Copy.Assign(Image);
    EXPECT_EQ(Copy.SVG(), Image.SVG());
    // The last line counts although no line feed ends it.
    EXPECT_EQ(Image.SVG().size(), 3u);
}

TEST(SVGImage, FittedCentredOrStretchedWhateverTheDocumentAsks) {
    TktSVGImage Image;
    Load(Image, Square);
    TktBitmap Fitted;
    Image.RenderToBitmap(Fitted, 200, 100, true);
    ASSERT_EQ(Fitted.Width(), 200);
    // The scale is min(200 / 10, 100 / 10) = 10, so the picture covers x 50 to 150 and leaves both
    // sides clear.
    EXPECT_EQ(At(Fitted, 10, 50), 0u); // transparent side
    EXPECT_EQ(At(Fitted, 190, 50), 0u);
    EXPECT_EQ(At(Fitted, 100, 50), 0xFFFF0000u);
    EXPECT_EQ(At(Fitted, 55, 5), 0xFF0000FFu); // the corner group starts at x = 50
    TktBitmap Stretched;
    Image.RenderToBitmap(Stretched, 200, 100, false);
    EXPECT_EQ(At(Stretched, 10, 50), 0xFFFF0000u);
    EXPECT_EQ(At(Stretched, 35, 35), 0xFF0000FFu); // 2 x 4 units at 20 x 10 pixels a unit
    // The group ends at x = 2 * 20 = 40, so 45 is already the red square.
    EXPECT_EQ(At(Stretched, 45, 35), 0xFFFF0000u);
}

TEST(SVGImage, ARootIdDrawsOnlyThatElement) {
    TktSVGImage Image;
    Load(Image, Square);
    Image.SetRootID(u"corner");
    TktBitmap B;
    Image.RenderToBitmap(B, 100, 100, true);
    // The 2 x 4 group centred: 50 x 100 pixels of blue, no red anywhere.
    EXPECT_EQ(At(B, 50, 50), 0xFF0000FFu);
    // The scale is min(100 / 2, 100 / 4) = 25, so the group covers x 25 to 75 and 10 lies outside
    // it.
    EXPECT_EQ(At(B, 10, 50), 0u);
    EXPECT_FALSE(Image.NeedsParsing());
    // Setting the same id again must not throw the parsed document away.
    Image.SetRootID(u"corner");
    EXPECT_FALSE(Image.NeedsParsing());
    Image.SetRootID(u"missing");
    // The document itself still parses; it is empty because the element is not found.
    EXPECT_TRUE(Image.Empty());
}

TEST(SVGImage, SizesFromTheRootWithoutAViewBox) {
    TktSVGImage Image;
    Load(
        Image,
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="150"><rect width="1" height="1"/></svg>)");
    const TRectF Box = Image.ViewBox();
    EXPECT_EQ(Box, (TRectF{0, 0, 300, 150}));
    EXPECT_EQ(Image.Width(), 300);
    EXPECT_EQ(Image.Height(), 150);
    EXPECT_DOUBLE_EQ(Image.AspectRatio(), 2);
    TktBitmap B;
    // With a side of 0 the bitmap still takes the requested size, and the call returns before any
    // mapping or drawing.
    Image.RenderToBitmap(B, 0, 40, true);
    EXPECT_EQ(B.Width(), 0);
    EXPECT_EQ(B.Height(), 40);
}

TEST(SVGImage, RefusedDocumentsAreEmptyAndDrawNothing) {
    // Markup that breaks off, text that is no XML, and no text at all.
    for (const std::string& Text :
         {std::string("<svg><rect"), std::string("not svg at all"), std::string()}) {
        TktSVGImage Image;
        Load(Image, Text);
        EXPECT_TRUE(Image.Empty());
        EXPECT_EQ(Image.Width(), 0);
        EXPECT_EQ(Image.AspectRatio(), 0);
        TktBitmap B;
        Image.RenderToBitmap(B, 20, 10, true);
        // The bitmap is sized and cleared even though nothing is drawn.
        EXPECT_EQ(B.Width(), 20);
        EXPECT_EQ(At(B, 5, 5), 0u);
    }
}

// A size past the int range was converted as it was (undefined); it is held to the bitmap limit.
TEST(SVGImage, DeclaredSizesAreHeldToTheBitmapLimits) {
    // 3e9 is past the largest int32 value, 2147483647, and 1e30 is far past it but still finite as
    // a float. The cases reach the limit through a view box, a view box with a negative origin,
    // and a declared width without a view box.
    const std::pair<std::string, std::pair<int32_t, int32_t>> cases[] = {
        {R"(viewBox="0 0 3e9 10")", {TBitmapSurface::MaxBitmapSize, 10}},
        {R"(viewBox="-3e9 0 1e30 1e30")", {TBitmapSurface::MaxBitmapSize, TBitmapSurface::MaxBitmapSize}},
        {R"(width="1e30" height="40")", {TBitmapSurface::MaxBitmapSize, 40}},
    };
    for (const auto& [attributes, size] : cases) {
        TktSVGImage Image;
        Load(Image, R"(<svg xmlns="http://www.w3.org/2000/svg" )" + attributes +
                        R"(><rect width="1" height="1"/></svg>)");
        EXPECT_EQ(Image.Width(), size.first) << attributes;
        EXPECT_EQ(Image.Height(), size.second) << attributes;
    }
}

// The parser under librsvg kept memory of each document declaring an entity.
TEST(SVGImage, DocumentsDeclaringEntitiesAreRefused) {
    const std::string Declared =
        R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY w "10">]>)"
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="&w;" height="10"><rect width="10" height="10"/></svg>)";
    std::string Wide;
    // A zero byte after each character makes little-endian UTF-16 of the ASCII text; the bytes FF
    // FE put before it below are its byte order mark.
    for (const char C : Declared)
        Wide += std::string{C, '\0'};
    for (const std::string& Text : {Declared, "\xFF\xFE" + Wide}) {
        TktSVGImage Image;
        Load(Image, Text);
        EXPECT_TRUE(Image.Empty());
        EXPECT_EQ(Image.Width(), 0);
    }
}

namespace {

// Compresses into one gzip member. The buffer is sized for the whole result, so a single deflate
// call with Z_FINISH must reach the end of the stream.
std::string Gzipped(const std::string& Text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, Text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Text.data()));
    z.avail_in = static_cast<uInt>(Text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // total_out is the length really written; the spare zero bytes would otherwise follow the
    // member as stray input.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

// The entity check ran on the compressed bytes of a compressed document, which the parser then
// inflated and read with its entity.
TEST(SVGImage, CompressedDocumentsAreCheckedAsTheParserReadsThem) {
    const std::string Plain =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="10"><rect width="10" height="10"/></svg>)";
    const std::string Declared =
        R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY w "10">]>)"
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="&w;" height="10"><rect width="10" height="10"/></svg>)";
    // A Width of 0 stands for a refused document. Gzipped parts set one after another form a
    // stream of several members.
    const struct {
        const char* Name;
        std::string Bytes;
        int32_t Width;
    } Cases[] = {
        {"compressed", Gzipped(Plain), 12},
        {"compressed twice", Gzipped(Gzipped(Plain)), 12},
        {"two members", Gzipped(Plain.substr(0, 20)) + Gzipped(Plain.substr(20)), 12},
        {"compressed entity", Gzipped(Declared), 0},
        {"entity in a second member", Gzipped(Declared.substr(0, 30)) + Gzipped(Declared.substr(30)), 0},
        {"compressed twice, entity", Gzipped(Gzipped(Declared)), 0},
        {"cut short", Gzipped(Plain).substr(0, 40), 0},
    };
    // The first 30 characters of Declared end right after "<!DOCTYPE", so in the split case the
    // declaration lies wholly in the second member. It is found only if the members are inflated
    // one after another and the joined text is checked.
    for (const auto& C : Cases) {
        TktSVGImage Image;
        Load(Image, C.Bytes);
        EXPECT_EQ(Image.Width(), C.Width) << C.Name;
        EXPECT_EQ(Image.Empty(), C.Width == 0) << C.Name;
    }
}

// Points at a file that does exist, once by an absolute file URL and once by a relative name, so a
// missing file cannot be why nothing appears.
TEST(SVGImage, DocumentsPullInNoOtherFile) {
    TTestTempFolder Folder;
    TktBitmap Red(4, 4);
    Red.Clear(0xFFFF0000);
    Red.SaveToFile(Folder.At16("red.png"));
    TktSVGImage Image;
    Load(
        Image,
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">)"
        R"(<image width="10" height="10" xlink:href="file://)" +
            Folder.At("red.png") + R"("/><image width="10" height="10" href="red.png"/></svg>)");
    TktBitmap B;
    Image.RenderToBitmap(B, 10, 10, true);
    // Would be opaque red if either reference had been followed.
    EXPECT_EQ(At(B, 5, 5), 0u);
}

} // namespace
