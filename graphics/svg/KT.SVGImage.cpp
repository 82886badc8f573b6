/*
 * Keeps an SVG document as text, parses it with librsvg on first need and draws it through cairo
 * into a bitmap. Changing the text or the root id only sets FNeedsParsing; the size queries and
 * the rendering reach EnsureParsed, which drops the old handle, unpacks compressed text, refuses
 * entities and builds a new handle. A null FHandle is the one sign of a refused document, so it is
 * tested before librsvg is called. SourceRect decides which area is drawn, and both Empty and
 * RenderToBitmap follow its answer.
 */
#include "graphics/svg/KT.SVGImage.h"

#include "base/core/KT.Disposable.h"
#include "base/core/KT.Utf8.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <mutex>

// Owns one reference to the librsvg object, so that resetting FHandle releases it. Being defined
// here, it keeps librsvg out of the header.
struct TktSVGImage::THandle {
    RsvgHandle* Handle = nullptr;
    ~THandle() {
        if (Handle != nullptr)
            g_object_unref(Handle);
    }
};

namespace {

// librsvg names an element by "#" and its id. Callers handle the empty id, which means the whole
// document, before they use the result.
std::string RootSelector(const std::u16string& Id) {
    return Id.empty() ? std::string() : "#" + KTStr::ToUTF8(Id);
}

// Whether the text declares an entity, in 8-bit or in UTF-16 text. The XML parser under librsvg
// keeps memory of every document with one, so that documents from outside could grow the
// process: such a document is refused.
bool DeclaresEntity(std::string_view Text) {
    // The second and third forms are the same eight characters in little-endian and big-endian
    // UTF-16. They hold zero bytes, so the length of 16 must be given or the string would end at
    // the first one. A match anywhere counts, even inside a comment.
    static const std::string forms[] = {"<!ENTITY", std::string("<\0!\0E\0N\0T\0I\0T\0Y\0", 16),
                                        std::string("\0<\0!\0E\0N\0T\0I\0T\0Y", 16)};
    return std::any_of(std::begin(forms), std::end(forms),
                       [&](const std::string& Form) { return Text.find(Form) != std::string_view::npos; });
}

// librsvg reads a document that starts with gzip's magic as compressed (.svgz).
bool IsGzip(std::string_view Bytes) {
    // The casts matter where char is signed: 0x8B would be negative there and never match.
    return Bytes.size() >= 2 && static_cast<uint8_t>(Bytes[0]) == 0x1F &&
           static_cast<uint8_t>(Bytes[1]) == 0x8B;
}

// A compressed document is inflated here, so that the entity check sees the text the parser
// reads, and the parser is handed that text. No document of this size is drawn.
constexpr size_t MaxInflatedSize = size_t{256} << 20;

// Ends the zlib stream on each way out of Inflated, but only once inflateInit2 has succeeded. The
// zeroed Stream makes zlib use its default allocator.
struct TInflate {
    z_stream Stream{};
    bool Started = false;
    ~TInflate() {
        if (Started)
            inflateEnd(&Stream);
    }
};

// The text of a gzip stream (members one after another, as gzip writes them), or false when it is
// damaged, cut short or too large.
bool Inflated(std::string_view Bytes, std::string& Text) {
    TInflate z;
    // 16 + 15: a gzip wrapper around the largest window.
    if (inflateInit2(&z.Stream, 16 + MAX_WBITS) != Z_OK)
        return false;
    z.Started = true;
    z.Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data()));
    z.Stream.avail_in = static_cast<uInt>(Bytes.size());
    // avail_in has 32 bits; a longer input would have been cut by the cast above, so it is refused
    // before anything is read.
    if (Bytes.size() > UINT32_MAX)
        return false;
    Text.clear();
    char buffer[65536];
    for (;;) {
        z.Stream.next_out = reinterpret_cast<Bytef*>(buffer);
        z.Stream.avail_out = sizeof buffer;
        const int result = inflate(&z.Stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return false;
        // What this round produced is the buffer size less the room left in it.
        Text.append(buffer, sizeof buffer - z.Stream.avail_out);
        // Checked after each buffer, so Text passes the limit by at most 64 KiB before the
        // document is given up, however far it would expand.
        if (Text.size() > MaxInflatedSize)
            return false;
        // The end of one member. Input left over must be another member: inflateReset keeps the
        // input position, and bytes that are no gzip member fail in the next round.
        if (result == Z_STREAM_END) {
            if (z.Stream.avail_in == 0)
                return true;
            if (inflateReset(&z.Stream) != Z_OK)
                return false;
        } else if (z.Stream.avail_in == 0 && z.Stream.avail_out != 0) {
            // With input used up and room left in the output, nothing more can come. A full output
            // buffer is different: zlib may still hold data, so the loop goes round again.
            return false; // cut short
        }
    }
}

