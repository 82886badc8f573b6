#pragma once
// A picture held (an SVG document or a PNG file) or referenced by collection and image name,
// rendered at a device size into a cached image. The collection name may hold "<active_color>",
// which stands for the interface colour's name ("light", "dark"), so one reference picks the
// icon set of the active colour. Symbolic pictures (one-colour theme icons) are drawn in the
// style's text colour. The cache follows the size and the interface colour, and any change of
// the referenced collection, the held picture or the nine-slice map drops it. With a map, a
// bitmap is stretched by nine slices, and a vector picture cut along one axis keeps its ends.
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.NineSlice.h"
#include "ui/kit/KT.Persistent.h"

#include <QImage>
#include <QMargins>
#include <QRectF>

#include <cstdint>
#include <string>

class QPainter;
class QRect;

class TktPictureHelper : public TktPersistent {
public:
    TktPictureHelper();
    TktPictureHelper(std::u16string Collection, std::u16string Image);
    ~TktPictureHelper() override;
    TktPictureHelper(const TktPictureHelper&) = delete;
    TktPictureHelper& operator=(const TktPictureHelper&) = delete;

    // Refers to an image of a collection (the held picture is dropped).
    void SetPicture(std::u16string Collection, std::u16string Image);
    // Holds a document (the reference is dropped).
    void SetSVG(std::string Document);
    const std::u16string& ImageCollectionName() const { return FImageCollectionName; }
    void SetImageCollectionName(const std::u16string& Value);
    const std::u16string& ImageName() const { return FImageName; }
    void SetImageName(const std::u16string& Value);
    // The picture held directly; it takes precedence over the reference.
    const TktImageCollectionImage& Image() const { return FImage; }
    void SetImage(const TktImageCollectionImage& Value);
    TktPictureMap& PictureMap() { return FPictureMap; }
    TktSvgCutFlag SVGCutFlag() const { return FSVGCutFlag; }
    void SetSVGCutFlag(TktSvgCutFlag Value);
    bool Symbolic = true;

    // The held picture of that kind, else the referenced collection's; empty when none.
    std::string GetSVGImage() const;
    std::vector<uint8_t> GetBitmap() const;
    std::shared_ptr<IktShape> GetShape() const;
    // Whether a picture is found.
    bool Valid() const;
    bool Transparent() const { return true; }

    // The picture at Width x Height device pixels (an SVG keeps its aspect, centred; a shape is
    // fitted and centred; a bitmap is stretched, by its map when it has one); empty when not valid. The same
    // size and interface colour answer the cached image.
    const QImage& Render(int32_t Width, int32_t Height);
    // The picture's natural size; 0 when not valid.
    int32_t Width() const;
    int32_t Height() const;
    // The picture at a requested size: 0 for both is the natural size, 0 for one keeps the
    // aspect; both given are fitted for an SVG without a cut flag (a 24 x 16 picture asked at
    // 48 x 48 is 48 x 32), else taken as asked. Empty when not valid.
    const QImage& GetCachedBitmap(int32_t AWidth, int32_t AHeight);
    void ClearCache();
    // Drops the cache, then announces.
    void Changed() override;
    // Renders at the source size and draws it into Target by nine slices.
    void DrawNineSlice(QPainter& Painter, const QRect& Target, const TktSliceMargins& Margins,
                       int32_t SourceSize);
    int32_t RenderCount() const { return FRenderCount; }

    // Nine slices of Src into all of Dst: corners one to one, edges and centre stretched.
    static void CutBitmap(QImage& Dst, const QImage& Src, const TRect& aCutMap);

private:
    std::u16string ResolvedCollectionName() const;
    void RenderInto(QImage& Target, int32_t Width, int32_t Height);

    TktImageCollectionImage FImage;
    std::u16string FImageCollectionName, FImageName;
    TktImageCollectionChangeLink FImageCollectionChangeLink;
    TktPictureMap FPictureMap;
    TktSvgCutFlag FSVGCutFlag = TktSvgCutFlag::scfNone;
    QImage FCache;
    int32_t FCacheW = -1, FCacheH = -1;
    std::u16string FLastActiveColorName;
    int32_t FRenderCount = 0;
    mutable std::string FNaturalOf;
    mutable int32_t FNaturalW = 0, FNaturalH = 0;
    void Natural() const;
};

// The picture helper of glyphs and buttons: with ScaleSize the picture fills its container less
// the borders (aspect kept, centred), without it the picture keeps its natural size.
class TktPictureHelperBS : public TktPictureHelper {
public:
    using TktPictureHelper::TktPictureHelper;

    bool ScaleSize = false;
    QMargins Borders;

    QRectF GetBitmapRect(const QRectF& ContainerRect) const;
    static QRectF GetBitmapRect(const QRectF& ContainerRect, bool ScaleSize, int32_t Width, int32_t Height);
};
