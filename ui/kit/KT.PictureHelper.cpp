/*
 * Finds a picture, renders it at a device size and keeps the last result. An SVG is looked for
 * first, then a shape, then a bitmap. The setters end in Changed, which drops the rendered image
 * before it announces. GetCachedBitmap works out a size from the natural one, Render answers from
 * the cache or calls RenderInto, and RenderInto chooses the renderer, the cut and the tint. The
 * natural size has a cache of its own, keyed by the picture's content, so ClearCache does not
 * touch it.
 */
#include "ui/kit/KT.PictureHelper.h"

#include "base/core/KT.Numbers.h"
#include "base/core/KT.Utf8.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/svg/KT.SVGImage.h"
#include "shapes/core/KT.Shape.Intf.h"
#include "shapes/fmx/KT.Shape.BitmapFactory.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.StyleResource.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One colour over the picture's coverage (premultiplied).
void Tint(QImage& Image, QRgb Color) {
    for (int y = 0; y < Image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(Image.scanLine(y));
        for (int x = 0; x < Image.width(); ++x) {
            const int a = qAlpha(line[x]);
            // The pixel keeps its alpha and takes Color scaled by it: a red of 200 at alpha 128
            // becomes 200 * 128 / 255 = 100. The alpha of Color itself is not used.
            line[x] = qRgba(qRed(Color) * a / 255, qGreen(Color) * a / 255, qBlue(Color) * a / 255, a);
        }
    }
}

} // namespace

TktPictureHelper::TktPictureHelper() {
    // Both callbacks hold this, so the object must stay at its address; the deleted copy
    // operations see to that.
    FImageCollectionChangeLink.OnChange = [this](TktImageCollection*) { Changed(); };
    FPictureMap.OnChange = [this](TktPersistent&) { Changed(); };
}

// The default constructor runs first, so the change link has its callback before SetPicture
// registers it.
TktPictureHelper::TktPictureHelper(std::u16string Collection, std::u16string Image) : TktPictureHelper() {
    SetPicture(std::move(Collection), std::move(Image));
}

TktPictureHelper::~TktPictureHelper() = default;

void TktPictureHelper::SetImageCollectionName(const std::u16string& Value) {
    // Registered under the raw name: a placeholder is not replaced.
    ImageCollections().UnRegisterChanges(&FImageCollectionChangeLink);
    // An equal name is not filtered out: SetImageName passes the current name through here to
    // register again and announce.
    FImageCollectionName = Value;
    ImageCollections().RegisterChanges(FImageCollectionName, &FImageCollectionChangeLink);
    Changed();
}

void TktPictureHelper::SetImageName(const std::u16string& Value) {
    if (Value == FImageName)
        return;
    FImageName = Value;
    SetImageCollectionName(FImageCollectionName);
}

void TktPictureHelper::SetPicture(std::u16string Collection, std::u16string Image) {
    // The bracket holds listeners back until both names are set, so none sees the new image name
    // with the old collection.
    BeginUpdate();
    // A held picture would win over the new reference of the same kind.
    FImage = {};
    FImageName = std::move(Image);
    SetImageCollectionName(Collection);
    EndUpdate();
    ClearCache();
}

void TktPictureHelper::SetSVG(std::string Document) {
    BeginUpdate();
    FImageName.clear();
    SetImageCollectionName({});
    // Replaces the held picture as a whole, so a bitmap or shape held before goes too.
    SetImage({std::move(Document), {}});
    EndUpdate();
}

void TktPictureHelper::SetImage(const TktImageCollectionImage& Value) {
    FImage = Value;
    Changed();
}

void TktPictureHelper::SetSVGCutFlag(TktSvgCutFlag Value) {
    if (Value == FSVGCutFlag)
        return;
    FSVGCutFlag = Value;
    Changed();
}

void TktPictureHelper::Changed() {
    // Dropped first, so a listener that renders from OnChange gets the new picture. Inside an
    // update bracket the cache goes at once, while the announcement waits.
    ClearCache();
    TktPersistent::Changed();
}

std::u16string TktPictureHelper::ResolvedCollectionName() const {
    std::u16string name = FImageCollectionName;
    static constexpr std::u16string_view placeholder = u"<active_color>";
    const std::u16string color = GetInterfaceColorName();
    // The search goes on behind the inserted name, so the replacement is not scanned again: with
    // "dark", "icons_<active_color>" becomes "icons_dark".
    for (size_t at = name.find(placeholder); at != std::u16string::npos;
         at = name.find(placeholder, at + color.size()))
        name.replace(at, placeholder.size(), color);
    return name;
}

