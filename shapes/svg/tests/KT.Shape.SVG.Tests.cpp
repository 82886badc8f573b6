/*
 * Checks the Base64 codec, loading and saving of SVG shapes, and their rendering. Most documents
 * are short SVG strings, passed either straight to a shape or through shape XML, so that both ways
 * in are covered. Drawing is judged by reading pixels back from a software bitmap, and failures by
 * the exact message raised. One test opens a listening socket on the loopback address to show that
 * a reference causes no connection.
 */
#include "base/core/KT.SysUtils.h"
#include "base/core/KT.Utf8.h"
#include "base/formats/KT.XMLDoc.h"
#include "base/io/KT.Streams.h"
#include "base/test/KT.TestTempFolder.h"
#include "graphics/canvas/KT.Bitmap.Agg.h"
#include "shapes/svg/KT.Shape.BVE.SVGObj.h"
#include "shapes/svg/KT.Shape.BVE.SVGRender.h"
#include "shapes/svg/KT.Shape.Base64.h"
#include "shapes/svg/KT.Shape.XML.h"
#include "shapes/transform/KT.Shape.Transformer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

std::vector<uint8_t> Bytes(std::string_view S) {
    return {S.begin(), S.end()};
}

// The fallback text matches no expected message, so a call that raises nothing fails the
// comparison. Exceptions of other types pass through and fail the test themselves.
template <class F>
std::u16string MessageOf(F&& Call) {
    try {
        Call();
    } catch (const Exception& E) {
        return E.Message();
    }
    return u"(nothing raised)";
}

// Shape XML around one "svgstreamb64" text.
std::u16string SVGShapeXML(std::u16string_view Base64) {
    return u"<xml><SVGShape xmlns=\"urn:cantorellia:shape\"><svgstreamb64>" + std::u16string(Base64) +
           u"</svgstreamb64></SVGShape></xml>";
}

std::u16string SVGShapeXMLOf(std::string_view SVG) {
    return SVGShapeXML(EncodeBase64Lines(Bytes(SVG)));
}

// The shape drawn at its extents into a transparent bitmap: the number of pixels with any alpha.
int InkedPixels(const std::shared_ptr<IktShape>& Shape) {
    auto& SVG = dynamic_cast<TktBVESVGShape&>(*Shape);
    TktBitmapAgg Bitmap;
    Bitmap.SetSize(64, 64, TPixelFormat::BGRA);
    Bitmap.Clear(0);
    std::dynamic_pointer_cast<TktSVGShapeDocument>(SVG.SVGObject())
        ->Paint(Bitmap, TMatrix::Identity(), {64, 64});
    TktBitmapData D;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function returning int.
    EXPECT_TRUE(Bitmap.Map(TMapAccess::Read, D));
    int n = 0;
    // Pitch is the row step in bytes and may exceed Width * 4; offset 3 is the alpha byte of a
    // BGRA pixel.
    for (int y = 0; y < D.Height; ++y)
        for (int x = 0; x < D.Width; ++x)
            n += D.Data[y * D.Pitch + x * 4 + 3] != 0;
    Bitmap.Unmap(D);
    return n;
}

// The id is what the "#r" in Referencing points at.
constexpr char RedSquare[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect id="r" width="10" height="10" fill="red"/></svg>)";

// Url is tried through image and through use, each with the plain and the xlink attribute. The
// closing rect has no fill, so any inked pixel must come from a resolved reference.
std::string Referencing(const std::string& Url) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64" viewBox="0 0 64 64">)"
           R"(<image x="0" y="0" width="64" height="64" href=")" +
           Url + R"(" xlink:href=")" + Url + R"("/><use href=")" + Url + R"(#r" xlink:href=")" + Url +
           R"(#r"/><rect width="1" height="1" fill="none"/></svg>)";
}

} // namespace

