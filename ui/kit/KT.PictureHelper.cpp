#include "ui/kit/KT.PictureHelper.h"

#include "base/core/KT.Numbers.h"
#include "base/core/KT.Utf8.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "graphics/bitmap/KT.Bitmap.h"
#include "graphics/svg/KT.SVGImage.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.StyleResource.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// One colour over the picture's coverage (premultiplied).
void Tint(QImage& Image, QRgb Color) {
    for (int y = 0; y < Image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(Image.scanLine(y));
        for (int x = 0; x < Image.width(); ++x) {
            const int a = qAlpha(line[x]);
            line[x] = qRgba(qRed(Color) * a / 255, qGreen(Color) * a / 255, qBlue(Color) * a / 255, a);
        }
    }
}

} // namespace

TktPictureHelper::TktPictureHelper(std::u16string Collection, std::u16string Image)
    : FCollection(std::move(Collection)), FImage(std::move(Image)) {}

void TktPictureHelper::SetPicture(std::u16string Collection, std::u16string Image) {
    FCollection = std::move(Collection);
    FImage = std::move(Image);
    FSVG.clear();
    FCacheW = -1;
}

void TktPictureHelper::SetSVG(std::string Document) {
    FSVG = std::move(Document);
    FCollection.clear();
    FImage.clear();
    FCacheW = -1;
}

std::string TktPictureHelper::Document() const {
    if (!FSVG.empty())
        return FSVG;
    const auto collection = ImageCollections().FindImageCollection(FCollection);
    const std::string* svg = collection ? collection->GetSVG(FImage) : nullptr;
    return svg ? *svg : std::string();
}

bool TktPictureHelper::Valid() const {
    return !Document().empty();
}

const QImage& TktPictureHelper::Render(int32_t Width, int32_t Height) {
    std::u16string color = GetInterfaceColorName();
    if (Width == FCacheW && Height == FCacheH && color == FCacheColor)
        return FCache;
    FCacheW = Width;
    FCacheH = Height;
    FCacheColor = std::move(color);
    FCache = QImage();
    const std::string document = Document();
    if (document.empty() || Width <= 0 || Height <= 0)
        return FCache;
    TktSVGImage svg;
    svg.SetSVG(SVGLines(document));
    TktBitmap bitmap;
    svg.RenderToBitmap(bitmap, Width, Height, true);
    ++FRenderCount;
    TktBitmapData data;
    if (!bitmap.Map(TMapAccess::Read, data))
        return FCache;
    // Both are premultiplied 32-bit BGRA in memory.
    FCache = QImage(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < Height; ++y)
        std::memcpy(FCache.scanLine(y), data.Data + static_cast<ptrdiff_t>(y) * data.Pitch,
                    size_t(Width) * 4);
    bitmap.Unmap(data);
    if (Symbolic)
        Tint(FCache, TktStyleResource::GetColor(u"kt.window.text.clr", u""));
    return FCache;
}

void TktPictureHelper::Natural() const {
    const std::string document = Document();
    if (document == FNaturalOf)
        return;
    FNaturalOf = document;
    FNaturalW = FNaturalH = 0;
    if (document.empty())
        return;
    TktSVGImage svg;
    svg.SetSVG(SVGLines(document));
    FNaturalW = svg.Width();
    FNaturalH = svg.Height();
}

int32_t TktPictureHelper::Width() const {
    Natural();
    return FNaturalW;
}

int32_t TktPictureHelper::Height() const {
    Natural();
    return FNaturalH;
}

const QImage& TktPictureHelper::GetCachedBitmap(int32_t AWidth, int32_t AHeight) {
    const int32_t w = Width(), h = Height();
    if (w <= 0 || h <= 0) {
        ClearCache();
        return FCache;
    }
    if (AWidth == 0 && AHeight == 0) {
        AWidth = w;
        AHeight = h;
    } else if (AWidth == 0) {
        AWidth = RoundEven(double(AHeight) * w / h);
    } else if (AHeight == 0) {
        AHeight = RoundEven(double(AWidth) * h / w);
    } else {
        // The largest size of the picture's aspect that fits.
        const double scale = std::min(double(AWidth) / w, double(AHeight) / h);
        AWidth = std::max(1, RoundEven(w * scale));
        AHeight = std::max(1, RoundEven(h * scale));
    }
    return Render(AWidth, AHeight);
}

void TktPictureHelper::ClearCache() {
    FCache = QImage();
    FCacheW = -1;
}

QRectF TktPictureHelperBS::GetBitmapRect(const QRectF& ContainerRect) const {
    const QRectF container = ScaleSize ? ContainerRect.marginsRemoved(QMarginsF(Borders)) : ContainerRect;
    return GetBitmapRect(container, ScaleSize, Width(), Height());
}

QRectF TktPictureHelperBS::GetBitmapRect(const QRectF& ContainerRect, bool ScaleSize, int32_t Width,
                                         int32_t Height) {
    if (!ScaleSize || Width <= 0 || Height <= 0)
        return QRectF(0, 0, Width, Height);
    const double scale = std::min(ContainerRect.width() / Width, ContainerRect.height() / Height);
    const QSizeF size(Width * scale, Height * scale);
    return QRectF(ContainerRect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void TktPictureHelper::DrawNineSlice(QPainter& Painter, const QRect& Target, const TktSliceMargins& Margins,
                                     int32_t SourceSize) {
    const QImage& source = Render(SourceSize, SourceSize);
    if (source.isNull())
        return;
    const TktNineSlices slices =
        NineSlices(source.width(), source.height(), Margins, Target.width(), Target.height());
    for (int32_t i = 0; i < slices.Count; ++i) {
        const auto& [s, t] = slices.Slices[i];
        Painter.drawImage(QRect(Target.x() + t.X, Target.y() + t.Y, t.W, t.H), source,
                          QRect(s.X, s.Y, s.W, s.H));
    }
}