std::string TktPictureHelper::GetSVGImage() const {
    if (!FImage.SVG.empty())
        return FImage.SVG;
    if (FImageName.empty())
        return {};
    const std::u16string name = ResolvedCollectionName();
    const auto collection = name.empty() ? nullptr : ImageCollections().FindImageCollection(name);
    const std::string* svg = collection ? collection->GetSVG(FImageName) : nullptr;
    // An unknown collection and an unknown image both end as an empty string, which callers take
    // as no SVG and go on to the other kinds.
    return svg ? *svg : std::string();
}

std::vector<uint8_t> TktPictureHelper::GetBitmap() const {
    if (!FImage.Bitmap.empty())
        return FImage.Bitmap;
    if (FImageName.empty())
        return {};
    const std::u16string name = ResolvedCollectionName();
    const auto collection = name.empty() ? nullptr : ImageCollections().FindImageCollection(name);
    const std::vector<uint8_t>* bitmap = collection ? collection->GetBitmap(FImageName) : nullptr;
    return bitmap ? *bitmap : std::vector<uint8_t>();
}

std::shared_ptr<IktShape> TktPictureHelper::GetShape() const {
    if (FImage.Shape)
        return FImage.Shape;
    if (FImageName.empty())
        return nullptr;
    const std::u16string name = ResolvedCollectionName();
    const auto collection = name.empty() ? nullptr : ImageCollections().FindImageCollection(name);
    return collection ? collection->GetShape(FImageName) : nullptr;
}

bool TktPictureHelper::Valid() const {
    // Looks only for data and decodes nothing, so a held file counts as valid before anyone knows
    // whether it can be decoded.
    return !GetSVGImage().empty() || GetShape() != nullptr || !GetBitmap().empty();
}

namespace {

QImage DecodePNG(const std::vector<uint8_t>& File) {
    QImage image;
    image.loadFromData(File.data(), static_cast<int>(File.size()), "PNG");
    // Bytes that do not decode leave a null image, and converting that gives null again;
    // RenderInto tests for it and Natural reads its size as 0.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage RenderSVG(const std::string& Document, int32_t Width, int32_t Height) {
    TktSVGImage svg;
    svg.SetSVG(SVGLines(Document));
    TktBitmap bitmap;
    svg.RenderToBitmap(bitmap, Width, Height, true);
    TktBitmapData data;
    if (!bitmap.Map(TMapAccess::Read, data))
        return {};
    // Both are premultiplied 32-bit BGRA in memory.
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    // Copied row by row, since the bitmap's Pitch need not equal the line length of the QImage.
    // The row number is widened before the product.
    for (int y = 0; y < Height; ++y)
        std::memcpy(image.scanLine(y), data.Data + static_cast<ptrdiff_t>(y) * data.Pitch, size_t(Width) * 4);
    bitmap.Unmap(data);
    return image;
}

// The shape fitted and centred into a transparent Width x Height picture.
QImage RenderShape(const std::shared_ptr<IktShape>& Shape, int32_t Width, int32_t Height) {
    auto bitmap = TktBitmap::CreateBitmap(TktBitmapType::btSafe, Width, Height);
    // A shape of another aspect leaves margins, and these must be transparent.
    bitmap->Clear(0);
    TktShapeBitmapFactory::RenderShapeFit(Shape, *bitmap, true);
    TktBitmapData data;
    if (!bitmap->Map(TMapAccess::Read, data))
        return {};
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < Height; ++y)
        std::memcpy(image.scanLine(y), data.Data + static_cast<ptrdiff_t>(y) * data.Pitch, size_t(Width) * 4);
    bitmap->Unmap(data);
    return image;
}

} // namespace

