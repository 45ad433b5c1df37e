#include "toolbarparts.h"

#include "colour.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

HeartbeatBar::HeartbeatBar(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted below, nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HeartbeatBar::setValue(int value) {
    value = std::clamp(value, 0, m_maximum);
    if (value == m_value)
        return;
    // Only the rows between the old and the new top edge of the fill change
    // (the blended row included): the bar moves every tick, so it repaints
    // just those.
    const double before = fillHeight();
    m_value = value;
    const double after = fillHeight();
    const QRect t = trough();
    const int low = int(std::floor(std::min(before, after)));
    const int high = int(std::ceil(std::max(before, after)));
    update(QRect(t.left(), t.bottom() + 1 - high, t.width(), high - low + 1) & t);
}

void HeartbeatBar::setMaximum(int maximum) {
    m_maximum = std::max(maximum, 1);
    m_value = std::min(m_value, m_maximum);
    update();
}

double HeartbeatBar::fillHeight() const {
    return double(m_value) * trough().height() / m_maximum;
}

QColor HeartbeatBar::fillColour() {
    return QColor(6, 176, 37);
}

QColor HeartbeatBar::troughColour() {
    return Qt::white;
}

void HeartbeatBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect(), t = trough();
    // Sunken one-pixel frame.
    p.setPen(platform::toQColor(platform::clGray));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(r.bottomLeft() + QPoint(1, 0), r.bottomRight());
    p.drawLine(r.topRight() + QPoint(0, 1), r.bottomRight());

    p.fillRect(t, troughColour());
    const double height = fillHeight();
    const int whole = int(std::floor(height));
    if (whole > 0)
        p.fillRect(t.left(), t.bottom() + 1 - whole, t.width(), whole, fillColour());
    // The partly covered row above the whole rows, blended by its coverage.
    const double part = height - whole;
    if (part > 0 && whole < t.height()) {
        const QColor a = troughColour(), b = fillColour();
        auto mix = [part](int x, int y) { return int(std::lround(x + (y - x) * part)); };
        p.fillRect(
            t.left(), t.bottom() - whole, t.width(), 1,
            QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue())));
    }
}

ToolbarDivider::ToolbarDivider(QWidget* parent) : QWidget(parent) {}

QColor ToolbarDivider::shadowColour() {
    return platform::toQColor(platform::clGray);
}

QColor ToolbarDivider::lightColour() {
    return Qt::white;
}

void ToolbarDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int x = lineX(), top = 2, bottom = height() - 3;
    p.setPen(shadowColour());
    p.drawLine(x, top, x, bottom);
    p.setPen(lightColour());
    p.drawLine(x + 1, top, x + 1, bottom);
}
