#pragma once
// The pictures of a style animation: a side's picture rendered for its container at the device
// scale, and one frame composed of the outgoing and the incoming picture with their opacities.
#include "ui/kit/KT.StyleResourceAnimation.h"

#include <QImage>
#include <QRectF>

// Picture: "collection/image". Fitted into ContainerRect with ScaleSize (the natural size when
// the rectangle is empty), at the natural size without; multiplied by Scale. Empty when the
// name finds no picture.
QImage GetValueBitmap(const std::u16string& Picture, const QRectF& ContainerRect, double Scale,
                      bool ScaleSize);
// The frame: as large as the larger picture, each drawn centred at its own size with its opacity,
// the first under the second. Empty when both are.
QImage ComposePictureFrame(const TktPictureFrame& Frame, const QRectF& ContainerRect, double Scale,
                           bool ScaleSize);
