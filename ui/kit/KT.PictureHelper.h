#pragma once
// A picture referenced by collection and image name (or held as an SVG document), rendered at a
// device size into a cached image. Symbolic pictures (one-colour theme icons) are drawn in the
// style's text colour, so the cache follows the interface colour. Nine-slice drawing keeps the
// borders of a picture at their size.
#include "ui/kit/KT.NineSlice.h"

#include <QImage>
#include <QMargins>
#include <QRectF>

#include <cstdint>
#include <string>

class QPainter;
class QRect;

class TktPictureHelper {
public:
    TktPictureHelper() = default;
    TktPictureHelper(std::u16string Collection, std::u16string Image);

    void SetPicture(std::u16string Collection, std::u16string Image);
    void SetSVG(std::string Document);
    bool Symbolic = true;
    // Whether the picture exists (its collection holds it, or a document is held).
    bool Valid() const;

    // The picture at Width x Height device pixels (aspect kept, centred); empty when not valid.
    // The same size and interface colour answer the cached image.
    const QImage& Render(int32_t Width, int32_t Height);
    // The picture's natural size (the document's); 0 when not valid.
    int32_t Width() const;
    int32_t Height() const;
    // The picture at a requested size: 0 for both is the natural size, 0 for one keeps the
    // aspect, both given are fitted (aspect kept: a 24 x 16 picture asked at 48 x 48 is 48 x 32).
    // Empty when not valid.
    const QImage& GetCachedBitmap(int32_t AWidth, int32_t AHeight);
    void ClearCache();
    // Renders at the source size and draws it into Target by nine slices.
    void DrawNineSlice(QPainter& Painter, const QRect& Target, const TktSliceMargins& Margins,
                       int32_t SourceSize);
    int32_t RenderCount() const { return FRenderCount; }

private:
    std::string Document() const;

    std::u16string FCollection, FImage;
    std::string FSVG;
    QImage FCache;
    int32_t FCacheW = -1, FCacheH = -1;
    std::u16string FCacheColor;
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
