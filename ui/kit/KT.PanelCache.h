#pragma once
// A button's panel (its rounded fill and border) drawn once per look, size and device pixel
// ratio and kept in Qt's pixmap cache, as Qt's Fusion style keeps its panels: a small tile holds
// the antialiased corners, and the panel is put together from its nine slices, so a paint is
// one pixmap copy.
#include "ui/kit/KT.ButtonLook.h"

#include <QPixmap>
#include <QSize>

QPixmap ButtonPanel(const TktButtonLook& Look, const QSize& Size, qreal DevicePixelRatio);
