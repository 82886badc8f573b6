/*
 * Builds a button's panel from a small antialiased tile that NineSlices stretches to the wanted
 * size. Tile and panel are cached under separate keys, so buttons that differ only in size share
 * the tile. Both are painted in device pixels, and only the finished panel gets its pixel ratio.
 */
#include "ui/kit/KT.PanelCache.h"

#include "ui/kit/KT.NineSlice.h"

#include <QPainter>
#include <QPixmapCache>

#include <cmath>

namespace {

constexpr qreal Radius = 3;
constexpr int Corner = 4;            // logical pixels a corner slice covers (radius and edge)
constexpr int Tile = 2 * Corner + 1; // the corners and one pixel of straight edge between

QPixmap PanelTile(const TktButtonLook& Look, qreal Dpr) {
    const QString key =
        QString::asprintf("kt-panel-tile-%08x-%08x-%d-%g", Look.Fill, Look.Border, Look.BorderWidth, Dpr);
    QPixmap tile;
    if (QPixmapCache::find(key, &tile))
        return tile;
    // Rounded up so that a fractional ratio cuts nothing off: at 1.5 the tile is 13.5, so 14
    // pixels, and the margin below is 6, which leaves 2 to stretch.
    const int side = int(std::ceil(Tile * Dpr));
    tile = QPixmap(side, side);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(Dpr, Dpr);
    // A stroke is centred on its path, so half the border width keeps it inside the tile.
    const qreal inset = Look.BorderWidth / 2.0;
    QPen pen(QColor::fromRgba(Look.Border));
    pen.setWidthF(Look.BorderWidth);
    painter.setPen(pen);
    painter.setBrush(QColor::fromRgba(Look.Fill));
    painter.drawRoundedRect(QRectF(0, 0, Tile, Tile).adjusted(inset, inset, -inset, -inset), Radius, Radius);
    painter.end();
    QPixmapCache::insert(key, tile);
    return tile;
}

} // namespace

QPixmap ButtonPanel(const TktButtonLook& Look, const QSize& Size, qreal Dpr) {
    const QString key = QString::asprintf("kt-panel-%08x-%08x-%d-%dx%d-%g", Look.Fill, Look.Border,
                                          Look.BorderWidth, Size.width(), Size.height(), Dpr);
    QPixmap panel;
    if (QPixmapCache::find(key, &panel))
        return panel;
    const QPixmap tile = PanelTile(Look, Dpr);
    const int w = int(std::lround(Size.width() * Dpr)), h = int(std::lround(Size.height() * Dpr));
    // At least 1 x 1, so the pixmap is not null; an empty size gives no slices and stays
    // transparent.
    panel = QPixmap(std::max(1, w), std::max(1, h));
    panel.fill(Qt::transparent);
    const int margin = int(std::ceil(Corner * Dpr));
    QPainter painter(&panel);
    const TktNineSlices slices =
        NineSlices(tile.width(), tile.height(), {margin, margin, margin, margin}, w, h);
    for (int i = 0; i < slices.Count; ++i) {
        const TktSlice& s = slices.Slices[size_t(i)];
        painter.drawPixmap(QRect(s.Target.X, s.Target.Y, s.Target.W, s.Target.H), tile,
                           QRect(s.Source.X, s.Source.Y, s.Source.W, s.Source.H));
    }
    painter.end();
    // Set after painting, since the painter would otherwise scale the device coordinates used
    // above.
    panel.setDevicePixelRatio(Dpr);
    QPixmapCache::insert(key, panel);
    return panel;
}
