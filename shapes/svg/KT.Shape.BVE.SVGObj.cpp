/*
 * Holds SVG documents as shapes: it parses their bytes with librsvg, measures them, paints them
 * through cairo into a mapped bitmap and stores the bytes as base64 text in shape XML. Each way of
 * loading ends in one routine that parses first and only then sets source, bounds and extents. The
 * parsed document owns the librsvg handle and is shared by pointer. Bad input raises an exception,
 * whereas a document without visible content paints nothing.
 */
#include "shapes/svg/KT.Shape.BVE.SVGObj.h"

#include "base/core/KT.Exceptions.h"
#include "base/core/KT.Utf8.h"
#include "base/formats/KT.XMLDoc.h"
#include "shapes/svg/KT.Shape.Base64.h"
#include "shapes/svg/KT.Shape.XML.h"

#include <librsvg/rsvg.h>

#include <cmath>

namespace {

[[noreturn]] void Raise(std::u16string Text) {
    throw TraceRaise(EKTException(std::move(Text)));
}

RsvgHandle* HandleOf(void* P) {
    return static_cast<RsvgHandle*>(P);
}

// A declared length in pixels; percentages of Reference.
double LengthInPixels(const RsvgLength& L, double Reference) {
    // At 96 pixels to the inch, 72 pt and 2.54 cm both give 96. Percentages arrive as fractions,
    // so 50 % of 300 is 0.5 * 300 = 150. No font is consulted: em counts as 16 pixels and ex as 8.
    // Pixels and plain numbers fall to the default.
    switch (L.unit) {
    case RSVG_UNIT_PERCENT:
        return L.length * Reference;
    case RSVG_UNIT_IN:
        return L.length * 96;
    case RSVG_UNIT_CM:
        return L.length * 96 / 2.54;
    case RSVG_UNIT_MM:
        return L.length * 96 / 25.4;
    case RSVG_UNIT_PT:
        return L.length * 96 / 72;
    case RSVG_UNIT_PC:
        return L.length * 16;
    case RSVG_UNIT_EM:
        return L.length * 16;
    case RSVG_UNIT_EX:
        return L.length * 8;
    default:
        return L.length;
    }
}

// NaN, infinite and negative sides are refused. 0 passes, and Paint has its own branch for it.
bool SideInRange(double V) {
    return std::isfinite(V) && V >= 0 && V <= SVGShapeMaxSide;
}

} // namespace

TktSVGShapeDocument::~TktSVGShapeDocument() {
    if (FHandle != nullptr)
        g_object_unref(HandleOf(FHandle));
}

std::shared_ptr<TktSVGShapeDocument> TktSVGShapeDocument::Parse(const std::vector<uint8_t>& Bytes) {
    if (Bytes.empty() || Bytes.size() > SVGShapeMaxBytes)
        Raise(u"invalid svg shape data");
    GError* Error = nullptr;
    // From memory without a base file: the parser resolves no reference to a file or address.
    RsvgHandle* Handle = rsvg_handle_new_from_data(Bytes.data(), Bytes.size(), &Error);
    // Freed before the check below, because the throw would skip it.
    if (Error != nullptr)
        g_error_free(Error);
    if (Handle == nullptr)
        Raise(u"invalid svg shape data");
    std::shared_ptr<TktSVGShapeDocument> Doc(new TktSVGShapeDocument);
    // From here the document owns the handle, so a raise further down releases it through the
    // destructor.
    Doc->FHandle = Handle;
    rsvg_handle_set_dpi(Handle, 96);
    gboolean HasWidth = false, HasHeight = false, HasViewBox = false;
    RsvgLength Width{}, Height{};
    RsvgRectangle Box{};
    rsvg_handle_get_intrinsic_dimensions(Handle, &HasWidth, &Width, &HasHeight, &Height, &HasViewBox, &Box);
    // A missing width or height is 100 %.
    const double W = HasWidth ? LengthInPixels(Width, 300) : 300;
    const double H = HasHeight ? LengthInPixels(Height, 300) : 300;
    if (!SideInRange(W) || !SideInRange(H))
        Raise(u"invalid svg shape data");
    Doc->FIntrinsic = TRectF{0, 0, static_cast<float>(W), static_cast<float>(H)};
    return Doc;
}