TEST(ShapeBase64, RoundTripsInLinesAndRefusesWhatDoesNotDecode) {
    // 100 bytes make 34 groups, 136 digits over two lines, and leave one byte over, so the line
    // break and the double padding are both exercised.
    std::vector<uint8_t> Data(100);
    for (size_t i = 0; i < Data.size(); ++i)
        Data[i] = static_cast<uint8_t>(i * 7);
    const std::u16string Text = EncodeBase64Lines(Data);
    EXPECT_EQ(Text.find(u"\r\n"), 76u);
    EXPECT_EQ(DecodeBase64(Text, 1000), Data);
    EXPECT_EQ(EncodeBase64Lines(Bytes("ab")), u"YWI=");
    EXPECT_EQ(DecodeBase64(u"YWI=", 10), Bytes("ab"));
    EXPECT_EQ(DecodeBase64(u" Y W\nE= ", 10), Bytes("aa"));
    // Among these are a length that is no multiple of four, a digit after padding, padding after a
    // single digit, padding inside the text, and characters outside the alphabet.
    for (std::u16string_view Bad : {u"YWI", u"YW=I", u"Y===", u"YWI=YWI=", u"YW\u00e9=", u"YW\0I", u"YW.I"})
        EXPECT_FALSE(DecodeBase64(Bad, 10)) << KTStr::ToUTF8(Bad);
    // The cap applies before anything is decoded.
    EXPECT_FALSE(DecodeBase64(u"YWJj", 2));
    EXPECT_TRUE(DecodeBase64(u"YWJj", 3));
}

TEST(SVGShape, AnEmptyShapeHasNoDocumentAndCannotBeSaved) {
    auto Shape = NewEmptySVGShape();
    EXPECT_TRUE(Shape->IsEmpty());
    EXPECT_EQ(Shape->GetWidth(), 0);
    auto& SVG = dynamic_cast<TktBVESVGShape&>(*Shape);
    // Reading the document and saving the shape raise different messages, so both are pinned.
    EXPECT_EQ(MessageOf([&] { SVG.SVGObject(); }), u"shape not initialized");
    EXPECT_EQ(MessageOf([&] { ShapeToXML(Shape); }), u"shape has not been initialized");
}