// A side from the document's extent, as a bitmap could have it: a document may declare any size.
int32_t SideOf(float From, float To) {
    // Each edge is rounded by itself, not the difference: 0.4 to 10.6 gives 11 - 0 = 11, though
    // the extent is 10.2.
    const double side = std::nearbyint(To) - std::nearbyint(From);
    // Infinite or NaN edges give no usable side, and converting NaN to an integer is undefined.
    if (!std::isfinite(side))
        return 0;
    // Clamped while still a double, since a value beyond the int32 range must not reach the cast.
    return static_cast<int32_t>(
        std::clamp(side, -double{TBitmapSurface::MaxBitmapSize}, double{TBitmapSurface::MaxBitmapSize}));
}

} // namespace

// Constructor and destructor are defined here because unique_ptr needs the complete THandle to
// delete it.
TktSVGImage::TktSVGImage() = default;
TktSVGImage::~TktSVGImage() = default;

// Splits at line feeds and drops one carriage return before each. A final line feed adds no empty
// line: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::u16string> TktSVGImage::SVG() const {
    std::vector<std::u16string> Lines;
    size_t Start = 0;
    while (Start < FText.size()) {
        size_t End = FText.find('\n', Start);
        if (End == std::string::npos)
            End = FText.size();
        std::string Line = FText.substr(Start, End - Start);
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        Lines.push_back(KTStr::FromUTF8(Line));
        Start = End + 1;
    }
    return Lines;
}

// Every line gets a line feed, the last one too, so text passed through SVG and back may differ
// from the loaded bytes in its line ends.
void TktSVGImage::SetSVG(const std::vector<std::u16string>& Lines) {
    FText.clear();
    for (const std::u16string& Line : Lines)
        FText += KTStr::ToUTF8(Line) + "\n";
    FNeedsParsing = true;
}

void TktSVGImage::SetRootID(const std::u16string& Value) {
    if (Value == FRootID)
        return;
    FRootID = Value;
    FNeedsParsing = true;
}

void TktSVGImage::LoadFromFile(std::u16string_view FileName) {
    const auto File = KT::MakeUnique<THandleStream>(FileName, TFileOpenMode::OpenRead);
    LoadFromStream(*File);
}

void TktSVGImage::LoadFromStream(IInStream& Stream) {
    std::string Text;
    // An empty chunk marks the end of the stream. FText is replaced only after the loop, so an
    // exception while reading leaves the old document in place.
    for (TBytes Chunk = Stream.ReadOnce(1 << 16); !Chunk.empty(); Chunk = Stream.ReadOnce(1 << 16))
        Text.append(Chunk.begin(), Chunk.end());
    FText = std::move(Text);
    FNeedsParsing = true;
}

void TktSVGImage::SaveToStream(IOutStream& Stream) const {
    Stream.WriteString(std::string_view(FText));
}

// Copies text and root id but not the parsed handle; this image parses the text itself when
// needed.
void TktSVGImage::Assign(const TktSVGImage& Source) {
    if (&Source == this)
        return;
    FText = Source.FText;
    FRootID = Source.FRootID;
    FNeedsParsing = true;
}

void TktSVGImage::EnsureParsed() {
    if (!FNeedsParsing)
        return;
    // Cleared before the work starts, so a refused document is not parsed again at each query; it
    // stays empty until the text or root id changes.
    FNeedsParsing = false;
    FHandle.reset();
    std::string inflated;
    // The text the parser reads: compressed documents inflated (also one compressed twice).
    std::string_view text = FText;
    while (IsGzip(text)) {
        // A separate string is needed because text may point into inflated, which must stay intact
        // while it is being read. The view is set again after the move.
        std::string next;
        if (!Inflated(text, next))
            return;
        inflated = std::move(next);
        text = inflated;
    }
    if (DeclaresEntity(text))
        return;
    GError* Error = nullptr;
    // From memory, without a base file: references to other files or URLs cannot resolve.
    RsvgHandle* Handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &Error);
    if (Error != nullptr)
        g_error_free(Error);
    if (Handle == nullptr)
        return;
    FHandle = std::make_unique<THandle>();
    FHandle->Handle = Handle;
    // Fixes how physical units become pixels: a width of 1in counts as 96.
    rsvg_handle_set_dpi(Handle, 96);
}

// Prefers the declared size; where that does not resolve to pixels or has no height, the ratio of
// the view box is used.
double TktSVGImage::AspectRatio() {
    EnsureParsed();
    double W = 0, H = 0;
    if (!FHandle || !rsvg_handle_get_intrinsic_size_in_pixels(FHandle->Handle, &W, &H) || H == 0) {
        const TRectF Box = ViewBox();
        return Box.Height() == 0 ? 0 : Box.Width() / Box.Height();
    }
    return W / H;
}

// Also true for a document that parsed well but has no element with the root id, as SourceRect
// fails then.
bool TktSVGImage::Empty() {
    TRectF Rect;
    return !SourceRect(Rect) || Rect.Width() <= 0 || Rect.Height() <= 0;
}