std::optional<TRectF> TktSVGShapeDocument::ViewBox() const {
    gboolean HasWidth = false, HasHeight = false, HasViewBox = false;
    RsvgLength Width{}, Height{};
    RsvgRectangle Box{};
    rsvg_handle_get_intrinsic_dimensions(HandleOf(FHandle), &HasWidth, &Width, &HasHeight, &Height,
                                         &HasViewBox, &Box);
    if (!HasViewBox)
        return std::nullopt;
    // Origin and size become edges: a view box of -10 -10 20 20 gives left and top -10, right and
    // bottom 10.
    return TRectF{static_cast<float>(Box.x), static_cast<float>(Box.y), static_cast<float>(Box.x + Box.width),
                  static_cast<float>(Box.y + Box.height)};
}

TRectF TktSVGShapeDocument::ContentBounds(const TRectF& Viewport) const {
    const RsvgRectangle V{Viewport.Left, Viewport.Top, Viewport.Width(), Viewport.Height()};
    RsvgRectangle Ink{}, Logical{};
    GError* Error = nullptr;
    // A null id measures the whole document. Only the ink rectangle, the painted extent, is used.
    // On failure the result is an empty rectangle, which IsEmpty and Paint take as no content.
    if (!rsvg_handle_get_geometry_for_layer(HandleOf(FHandle), nullptr, &V, &Ink, &Logical, &Error)) {
        if (Error != nullptr)
            g_error_free(Error);
        return {};
    }
    return TRectF{static_cast<float>(Ink.x), static_cast<float>(Ink.y), static_cast<float>(Ink.x + Ink.width),
                  static_cast<float>(Ink.y + Ink.height)};
}

bool TktSVGShapeDocument::IsEmpty() const {
    const TRectF B = ContentBounds(TRectF{0, 0, 300, 300});
    // Written as a negation so that NaN sizes count as empty too.
    return !(B.Width() > 0 && B.Height() > 0);
}

void TktSVGShapeDocument::Paint(TktBitmap& Bitmap, const TMatrix& M, TSizeF Size) const {
    if (!(Size.Width > 0 && Size.Height > 0))
        return;
    const std::optional<TRectF> Box = ViewBox();
    // Without a view box the document is framed by its content, laid out at its own size: in any
    // other viewport the parser fits the document into it on drawing but not on measuring.
    const TRectF Viewport = FIntrinsic.Width() > 0 && FIntrinsic.Height() > 0
                                ? TRectF{0, 0, FIntrinsic.Width(), FIntrinsic.Height()}
                                : TRectF{0, 0, Size.Width, Size.Height};
    const TRectF Frame = Box ? *Box : ContentBounds(Viewport);
    // An empty frame has to stop here, as its sides are divisors in the scale below.
    if (!(Frame.Width() > 0 && Frame.Height() > 0))
        return;
    TktBitmapData D;
    if (!Bitmap.Map(TMapAccess::ReadWrite, D))
        return;
    // The surface draws straight into the mapped pixels, with no copy, so it must be finished with
    // before Unmap.
    cairo_surface_t* Surface =
        cairo_image_surface_create_for_data(D.Data, CAIRO_FORMAT_ARGB32, D.Width, D.Height, D.Pitch);
    cairo_t* Cr = cairo_create(Surface);
    cairo_matrix_t CM;
    cairo_matrix_init(&CM, M.m11, M.m12, M.m21, M.m22, M.m31, M.m32);
    cairo_set_matrix(Cr, &CM);
    // Stretched independently on both axes onto the shape's extents.
    cairo_scale(Cr, Size.Width / Frame.Width(), Size.Height / Frame.Height());
    GError* Error = nullptr;
    if (Box) {
        const RsvgRectangle Same{Frame.Left, Frame.Top, Frame.Width(), Frame.Height()};
        // Cairo applies the step added last first: a point is moved by the frame's origin, then
        // scaled, then passed through M. For a view box of -10 -10 20 20 and a size of 100 by 50,
        // (0, 0) becomes (10, 10) and then (50, 25).
        cairo_translate(Cr, -Frame.Left, -Frame.Top);
        // The viewport equals the view box, so librsvg adds no scaling of its own and its aspect
        // ratio rule cannot disturb the stretch.
        rsvg_handle_render_document(HandleOf(FHandle), Cr, &Same, &Error);
    } else {
        // The content was measured in a viewport of the shape's size: lay it out the same way.
        cairo_translate(Cr, -Frame.Left, -Frame.Top);
        const RsvgRectangle V{0, 0, Viewport.Width(), Viewport.Height()};
        rsvg_handle_render_document(HandleOf(FHandle), Cr, &V, &Error);
    }
    if (Error != nullptr)
        g_error_free(Error);
    cairo_destroy(Cr);
    // Completes pending drawing into the pixels, which has to happen before the bitmap takes them
    // back.
    cairo_surface_flush(Surface);
    cairo_surface_destroy(Surface);
    Bitmap.Unmap(D);
}