void TktPictureHelper::RenderInto(QImage& Target, int32_t Width, int32_t Height) {
    // Emptied first, so the early returns for a bad size or a missing picture do not leave the
    // previous image behind.
    Target = QImage();
    if (Width <= 0 || Height <= 0)
        return;
    const std::string document = GetSVGImage();
    const std::shared_ptr<IktShape> shape = document.empty() ? GetShape() : nullptr;
    const TRect map = FPictureMap.Borders();
    if (!document.empty() || shape) {
        auto render = [&](int32_t W, int32_t H) {
            return document.empty() ? RenderShape(shape, W, H) : RenderSVG(document, W, H);
        };
        // Counts attempts, also those that end in an empty image; an answer from the cache does
        // not count.
        ++FRenderCount;
        // A cut needs both a direction and a map; without either the picture is rendered straight
        // at the target size.
        if (FSVGCutFlag == TktSvgCutFlag::scfNone || FPictureMap.IsZero()) {
            Target = render(Width, Height);
        } else {
            // Rendered at its proportions along the cut, the map scaled alike, then cut.
            const int32_t sw = std::max(1, this->Width()), sh = std::max(1, this->Height());
            const bool horz = FSVGCutFlag == TktSvgCutFlag::scfHorz;
            // The side across the cut sets the scale. A 60 x 20 picture cut horizontally for 200 x
            // 40 has scale 2 and is rendered at 120 x 40; a left and right border of 10 becomes
            // 20, and the middle is stretched from 80 to 160.
            const double scale = horz ? double(Height) / sh : double(Width) / sw;
            const int32_t rw = horz ? std::max(1, RoundEven(Height * double(sw) / sh)) : Width;
            const int32_t rh = horz ? Height : std::max(1, RoundEven(Width * double(sh) / sw));
            const TRect scaled{RoundEven(map.Left * scale), RoundEven(map.Top * scale),
                               RoundEven(map.Right * scale), RoundEven(map.Bottom * scale)};
            Target = QImage(Width, Height, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels, and CutBitmap leaves out empty pieces, so what
            // they would cover must be transparent already.
            Target.fill(Qt::transparent);
            CutBitmap(Target, render(rw, rh), scaled);
        }
        // Symbolic icons take the text colour; shapes keep their own colours.
        if (Symbolic && !document.empty() && !Target.isNull())
            Tint(Target, TktStyleResource::GetColor(u"kt.window.text.clr", u""));
        return;
    }
    const std::vector<uint8_t> file = GetBitmap();
    if (file.empty())
        return;
    ++FRenderCount;
    const QImage source = DecodePNG(file);
    if (source.isNull())
        return;
    // Without a map the bitmap fills the target and its aspect is not kept.
    if (FPictureMap.IsZero()) {
        Target = source.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return;
    }
    Target = QImage(Width, Height, QImage::Format_ARGB32_Premultiplied);
    Target.fill(Qt::transparent);
    // The map is in source pixels and the bitmap is used at its own size, so the map goes in
    // unscaled.
    CutBitmap(Target, source, map);
}

// The result refers to FCache itself: a render at another size or a change replaces the image
// behind the reference.
const QImage& TktPictureHelper::Render(int32_t Width, int32_t Height) {
    std::u16string color = GetInterfaceColorName();
    // The colour name belongs to the key because it may select another collection without any
    // setter being called.
    if (Width == FCacheW && Height == FCacheH && color == FLastActiveColorName)
        return FCache;
    // The key is kept whatever RenderInto gives, so an empty result is cached too and a missing
    // picture is not looked up again at each paint.
    FCacheW = Width;
    FCacheH = Height;
    FLastActiveColorName = std::move(color);
    RenderInto(FCache, Width, Height);
    return FCache;
}

void TktPictureHelper::CutBitmap(QImage& Dst, const QImage& Src, const TRect& aCutMap) {
    if (Dst.isNull() || Src.isNull())
        return;
    const int L = aCutMap.Left, T = aCutMap.Top, R = aCutMap.Right, B = aCutMap.Bottom;
    const int DW = Dst.width(), DH = Dst.height(), SW = Src.width(), SH = Src.height();
    QPainter painter(&Dst);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source pixels replace those of Dst, alpha included, instead of being blended with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Each entry is a target and a source rectangle: the four corners, then left, top, right and
    // bottom edge, then the centre. With borders of 10, a source 30 wide and a target 100 wide,
    // the middle column goes from 10 to 80 pixels.
    const QRect pieces[9][2] = {
        {{0, 0, L, T}, {0, 0, L, T}},
        {{DW - R, 0, R, T}, {SW - R, 0, R, T}},
        {{0, DH - B, L, B}, {0, SH - B, L, B}},
        {{DW - R, DH - B, R, B}, {SW - R, SH - B, R, B}},
        {{0, T, L, DH - T - B}, {0, T, L, SH - T - B}},
        {{L, 0, DW - L - R, T}, {L, 0, SW - L - R, T}},
        {{DW - R, T, R, DH - T - B}, {SW - R, T, R, SH - T - B}},
        {{L, DH - B, DW - L - R, B}, {L, SH - B, SW - L - R, B}},
        {{L, T, DW - L - R, DH - T - B}, {L, T, SW - L - R, SH - T - B}},
    };
    // Where the borders take up a whole side, the middle size is zero or negative and that piece
    // is skipped.
    for (const auto& [dst, src] : pieces)
        if (dst.width() > 0 && dst.height() > 0 && src.width() > 0 && src.height() > 0)
            painter.drawImage(dst, Src, src);
}

void TktPictureHelper::Natural() const {
    const std::string document = GetSVGImage();
    const std::shared_ptr<IktShape> shape = document.empty() ? GetShape() : nullptr;
    // The key is the content itself, so a new collection, colour or held picture is noticed
    // without relying on an event.
    std::string key = document;
    std::vector<uint8_t> file;
    if (shape) {
        // A shape has no text to compare, so its address stands for it, together with its size in
        // case the same object is resized.
        key = "shape:" + std::to_string(reinterpret_cast<uintptr_t>(shape.get())) + ":" +
              std::to_string(shape->GetWidth()) + "x" + std::to_string(shape->GetHeight());
    } else if (document.empty()) {
        file = GetBitmap();
        key.assign(file.begin(), file.end());
        key.insert(0, "png:");
    }
    if (key == FNaturalOf)
        return;
    FNaturalOf = key;
    // With the key stored and the sizes at 0, a missing or undecodable picture keeps the answer 0
    // and is not decoded again.
    FNaturalW = FNaturalH = 0;
    if (!document.empty()) {
        TktSVGImage svg;
        svg.SetSVG(SVGLines(document));
        FNaturalW = svg.Width();
        FNaturalH = svg.Height();
    } else if (shape) {
        FNaturalW = static_cast<int32_t>(std::lround(shape->GetWidth()));
        FNaturalH = static_cast<int32_t>(std::lround(shape->GetHeight()));
    } else if (!file.empty()) {
        const QImage image = DecodePNG(file);
        FNaturalW = image.width();
        FNaturalH = image.height();
    }
}

int32_t TktPictureHelper::Width() const {
    // Fetches the picture and compares the key at each call; only a new key leads to parsing or
    // decoding.
    Natural();
    return FNaturalW;
}

int32_t TktPictureHelper::Height() const {
    Natural();
    return FNaturalH;
}

const QImage& TktPictureHelper::GetCachedBitmap(int32_t AWidth, int32_t AHeight) {
    const int32_t w = Width(), h = Height();
    // Without a natural size there is no aspect to work from, and the divisions below need both
    // sides above 0.
    if (w <= 0 || h <= 0) {
        ClearCache();
        return FCache;
    }
    if (AWidth == 0 && AHeight == 0) {
        AWidth = w;
        AHeight = h;
    } else if (AWidth == 0) {
        // A 24 x 16 picture asked at height 32 gets the width 32 * 24 / 16 = 48.
        AWidth = RoundEven(double(AHeight) * w / h);
    } else if (AHeight == 0) {
        AHeight = RoundEven(double(AWidth) * h / w);
    } else if (!GetSVGImage().empty() && FSVGCutFlag == TktSvgCutFlag::scfNone) {
        // The largest size of the picture's aspect that fits.
        const double scale = std::min(double(AWidth) / w, double(AHeight) / h);
        // The smaller ratio fits both sides: 24 x 16 asked at 100 x 40 has scale 2.5 and gives 60
        // x 40. A very flat picture may round to 0 here, so each side is at least 1.
        AWidth = std::max(1, RoundEven(w * scale));
        AHeight = std::max(1, RoundEven(h * scale));
    }
    return Render(AWidth, AHeight);
}

void TktPictureHelper::ClearCache() {
    FCache = QImage();
    // Enough to make the next Render of a positive width miss, since it compares width, height and
    // colour together.
    FCacheW = -1;
}

QRectF TktPictureHelperBS::GetBitmapRect(const QRectF& ContainerRect) const {
    // The borders count only when the picture is scaled.
    const QRectF container = ScaleSize ? ContainerRect.marginsRemoved(QMarginsF(Borders)) : ContainerRect;
    return GetBitmapRect(container, ScaleSize, Width(), Height());
}

QRectF TktPictureHelperBS::GetBitmapRect(const QRectF& ContainerRect, bool ScaleSize, int32_t Width,
                                         int32_t Height) {
    // This rectangle starts at 0, 0 and takes neither position nor size from the container.
    if (!ScaleSize || Width <= 0 || Height <= 0)
        return QRectF(0, 0, Width, Height);
    const double scale = std::min(ContainerRect.width() / Width, ContainerRect.height() / Height);
    const QSizeF size(Width * scale, Height * scale);
    // A 24 x 16 picture in a 48 x 48 container at 0, 0 becomes 48 x 32 with its top-left corner at
    // 0, 8.
    return QRectF(ContainerRect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void TktPictureHelper::DrawNineSlice(QPainter& Painter, const QRect& Target, const TktSliceMargins& Margins,
                                     int32_t SourceSize) {
    // Margins are pixels of this square render. It goes through the one cached image, so it
    // replaces a picture rendered at another size.
    const QImage& source = Render(SourceSize, SourceSize);
    if (source.isNull())
        return;
    const TktNineSlices slices =
        NineSlices(source.width(), source.height(), Margins, Target.width(), Target.height());
    for (int32_t i = 0; i < slices.Count; ++i) {
        const auto& [s, t] = slices.Slices[i];
        // The slices are laid out from 0, 0 and are moved here to the corner of Target.
        Painter.drawImage(QRect(Target.x() + t.X, Target.y() + t.Y, t.W, t.H), source,
                          QRect(s.X, s.Y, s.W, s.H));
    }
}
