#include "speedbutton.h"

#include "colour.h"

#include <QPainter>

namespace platform {

namespace {

// Two-pixel bevel: outer and inner line on the top-left, outer and inner on
// the bottom-right.
void bevel(QPainter& p, const QRect& r, const QColor& tl, const QColor& tlIn, const QColor& br,
           const QColor& brIn) {
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    p.setPen(tl);
    p.drawLine(l, t, rt - 1, t);
    p.drawLine(l, t, l, b - 1);
    p.setPen(br);
    p.drawLine(l, b, rt, b);
    p.drawLine(rt, t, rt, b);
    p.setPen(tlIn);
    p.drawLine(l + 1, t + 1, rt - 2, t + 1);
    p.drawLine(l + 1, t + 1, l + 1, b - 2);
    p.setPen(brIn);
    p.drawLine(l + 1, b - 1, rt - 1, b - 1);
    p.drawLine(rt - 1, t + 1, rt - 1, b - 1);
}

} // namespace

SpeedButton::SpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void SpeedButton::SetGlyph(const QImage& glyph) {
    m_glyph = glyph;
    update();
}

QSize SpeedButton::sizeHint() const {
    return m_glyph.size() + QSize(2 * Margin + 1, 2 * Margin + 1);
}

void SpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect r = rect();
    const QColor face = palette().color(QPalette::Window);
    const QColor shadow = toQColor(clGray), dark = toQColor(rgb(64, 64, 64));
    const QColor light = toQColor(clWhite);
    const bool down = isChecked() || isDown();
    if (down) {
        // The dithered face of a latched button.
        QImage dither(2, 2, QImage::Format_RGB32);
        dither.setPixel(0, 0, light.rgb());
        dither.setPixel(1, 1, light.rgb());
        dither.setPixel(1, 0, face.rgb());
        dither.setPixel(0, 1, face.rgb());
        p.fillRect(r, QBrush(dither));
        bevel(p, r, shadow, dark, light, face);
    } else {
        p.fillRect(r, face);
        if (m_hover && isEnabled())
            bevel(p, r, light, face, dark, shadow);
    }
    if (!m_glyph.isNull()) {
        const int shift = down ? 1 : 0;
        p.drawImage(Margin + shift, Margin + shift, m_glyph);
    }
}

void SpeedButton::enterEvent(QEnterEvent* e) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void SpeedButton::leaveEvent(QEvent* e) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

} // namespace platform
