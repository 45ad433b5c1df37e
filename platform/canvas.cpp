/*
 * Draws on a QImage by writing 32-bit pixels directly through its scan lines, so each primitive
 * hits exact pixels; only text goes through QPainter, with antialiasing off. Pen, brush, font and
 * pen position are Canvas state set by the header's setters and used by lineTo, rectangle, textOut
 * and floodFill. The free functions convert point sizes, build non-antialiased fonts, and turn a
 * key colour into transparency for pictures.
 */
#include "canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace platform {

int pointsToPixels(int points) {
    // 10 pt gives 13.33, which rounds to 13.
    return int(std::lround(points * 96.0 / 72.0));
}

QImage seeThrough(const QImage& picture, QRgb key) {
    // ARGB32 lets matched pixels take alpha 0; the comparison masks alpha off, so the key matches
    // whatever alpha a pixel had.
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    key &= 0x00FFFFFFu;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == key)
                line[x] = 0;
    }
    return img;
}

QRgb bottomLeftColour(const QImage& picture) {
    // y grows downward, so (0, height-1) is the bottom-left pixel; a null picture gives 0.
    return picture.isNull() ? 0 : picture.pixel(0, picture.height() - 1) & 0x00FFFFFFu;
}

QFont pixelFont(const QString& family, int pixelSize, bool bold) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

Canvas::Canvas(QImage* image) : m_image(image) {
    // The pixel writers below cast scan lines to QRgb, which holds only for these 32-bit formats.
    if (m_image->format() != QImage::Format_RGB32 && m_image->format() != QImage::Format_ARGB32)
        *m_image = m_image->convertToFormat(QImage::Format_RGB32);
    m_font = pixelFont(QStringLiteral("Arial"), 11);
}

TColor Canvas::pixel(int x, int y) const {
    // Reads outside the image give black instead of failing.
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return clBlack;
    return fromQRgb(m_image->pixel(x, y));
}

void Canvas::setPixel(int x, int y, TColor c) {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return;
    // toQRgb always gives full alpha, so pixels painted on an ARGB32 image become opaque.
    reinterpret_cast<QRgb*>(m_image->scanLine(y))[x] = toQRgb(c);
}

void Canvas::lineTo(int x1, int y1) {
    // Bresenham from the pen position; the end point itself is not painted.
    int x = m_penX, y = m_penY;
    const int dx = std::abs(x1 - x), sx = x < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y), sy = y < y1 ? 1 : -1;
    int err = dx + dy;
    // From (0,0) to (3,1) this paints (0,0), (1,0), (2,1) and stops on reaching (3,1); when start
    // equals end nothing is painted.
    while (!(x == x1 && y == y1)) {
        setPixel(x, y, m_pen);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    m_penX = x1;
    m_penY = y1;
}

void Canvas::fillRect(int left, int top, int right, int bottom, TColor c) {
    const int l = std::max(left, 0), t = std::max(top, 0);
    // Clamped to the image; an empty or inverted rectangle paints nothing.
    const int r = std::min(right, width()), b = std::min(bottom, height());
    const QRgb q = toQRgb(c);
    for (int y = t; y < b; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(m_image->scanLine(y));
        for (int x = l; x < r; ++x)
            row[x] = q;
    }
}

void Canvas::fillRect(int left, int top, int right, int bottom) {
    fillRect(left, top, right, bottom, m_brush);
}

void Canvas::rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top)
        return;
    // The interior is filled first, then the outline; the fill is inset one pixel on each side, so
    // a rectangle 2 pixels wide has no interior.
    if (!m_brushClear)
        fillRect(left + 1, top + 1, right - 1, bottom - 1, m_brush);
    for (int x = left; x < right; ++x) {
        setPixel(x, top, m_pen);
        setPixel(x, bottom - 1, m_pen);
    }
    for (int y = top; y < bottom; ++y) {
        setPixel(left, y, m_pen);
        setPixel(right - 1, y, m_pen);
    }
}

QSize Canvas::textExtent(const QString& text) const {
    QFontMetrics fm(m_font);
    return QSize(fm.horizontalAdvance(text), fm.height());
}

void Canvas::textOut(int x, int y, const QString& text) {
    const QSize ext = textExtent(text);
    if (m_textOpaque)
        fillRect(x, y, x + ext.width(), y + ext.height(), m_textBack);
    QPainter p(m_image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(m_font);
    p.setPen(toQColor(m_fontColor));
    p.drawText(QRect(x, y, ext.width() + 2, ext.height()), Qt::AlignLeft | Qt::AlignTop, text);
}

void Canvas::floodFill(int x, int y, TColor c, FillStyle style) {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return;
    const QRgb fill = toQRgb(m_brush);
    const QRgb key = toQRgb(c);
    auto at = [&](int px, int py) -> QRgb& {
        return reinterpret_cast<QRgb*>(m_image->scanLine(py))[px];
    };
    auto inside = [&](int px, int py) {
        // Alpha is forced to 0xFF on both sides, so comparisons use colour only.
        const QRgb v = at(px, py) | 0xFF000000u;
        if (style == FillStyle::Border)
            return v != (key | 0xFF000000u) && v != (fill | 0xFF000000u);
        return v == (key | 0xFF000000u);
    };
    // For Surface, filling a colour with itself would leave every filled pixel still inside, so
    // nothing is done.
    if (style == FillStyle::Surface && (key | 0xFF000000u) == (fill | 0xFF000000u))
        return;
    if (!inside(x, y))
        return;
    // Scanline fill with an explicit stack: bounded memory, no recursion.
    std::vector<QPoint> stack{QPoint(x, y)};
    while (!stack.empty()) {
        QPoint pt = stack.back();
        stack.pop_back();
        int lx = pt.x(), py = pt.y();
        // A seed may have been filled by another span since it was pushed.
        if (!inside(lx, py))
            continue;
        while (lx > 0 && inside(lx - 1, py))
            --lx;
        bool upOpen = false, downOpen = false;
        for (int px = lx; px < width() && inside(px, py); ++px) {
            at(px, py) = fill;
            if (py > 0) {
                const bool in = inside(px, py - 1);
                // Pushes one seed per contiguous run above or below the span: the open flag
                // suppresses further pushes until the run breaks.
                if (in && !upOpen)
                    stack.emplace_back(px, py - 1);
                upOpen = in;
            }
            if (py + 1 < height()) {
                const bool in = inside(px, py + 1);
                if (in && !downOpen)
                    stack.emplace_back(px, py + 1);
                downOpen = in;
            }
        }
    }
}

} // namespace platform