TEST(SVGShape, KeepsTheWholeStreamAndMeasuresItsIntrinsicSize) {
    TMemoryStream Stream(Bytes(RedSquare));
    // The position is left at the end to show that the shape reads from the start and not from
    // where the stream stands.
    Stream.Seek(0, TSeekOrigin::soEnd);
    auto Shape = NewSVGShapeFromStream(Stream);
    EXPECT_EQ(*dynamic_cast<TktBVESVGShape&>(*Shape).SourceBytes(), Bytes(RedSquare));
    EXPECT_EQ(Shape->GetWidth(), 10);
    EXPECT_EQ(Shape->GetHeight(), 10);
    EXPECT_FALSE(Shape->IsEmpty());
    // Percentages refer to 300 x 300.
    TktBVESVGShape Half(Bytes(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="50%" height="2in"><rect width="5" height="5"/></svg>)"));
    // 50% of 300 is 150, and 2in at 96 pixels to the inch is 192.
    EXPECT_EQ(Half.GetWidth(), 150);
    EXPECT_EQ(Half.GetHeight(), 192);
}

TEST(SVGShape, StretchesTheViewBoxOntoTheExtents) {
    // A view box of 200 x 100 whose left half is red: stretched onto 64 x 64 the red covers the
    // left 32 columns of every row.
    TktBVESVGShape Shape(Bytes(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100"><rect width="100" height="100" fill="red"/></svg>)"));
    TktBitmapAgg Bitmap;
    Bitmap.SetSize(64, 64, TPixelFormat::BGRA);
    Bitmap.Clear(0);
    std::dynamic_pointer_cast<TktSVGShapeDocument>(Shape.SVGObject())
        ->Paint(Bitmap, TMatrix::Identity(), {64, 64});
    TktBitmapData D;
    ASSERT_TRUE(Bitmap.Map(TMapAccess::Read, D));
    // Rows 2 and 60 show that the aspect ratio is not kept: a 2:1 picture fitted into 64 x 64
    // would fill only rows 16 to 47. Columns 30 and 34 lie on either side of the red edge at 100 *
    // 64 / 200 = 32.
    EXPECT_EQ(D.Data[60 * D.Pitch + 30 * 4 + 3], 255);
    EXPECT_EQ(D.Data[2 * D.Pitch + 1 * 4 + 3], 255);
    EXPECT_EQ(D.Data[60 * D.Pitch + 34 * 4 + 3], 0);
    Bitmap.Unmap(D);
}

TEST(SVGShape, ReferencesToLocalFilesAndAddressesDrawAndReadNothing) {
    TTestTempFolder Folder;
    ASSERT_TRUE(Folder.Valid());
    Folder.Write("red.svg", RedSquare);
    // The same picture inline as a data URL draws: the references below would too if resolved.
    const std::string Inline =
        "data:image/svg+xml;base64," + KTStr::ToUTF8(EncodeBase64Lines(Bytes(RedSquare)));
    EXPECT_GT(InkedPixels(ShapeFromXML(SVGShapeXMLOf(Referencing(Inline)))), 0);

    // The same existing file is named in three ways: as a file URL, by its path in the folder, and
    // by its bare name.
    EXPECT_EQ(InkedPixels(ShapeFromXML(SVGShapeXMLOf(Referencing("file://" + Folder.At("red.svg"))))), 0);
    EXPECT_EQ(InkedPixels(ShapeFromXML(SVGShapeXMLOf(Referencing(Folder.At("red.svg"))))), 0);
    EXPECT_EQ(InkedPixels(ShapeFromXML(SVGShapeXMLOf(Referencing("red.svg")))), 0);

    // A listening address that is never connected to.
    const int Server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(Server, 0);
    sockaddr_in Addr{};
    // The port stays zero, which lets the system choose a free one; getsockname then reports it
    // for the URL.
    Addr.sin_family = AF_INET;
    Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(Server, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr), 0);
    ASSERT_EQ(listen(Server, 4), 0);
    socklen_t Len = sizeof Addr;
    ASSERT_EQ(getsockname(Server, reinterpret_cast<sockaddr*>(&Addr), &Len), 0);
    const std::string Url = "http://127.0.0.1:" + std::to_string(ntohs(Addr.sin_port)) + "/red.svg";
    EXPECT_EQ(InkedPixels(ShapeFromXML(SVGShapeXMLOf(Referencing(Url)))), 0);
    // The system completes connections into the listen queue without an accept, so an attempt made
    // while drawing would still be found here afterwards.
    EXPECT_LT(accept(Server, nullptr, nullptr), 0) << "the shape connected to " << Url;
    close(Server);
}