TRectF TktSVGImage::ViewBox() {
    EnsureParsed();
    if (!FHandle)
        return {};
    gboolean HasWidth = false, HasHeight = false, HasViewBox = false;
    RsvgLength Width{}, Height{};
    RsvgRectangle Box{};
    rsvg_handle_get_intrinsic_dimensions(FHandle->Handle, &HasWidth, &Width, &HasHeight, &Height, &HasViewBox,
                                         &Box);
    // Turns position and size into edges; the sums are made in double before they are narrowed to
    // float.
    if (HasViewBox)
        return {static_cast<float>(Box.x), static_cast<float>(Box.y), static_cast<float>(Box.x + Box.width),
                static_cast<float>(Box.y + Box.height)};
    double W = 0, H = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(FHandle->Handle, &W, &H);
    return {0, 0, static_cast<float>(W), static_cast<float>(H)};
}

// Measured in view box units, not in the declared width: width="50" with viewBox="0 0 10 10" gives
// 10.
int32_t TktSVGImage::Width() {
    const TRectF B = ViewBox();
    return SideOf(B.Left, B.Right);
}

int32_t TktSVGImage::Height() {
    const TRectF B = ViewBox();
    return SideOf(B.Top, B.Bottom);
}

TPointF TktSVGImage::Size() {
    return {static_cast<float>(Width()), static_cast<float>(Height())};
}

// False means there is nothing to draw: no parsed document, or a root id that is not found or has
// no geometry. Rect is set only on success.
bool TktSVGImage::SourceRect(TRectF& Rect) {
    EnsureParsed();
    if (!FHandle)
        return false;
    if (FRootID.empty()) {
        Rect = ViewBox();
        return true;
    }
    const std::string Id = RootSelector(FRootID);
    RsvgRectangle Ink{}, Logical{};
    if (!rsvg_handle_has_sub(FHandle->Handle, Id.c_str()) ||
        !rsvg_handle_get_geometry_for_element(FHandle->Handle, Id.c_str(), &Ink, &Logical, nullptr))
        return false;
    // The ink rectangle includes strokes, so a thick outline is not cut off at the edge of the
    // bitmap.
    Rect = {static_cast<float>(Ink.x), static_cast<float>(Ink.y), static_cast<float>(Ink.x + Ink.width),
            static_cast<float>(Ink.y + Ink.height)};
    return true;
}

// Holds the bitmap's monitor from resizing to unmapping. Size and clearing come before the checks,
// so a refused document still leaves a transparent bitmap of the requested size.
void TktSVGImage::RenderToBitmap(TktBitmap& Bitmap, int32_t AWidth, int32_t AHeight, bool MaintainAspect) {
    std::lock_guard Guard(Bitmap.Monitor());
    Bitmap.SetSize(AWidth, AHeight, TPixelFormat::BGRA);
    Bitmap.Clear(0);
    TRectF Source;
    if (AWidth == 0 || AHeight == 0 || !SourceRect(Source) || Source.Width() <= 0 || Source.Height() <= 0)
        return;
    TktBitmapData D;
    if (!Bitmap.Map(TMapAccess::Write, D))
        return;
    // cairo draws straight into the mapped pixels, so the surface must be finished before the
    // bitmap is unmapped.
    cairo_surface_t* Surface =
        cairo_image_surface_create_for_data(D.Data, CAIRO_FORMAT_ARGB32, D.Width, D.Height, D.Pitch);
    cairo_t* Cr = cairo_create(Surface);
    // The placement is ours, so the document's preserveAspectRatio cannot change it.
    double SX = AWidth / Source.Width(), SY = AHeight / Source.Height();
    // The smaller scale fits both ways: a 10 x 10 view box in 200 x 100 has scales 20 and 10,
    // takes 10, and is then moved right by (200 - 100) / 2 = 50.
    if (MaintainAspect)
        SX = SY = std::min(SX, SY);
    cairo_translate(Cr, (AWidth - Source.Width() * SX) / 2, (AHeight - Source.Height() * SY) / 2);
    cairo_scale(Cr, SX, SY);
    const RsvgRectangle Viewport{0, 0, Source.Width(), Source.Height()};
    GError* Error = nullptr;
    if (FRootID.empty()) {
        // The document is drawn at its own view box position, so that corner is first moved to the
        // origin. A single element is fitted by librsvg into a viewport starting at 0, 0 and needs
        // no such shift.
        cairo_translate(Cr, -Source.Left, -Source.Top);
        const RsvgRectangle Whole{Source.Left, Source.Top, Source.Width(), Source.Height()};
        rsvg_handle_render_document(FHandle->Handle, Cr, &Whole, &Error);
    } else {
        rsvg_handle_render_element(FHandle->Handle, Cr, RootSelector(FRootID).c_str(), &Viewport, &Error);
    }
    if (Error != nullptr)
        g_error_free(Error);
    // Context first, then flush and surface: pending drawing has to reach the pixels while they
    // are still mapped.
    cairo_destroy(Cr);
    cairo_surface_flush(Surface);
    cairo_surface_destroy(Surface);
    Bitmap.Unmap(D);
}