TktBVESVGShape::TktBVESVGShape(IRandomInStream& SVGStream) {
    const int64_t Size = SVGStream.GetSize();
    // The size is limited before a buffer of that size is allocated.
    if (Size < 0 || static_cast<uint64_t>(Size) > SVGShapeMaxBytes)
        Raise(u"invalid svg shape data");
    std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
    SVGStream.SetPosition(0);
    // A short read is refused rather than parsed in part. An empty stream skips the read and is
    // refused by Parse.
    if (Size > 0 && SVGStream.ReadFull(Bytes.data(), Size) != Size)
        Raise(u"invalid svg shape data");
    ParseAndMeasure(std::move(Bytes));
}

TktBVESVGShape::TktBVESVGShape(std::vector<uint8_t> Bytes) {
    ParseAndMeasure(std::move(Bytes));
}

void TktBVESVGShape::ParseAndMeasure(std::vector<uint8_t> Bytes) {
    auto Held = std::make_shared<const std::vector<uint8_t>>(std::move(Bytes));
    // If Parse throws, no member has changed yet.
    FSVGRoot = TktSVGShapeDocument::Parse(*Held);
    FSourceStream = std::move(Held);
    FShapeBounds = FSVGRoot->IntrinsicBounds();
    // DesignedDims reads FShapeBounds, so the bounds must be set first. A 24 by 24 document starts
    // with extents of 24 by 24.
    FExtents = DesignedDims();
}

TSizeF TktBVESVGShape::DesignedDims() const {
    return {FShapeBounds.Width(), FShapeBounds.Height()};
}

std::shared_ptr<IInterface> TktBVESVGShape::SVGObject() const {
    if (!FSVGRoot)
        Raise(u"shape not initialized");
    return FSVGRoot;
}

void TktBVESVGShape::SaveToXML(const IXMLNodePtr& ParentNode) {
    if (!FSourceStream)
        Raise(u"shape has not been initialized");
    // Writes the bytes as they were loaded, not a new rendering of the parsed document, so saving
    // and loading again keeps them.
    ParentNode->AddChild(u"svgstreamb64")->SetText(EncodeBase64Lines(*FSourceStream));
}

void TktBVESVGShape::LoadFromXML(const IXMLNodePtr& ParentNode) {
    FSourceStream = std::make_shared<const std::vector<uint8_t>>();
    const IXMLNodePtr Child = ParentNode->HasChildNodes() ? ParentNode->FindNode(u"svgstreamb64") : nullptr;
    if (!Child)
        Raise(u"invalid svg shape xml");
    // Undecodable or oversized text reads as no bytes: nothing is parsed then.
    std::optional<std::vector<uint8_t>> Bytes = DecodeBase64(Child->Text(), SVGShapeMaxBytes);
    if (!Bytes || Bytes->empty())
        Raise(u"invalid svg shape data");
    try {
        ParseAndMeasure(std::move(*Bytes));
    } catch (...) {
        // Both are dropped, so SVGObject and SaveToXML raise from then on instead of serving an
        // earlier document. Whatever the cause was, the caller sees one message.
        FSVGRoot.reset();
        FSourceStream.reset();
        Raise(u"invalid svg shape data");
    }
}

// Before LoadFromXML has run there is no document, and SVGObject and SaveToXML raise.
std::shared_ptr<IktShape> NewEmptySVGShape() {
    return std::make_shared<TktBVESVGShape>();
}

std::shared_ptr<IktShape> NewSVGShapeFromStream(IRandomInStream& SVGStream) {
    return std::make_shared<TktBVESVGShape>(SVGStream);
}

std::u16string SVGToShapeXML(std::u16string_view AString) {
    // The text goes through a full parse as UTF-8, so a string that is not a usable SVG raises
    // here and not later, when the XML is loaded.
    const std::string Text = KTStr::ToUTF8(AString);
    return ShapeToXML(std::make_shared<TktBVESVGShape>(std::vector<uint8_t>(Text.begin(), Text.end())));
}