TEST(SVGShape, LoadingRefusesBadContentAndKeepsNoDocument) {
    struct Case {
        std::u16string XML;
        std::u16string Message;
    };
    // A document that loads, with one character outside the alphabet at a group boundary.
    std::u16string Starred = EncodeBase64Lines(Bytes(RedSquare));
    // Position 8 follows two whole groups. The added character also leaves the count one over a
    // multiple of four, which DecodeBase64 refuses before it looks at a digit.
    Starred.insert(8, u"*");
    // The "xml" message stands for a missing svgstreamb64 element, the "data" message for content
    // that does not decode, does not parse or declares too large a size. The last width is a
    // percentage of 300 pixels, so it resolves to 300000000, far over SVGShapeMaxSide.
    const Case Cases[] = {
        {SVGShapeXML(Starred), u"invalid svg shape data"},
        {SVGShapeXML(Starred.substr(0, 8) + u"\u00e9" + Starred.substr(9)), u"invalid svg shape data"},
        {u"<xml><SVGShape/></xml>", u"invalid svg shape xml"},
        {u"<xml><SVGShape><other/></SVGShape></xml>", u"invalid svg shape xml"},
        {SVGShapeXML(u""), u"invalid svg shape data"},
        {SVGShapeXML(u"PHN2Zz4=*"), u"invalid svg shape data"},
        {SVGShapeXML(u"PHN2Zz4"), u"invalid svg shape data"},
        {SVGShapeXMLOf("not svg at all"), u"invalid svg shape data"},
        {SVGShapeXMLOf(R"(<svg xmlns="http://www.w3.org/2000/svg" width="1e9" height="10"/>)"),
         u"invalid svg shape data"},
        {SVGShapeXMLOf(R"(<svg xmlns="http://www.w3.org/2000/svg" width="200001" height="10"/>)"),
         u"invalid svg shape data"},
        {SVGShapeXMLOf(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000000%" height="10"/>)"),
         u"invalid svg shape data"},
    };
    for (const Case& C : Cases) {
        std::shared_ptr<IktShape> Made;
        // Made is assigned only if ShapeFromXML returns, so it stays null when the call raises.
        EXPECT_EQ(MessageOf([&] { Made = ShapeFromXML(C.XML); }), C.Message) << KTStr::ToUTF8(C.XML);
        EXPECT_FALSE(Made);
    }
    // A shape that fails to parse holds neither bytes nor document.
    TktBVESVGShape Shape(Bytes(RedSquare));
    // The shape already holds RedSquare at this point, so null bytes afterwards prove that a
    // failed load drops the old content too.
    TXMLDocument Doc;
    Doc.LoadFromXML(SVGShapeXMLOf("<svg"));
    EXPECT_EQ(MessageOf([&] { Shape.LoadFromXML(Doc.DocumentElement()->FindNode(u"SVGShape")); }),
              u"invalid svg shape data");
    EXPECT_FALSE(Shape.SourceBytes());
    EXPECT_EQ(MessageOf([&] { Shape.SVGObject(); }), u"shape not initialized");
}

namespace {

// A document that parses, of exactly Size bytes: runs of spaces (none longer than the XML
// parser's longest text) between empty groups.
std::vector<uint8_t> PaddedSquare(size_t Size) {
    const std::string Head =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/>)";
    const std::string Tail = "</svg>";
    std::string Text = Head;
    // Size must be at least the length of Head and Tail, 99 bytes, or the result is longer than
    // asked. The condition also keeps the subtraction below from wrapping.
    while (Text.size() + Tail.size() < Size) {
        // For 8 MiB this takes two runs, of 4194304 and 4194201 spaces, with one group between
        // them.
        const size_t Run = std::min<size_t>(4 * 1024 * 1024, Size - Tail.size() - Text.size());
        Text.append(Run, ' ');
        // The group is added only if its four characters still fit, otherwise the text would pass
        // Size.
        if (Text.size() + Tail.size() + 4 <= Size)
            Text += "<g/>";
    }
    Text += Tail;
    return Bytes(Text);
}

} // namespace

TEST(SVGShape, BytesOverTheCapAreRefusedBeforeParsing) {
    const std::vector<uint8_t> AtCap = PaddedSquare(SVGShapeMaxBytes);
    // The exact length matters: a helper off by one would test the wrong side of the cap.
    ASSERT_EQ(AtCap.size(), SVGShapeMaxBytes);
    TMemoryStream Fits(AtCap);
    EXPECT_EQ(NewSVGShapeFromStream(Fits)->GetWidth(), 10);
    EXPECT_EQ(ShapeFromXML(SVGShapeXML(EncodeBase64Lines(AtCap)))->GetWidth(), 10);

    // One byte more must fail both through shape XML and through a stream, with the same message.
    const std::vector<uint8_t> Over = PaddedSquare(SVGShapeMaxBytes + 1);
    ASSERT_EQ(Over.size(), SVGShapeMaxBytes + 1);
    EXPECT_EQ(MessageOf([&] { ShapeFromXML(SVGShapeXML(EncodeBase64Lines(Over))); }),
              u"invalid svg shape data");
    TMemoryStream Stream(Over);
    EXPECT_EQ(MessageOf([&] { NewSVGShapeFromStream(Stream); }), u"invalid svg shape data");
}

TEST(SVGShapeRender, DrawsStretchedWithTheFrameAndHandlesOfItsTransformer) {
    auto Shape = std::make_shared<TktBVESVGShape>(Bytes(RedSquare));
    // At origin (20, 30) the frame covers columns 20 to 79 and rows 30 to 69; the 10 x 10 document
    // is stretched six times across and four times down.
    Shape->SetExtents({60, 40});
    auto T = NewShapeTransformer(nullptr, nullptr, false, nullptr);
    auto Inside = std::dynamic_pointer_cast<IktShapeInsideAdjustHandles>(T);
    Inside->InsideAdjustHandles()->AddHandle(T->GetSelectedHandle()); // a left-over that must go
    TktBitmapAgg Bitmap(100, 100);
    auto R = NewSVGBitmapRenderer(Bitmap);
    R->SetTransformer(T);
    R->Render(Shape, {20, 30}, 7, 1, 1);
    EXPECT_EQ(Inside->InsideAdjustHandles()->HandleCount(), 0); // an SVG shape offers none
    const auto At = [&](int X, int Y) {
        TktBitmapData D;
        EXPECT_TRUE(Bitmap.Map(TMapAccess::Read, D));
        uint32_t P = 0;
        // On a little-endian machine the four BGRA bytes read as 0xAARRGGBB, so opaque red is
        // 0xFFFF0000. Copying avoids reading the byte buffer through a pointer of another type.
        std::memcpy(&P, D.Data + Y * D.Pitch + X * 4, 4);
        Bitmap.Unmap(D);
        return P;
    };
    // The document, which has no view box, stretched over 60 x 40 and no further.
    EXPECT_EQ(At(40, 50), 0xFFFF0000u);
    // Column 70 would be empty if the aspect ratio were kept: a centred 40 x 40 square ends at
    // column 69.
    EXPECT_EQ(At(70, 66), 0xFFFF0000u);
    EXPECT_EQ(At(85, 50), 0u);
    EXPECT_EQ(At(50, 75), 0u);
    EXPECT_EQ(At(20, 30), 0xFFFFFFFFu); // the top-left sizing handle over it
    // Column 50 is the middle of the frame, 20 + 60 / 2, and row 10 lies 20 pixels above its top
    // edge.
    EXPECT_EQ(At(50, 10), 0xFFFFFFFFu); // the rotation handle
    // Measuring counts the handles; without the handle layer only the frame counts.
    const TRectF B = R->Calculate(Shape, {20, 30}, 1, 1);
    // These come to 1.5 and 15.5, beyond the frame's own 30 and 20, which only the handles can
    // cause.
    EXPECT_FLOAT_EQ(B.Top, 30 - 20 - 8 + 0.5f - 1);
    EXPECT_FLOAT_EQ(B.Left, 20 - 4 + 0.5f - 1);
    // A fresh bitmap is needed, as the first one already holds the rotation handle at the pixel
    // checked below.
    TktBitmapAgg Plain(100, 100);
    auto R2 = NewSVGBitmapRenderer(Plain);
    R2->SetTransformer(T);
    // 3 is 7 without the handle bit; the transformer is the same, so only the mask can keep the
    // handle away.
    R2->Render(Shape, {20, 30}, 3, 1, 1);
    TktBitmapData D;
    ASSERT_TRUE(Plain.Map(TMapAccess::Read, D));
    EXPECT_EQ(D.Data[10 * D.Pitch + 50 * 4 + 3], 0); // no rotation handle
    Plain.Unmap(D);
}
