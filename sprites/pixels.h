#pragma once
// Pixel helpers the animated controls and the sprite engine share.

#include <QImage>
#include <QRect>

namespace sprites::pixels {
inline constexpr QRgb Opaque = 0xFF000000u;

// Copies the area src of a frame (any format) into dst at (dx, dy), clipped
// to both images.
inline void blit(QImage& dst, int dx, int dy, const QImage& src, QRect area) {
    area &= src.rect();
    QRect target(dx + (area.x()), dy + (area.y()), area.width(), area.height());
    // dx, dy is where src's (0, 0) lands.
    const QRect clipped = target & dst.rect();
    if (clipped.isEmpty())
        return;
    const int sx0 = clipped.x() - dx;
    const int sy0 = clipped.y() - dy;
    const bool rgb = src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32;
    for (int row = 0; row < clipped.height(); ++row) {
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(clipped.y() + row)) + clipped.x();
        const int sy = sy0 + row;
        if (rgb) {
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy)) + sx0;
            for (int c = 0; c < clipped.width(); ++c)
                d[c] = s[c] | Opaque;
        } else {
            for (int c = 0; c < clipped.width(); ++c)
                d[c] = src.pixel(sx0 + c, sy) | Opaque;
        }
    }
}

inline QRgb transparentColour(const QImage& frame) {
    return frame.pixel(0, frame.height() - 1) & 0x00FFFFFFu;
}

} // namespace sprites::pixels
