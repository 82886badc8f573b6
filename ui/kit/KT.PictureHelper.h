#pragma once
// A picture referenced by collection and image name (or held as an SVG document), rendered at a
// device size into a cached image. Symbolic pictures (one-colour theme icons) are drawn in the
// style's text colour, so the cache follows the interface colour. Nine-slice drawing keeps the
// borders of a picture at their size.
#include "ui/kit/KT.NineSlice.h"

#include <QImage>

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
};
