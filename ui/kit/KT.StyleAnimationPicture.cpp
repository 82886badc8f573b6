/*
 * Renders the pictures of a style animation and blends two of them into one frame.
 * ComposePictureFrame gets each side from GetValueBitmap, which finds a picture by its collection
 * and image name, and paints the first before the second. Sizes are counted in device pixels, and
 * the device pixel ratio is set on the finished image.
 */
#include "ui/kit/KT.StyleAnimationPicture.h"

#include "ui/kit/KT.PictureHelper.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

QImage GetValueBitmap(const std::u16string& Picture, const QRectF& ContainerRect, double Scale,
                      bool ScaleSize) {
    // Split at the first slash only: "a/b/c" means image "b/c" in collection "a". A name without a
    // slash gives an empty image.
    const size_t slash = Picture.find(u'/');
    if (slash == std::u16string::npos)
        return {};
    TktPictureHelperBS helper(Picture.substr(0, slash), Picture.substr(slash + 1));
    if (!helper.Valid())
        return {};
    const QRectF container =
        ContainerRect.isEmpty() ? QRectF(0, 0, helper.Width(), helper.Height()) : ContainerRect;
    const QRectF rect =
        TktPictureHelperBS::GetBitmapRect(container, ScaleSize, helper.Width(), helper.Height());
    // A 24-wide rectangle at scale 1.5 gives 36 pixels, which the ratio set below presents as 24
    // logical units again.
    const int w = int(std::lround(rect.width() * Scale)), h = int(std::lround(rect.height() * Scale));
    QImage image = helper.GetCachedBitmap(w, h);
    image.setDevicePixelRatio(Scale);
    return image;
}

QImage ComposePictureFrame(const TktPictureFrame& Frame, const QRectF& ContainerRect, double Scale,
                           bool ScaleSize) {
    const QImage first =
        Frame.First.empty() ? QImage() : GetValueBitmap(Frame.First, ContainerRect, Scale, ScaleSize);
    const QImage second =
        Frame.Second.empty() ? QImage() : GetValueBitmap(Frame.Second, ContainerRect, Scale, ScaleSize);
    const int w = std::max(first.width(), second.width()), h = std::max(first.height(), second.height());
    if (w <= 0 || h <= 0)
        return {};
    QImage composite(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before blending.
    composite.fill(Qt::transparent);
    QPainter painter(&composite);
    for (const auto& [picture, opacity] :
         {std::pair{&first, Frame.FirstOpacity}, std::pair{&second, Frame.SecondOpacity}}) {
        if (picture->isNull())
            continue;
        painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
        painter.drawImage(QPoint((w - picture->width()) / 2, (h - picture->height()) / 2),
                          picture->copy()); // drawn at its pixel size
    }
    painter.end();
    // Set only after painting, so that the painter's coordinates on the composite are plain
    // pixels.
    composite.setDevicePixelRatio(Scale);
    return composite;
}
